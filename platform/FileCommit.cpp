// FileCommit on POSIX: the system calls under the shared flow, the signal handler that
// removes what is pending, and the write in place.

#include "FileCommit.h"
#include "FileCommitShared.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <optional>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace FileCommit {

namespace {

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

// Holds the ending signals back on this thread for its lifetime; one that came meanwhile is
// handled as it ends.
class TSignalsHeld {
public:
    TSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : EndingSignals)
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &FPrevious);
    }
    ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t FPrevious;
};

// Only async-signal-safe calls: unlink, rmdir, sigaction, raise.
extern "C" void OnEndingSignal(int signal)
{
    Shared::RemovePublished([](const char* path) { ::unlink(path); }, [](const char* path) { ::rmdir(path); });
    // The signal is blocked while its handler runs: raised again with the default action,
    // it ends the process as soon as the handler returns, with the status a shell expects.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

using Shared::Reason;

// The permissions a written file gets: those of the file it replaces, else those a newly
// created file gets (the temporary file itself is made private).
mode_t OutputMode(const std::string& path)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The ending signals held by HoldEnding on this thread.
thread_local std::optional<TSignalsHeld> Held;

} // namespace

namespace System {

const char Separator = '/';
const TDurability BatchFileDurability = TDurability::Written;

uint64_t ProcessId()
{
    return uint64_t(::getpid());
}

size_t LongestName(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// A signal handler runs in the writer's own thread, and each step leaves the table true.
void EnterChange(std::FILE*&) {}
void LeaveChange() {}

void HoldEnding()
{
    Held.emplace();
}

void ReleaseEnding()
{
    Held.reset();
}

TCreated CreateExclusive(const std::string& path, const std::string& permissionsOf, std::FILE*& stream,
                         std::string& error)
{
    const mode_t mode = OutputMode(permissionsOf);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return TCreated::Exists;
        error = Reason(errno);
        return TCreated::Failed;
    }
    if (::fchmod(fd, mode) != 0 || !(stream = ::fdopen(fd, "wb"))) {
        error = Reason(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return TCreated::Failed;
    }
    return TCreated::Made;
}

bool Close(std::FILE*& stream, TDurability durability, std::string& error)
{
    bool done = std::fflush(stream) == 0 && (durability == TDurability::Written || ::fsync(::fileno(stream)) == 0);
    int reason = errno;
    if (std::fclose(stream) != 0 && done) {
        done = false;
        reason = errno;
    }
    stream = nullptr;
    if (!done)
        error = Reason(reason);
    return done;
}

void CloseUnwritten(std::FILE*& stream)
{
    std::fclose(stream);
    stream = nullptr;
}

bool Replace(const std::string& from, const std::string& to, std::string& error)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = Reason(errno);
    return false;
}

void Remove(const std::string& path)
{
    ::unlink(path.c_str());
}

bool IsFolder(const std::string& path)
{
    struct stat standing {};
    return ::lstat(path.c_str(), &standing) == 0 && S_ISDIR(standing.st_mode);
}

intptr_t OpenFolder(const std::string& folder, std::string& error)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        error = Reason(errno);
    return fd;
}

void CloseFolder(intptr_t folder)
{
    ::close(static_cast<int>(folder));
}

TCreated MakeFolder(const std::string& path, std::string& error)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return TCreated::Made;
    if (errno == EEXIST)
        return TCreated::Exists;
    error = Reason(errno);
    return TCreated::Failed;
}

void RemoveFolder(const std::string& path)
{
    ::rmdir(path.c_str());
}

bool SyncBatch(intptr_t folder, const std::string& hidden, size_t count, std::string& error)
{
    // A wait for each file costs a flush of the disk's cache each, however they are ordered
    // (15 s for 4,096 tiles on a virtual disk), so the file system is synced once instead;
    // that reports any write that failed since the folder was opened.
#if defined(__linux__)
    (void)hidden;
    (void)count;
    if (::syncfs(static_cast<int>(folder)) == 0)
        return true;
    error = Reason(errno);
    return false;
#else
    (void)folder;
    for (size_t i = 0; i < count; ++i) {
        const int fd = ::open(Shared::NumberedPath(hidden, i).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            error = Reason(errno);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        ::close(fd);
    }
    return true;
#endif
}

void SyncFolder(intptr_t folder)
{
    (void)::fsync(static_cast<int>(folder));
}

} // namespace System

TResult WriteInPlace(const std::string& path, std::string_view bytes)
{
    // Looked at before it is opened, so that opening a device or a pipe never does anything;
    // the open itself follows no link and waits for nothing, and what it opened is looked at
    // again.
    struct stat standing {};
    if (::lstat(path.c_str(), &standing) == 0 && !S_ISREG(standing.st_mode))
        return {TStatus::NotRegularFile, ""};
    bool made = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        made = fd >= 0;
    }
    if (fd < 0)
        return errno == ELOOP ? TResult{TStatus::NotRegularFile, ""} : TResult{TStatus::Failed, Reason(errno)};
    int problem = 0;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        problem = errno;
    else if (!S_ISREG(opened.st_mode))
        problem = -1;
    // Room for the new content before the old goes: the file size limit, then the disk.
    rlimit limit {};
    if (problem == 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        bytes.size() > limit.rlim_cur)
        problem = EFBIG;
#if defined(__linux__)
    if (problem == 0 && !bytes.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        problem = errno;
#endif
    if (problem == 0) {
        const TSignalsHeld held; // never ended half-way through
        if (::ftruncate(fd, 0) != 0)
            problem = errno;
        for (size_t done = 0; problem == 0 && done < bytes.size();) {
            const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                problem = put < 0 ? errno : ENOSPC;
            else
                done += static_cast<size_t>(put);
        }
        if (problem != 0)
            (void)::ftruncate(fd, 0); // never a part of the new content
    }
    ::close(fd);
    if (problem == 0)
        return {};
    if (made)
        ::unlink(path.c_str());
    return problem < 0 ? TResult{TStatus::NotRegularFile, ""} : TResult{TStatus::Failed, Reason(problem)};
}

void RemoveTemporariesOnSignals()
{
    struct sigaction handler {};
    handler.sa_handler = OnEndingSignal;
    sigemptyset(&handler.sa_mask);
    for (const int signal : EndingSignals)
        sigaddset(&handler.sa_mask, signal); // one handler at a time
    for (const int signal : EndingSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &handler, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace FileCommit
