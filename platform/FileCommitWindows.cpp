// FileCommit on Windows: the temporary file or hidden folder is made with CreateFileW and
// CreateDirectoryW, flushed with FlushFileBuffers, and moved over the target with
// MoveFileExW (the C library's rename refuses to replace a file). Ctrl+C and Ctrl+Break in a
// console, and the console's closing, remove what is pending before the process ends.

#include "FileCommit.h"
#include "FileCommitShared.h"

#include "Utf8Path.h"
#include "WidePath.h"
#include "WindowsErrors.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

namespace FileCommit {

namespace {

// What the console handler removes. The handler runs on a thread of its own while the writer
// goes on: it may remove nothing that the writer still has open (Windows cannot delete an open
// file, so the folder would stay), and the writer may create nothing once it has begun. So
// every creation and move happens under the lock with the Ending flag checked, and a writer
// that finds the process ending closes what it holds, tells the handler, and waits for the
// end; the handler removes what is pending once no file of this module is open.
std::mutex PendingLock;
std::condition_variable Drained;
std::set<std::wstring> PendingFiles;
std::set<std::wstring> PendingFolders;
bool Ending = false;
int OpenFiles = 0;
// How long the handler waits for a writer to close its file: within the few seconds that
// Windows gives a closing console.
constexpr auto WriterWait = std::chrono::seconds(3);

void Remember(std::set<std::wstring>& pending, const std::wstring& path)
{
    pending.insert(path);
}

void Forget(std::set<std::wstring>& pending, const std::wstring& path)
{
    const std::lock_guard<std::mutex> lock(PendingLock);
    pending.erase(path);
}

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
    for (const std::wstring& file : PendingFiles)
        ::DeleteFileW(file.c_str());
    for (const std::wstring& folder : PendingFolders) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(folder), ignored);
    }
    return FALSE; // the system's own handling then ends the process
}

using Shared::RandomLength;
using Shared::Reason;

std::string LastReason()
{
    return Reason(ErrnoOfWindowsError(::GetLastError()));
}

std::string RandomPart()
{
    return Shared::RandomPart(uint64_t(::GetCurrentProcessId()));
}

std::filesystem::path FolderOf(const std::string& target)
{
    const std::filesystem::path path = Utf8Path(target);
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A new file for writing at path, as a C stream; null with the reason when it cannot be made
// (exists set when the name was taken).
std::FILE* CreateNew(const std::wstring& path, std::string& error, bool& exists)
{
    exists = false;
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        exists = ::GetLastError() == ERROR_FILE_EXISTS;
        error = LastReason();
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        error = Reason(EMFILE);
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, "wb");
    if (!stream) {
        error = Reason(errno);
        ::_close(fd);
    }
    return stream;
}

// Writes out stream's buffers and puts its file on the disk, then closes it; false with the
// reason.
bool FlushAndClose(std::FILE* stream, std::string& error)
{
    bool done = std::fflush(stream) == 0;
    if (!done)
        error = Reason(errno);
    else if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))))) {
        done = false;
        error = LastReason();
    }
    if (std::fclose(stream) != 0 && done) {
        done = false;
        error = Reason(errno);
    }
    return done;
}

bool Replace(const std::wstring& from, const std::wstring& to, std::string& error)
{
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = LastReason();
    return false;
}

std::wstring NumberedPath(const std::string& folder, size_t number)
{
    return WidePath(folder + "\\" + std::to_string(number));
}

// Closes a file of this module that its writer is done with; false with the reason.
bool CloseFile(std::FILE* stream, std::string& error)
{
    const bool closed = FlushAndClose(stream, error);
    std::unique_lock<std::mutex> lock(PendingLock);
    --OpenFiles;
    std::FILE* none = nullptr;
    StopIfEnding(lock, none);
    return closed;
}

void CloseUnwritten(std::FILE* stream)
{
    std::fclose(stream);
    const std::lock_guard<std::mutex> lock(PendingLock);
    --OpenFiles;
    Drained.notify_all();
}

} // namespace

