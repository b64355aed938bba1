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

// A drop only ever copies: taking it as a move would let the source delete the file.
bool TakesDrop(const QDropEvent& event)
{
    return (event.possibleActions() & Qt::CopyAction) && !DroppedTilesetPath(event.mimeData()).isEmpty();
}

} // namespace

void TForm58::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TakesDrop(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm58::dropEvent(QDropEvent* event)
{
    if (!TakesDrop(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Opened once the drop has finished: the source waits for the drop, and OpenLevel may
    // put up a message box that waits for the user.
    QMetaObject::invokeMethod(this, [this, path = DroppedTilesetPath(event->mimeData())] { OpenLevel(path); },
                              Qt::QueuedConnection);
}
