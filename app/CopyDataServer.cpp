#include "CopyDataServer.h"

#include "platform/LocalSocket.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <memory>

TCopyDataServer::TCopyDataServer(THandler handler, QObject* parent)
    : QObject(parent), FHandler(std::move(handler)), FServer(new QLocalServer(this))
{
    // No access options: with them Qt binds elsewhere and renames over the path, which would
    // silently take over a live listener's socket. The private folder keeps others out.
    connect(FServer, &QLocalServer::newConnection, this, &TCopyDataServer::Accept);
}

TCopyDataServer::~TCopyDataServer()
{
    Close();
}

bool TCopyDataServer::Listen(const QString& path, bool replaceStale)
{
    Close();
    if (path.isEmpty())
        return false;
    if (replaceStale)
        QLocalServer::removeServer(path);
    return FServer->listen(path);
}

void TCopyDataServer::Close()
{
    if (FServer->isListening())
        FServer->close(); // also removes the socket file
}

void TCopyDataServer::Accept()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        if (!PeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Serve(socket);
    }
}

void TCopyDataServer::Serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
    deadline->start(IncompleteRecordTimeoutMs);

    auto reader = std::make_shared<TCopyDataReader>();
    QPointer<TCopyDataServer> self(this);
    connect(socket, &QLocalSocket::readyRead, this, [self, socket, reader, deadline] {
        const QByteArray bytes = socket->readAll();
        if (!reader->Append(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()))) {
            socket->abort();
            return;
        }
        std::optional<TCopyDataStruct> record = reader->Next();
        if (!record)
            return;
        // One record a connection: stop reading and keep the socket alive until the reply,
        // also if the handler runs a modal loop in which the sender goes away.
        deadline->stop();
        if (self)
            socket->disconnect(self.data());
        QPointer<QLocalSocket> guard(socket);
        if (self)
            self->FHandler(*record);
        if (guard) {
            if (guard->state() == QLocalSocket::ConnectedState) {
                guard->write("\0", 1);
                guard->flush();
                guard->disconnectFromServer();
            } else {
                guard->deleteLater();
            }
        }
    });
}