bool TPendingFile::Create(const std::string& target)
{
    Discard();
    FError.clear();
    FTarget = target;
    const std::filesystem::path folder = FolderOf(target);
    const std::string name = PathUtf8(Utf8Path(target).filename());
    // A name may have 255 UTF-16 units; cut by bytes, the output's name can only leave more.
    const size_t room = 255 - 2 - RandomLength; // the two dots and the random part
    for (int attempt = 0; attempt < 100; ++attempt) {
        FTemporary = PathUtf8(folder / Utf8Path("." + name.substr(0, std::min(name.size(), room)) + "." + RandomPart()));
        const std::wstring wide = WidePath(FTemporary);
        std::unique_lock<std::mutex> lock(PendingLock);
        StopIfEnding(lock, FStream);
        Remember(PendingFiles, wide);
        bool exists = false;
        FStream = CreateNew(wide, FError, exists);
        if (FStream) {
            ++OpenFiles;
            return true;
        }
        PendingFiles.erase(wide);
        FTemporary.clear();
        if (!exists)
            return false;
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
    std::FILE* stream = FStream;
    FStream = nullptr;
    bool done = CloseFile(stream, FError);
    if (done) {
        std::unique_lock<std::mutex> lock(PendingLock);
        StopIfEnding(lock, FStream);
        done = Replace(WidePath(FTemporary), WidePath(FTarget), FError);
        if (done)
            PendingFiles.erase(WidePath(FTemporary));
    }
    if (!done) {
        Discard();
        return false;
    }
    FTemporary.clear();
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
        CloseUnwritten(FStream);
    FStream = nullptr;
    if (!FTemporary.empty()) {
        const std::wstring wide = WidePath(FTemporary);
        ::DeleteFileW(wide.c_str());
        Forget(PendingFiles, wide);
    }
    FTemporary.clear();
}

bool TFileBatch::Begin(const std::string& folder)
{
    Discard();
    FError.clear();
    FFolder = folder;
    FNames.clear();
    FMoved = 0;
    const DWORD attributes = ::GetFileAttributesW(WidePath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        FError = LastReason();
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        FError = Reason(ENOTDIR);
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        FHidden = PathUtf8(Utf8Path(folder) / (".partial-" + RandomPart()));
        const std::wstring wide = WidePath(FHidden);
        std::unique_lock<std::mutex> lock(PendingLock);
        StopIfEnding(lock, FStream);
        Remember(PendingFolders, wide);
        if (::CreateDirectoryW(wide.c_str(), nullptr))
            return true;
        const DWORD error = ::GetLastError();
        PendingFolders.erase(wide);
        FHidden.clear();
        if (error != ERROR_ALREADY_EXISTS) {
            FError = Reason(ErrnoOfWindowsError(error));
            return false;
        }
    }
    FError = Reason(EEXIST);
    return false;
}

std::FILE* TFileBatch::Add(const std::string& name)
{
    if (FHidden.empty() || FStream) {
        FError = Reason(EBADF);
        return nullptr;
    }
    bool exists = false;
    std::unique_lock<std::mutex> lock(PendingLock);
    StopIfEnding(lock, FStream);
    FStream = CreateNew(NumberedPath(FHidden, FNames.size()), FError, exists);
    if (FStream) {
        ++OpenFiles;
        FNames.push_back(name);
    }
    return FStream;
}

bool TFileBatch::Close()
{
    if (!FStream) {
        FError = Reason(EBADF);
        return false;
    }
    std::FILE* stream = FStream;
    FStream = nullptr;
    // Each file goes to the disk here: Windows has no one sync of a whole file system.
    return CloseFile(stream, FError);
}

bool TFileBatch::Commit()
{
    if (FHidden.empty() || FStream) {
        FError = Reason(EBADF);
        return false;
    }
    for (; FMoved < FNames.size(); ++FMoved) {
        std::unique_lock<std::mutex> lock(PendingLock);
        StopIfEnding(lock, FStream);
        if (!Replace(NumberedPath(FHidden, FMoved), WidePath(PathUtf8(Utf8Path(FFolder) / Utf8Path(FNames[FMoved]))),
                     FError)) {
            lock.unlock();
            Discard();
            return false;
        }
    }
    const std::wstring wide = WidePath(FHidden);
    ::RemoveDirectoryW(wide.c_str());
    Forget(PendingFolders, wide);
    FHidden.clear();
    return true;
}

void TFileBatch::Discard()
{
    if (FStream)
        CloseUnwritten(FStream);
    FStream = nullptr;
    if (!FHidden.empty()) {
        for (size_t i = FMoved; i < FNames.size() + 1; ++i)
            ::DeleteFileW(NumberedPath(FHidden, i).c_str()); // the one past the names: an Add that failed
        const std::wstring wide = WidePath(FHidden);
        ::RemoveDirectoryW(wide.c_str());
        Forget(PendingFolders, wide);
    }
    FHidden.clear();
}

bool WriteInPlace(const std::string& path, std::string_view bytes, std::string& error)
{
    // No Windows program waits on the output while it is written: replaced whole.
    TPendingFile file;
    if (!file.Create(path)) {
        error = file.Error();
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size()) {
        error = Reason(errno);
        return false;
    }
    if (!file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}

void RemoveTemporariesOnSignals()
{
    ::SetConsoleCtrlHandler(OnConsoleEnding, TRUE);
}

} // namespace FileCommit
