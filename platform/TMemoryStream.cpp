/*
 * Keeps the content in one TByteBlock, which Write fills at the current position and Assign and
 * TakeBytes move in or out.
 */
#include "TMemoryStream.h"

#include <cstring>
#include <utility>

void TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || FPosition < 0)
        return;
    const auto end = static_cast<size_t>(FPosition + count);
    const size_t size = FData.Size();
    // With 4 bytes held and position 10, writing 2 grows the block to 12 and clears bytes 4 to 9.
    if (end > size) {
        FData.Resize(end);
        // The block does not clear what it adds.
        if (static_cast<size_t>(FPosition) > size)
            std::memset(FData.Data() + size, 0, static_cast<size_t>(FPosition) - size);
    }
    std::memcpy(FData.Data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition += count;
}

void TMemoryStream::Assign(TByteBlock&& bytes)
{
    FData = std::move(bytes);
    FPosition = 0;
}

TByteBlock TMemoryStream::TakeBytes()
{
    FPosition = 0;
    return std::move(FData);
}

// Checks no bounds: the range asked for must lie within Size().
int64_t TMemoryStream::ReadAt(int64_t position, void* buffer, int64_t count)
{
    std::memcpy(buffer, FData.Data() + position, static_cast<size_t>(count));
    return count;
}
