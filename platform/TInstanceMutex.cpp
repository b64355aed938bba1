#include "TInstanceMutex.h"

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
        rc = ::flock(FHandle, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

TInstanceMutex::~TInstanceMutex()
{
    ::close(FHandle);
}
