#include "TFileStream.h"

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
    ::close(FHandle);
}

int64_t TFileStream::ReadAt(int64_t position, void* buffer, int64_t count)
{
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto got = ::pread(FHandle, out + done, static_cast<size_t>(count - done),
                                 static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the file shrank or failed: the rest reads as missing
        done += got;
    }
    return done;
}
