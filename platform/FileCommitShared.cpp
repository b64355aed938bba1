#include "FileCommitShared.h"

#include <cerrno>
#include <cstring>
#include <random>

namespace FileCommit::Shared {

std::string Reason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

std::string RandomPart(uint64_t processId)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator(std::random_device{}() ^ (processId << 32));
    std::string part(RandomLength, ' ');
    for (char& c : part)
        c = Letters[generator() % (sizeof Letters - 1)];
    return part;
}

} // namespace FileCommit::Shared
