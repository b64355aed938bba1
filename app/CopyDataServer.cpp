#include "CopyDataServer.h"

#include "platform/LocalSocket.h"
#include "platform/NativePath.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace {

// Accepts taken in one go, so that a flood of connections still lets the window paint.
constexpr int AcceptsPerWakeUp = 64;
// Descriptors left free once the process has run out of them.
constexpr size_t DescriptorHeadroom = 8;

void Reply(int fd, uint8_t byte)
{
    ssize_t n;
    do {
        n = ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A sender that has gone away no longer needs the reply.
}

// How many records may wait with their connections open, by the descriptors the process may
// hold: the files handed over must still open.
size_t WaitingLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return TCopyDataServer::MaxWaitingRecords;
    const rlim_t half = limit.rlim_cur / 2;
    const rlim_t reading = TCopyDataServer::MaxReadingConnections;
    const rlim_t room = half > reading ? half - reading : 1;
    return static_cast<size_t>(std::clamp<rlim_t>(room, 1, TCopyDataServer::MaxWaitingRecords));
}

} // namespace

struct TCopyDataServer::TConnection {
    int Fd = -1;
    QPointer<QSocketNotifier> Notifier;
    QPointer<QTimer> Deadline;
    TCopyDataReader Reader;
    std::optional<TCopyDataStruct> Record;

    ~TConnection()
    {
        // Never deleted here: this may run inside their own signals.
        if (Notifier) {
            Notifier->setEnabled(false);
            Notifier->deleteLater();
        }
        if (Deadline) {
            Deadline->stop();
            Deadline->deleteLater();
        }
        if (Fd >= 0)
            ::close(Fd);
    }
};

TCopyDataServer::TCopyDataServer(THandler handler, QObject* parent)
    : QObject(parent), FHandler(std::move(handler)), FAcceptRetry(new QTimer(this)), FSocketCheck(new QTimer(this)),
      FWaitingLimit(WaitingLimit())
{
    FAcceptRetry->setSingleShot(true);
    connect(FAcceptRetry, &QTimer::timeout, this, [this] {
        SweepWaiting();
        if (FAcceptNotifier)
            FAcceptNotifier->setEnabled(true);
        Accept();
    });
    connect(FSocketCheck, &QTimer::timeout, this, &TCopyDataServer::CheckSocketFile);
}

TCopyDataServer::~TCopyDataServer()
{
    Close();
}

bool TCopyDataServer::Listen(const QString& path, bool replaceStale, int listeningFd)
{
    Close();
    if (path.isEmpty()) {
        if (listeningFd >= 0)
            ::close(listeningFd);
        return false;
    }
    FPath = NativeFromPath(path.toStdU16String());
    FReplaceStale = replaceStale;
    const int fd = listeningFd >= 0 ? listeningFd : ListenAt(FPath, replaceStale);
    if (fd < 0 || !Bind(fd))
        return false;
    FSocketCheck->start(SocketCheckMs);
    return true;
}

bool TCopyDataServer::Bind(int fd)
{
    // Removed already, the file is made again by the next check.
    struct stat st {};
    const bool found = ::stat(FPath.c_str(), &st) == 0;
    FSocketDevice = found ? st.st_dev : 0;
    FSocketInode = found ? st.st_ino : 0;
    FListenFd = fd;
    FAcceptNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FAcceptNotifier, &QSocketNotifier::activated, this, &TCopyDataServer::Accept);
    return true;
}

void TCopyDataServer::Close()
{
    FSocketCheck->stop();
    FAcceptRetry->stop();
    if (FAcceptNotifier) {
        FAcceptNotifier->setEnabled(false);
        FAcceptNotifier->deleteLater();
        FAcceptNotifier = nullptr;
    }
    if (FListenFd >= 0) {
        // Only our own socket file: a later viewer may already have put its own there.
        struct stat st {};
        if (::stat(FPath.c_str(), &st) == 0 && st.st_dev == FSocketDevice && st.st_ino == FSocketInode)
            ::unlink(FPath.c_str());
        // Starts already in the backlog are told too: a start that found nobody would show a
        // window of its own while the session ends.
        for (;;) {
            const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0 && errno == EINTR)
                continue;
            if (fd < 0)
                break;
            if (PeerIsSameUser(fd))
                Reply(fd, ReplyNotHandled);
            ::close(fd);
        }
        ::close(FListenFd);
        FListenFd = -1;
    }
    // Queued data on a closed local socket is read before its end, so the word arrives.
    for (const auto& connection : FReading)
        Reply(connection->Fd, ReplyNotHandled);
    for (const auto& connection : FWaiting)
        Reply(connection->Fd, ReplyNotHandled);
    FReading.clear();
    FWaiting.clear();
}

void TCopyDataServer::Hold(bool held)
{
    FHeld = held;
    if (!held)
        ScheduleHandling();
}

void TCopyDataServer::CheckSocketFile()
{
    if (FListenFd < 0)
        return;
    struct stat st {};
    const int rc = ::stat(FPath.c_str(), &st);
    if (rc == 0 && (!FReplaceStale || (st.st_dev == FSocketDevice && st.st_ino == FSocketInode)))
        return; // ours, or another's that we may not replace
    if (rc != 0 && errno != ENOENT)
        return;
    // Removed or replaced under us: later starts would find no window. Listen there again,
    // keeping the connections already taken.
    const int fd = ListenAt(FPath, FReplaceStale);
    if (fd < 0)
        return;
    FAcceptNotifier->setEnabled(false);
    FAcceptNotifier->deleteLater();
    FAcceptNotifier = nullptr;
    ::close(FListenFd);
    FListenFd = -1;
    Bind(fd);
}

