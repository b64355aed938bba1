#include "TFileStream.h"

#ifdef _WIN32
#include "WidePath.h"

#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#endif

#ifdef _WIN32

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // Others may read, write, rename or delete the file while it is open, as on Linux; a
    // folder cannot be opened without backup semantics, so it fails here.
    HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return std::unique_ptr<TFileStream>(
        new TFileStream(reinterpret_cast<intptr_t>(handle), static_cast<int64_t>(size.QuadPart)));
}

TFileStream::~TFileStream()
{
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

int64_t TFileStream::ReadAt(int64_t position, void* buffer, int64_t count)
{
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // The offset travels with each read, so reads from two threads never share a position.
        OVERLAPPED at{};
        const auto offset = static_cast<uint64_t>(position + done);
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const int64_t left = count - done;
        const DWORD ask = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!::ReadFile(reinterpret_cast<HANDLE>(FHandle), out + done, ask, &got, &at) || got == 0)
            break; // the file shrank or failed: the rest reads as missing
        done += got;
    }
    return done;
}

#else

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // Non-blocking so that a named pipe given as the path cannot hang the open; only a
    // regular file is kept, and reads on one never block.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TFileStream>(new TFileStream(fd, static_cast<int64_t>(st.st_size)));
}

TFileStream::~TFileStream()
{
    ::close(static_cast<int>(FHandle));
}

int64_t TFileStream::ReadAt(int64_t position, void* buffer, int64_t count)
{
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto got = ::pread(static_cast<int>(FHandle), out + done, static_cast<size_t>(count - done),
                                 static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the file shrank or failed: the rest reads as missing
        done += got;
    }
    return done;
}

#endif
