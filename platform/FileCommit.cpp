#include "FileCommit.h"
#include "FileCommitShared.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace FileCommit {

namespace {

// What a signal handler removes: a fixed table that the handler only reads, so that it needs
// neither a lock nor an allocation. A slot's path is written while the slot is Claimed and
// published by the store of its kind; a folder's files are named 0, 1, 2 … and Files counts
// the names given out so far.
enum : int { Free = 0, Claimed = 1, PendingFile = 2, PendingFolder = 3 };
constexpr int SlotCount = 32;
constexpr size_t SlotPathSize = PATH_MAX;

struct TSlot {
    std::atomic<int> Kind{Free};
    std::atomic<size_t> Files{0};
    char Path[SlotPathSize];
};
TSlot Slots[SlotCount];

// A slot holding path, published as kind; -1 when the table is full or the path too long,
// and then a signal leaves that one temporary behind (every other path still removes it).
int Publish(const std::string& path, int kind)
{
    if (path.size() >= SlotPathSize)
        return -1;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (Slots[i].Kind.compare_exchange_strong(expected, Claimed)) {
            std::memcpy(Slots[i].Path, path.c_str(), path.size() + 1);
            Slots[i].Files.store(0);
            Slots[i].Kind.store(kind, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void Unpublish(int& slot)
{
    if (slot >= 0)
        Slots[slot].Kind.store(Free, std::memory_order_release);
    slot = -1;
}

// folder/number, written without allocating: the handler builds the same names.
size_t NumberedName(const char* folder, size_t number, char* out, size_t room)
{
    size_t n = 0;
    for (const char* p = folder; *p && n + 1 < room; ++p)
        out[n++] = *p;
    char digits[24];
    size_t d = 0;
    do {
        digits[d++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    if (n + 1 + d + 1 > room)
        return 0;
    out[n++] = '/';
    while (d > 0)
        out[n++] = digits[--d];
    out[n] = '\0';
    return n;
}

std::string NumberedPath(const std::string& folder, size_t number)
{
    char name[SlotPathSize + 32];
    NumberedName(folder.c_str(), number, name, sizeof name);
    return name;
}

// Only async-signal-safe calls: unlink, rmdir, sigaction, raise.
void RemovePending() noexcept
{
    for (TSlot& slot : Slots) {
        const int kind = slot.Kind.load(std::memory_order_acquire);
        if (kind == PendingFile) {
            ::unlink(slot.Path);
        } else if (kind == PendingFolder) {
            char child[SlotPathSize + 32];
            const size_t files = slot.Files.load(std::memory_order_acquire);
            for (size_t i = 0; i < files; ++i)
                if (NumberedName(slot.Path, i, child, sizeof child) > 0)
                    ::unlink(child);
            ::rmdir(slot.Path);
        }
    }
}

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

extern "C" void OnEndingSignal(int signal)
{
    RemovePending();
    // The signal is blocked while its handler runs: raised again with the default action,
    // it ends the process as soon as the handler returns, with the status a shell expects.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

using Shared::RandomLength;
using Shared::Reason;

// O_EXCL guards against the rare clash.
std::string RandomPart()
{
    return Shared::RandomPart(uint64_t(::getpid()));
}

std::filesystem::path FolderOf(const std::string& target)
{
    const std::filesystem::path path(target);
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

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

#if !defined(__linux__)
bool SyncPath(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}
#endif

} // namespace

bool TPendingFile::Create(const std::string& target)
{
    Discard();
    FError.clear();
    FTarget = target;
    const std::filesystem::path folder = FolderOf(target);
    const std::string name = std::filesystem::path(target).filename().string();
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t longest = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
    const size_t room = longest - 2 - RandomLength; // the two dots and the random part
    const mode_t mode = OutputMode(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        FTemporary = (folder / ("." + name.substr(0, std::min(name.size(), room)) + "." + RandomPart())).string();
        // Published before it exists: a signal in between removes a name that is not there.
        FSlot = Publish(FTemporary, PendingFile);
        const int fd = ::open(FTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            Unpublish(FSlot);
            FTemporary.clear();
            if (error == EEXIST)
                continue;
            FError = Reason(error);
            return false;
        }
        if (::fchmod(fd, mode) != 0 || !(FStream = ::fdopen(fd, "wb"))) {
            FError = Reason(errno);
            ::close(fd);
            Discard();
            return false;
        }
        return true;
    }
    FError = Reason(EEXIST);
    return false;
}

bool TPendingFile::Commit()
{
    if (!FStream) {
        FError = Reason(EBADF);
        return false;
    }
    bool done = std::fflush(FStream) == 0 && ::fsync(::fileno(FStream)) == 0;
    int error = errno;
    if (std::fclose(FStream) != 0 && done) {
        done = false;
        error = errno;
    }
    FStream = nullptr;
    if (done && std::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
        done = false;
        error = errno;
    }
    if (!done) {
        FError = Reason(error);
        Discard();
        return false;
    }
    FTemporary.clear();
    Unpublish(FSlot);
    return true;
}

bool TPendingFile::Flush()
{
    if (FStream && std::fflush(FStream) == 0)
        return true;
    FError = Reason(FStream ? errno : EBADF);
    return false;
}

void TPendingFile::Discard()
{
    if (FStream)
        std::fclose(FStream);
    FStream = nullptr;
    if (!FTemporary.empty())
        ::unlink(FTemporary.c_str());
    FTemporary.clear();
    Unpublish(FSlot);
}

bool TFileBatch::Begin(const std::string& folder)
{
    Discard();
    FError.clear();
    FFolder = folder;
    FNames.clear();
    FMoved = 0;
    // Held until Commit: the sync reports the failed writes since it was opened.
    FFolderHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFolderHandle < 0) {
        FError = Reason(errno);
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        FHidden = (std::filesystem::path(folder) / (".partial-" + RandomPart())).string();
        FSlot = Publish(FHidden, PendingFolder);
        if (::mkdir(FHidden.c_str(), 0700) != 0) {
            const int error = errno;
            Unpublish(FSlot);
            FHidden.clear();
            if (error == EEXIST)
                continue;
            FError = Reason(error);
            Discard();
            return false;
        }
        return true;
    }
    FError = Reason(EEXIST);
    Discard();
    return false;
}

std::FILE* TFileBatch::Add(const std::string& name)
{
    if (FHidden.empty() || FStream) {
        FError = Reason(EBADF);
        return nullptr;
    }
    const size_t number = FNames.size();
    if (FSlot >= 0)
        Slots[FSlot].Files.store(number + 1, std::memory_order_release);
    const std::string path = NumberedPath(FHidden, number);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        FError = Reason(errno);
        return nullptr;
    }
    FNames.push_back(name);
    const mode_t mode = OutputMode((std::filesystem::path(FFolder) / name).string());
    if (::fchmod(fd, mode) != 0 || !(FStream = ::fdopen(fd, "wb"))) {
        FError = Reason(errno);
        ::close(fd);
        return nullptr;
    }
    return FStream;
}

bool TFileBatch::Close()
{
    if (!FStream) {
        FError = Reason(EBADF);
        return false;
    }
    bool done = std::fflush(FStream) == 0;
    int error = errno;
    if (std::fclose(FStream) != 0 && done) {
        done = false;
        error = errno;
    }
    FStream = nullptr;
    if (!done)
        FError = Reason(error);
    return done;
}

bool TFileBatch::Commit()
{
    if (FHidden.empty() || FStream) {
        FError = Reason(EBADF);
        return false;
    }
    // Every file reaches the disk before any takes its name, so that a crash never leaves a
    // name on a torn file. A wait for each file costs a flush of the disk's cache each, however
    // they are ordered (15 s for 4,096 tiles on a virtual disk), so the file system is synced
    // once instead; that reports any write that failed since Begin opened the folder.
#if defined(__linux__)
    if (::syncfs(FFolderHandle) != 0) {
        FError = Reason(errno);
        return false;
    }
#else
    for (size_t i = 0; i < FNames.size(); ++i)
        if (!SyncPath(NumberedPath(FHidden, i))) {
            FError = Reason(errno);
            return false;
        }
#endif
    // A name that a folder holds cannot be taken by a file: refused before any file is
    // renamed, so that the batch is not stopped part way by it.
    for (const std::string& name : FNames) {
        struct stat standing {};
        if (::lstat((std::filesystem::path(FFolder) / name).c_str(), &standing) == 0 && S_ISDIR(standing.st_mode)) {
            FError = name + ": " + Reason(EISDIR);
            return false;
        }
    }
    // A signal waits for the renaming to end, so that it never leaves the new files mixed
    // with those they replace.
    const TSignalsHeld held;
    for (; FMoved < FNames.size(); ++FMoved)
        if (std::rename(NumberedPath(FHidden, FMoved).c_str(),
                        (std::filesystem::path(FFolder) / FNames[FMoved]).c_str()) != 0) {
            FError = Reason(errno);
            Discard();
            return false;
        }
    ::rmdir(FHidden.c_str());
    FHidden.clear();
    Unpublish(FSlot);
    // One wait for the names; a file system that cannot sync a folder still has whole files.
    (void)::fsync(FFolderHandle);
    ::close(FFolderHandle);
    FFolderHandle = -1;
    return true;
}

void TFileBatch::Discard()
{
    if (FStream)
        std::fclose(FStream);
    FStream = nullptr;
    if (!FHidden.empty()) {
        for (size_t i = FMoved; i < FNames.size() + 1; ++i)
            ::unlink(NumberedPath(FHidden, i).c_str()); // the one past the names: an Add that failed
        ::rmdir(FHidden.c_str());
    }
    FHidden.clear();
    Unpublish(FSlot);
    if (FFolderHandle >= 0)
        ::close(FFolderHandle);
    FFolderHandle = -1;
}

bool WriteInPlace(const std::string& path, std::string_view bytes, std::string& error)
{
    constexpr char NotRegular[] = "Not a regular file";
    // Looked at before it is opened, so that opening a device or a pipe never does anything;
    // the open itself follows no link and waits for nothing, and what it opened is looked at
    // again.
    struct stat standing {};
    if (::lstat(path.c_str(), &standing) == 0 && !S_ISREG(standing.st_mode)) {
        error = NotRegular;
        return false;
    }
    bool made = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        made = fd >= 0;
    }
    if (fd < 0) {
        error = errno == ELOOP ? NotRegular : Reason(errno);
        return false;
    }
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
        return true;
    if (made)
        ::unlink(path.c_str());
    error = problem < 0 ? NotRegular : Reason(problem);
    return false;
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
