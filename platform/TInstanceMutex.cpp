#include "TInstanceMutex.h"

#ifdef _WIN32
#include "WidePath.h"

#include <windows.h>

std::unique_ptr<TInstanceMutex> TInstanceMutex::Create(const std::string&, const std::string& name,
                                                       TOutcome& outcome)
{
    outcome = TOutcome::Failed;
    // Asked for with initial ownership: the creator owns it at once, an opener does not.
    HANDLE handle = ::CreateMutexW(nullptr, TRUE, WidePath(name).c_str());
    if (!handle)
        return nullptr;
    outcome = ::GetLastError() == ERROR_ALREADY_EXISTS ? TOutcome::AlreadyExists : TOutcome::Created;
    return std::unique_ptr<TInstanceMutex>(new TInstanceMutex(reinterpret_cast<intptr_t>(handle)));
}

bool TInstanceMutex::TryOwn()
{
    // An owner that ended without releasing it leaves the mutex abandoned, and the wait owns it.
    const DWORD rc = ::WaitForSingleObject(reinterpret_cast<HANDLE>(FHandle), 0);
    return rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED;
}

TInstanceMutex::~TInstanceMutex()
{
    // Ownership belongs to the thread, not to the handle: closing alone would leave it owned
    // for as long as this thread lives. Releasing fails harmlessly when this thread does not own it.
    while (::ReleaseMutex(reinterpret_cast<HANDLE>(FHandle))) {
    }
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

#else

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::unique_ptr<TInstanceMutex> TInstanceMutex::Create(const std::string& folder, const std::string& name,
                                                       TOutcome& outcome)
{
    outcome = TOutcome::Failed;
    const std::string path = folder + "/" + name + ".lock";
    // The lock file's content is never used; its lock is the mutex. O_NOFOLLOW keeps a planted
    // link from redirecting the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        outcome = TOutcome::Created;
    } else if (errno == EWOULDBLOCK) {
        outcome = TOutcome::AlreadyExists;
    } else {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TInstanceMutex>(new TInstanceMutex(fd));
}

bool TInstanceMutex::TryOwn()
{
    int rc;
    do {
        rc = ::flock(static_cast<int>(FHandle), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

TInstanceMutex::~TInstanceMutex()
{
    ::close(static_cast<int>(FHandle));
}

#endif
