#pragma once

#include <cstddef>
#include <cstdint>

// A byte source with a current position, the common ground of the data file and the
// in-memory section buffers. Reads never fail: they return how many bytes the source
// could supply from its position, and a position below 0 or past the end supplies none.
class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Size() const = 0;
    int64_t Position() const { return FPosition; }
    // Any position is accepted, negative ones included; reads there supply nothing.
    void SetPosition(int64_t position) { FPosition = position; }

    // Copies up to count bytes from the current position into buffer and advances the
    // position by the number copied, which is returned.
    int64_t Read(void* buffer, int64_t count);

protected:
    // Copies up to count bytes found at position (0 <= position < Size()) and returns the
    // number copied.
    virtual int64_t ReadAt(int64_t position, void* buffer, int64_t count) = 0;

    int64_t FPosition = 0;
};

// Reads count bytes at position into buffer without allocating; bytes the source does
// not hold (before 0 or past the end) are zero. Leaves the source's position alone.
void ReadZeroFilled(TStream& source, int64_t position, void* buffer, int64_t count);
