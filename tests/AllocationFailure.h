#pragma once

// Memory running out on demand, for the tests of what runs out of it: while a TShortage is
// armed, allocations through operator new of at least FailFrom bytes on the threads chosen
// throw std::bad_alloc, as operator new does when memory is short, once Skip of them have gone
// through. Every other allocation is served by malloc as usual. Linking this file replaces
// the global operator new and delete of the test program.

#include <atomic>
#include <cstddef>
#include <thread>

namespace TestAllocation {
enum class TWhere { Nowhere, OtherThreads, ThisThread, Anywhere };
extern std::atomic<TWhere> Where;
extern std::atomic<size_t> FailFrom;
extern std::atomic<int> Skip;
extern std::atomic<int> Failures; // how many were made to fail
extern std::thread::id Armer;

// Arms the failure for its lifetime; ThisThread and OtherThreads are seen from its maker.
struct TShortage {
    TShortage(TWhere where, size_t from, int skip)
    {
        Armer = std::this_thread::get_id();
        FailFrom = from;
        Skip = skip;
        Failures = 0;
        Where = where;
    }
    ~TShortage() { Where = TWhere::Nowhere; }
    TShortage(const TShortage&) = delete;
    TShortage& operator=(const TShortage&) = delete;
};
} // namespace TestAllocation
