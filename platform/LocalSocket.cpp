#include "LocalSocket.h"

#include "UserRuntimeFolder.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace {

// Characters of a title that go into a file name as they are; the rest become '_'.
bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

std::string WindowSocketPath(const std::string& folder, const std::string& windowClass,
                             const std::string& title)
{
    std::string name = windowClass + "-";
    for (const char c : title)
        name += Plain(c) ? c : '_';
    const std::string path = folder + "/" + name + ".sock";
    return path.size() <= MaxLocalSocketPath() ? path : std::string();
}

bool PeerIsSameUser(int fd)
{
#if defined(SO_PEERCRED)
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#else
    (void)fd;
    return false; // cannot tell, so trust no one
#endif
}

TSendOutcome SendAndWaitForReply(const std::string& path, const std::vector<uint8_t>& message)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return TSendOutcome::NoListener;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0)
        return TSendOutcome::NoListener;
    int rc;
    do {
        rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return TSendOutcome::NoListener;

    size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd.Get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return TSendOutcome::Broken;
        sent += static_cast<size_t>(n);
    }
    char reply = 0;
    ssize_t n;
    do {
        n = ::recv(fd.Get(), &reply, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? TSendOutcome::Replied : TSendOutcome::Broken;
}
