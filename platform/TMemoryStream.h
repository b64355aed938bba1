#pragma once

#include "TByteBlock.h"
#include "TStream.h"

#include <cstdint>

// A growable in-memory byte buffer with a current position.
class TMemoryStream final : public TStream {
public:
    int64_t Size() const override { return static_cast<int64_t>(FData.Size()); }

    // Writes count bytes at the current position, growing the buffer as needed (a gap
    // before the position is zero-filled), and moves the position past them.
    // A negative position writes nothing.
    void Write(const void* buffer, int64_t count);

    // Takes over bytes as the whole content, position 0: what writing them into an empty
    // stream gives, without the copy.
    void Assign(TByteBlock&& bytes);

    // Hands over the bytes with all their room, leaving the stream empty at position 0, so
    // that the room can serve again.
    TByteBlock TakeBytes();

    const uint8_t* Data() const { return FData.Data(); }

protected:
    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override;

private:
    TByteBlock FData;
};
