#include "InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace InputFile {

namespace {

constexpr char CannotRead[] = "cannot read standard input: ";

} // namespace

std::string WhyNotReadable(const std::string& path)
{
    // Opened as TFileStream opens it: a named pipe must not block here either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st {};
    std::string reason;
    if (::fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        reason = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        reason = "Not a regular file";
    ::close(fd);
    return reason;
}

TStandardInput::TStandardInput(int handle)
    : FHandle(handle), FPath("/proc/self/fd/" + std::to_string(handle))
{
}

TStandardInput::~TStandardInput()
{
    ::close(FHandle);
}

std::unique_ptr<TStandardInput> TStandardInput::Read(int64_t limit, std::string& error)
{
    // Looked at first: a closed standard input would otherwise be the memory file made below,
    // which reads as empty.
    if (::fcntl(STDIN_FILENO, F_GETFL) < 0) {
        error = std::string(CannotRead) + std::strerror(errno);
        return nullptr;
    }
    // An anonymous memory file: nothing reaches a disk, and nothing is left to remove
    // however the process ends.
    const int memory = ::memfd_create("standard-input", MFD_CLOEXEC);
    if (memory < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<TStandardInput> input(new TStandardInput(memory));
    std::vector<char> buffer(size_t(1) << 20);
    int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::string(CannotRead) + std::strerror(errno);
            return nullptr;
        }
        if (got == 0)
            break;
        total += got;
        if (total > limit) {
            error = "standard input holds more than " + std::to_string(limit >> 20) +
                    " MiB, more than any tileset";
            return nullptr;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(memory, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                error = std::strerror(put < 0 ? errno : ENOSPC);
                return nullptr;
            }
            done += put;
        }
    }
    return input;
}

} // namespace InputFile
