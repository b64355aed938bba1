#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

// Bytes in one heap block that grows without clearing what it adds, so that a buffer its
// producer fills (an inflater) is written once, not zeroed first. A small block grows through
// realloc, which may move it without copying; a large one is placed on huge pages
// (LargeMemory.h).
class TByteBlock {
public:
    TByteBlock() = default;
    // A block moved from is empty.
    TByteBlock(TByteBlock&& other) noexcept
        : FData(std::move(other.FData)), FSize(std::exchange(other.FSize, 0)),
          FCapacity(std::exchange(other.FCapacity, 0))
    {
    }
    TByteBlock& operator=(TByteBlock&& other) noexcept
    {
        if (this != &other) {
            FData = std::move(other.FData);
            FSize = std::exchange(other.FSize, 0);
            FCapacity = std::exchange(other.FCapacity, 0);
        }
        return *this;
    }

    size_t Size() const { return FSize; }
    size_t Capacity() const { return FCapacity; }
    uint8_t* Data() { return FData.get(); }
    const uint8_t* Data() const { return FData.get(); }

    // Makes room for at least capacity bytes in all; Size() stays. Raises std::bad_alloc when
    // memory runs out, leaving the block as it was.
    void Reserve(size_t capacity);
    // Makes the block size bytes long, keeping the first min(size, Size()) bytes; the bytes
    // added hold no set value. Room grows at least twofold, so that appending is cheap.
    void Resize(size_t size);
    // Gives back the room beyond Size().
    void ShrinkToFit();

private:
    void Reallocate(size_t capacity);

    struct TFree {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, TFree> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
};
