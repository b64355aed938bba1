#pragma once

// The window's listening end of the hand-off. It accepts local connections from this user
// only and reads exactly one record from each, never a byte more; it acknowledges a record as
// soon as it is whole, hands the records to the handler one at a time in the order they came
// (a record waits while the handler of an earlier one still runs, message box included), and
// replies once the handler has returned, which is what the sender waits for. Everything it
// holds is bounded, and no failure to accept ends the listening.

#include "platform/CopyData.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>

class QSocketNotifier;
class QTimer;

class TCopyDataServer : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(const TCopyDataStruct&)>;

    // A connection that has not delivered a whole record by then is dropped.
    static constexpr int IncompleteRecordTimeoutMs = 10000;
    // Connections still sending their record; when one more comes, the oldest is dropped
    // (a real sender sends its record as it connects, and tries again if dropped). Fewer
    // once the process has run out of descriptors.
    static constexpr int MaxReadingConnections = 64;
    // Whole records waiting for their turn, each with its connection open, so that its sender
    // learns when its file is open (or that it never will be). Past them senders wait in the
    // backlog. Fewer when the process may hold few descriptors: half its limit, less the
    // unfinished connections, and fewer again once it has run out of them.
    static constexpr int MaxWaitingRecords = 512;
    // The pause before accepting again after a failure or while the queue is full.
    static constexpr int AcceptRetryMs = 100;
    // How often the socket file is checked, and made again when it has gone.
    static constexpr int SocketCheckMs = 1000;

    explicit TCopyDataServer(THandler handler, QObject* parent = nullptr);
    ~TCopyDataServer() override;

    // Listens at path, on listeningFd when one was bound there already (it is taken over).
    // replaceStale: see ListenAt.
    bool Listen(const QString& path, bool replaceStale, int listeningFd = -1);
    // Stops listening and removes the socket file if it is still this server's. Every sender
    // whose record is not yet handled, those still in the backlog included, is told that it
    // will not be: this is the orderly end, and no start is to take the session over from it.
    void Close();

    // Runs on each whole record as it arrives, before it waits its turn; it may rewrite it.
    using TArrival = std::function<void(TCopyDataStruct&)>;
    TArrival OnArrival;

    // While held, whole records are acknowledged and queued but not handled.
    void Hold(bool held);

private:
    struct TConnection;

    void Accept();
    void PauseAccepting();
    void Read(TConnection* connection);
    void Drop(TConnection* connection);
    void WatchWaiting(TConnection* connection);
    void SweepWaiting();
    void ScheduleHandling();
    void HandleNext();
    void CheckSocketFile();
    bool Bind(int fd);

    THandler FHandler;
    std::string FPath;
    bool FReplaceStale = false;
    int FListenFd = -1;
    dev_t FSocketDevice = 0;
    ino_t FSocketInode = 0;
    QSocketNotifier* FAcceptNotifier = nullptr;
    QTimer* FAcceptRetry;
    QTimer* FSocketCheck;
    std::list<std::unique_ptr<TConnection>> FReading; // oldest first
    std::deque<std::unique_ptr<TConnection>> FWaiting; // in arrival order
    size_t FReadingLimit = MaxReadingConnections;
    size_t FWaitingLimit = MaxWaitingRecords;
    bool FHeld = false;
    bool FHandling = false;
    bool FHandlingScheduled = false;
};
