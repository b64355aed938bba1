/*
 * Clamps each read to the bytes the source holds before ReadAt sees it, so ReadAt gets a valid
 * position and a positive count.
 */
#include "TStream.h"

#include <algorithm>
#include <cstring>

namespace {

// How many of count bytes at position the source actually holds.
int64_t Available(int64_t position, int64_t count, int64_t size)
{
    if (count <= 0 || position < 0 || position >= size)
        return 0;
    return std::min(count, size - position);
}

} // namespace

int64_t TStream::Read(void* buffer, int64_t count)
{
    const int64_t n = Available(FPosition, count, Size());
    if (n == 0)
        return 0;
    const int64_t got = ReadAt(FPosition, buffer, n);
    FPosition += got;
    return got;
}

void ReadZeroFilled(TStream& source, int64_t position, void* buffer, int64_t count)
{
    if (count <= 0)
        return;
    auto* out = static_cast<unsigned char*>(buffer);
    std::memset(out, 0, static_cast<size_t>(count));
    if (position >= source.Size() || position + count <= 0)
        return;
    // For position -3 and count 10, skip is 3: seven bytes are read from position 0 into out + 3,
    // and the first three stay zero.
    const int64_t skip = position < 0 ? -position : 0;
    const int64_t saved = source.Position();
    source.SetPosition(position + skip);
    source.Read(out + skip, count - skip);
    source.SetPosition(saved);
}
