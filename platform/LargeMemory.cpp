/*
 * Allocates blocks, aligned to HugePageSize except on Windows, and hints to Linux that the whole
 * huge pages within them be backed as such.
 */
#include "LargeMemory.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace LargeMemory {

void AdviseHugePages(void* p, size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto start = reinterpret_cast<uintptr_t>(p);
    // Rounding inwards keeps the advice off neighbouring memory: 5 MiB starting at 3 MiB gives 4
    // to 8 MiB, and a range holding no whole huge page gives first >= end.
    const uintptr_t first = (start + HugePageSize - 1) / HugePageSize * HugePageSize;
    const uintptr_t end = (start + bytes) / HugePageSize * HugePageSize;
    // A hint only: where huge pages are switched off or run out, 4 KiB pages serve.
    if (first < end)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void* AllocateBlock(size_t bytes) noexcept
{
#ifdef _WIN32
    return std::malloc(bytes);
#else
    void* block = nullptr;
    if (posix_memalign(&block, HugePageSize, bytes) != 0)
        return nullptr;
    AdviseHugePages(block, bytes);
    return block;
#endif
}

} // namespace LargeMemory