void TCopyDataServer::PauseAccepting()
{
    if (FAcceptNotifier)
        FAcceptNotifier->setEnabled(false);
    if (!FAcceptRetry->isActive())
        FAcceptRetry->start(AcceptRetryMs);
}

void TCopyDataServer::Accept()
{
    for (int i = 0; i < AcceptsPerWakeUp && FListenFd >= 0; ++i) {
        // Past the waiting records senders wait in the backlog, to be taken as turns come.
        if (FWaiting.size() >= FWaitingLimit) {
            PauseAccepting();
            return;
        }
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if ((errno == EMFILE || errno == ENFILE) && FWaiting.size() > DescriptorHeadroom) {
                // The waiting records hold their descriptors until their turn: from now on
                // take no more of them than leave some free.
                FWaitingLimit = std::min(FWaitingLimit, FWaiting.size() - DescriptorHeadroom);
            }
            if ((errno == EMFILE || errno == ENFILE) && !FReading.empty()) {
                // Out of descriptors: hold fewer unfinished connections from now on, leaving
                // some free for opening the files handed over.
                FReadingLimit = FReading.size() > DescriptorHeadroom + 1 ? FReading.size() - DescriptorHeadroom : 1;
                while (FReading.size() >= FReadingLimit)
                    FReading.pop_front();
                continue;
            }
            // Out of descriptors or memory with nothing to give back: try again shortly, and
            // keep the socket, so that later starts still find the window.
            PauseAccepting();
            return;
        }
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        while (FReading.size() >= FReadingLimit)
            FReading.pop_front(); // the oldest unfinished one makes room
        auto connection = std::make_unique<TConnection>();
        TConnection* raw = connection.get();
        raw->Fd = fd;
        raw->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(raw->Notifier, &QSocketNotifier::activated, this, [this, raw] { Read(raw); });
        raw->Deadline = new QTimer(this);
        raw->Deadline->setSingleShot(true);
        connect(raw->Deadline, &QTimer::timeout, this, [this, raw] { Drop(raw); });
        raw->Deadline->start(IncompleteRecordTimeoutMs);
        FReading.push_back(std::move(connection));
        Read(raw); // a sender sends as it connects: its record is usually here already
    }
}

void TCopyDataServer::Read(TConnection* connection)
{
    uint8_t buffer[4096];
    while (!connection->Record) {
        // Exactly the bytes of one record: whatever follows is never read, so never kept.
        const size_t wanted = std::min(connection->Reader.Needed(), sizeof buffer);
        const ssize_t n = ::recv(connection->Fd, buffer, wanted, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0 || !connection->Reader.Append(buffer, static_cast<size_t>(n))) {
            Drop(connection); // ended, failed, or malformed before a whole record
            return;
        }
        connection->Record = connection->Reader.Next();
    }
    const auto it = std::find_if(FReading.begin(), FReading.end(),
                                 [connection](const auto& c) { return c.get() == connection; });
    if (it == FReading.end())
        return;
    connection->Deadline->stop();
    // What the record names is decided now, while the name is as the sender saw it: a file
    // deleted while its record waits is never taken for a shorter name later.
    if (OnArrival)
        OnArrival(*connection->Record);
    Reply(connection->Fd, ReplyAcknowledged);
    SweepWaiting();
    FWaiting.push_back(std::move(*it));
    FReading.erase(it);
    WatchWaiting(connection);
    ScheduleHandling();
}

void TCopyDataServer::Drop(TConnection* connection)
{
    FReading.remove_if([connection](const auto& c) { return c.get() == connection; });
}

void TCopyDataServer::WatchWaiting(TConnection* connection)
{
    // From here on the notifier only tells when the sender goes away; a waiting record
    // whose sender has gone is dropped, since its sender may have opened the file itself.
    disconnect(connection->Notifier, nullptr, this, nullptr);
    connect(connection->Notifier, &QSocketNotifier::activated, this, [this, connection] {
        if (PeerHasLeft(connection->Fd)) {
            const auto it = std::find_if(FWaiting.begin(), FWaiting.end(),
                                         [connection](const auto& c) { return c.get() == connection; });
            if (it != FWaiting.end())
                FWaiting.erase(it);
        } else {
            connection->Notifier->setEnabled(false); // bytes after the record: left unread
        }
    });
}

void TCopyDataServer::SweepWaiting()
{
    std::erase_if(FWaiting, [](const auto& c) { return PeerHasLeft(c->Fd); });
}

void TCopyDataServer::ScheduleHandling()
{
    if (FHandlingScheduled || FHeld || FHandling || FWaiting.empty())
        return;
    FHandlingScheduled = true;
    QMetaObject::invokeMethod(this, &TCopyDataServer::HandleNext, Qt::QueuedConnection);
}

void TCopyDataServer::HandleNext()
{
    FHandlingScheduled = false;
    if (FHeld || FHandling)
        return;
    SweepWaiting();
    if (FWaiting.empty())
        return;
    std::unique_ptr<TConnection> connection = std::move(FWaiting.front());
    FWaiting.pop_front();
    if (connection->Notifier)
        connection->Notifier->setEnabled(false);
    // Further records wait until this one's handler has returned, whatever modal loop it
    // runs; the listening goes on meanwhile.
    FHandling = true;
    QPointer<TCopyDataServer> self(this);
    FHandler(*connection->Record);
    if (!self)
        return;
    FHandling = false;
    Reply(connection->Fd, ReplyHandled);
    connection.reset();
    if (FAcceptNotifier && !FAcceptNotifier->isEnabled() && !FAcceptRetry->isActive())
        FAcceptNotifier->setEnabled(true);
    ScheduleHandling();
}
