/*
 * Delivers one message over a Unix stream socket and turns the receiver's one-byte replies into an
 * outcome; for the receiving end it makes the listener and checks connected peers. Sender and
 * listener build addresses through one length check, so an unusable path fails before a socket is
 * made. A small owner closes descriptors on early returns, and the listener alone is released to
 * the caller. The sender never blocks in a socket call: it connects, writes everything, then reads
 * replies, waiting in poll between attempts. One fixed deadline covers both the writing and the
 * wait for the acknowledgement.
 */
#include "LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Characters of a title that go into a file name as they are; the rest become '_'.
bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Sole owner of a descriptor, with -1 standing for none. Copying is barred because two owners
// would close the same number twice, perhaps after the system had given it to another file.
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
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

bool Address(const std::string& path, sockaddr_un& address)
{
    // The terminating zero needs room too, hence >=: where sun_path holds 108 bytes, 107
    // characters is the longest path accepted.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Milliseconds until deadline for poll: -1 without one, 0 once it has passed.
int PollTimeout(std::optional<Clock::time_point> deadline)
{
    if (!deadline)
        return -1;
    // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and not a run of polls with time-out
    // 0. The cap keeps the count within an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for events on fd until deadline; false once it has passed.
bool WaitFor(int fd, short events, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        // The time-out is worked out afresh in each round, so a signal that interrupts poll does
        // not lengthen the total wait.
        const int rc = ::poll(&entry, 1, PollTimeout(deadline));
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            return true; // let the read or write report the fault
    }
}

} // namespace

std::string WindowSocketStem(const std::string& windowClass, const std::string& title)
{
    std::string name = windowClass + "-";
    // Goes byte by byte: a '/' cannot add a folder, and a two-byte UTF-8 letter becomes "__".
    // Different titles can therefore give the same stem.
    for (const char c : title)
        name += Plain(c) ? c : '_';
    return name;
}

int ListenAt(const std::string& path, bool replaceStale)
{
    // Bound and listening under a short name of its own first, then put in place whole, so
    // that a socket found at path is always one that listens.
    const size_t slash = path.rfind('/');
    static int serial = 0;
    // Staged in the target's own folder, since rename and link work only within one file system:
    // /run/a/x gives /run/a/.tnx-412-1 for process 412. The serial keeps later calls in the same
    // process apart.
    const std::string staging = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".tnx-" +
                                std::to_string(::getpid()) + "-" + std::to_string(++serial);
    sockaddr_un address{};
    sockaddr_un target{};
    if (!Address(staging, address) || !Address(path, target)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return -1;
    ::unlink(staging.c_str());
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return -1;
    // rename replaces whatever is at path; link leaves it and fails.
    const bool placed = ::listen(fd.Get(), SOMAXCONN) == 0 &&
                        (replaceStale ? ::rename(staging.c_str(), path.c_str()) == 0
                                      : ::link(staging.c_str(), path.c_str()) == 0);
    // Saved because the unlink below can change errno: after a successful rename the staging name
    // is already gone. After a link, the unlink drops only the spare name and the socket stays
    // reachable at path.
    const int error = errno;
    ::unlink(staging.c_str());
    if (!placed) {
        errno = error;
        return -1;
    }
    return fd.Release();
}

bool PeerIsSameUser(int fd)
{
#if defined(SO_PEERCRED)
    // The kernel supplies these values, not the peer. A failed query counts as a different user.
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

bool PeerHasLeft(int fd)
{
#ifdef POLLRDHUP
    // POLLRDHUP reports that the peer has shut its sending side even while bytes wait to be read.
    // Without it no event is requested, but poll still reports hang-ups and errors.
    pollfd entry{fd, POLLRDHUP, 0};
#else
    pollfd entry{fd, 0, 0};
#endif
    int rc;
    do {
        rc = ::poll(&entry, 1, 0);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (entry.revents & ~POLLIN) != 0;
}

TSendOutcome SendAndWaitForReply(const std::string& path, const std::vector<uint8_t>& message,
                                 std::optional<Clock::time_point> ackDeadline)
{
    sockaddr_un address{};
    if (!Address(path, address))
        return TSendOutcome::NoListener;
    // Non-blocking, so that a full backlog is an answer rather than a wait.
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return TSendOutcome::NoListener;
    int rc;
    do {
        rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (rc != 0 && errno == EINTR);
    // On Linux a full backlog ends here as EAGAIN, and a socket file whose listener has died as
    // ECONNREFUSED.
    if (rc != 0)
        return TSendOutcome::NoListener;

    size_t sent = 0;
    while (sent < message.size()) {
        // May take only part of the message; sent then marks where the next round resumes. Where
        // MSG_NOSIGNAL exists, a receiver that has gone gives an error, and so Dropped, instead of
        // a SIGPIPE.
        const ssize_t n = ::send(fd.Get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd.Get(), POLLOUT, ackDeadline))
                return TSendOutcome::NoAcknowledgement;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return TSendOutcome::Dropped;
        }
    }

    bool acknowledged = false;
    for (;;) {
        if (!acknowledged && !WaitFor(fd.Get(), POLLIN, ackDeadline))
            return TSendOutcome::NoAcknowledgement;
        if (acknowledged)
            WaitFor(fd.Get(), POLLIN, std::nullopt);
        // One byte at a time, so replies that arrive together still count separately: 0x06 0x00 is
        // read as the acknowledgement, then as Replied in the next round. A lone 0x00 gives
        // Replied at once.
        uint8_t reply = 0;
        const ssize_t n = ::recv(fd.Get(), &reply, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n != 1)
            return acknowledged ? TSendOutcome::Abandoned : TSendOutcome::Dropped;
        if (reply == ReplyAcknowledged)
            acknowledged = true;
        else if (reply == ReplyNotHandled)
            return TSendOutcome::NotHandled;
        else
            return TSendOutcome::Replied; // ReplyHandled, or whatever an older receiver sends
    }
}
