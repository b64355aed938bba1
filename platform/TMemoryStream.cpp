#include "TMemoryStream.h"

#include <cstring>

void TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || FPosition < 0)
        return;
    const auto end = static_cast<size_t>(FPosition + count);
    if (end > FData.size())
        FData.resize(end);
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition += count;
}

void TMemoryStream::Assign(std::vector<uint8_t>&& bytes)
{
    FData = std::move(bytes);
    FPosition = 0;
}

void TMemoryStream::Clear()
{
    std::vector<uint8_t>().swap(FData);
    FPosition = 0;
}

int64_t TMemoryStream::ReadAt(int64_t position, void* buffer, int64_t count)
{
    std::memcpy(buffer, FData.data() + position, static_cast<size_t>(count));
    return count;
}
