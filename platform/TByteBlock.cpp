#include "TByteBlock.h"

#include <algorithm>
#include <new>

void TByteBlock::Reallocate(size_t capacity)
{
    if (capacity == 0) {
        FData.reset();
        FCapacity = 0;
        return;
    }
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
