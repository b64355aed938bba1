// FileCommit on Windows: the temporary file or hidden folder is made with CreateFileW and
// CreateDirectoryW, flushed with FlushFileBuffers, and moved over the target with
// MoveFileExW (the C library's rename refuses to replace a file). Ctrl+C and Ctrl+Break in a
// console, and the console's closing, remove what is pending before the process ends.

#include "FileCommit.h"
#include "FileCommitShared.h"

#include "WidePath.h"
#include "WindowsErrors.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <mutex>

namespace FileCommit {

namespace {

// The console handler runs on a thread of its own while the writer goes on: it may remove
// nothing that the writer still has open (Windows cannot delete an open file, so the folder
// would stay), and the writer may create nothing once it has begun. So every creation and
// move is a change made under the lock with the Ending flag checked, and a writer that finds
// the process ending closes what it holds, tells the handler, and waits for the end; the
// handler removes what is pending once no file of this module is open.
std::mutex PendingLock;
std::condition_variable Drained;
bool Ending = false;
int OpenFiles = 0;
// How long the handler waits for a writer to close its file: within the few seconds that
// Windows gives a closing console.
constexpr auto WriterWait = std::chrono::seconds(3);

// Under the lock: once the process is ending, closes the writer's file (if any) and waits for
// the end, which the handler's return brings.
void StopIfEnding(std::unique_lock<std::mutex>& lock, std::FILE*& stream)
{
    if (!Ending)
        return;
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
        --OpenFiles;
    }
    Drained.notify_all();
    lock.unlock();
    ::Sleep(INFINITE);
}

BOOL WINAPI OnConsoleEnding(DWORD)
{
    std::unique_lock<std::mutex> lock(PendingLock);
    Ending = true;
    Drained.wait_for(lock, WriterWait, [] { return OpenFiles == 0; });
    Shared::RemovePublished([](const char* path) { ::DeleteFileW(WidePath(path).c_str()); },
                            [](const char* path) { ::RemoveDirectoryW(WidePath(path).c_str()); });
    return FALSE; // the system's own handling then ends the process
}

using Shared::Reason;

std::string LastReason()
{
    return Reason(ErrnoOfWindowsError(::GetLastError()));
}

// Writes out stream's buffers, on the disk too for OnDisk, then closes it; false with the
// reason.
bool FlushAndClose(std::FILE* stream, System::TDurability durability, std::string& error)
{
    bool done = std::fflush(stream) == 0;
    if (!done)
        error = Reason(errno);
    else if (durability == System::TDurability::OnDisk &&
             !::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))))) {
        done = false;
        error = LastReason();
    }
    if (std::fclose(stream) != 0 && done) {
        done = false;
        error = Reason(errno);
    }
    return done;
}

} // namespace

namespace System {

const char Separator = '\\';
// Windows has no one sync of a whole file system: each file goes to the disk as it is closed.
const TDurability BatchFileDurability = TDurability::OnDisk;

uint64_t ProcessId()
{
    return uint64_t(::GetCurrentProcessId());
}

// A name may have 255 UTF-16 units; cut by bytes, the output's name can only leave more.
size_t LongestName(const std::string&)
{
    return 255;
}

void EnterChange(std::FILE*& stream)
{
    std::unique_lock<std::mutex> lock(PendingLock);
    StopIfEnding(lock, stream);
    lock.release(); // held until LeaveChange
}

void LeaveChange()
{
    PendingLock.unlock();
}

// MoveFileExW waits for each name (MOVEFILE_WRITE_THROUGH), and the handler waits for a change.
void HoldEnding() {}
void ReleaseEnding() {}

TCreated CreateExclusive(const std::string& path, const std::string&, std::FILE*& stream, std::string& error)
{
    HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const bool exists = ::GetLastError() == ERROR_FILE_EXISTS;
        error = LastReason();
        return exists ? TCreated::Exists : TCreated::Failed;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        error = Reason(EMFILE);
        return TCreated::Failed;
    }
    stream = ::_fdopen(fd, "wb");
    if (!stream) {
        error = Reason(errno);
        ::_close(fd);
        return TCreated::Failed;
    }
    ++OpenFiles; // within the change, under the lock
    return TCreated::Made;
}

bool Close(std::FILE*& stream, TDurability durability, std::string& error)
{
    const bool closed = FlushAndClose(stream, durability, error);
    stream = nullptr;
    std::unique_lock<std::mutex> lock(PendingLock);
    --OpenFiles;
    std::FILE* none = nullptr;
    StopIfEnding(lock, none);
    return closed;
}

void CloseUnwritten(std::FILE*& stream)
{
    std::fclose(stream);
    stream = nullptr;
    const std::lock_guard<std::mutex> lock(PendingLock);
    --OpenFiles;
    Drained.notify_all();
}

bool Replace(const std::string& from, const std::string& to, std::string& error)
{
    if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = LastReason();
    return false;
}

void Remove(const std::string& path)
{
    ::DeleteFileW(WidePath(path).c_str());
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Nothing is held open: a folder is only looked at.
intptr_t OpenFolder(const std::string& folder, std::string& error)
{
    const DWORD attributes = ::GetFileAttributesW(WidePath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = LastReason();
        return -1;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = Reason(ENOTDIR);
        return -1;
    }
    return 0;
}

void CloseFolder(intptr_t) {}

TCreated MakeFolder(const std::string& path, std::string& error)
{
    if (::CreateDirectoryW(WidePath(path).c_str(), nullptr))
        return TCreated::Made;
    const DWORD reason = ::GetLastError();
    if (reason == ERROR_ALREADY_EXISTS)
        return TCreated::Exists;
    error = Reason(ErrnoOfWindowsError(reason));
    return TCreated::Failed;
}

void RemoveFolder(const std::string& path)
{
    ::RemoveDirectoryW(WidePath(path).c_str());
}

// Each file went to the disk as it was closed.
bool SyncBatch(intptr_t, const std::string&, size_t, std::string&)
{
    return true;
}

// MOVEFILE_WRITE_THROUGH waited for each name.
void SyncFolder(intptr_t) {}

} // namespace System

TResult WriteInPlace(const std::string& path, std::string_view bytes)
{
    // No Windows program waits on the output while it is written: replaced whole.
    TPendingFile file;
    if (TResult created = file.Create(path); !created.Ok())
        return created;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size())
        return {TStatus::Failed, Reason(errno)};
    return file.Commit();
}

void RemoveTemporariesOnSignals()
{
    ::SetConsoleCtrlHandler(OnConsoleEnding, TRUE);
}

} // namespace FileCommit
