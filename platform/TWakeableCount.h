#pragma once

// A 64-bit count that one thread raises and another waits on to change: the progress of an
// inflation that the drawing thread follows. On Linux it is an atomic with its own wait
// (a futex). GCC 12's atomic wait on Windows has no futex underneath and can lose a wake-up,
// which leaves the waiter asleep for ever; there the wait goes through a mutex and a
// condition variable, which cannot.

#include <atomic>
#include <cstdint>

#ifdef _WIN32
#include <condition_variable>
#include <mutex>
#endif

class TWakeableCount {
public:
    void Store(uint64_t value, std::memory_order order) { FValue.store(value, order); }
    uint64_t Load(std::memory_order order) const { return FValue.load(order); }

    // Wakes the waiter, if any, to look at the count again.
    void Notify()
    {
#ifdef _WIN32
        // Taking the lock after the store means the waiter either has not yet looked (and will
        // see the new count) or is already asleep (and is woken).
        { const std::lock_guard<std::mutex> lock(FMutex); }
        FChanged.notify_one();
#else
        FValue.notify_one();
#endif
    }

    // Returns once the count differs from old.
    void Wait(uint64_t old, std::memory_order order)
    {
#ifdef _WIN32
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [&] { return FValue.load(order) != old; });
#else
        FValue.wait(old, order);
#endif
    }

private:
    std::atomic<uint64_t> FValue{0};
#ifdef _WIN32
    std::mutex FMutex;
    std::condition_variable FChanged;
#endif
};
