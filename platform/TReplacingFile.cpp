/*
 * Both platform versions share one state: FTemporary names a file this object created and must
 * remove, and FFile is its open stream. The constructor sets both or leaves an errno value in
 * FError. The caller writes through File() and then calls Commit once, which needs a non-null
 * FFile. Discard undoes whatever of that state remains, so a failed constructor, a failed Commit
 * and the destructor can all end in it.
 */
#include "TReplacingFile.h"

#include "Utf8Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

#ifdef _WIN32
#include "WidePath.h"

#include <fcntl.h>
#include <io.h>
#include <random>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The temporary name's folder and its hidden name, the output's name cut to leave room for
// the dot and a suffix of suffixLength.
std::filesystem::path TemporaryBase(const std::string& path, size_t longest, size_t suffixLength)
{
    const std::filesystem::path target = Utf8Path(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string name = PathUtf8(target.filename());
    // With a limit of 255 and a suffix of 7, up to 247 bytes of the name are kept. longest must be
    // greater than suffixLength, or this unsigned subtraction wraps round.
    const size_t room = longest - suffixLength - 1; // the leading dot
    return folder / Utf8Path("." + name.substr(0, std::min(name.size(), room)));
}

#ifdef _WIN32

// The errno value nearest to a Windows error, for the message the caller makes of it.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

#endif

} // namespace

#ifdef _WIN32

TReplacingFile::TReplacingFile(const std::string& path) : FPath(path)
{
    // A name component may have 255 UTF-16 units; the output's name is cut by bytes, which
    // can only leave more room.
    const std::filesystem::path base = TemporaryBase(path, 255, 7);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%06x", static_cast<unsigned>(random() & 0xFFFFFF));
        const std::string temporary = PathUtf8(base) + suffix;
        // CREATE_NEW fails rather than open an existing file, so a name already taken leads to
        // another random suffix.
        HANDLE handle = ::CreateFileW(WidePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            FError = ErrnoOf(::GetLastError());
            return;
        }
        // Set only once the file has been created here, so that Discard cannot delete one that was
        // there before.
        FTemporary = temporary;
        // On success the descriptor owns the handle, and after _fdopen the stream owns the
        // descriptor. Each failure below closes the current owner before Discard, as a file opened
        // without sharing cannot be deleted while open.
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(handle);
            FError = EMFILE;
            Discard();
            return;
        }
        FFile = ::_fdopen(fd, "wb");
        if (!FFile) {
            FError = errno;
            ::_close(fd);
            Discard();
        }
        return;
    }
    FError = EEXIST;
}

int TReplacingFile::Commit()
{
    int error = 0;
    if (std::fflush(FFile) != 0)
        error = errno;
    else if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(FFile)))))
        error = ErrnoOf(::GetLastError());
    // Closed even after a failed flush, and before the move, which the open handle would block.
    // The first error is the one kept.
    if (std::fclose(FFile) != 0 && error == 0)
        error = errno;
    FFile = nullptr;
    // rename() in the C library refuses to replace an existing file.
    if (error == 0 && !::MoveFileExW(WidePath(FTemporary).c_str(), WidePath(FPath).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ErrnoOf(::GetLastError());
    if (error != 0)
        Discard();
    else
        FTemporary.clear();
    return error;
}

void TReplacingFile::Discard()
{
    if (FFile) {
        std::fclose(FFile);
        FFile = nullptr;
    }
    if (!FTemporary.empty())
        ::DeleteFileW(WidePath(FTemporary).c_str());
    FTemporary.clear();
}

#else

namespace {

// The permissions the output gets: those of the file it replaces, else those a newly
// created file gets (mkstemp makes its file private).
mode_t OutputMode(const std::string& path)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    // umask can be read only by setting it, so the old mask is put back at once. A mask of 022
    // gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

TReplacingFile::TReplacingFile(const std::string& path) : FPath(path)
{
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // pathconf gives -1 when there is no limit or it fails; NAME_MAX then stands in.
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::string suffix = ".XXXXXX";
    std::string temporary =
        TemporaryBase(path, limit > 0 ? static_cast<size_t>(limit) : NAME_MAX, suffix.size()).string() + suffix;
    FMode = OutputMode(path);
    // mkstemp writes the chosen characters over the X's in place, so temporary holds the real name
    // only after this call.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        FError = errno;
        return;
    }
    FTemporary = temporary;
    FFile = ::fdopen(fd, "wb");
    if (!FFile) {
        FError = errno;
        ::close(fd);
        Discard();
    }
}

int TReplacingFile::Commit()
{
    int error = 0;
    const int fd = ::fileno(FFile);
    // The chain stops at the first failure, with its errno intact. fsync comes before the rename
    // so that a crash cannot leave the path naming a file whose data never reached the disk.
    if (std::fflush(FFile) != 0 || ::fchmod(fd, static_cast<mode_t>(FMode)) != 0 || ::fsync(fd) != 0)
        error = errno;
    if (std::fclose(FFile) != 0 && error == 0)
        error = errno;
    FFile = nullptr;
    if (error == 0 && std::rename(FTemporary.c_str(), FPath.c_str()) != 0)
        error = errno;
    if (error != 0)
        Discard();
    else
        FTemporary.clear();
    return error;
}

void TReplacingFile::Discard()
{
    if (FFile) {
        std::fclose(FFile);
        FFile = nullptr;
    }
    if (!FTemporary.empty())
        ::unlink(FTemporary.c_str());
    FTemporary.clear();
}

#endif

TReplacingFile::~TReplacingFile()
{
    Discard();
}
