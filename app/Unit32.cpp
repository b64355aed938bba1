/*
 * A scroll area that hands wheel turns, over the pane or its scroll bars, to OnMouseWheel instead
 * of scrolling by itself, and keeps Content just large enough to reach Image1's far edges.
 */
#include "Unit32.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

TFrame32::TFrame32(QWidget* parent) : QScrollArea(parent)
{
    setupUi(this);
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

void TFrame32::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, event->modifiers(), event->angleDelta().y(), event->position().toPoint(), handled);
    // Accepted even when handled stays false, so the turn does not travel on to a parent widget.
    event->accept();
}

bool TFrame32::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        FitContentToImage();
    if (event->type() == QEvent::Wheel && (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // True keeps the bar from also scrolling by itself.
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void TFrame32::FitContentToImage()
{
    const QRect image = Image1->geometry();
    // QRect::right() is left + width - 1: an image at 16, 320 wide, gives 335, so Content becomes
    // 336 wide.
    Content->resize(std::max(0, image.right() + 1), std::max(0, image.bottom() + 1));
}
