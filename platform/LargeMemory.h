#pragma once

// The big buffers of an open (an inflated section, the decoded pixels, the sheet) are fresh
// memory on a viewer's first open, and the first touch of fresh memory costs a page fault
// every 4 KiB, a cost that dwarfs the decoding on some machines. Blocks of LargeBlockSize and
// more are therefore aligned to and rounded up to whole huge pages, and the system is asked
// to back them with huge pages where it offers them: one fault for every 2 MiB. Nothing here
// clears memory.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace LargeMemory {

inline constexpr size_t HugePageSize = size_t(2) << 20;
inline constexpr size_t LargeBlockSize = size_t(1) << 20;

// The size a block asked for with bytes is given: whole huge pages when it is large.
constexpr size_t BlockSize(size_t bytes)
{
    if (bytes < LargeBlockSize || bytes > std::numeric_limits<size_t>::max() - HugePageSize)
        return bytes;
    return (bytes + HugePageSize - 1) / HugePageSize * HugePageSize;
}

// Whether a block of capacity may serve a need of needed: it is large enough and no more than
// a quarter larger, so that a small set after a large one gives the difference back.
constexpr bool Keeps(size_t capacity, size_t needed)
{
    return needed <= capacity && capacity - needed <= needed / 4;
}

// Asks for huge pages on the whole huge pages inside [p, p + bytes), where the system offers
// them; does nothing elsewhere.
void AdviseHugePages(void* p, size_t bytes) noexcept;

// A block of bytes (BlockSize of them) placed as above, released with std::free; null when
// memory runs out. Windows gives huge pages only to a privilege users lack, so there it is a
// plain block.
void* AllocateBlock(size_t bytes) noexcept;

} // namespace LargeMemory

// An allocator for std::vector that gives large blocks as above, through operator new.
// Elements are default-initialised, so growing a vector of bytes or pixels leaves them
// unset for the caller to write whole, instead of clearing them first.
template <typename T>
class TLargeAllocator {
public:
    using value_type = T;

    TLargeAllocator() = default;
    template <typename U>
    TLargeAllocator(const TLargeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < LargeMemory::LargeBlockSize)
            return static_cast<T*>(::operator new(bytes));
        const size_t block = LargeMemory::BlockSize(bytes);
        void* p = ::operator new(block, std::align_val_t(LargeMemory::HugePageSize));
        LargeMemory::AdviseHugePages(p, block);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t n) noexcept
    {
        if (n * sizeof(T) < LargeMemory::LargeBlockSize)
            ::operator delete(p);
        else
            ::operator delete(p, std::align_val_t(LargeMemory::HugePageSize));
    }

    template <typename U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U))
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const TLargeAllocator&, const TLargeAllocator&) { return true; }
};

template <typename T>
using TLargeVector = std::vector<T, TLargeAllocator<T>>;

// Makes v exactly n elements long, dropping the old values: every caller writes them all
// next. The block is kept when LargeMemory::Keeps allows; otherwise it is released before
// the new one is allocated, so that two never exist at once and nothing is copied (growing
// in place would also double the capacity: a set of 65,536 tiles opened after one of 65,535
// would take 384 MiB of pixels instead of 192).
template <typename T, typename A>
void ResizeDiscarding(std::vector<T, A>& v, size_t n)
{
    if (!LargeMemory::Keeps(v.capacity(), n)) {
        std::vector<T, A>().swap(v);
        v.reserve(n);
    }
    v.resize(n);
}
