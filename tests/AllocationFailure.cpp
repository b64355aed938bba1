/*
 * Replaces the global operator new and delete so that a test can make chosen allocations throw.
 * The plain and the aligned operator new both ask ShouldFail before they touch the C heap; the
 * array forms go through them, so a request is judged and counted once.
 */
#include "AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace TestAllocation {
std::atomic<TWhere> Where{TWhere::Nowhere};
std::atomic<size_t> FailFrom{0};
std::atomic<int> Skip{0};
std::atomic<int> Failures{0};
std::thread::id Armer;

namespace {
bool ShouldFail(size_t size)
{
    // TShortage stores Where last, so a thread that finds it armed here also sees the new Armer,
    // which is not atomic.
    const TWhere where = Where.load();
    if (where == TWhere::Nowhere || size < FailFrom.load())
        return false;
    const bool armer = std::this_thread::get_id() == Armer;
    if ((where == TWhere::OtherThreads && armer) || (where == TWhere::ThisThread && !armer))
        return false;
    // fetch_sub returns the count before the subtraction: with Skip 2 the calls see 2, 1 and 0, so
    // the third fails, as do later ones below zero.
    if (Skip.fetch_sub(1) > 0)
        return false;
    ++Failures;
    return true;
}
} // namespace
} // namespace TestAllocation

void* operator new(size_t size)
{
    if (TestAllocation::ShouldFail(size))
        throw std::bad_alloc();
    if (void* p = std::malloc(size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void* operator new(size_t size, std::align_val_t alignment)
{
    if (TestAllocation::ShouldFail(size))
        throw std::bad_alloc();
    const auto align = static_cast<size_t>(alignment);
#ifdef _WIN32
    // The Windows C library has no aligned_alloc; its aligned blocks have a free of their own.
    if (void* p = _aligned_malloc(size == 0 ? 1 : size, align))
        return p;
#else
    // aligned_alloc wants a multiple of the alignment: at 16, a size of 20 becomes 32, and 0
    // becomes 16.
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align + (size == 0 ? align : 0)))
        return p;
#endif
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#ifdef _WIN32
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
#else
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
#endif
void operator delete[](void* p, std::align_val_t alignment) noexcept { ::operator delete(p, alignment); }
void operator delete(void* p, size_t, std::align_val_t alignment) noexcept { ::operator delete(p, alignment); }
void operator delete[](void* p, size_t, std::align_val_t alignment) noexcept { ::operator delete(p, alignment); }
