// The main window as a drop target: the tileset files dropped on it open through OpenLevel,
// one after another, as files handed over by "Open with" do.

#include "DropTarget.h"

#include "TileSetVieverU.h"
#include "core/OpenableName.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

QStringList DroppedTilesetPaths(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (IsDroppedTileset(path.toStdU16String()))
            paths << path;
    }
    return paths;
}

namespace {

// The paths a drag would open, or none when it is not taken. A drop only ever copies:
// taking it as a move would let the source delete the file.
QStringList TakenPaths(const QDropEvent& event)
{
    if (!(event.possibleActions() & Qt::CopyAction))
        return {};
    return DroppedTilesetPaths(event.mimeData());
}

} // namespace

void TForm58::dragEnterEvent(QDragEnterEvent* event)
{
    if (TakenPaths(*event).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm58::dropEvent(QDropEvent* event)
{
    const QStringList paths = TakenPaths(*event);
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Opened once the drop has finished: the source waits for the drop, and OpenLevel may
    // put up a message box that waits for the user.
    // Each waits for the one before it, message box and all.
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            for (const QString& path : paths)
                OpenLevel(path);
        },
        Qt::QueuedConnection);
}
