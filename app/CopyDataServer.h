#pragma once

// The window's listening end of the hand-off: accepts local connections from this user only,
// reads each connection's record without blocking, hands a whole record to the handler, and
// replies once the handler has returned, which is what the sender waits for.

#include "platform/CopyData.h"

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

class TCopyDataServer : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(const TCopyDataStruct&)>;

    // A connection that has not delivered a whole record by then is dropped.
    static constexpr int IncompleteRecordTimeoutMs = 10000;

    explicit TCopyDataServer(THandler handler, QObject* parent = nullptr);
    ~TCopyDataServer() override;

    // Listens at path. With replaceStale, whatever is left at path is removed first: only the
    // holder of the instance lock may do that, since no live listener can then own it.
    bool Listen(const QString& path, bool replaceStale);
    void Close();

private:
    void Accept();
    void Serve(QLocalSocket* socket);

    THandler FHandler;
    QLocalServer* FServer;
};
