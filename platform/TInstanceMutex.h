#pragma once

// A named mutex local to one user: the first process to create it owns it for its whole
// life; the kernel drops it when that process ends in any way, so a crash never blocks the
// next start. On Windows it is the system's named mutex (CreateMutexW) in the session's
// namespace, and the folder plays no part.

#include <cstdint>
#include <memory>
#include <string>

class TInstanceMutex {
public:
    enum class TOutcome {
        Created,       // this process owns the mutex
        AlreadyExists, // another process owns it
        Failed,        // no mutex could be made
    };

    // Creates or opens the mutex name in folder (a private folder of this user). The handle
    // is null only when the outcome is Failed.
    static std::unique_ptr<TInstanceMutex> Create(const std::string& folder, const std::string& name,
                                                  TOutcome& outcome);
    ~TInstanceMutex();
    // Takes the mutex of a handle opened as AlreadyExists once its owner has ended.
    bool TryOwn();
    TInstanceMutex(const TInstanceMutex&) = delete;
    TInstanceMutex& operator=(const TInstanceMutex&) = delete;

private:
    explicit TInstanceMutex(intptr_t handle) : FHandle(handle) {}
    intptr_t FHandle; // a locked file's descriptor on POSIX, the mutex's HANDLE on Windows
};
