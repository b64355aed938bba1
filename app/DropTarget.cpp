// The main window as a drop target: a tileset file dropped on it opens through OpenLevel.

#include "DropTarget.h"

#include "TileSetVieverU.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

QString DroppedTilesetPath(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    const QString path = urls.constFirst().toLocalFile();
    if (!path.endsWith(QLatin1String(TilesetSuffix), Qt::CaseInsensitive) || !NamesExistingFile(path))
        return {};
    return path;
}

namespace {

// The path a drag would open, or empty when it is not taken. A drop only ever copies:
// taking it as a move would let the source delete the file.
QString TakenPath(const QDropEvent& event)
{
    if (!(event.possibleActions() & Qt::CopyAction))
        return {};
    return DroppedTilesetPath(event.mimeData());
}

} // namespace

void TForm58::dragEnterEvent(QDragEnterEvent* event)
{
    if (TakenPath(*event).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm58::dropEvent(QDropEvent* event)
{
    const QString path = TakenPath(*event);
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Opened once the drop has finished: the source waits for the drop, and OpenLevel may
    // put up a message box that waits for the user.
    QMetaObject::invokeMethod(this, [this, path] { OpenLevel(path); }, Qt::QueuedConnection);
}
