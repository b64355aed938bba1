/*
 * Scrolls the image control and applies its own rules to wheel and keys. The event filter on
 * Image1 and both scroll bars ties it together: moves and resizes of the image refit the content,
 * tool tips name the tile under the pointer, and wheel events on the bars are sent to wheelEvent.
 * Scrolling keys become a target position, which SetVertScrollPosition clamps.
 */
#include "Unit32.h"

#include "core/Zoom.h"
#include "tileset/TilesetFormat.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

TFrame32::TFrame32(QWidget* parent) : QScrollArea(parent)
{
    setupUi(this);
    // Image1 exists only once setupUi has run.
    Image1->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

int TFrame32::VertScrollPosition() const
{
    return verticalScrollBar()->value();
}

void TFrame32::SetVertScrollPosition(int position)
{
    verticalScrollBar()->setValue(std::clamp(position, 0, VertScrollRange()));
}

int TFrame32::VertScrollRange() const
{
    return verticalScrollBar()->maximum();
}

// Moving Image1 sends a Move event through eventFilter, which refits the content.
void TFrame32::CentreImage()
{
    if (CentreInViewport) {
        Image1->move(Zoom::CentredLeft(viewport()->width(), Image1->width()), Image1->y());
        return;
    }
    Image1->move(Zoom::ImageLeft(width(), viewport()->width(), Image1->width(), Image1->Scale()), Image1->y());
}

void TFrame32::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, event->modifiers(), event->angleDelta().y(), event->globalPosition().toPoint(), handled);
    // Accepted whatever the handler left in handled, and without a handler too, so it does not go
    // on to a parent.
    event->accept();
}

void TFrame32::keyPressEvent(QKeyEvent* event)
{
    const int row = Image1->ShownLength(TilesetFormat::TileSide);
    const int position = VertScrollPosition();
    std::optional<int> target;
    switch (event->key()) {
    case Qt::Key_Up:
        target = position - row;
        break;
    case Qt::Key_Down:
        target = position + row;
        break;
    case Qt::Key_PageUp:
        target = position - viewport()->height();
        break;
    case Qt::Key_PageDown:
        target = position + viewport()->height();
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = VertScrollRange();
        break;
    default:
        QScrollArea::keyPressEvent(event);
        return;
    }
    // The default case has returned, so target holds a value here.
    SetVertScrollPosition(*target);
    event->accept();
}

bool TFrame32::ShowTileTip(const QHelpEvent& event)
{
    const int tile = Image1->TileAt(event.pos());
    if (tile < 0)
        return false;
    // The tip stays up while the pointer stays on this tile; on the next tile Qt asks again.
    QToolTip::showText(event.globalPos(), QStringLiteral("Tile %1").arg(tile), Image1, Image1->TileRect(tile));
    return true;
}

bool TFrame32::eventFilter(QObject* watched, QEvent* event)
{
    // Does not return: Image1 still has to get its own event.
    if (watched == Image1 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        FitContentToImage();
    if (watched == Image1 && event->type() == QEvent::ToolTip && ShowTileTip(*static_cast<QHelpEvent*>(event)))
        return true;
    if (event->type() == QEvent::Wheel && (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void TFrame32::FitContentToImage()
{
    const QRect image = Image1->geometry();
    // QRect's right() is left + width - 1, so an image 300 wide at 10 needs 310. One wholly left
    // of or above the origin gives 0.
    Content->resize(std::max(0, image.right() + 1), std::max(0, image.bottom() + 1));
}
