#include "TByteBlock.h"

#include "LargeMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

void TByteBlock::Reallocate(size_t capacity)
{
    if (capacity == 0) {
        FData.reset();
        FCapacity = 0;
        return;
    }
    if (capacity > FCapacity && capacity >= LargeMemory::LargeBlockSize) {
        // A large block is made anew on huge pages and the old room copied over whole, since
        // a producer may have written past Size().
        const size_t block = LargeMemory::BlockSize(capacity);
        void* fresh = LargeMemory::AllocateBlock(block);
        if (!fresh)
            throw std::bad_alloc();
        if (FCapacity > 0)
            std::memcpy(fresh, FData.get(), FCapacity);
        FData.reset(static_cast<uint8_t*>(fresh));
        FCapacity = block;
        return;
    }
    // Smaller blocks, and every shrink, through realloc: it can often grow a block in place or
    // move it without copying, and a shrink keeps the block where it is.
    void* moved = std::realloc(FData.get(), capacity);
    if (!moved)
        throw std::bad_alloc();
    (void)FData.release(); // realloc has taken over the old block
    FData.reset(static_cast<uint8_t*>(moved));
    FCapacity = capacity;
}

void TByteBlock::Reserve(size_t capacity)
{
    if (capacity > FCapacity)
        Reallocate(capacity);
}

void TByteBlock::Resize(size_t size)
{
    if (size > FCapacity)
        Reserve(std::max(size, 2 * FCapacity));
    FSize = size;
}

void TByteBlock::ShrinkToFit()
{
    if (FSize < FCapacity)
        Reallocate(FSize);
}
