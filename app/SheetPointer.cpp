// TSheetViewer's events: keys and the mouse on the sheet and its pane, dragging the sheet,
// and the pane's resizing.

#include "SheetViewer.h"

#include "app/ViewerWindow.h"
#include "core/Zoom.h"
#include "view/Unit32.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

// The hand is set on the sheet and on the viewport, since a sheet smaller than the pane leaves the
// viewport showing around it. FDragging picks the closed or the open hand, so callers set it
// before they call.
void TSheetViewer::SetPanning(bool on)
{
    TFrame32& frame = FWindow.Pane();
    if (on) {
        const QCursor hand(FDragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        FImage.setCursor(hand);
        frame.viewport()->setCursor(hand);
    } else {
        FImage.unsetCursor();
        frame.viewport()->unsetCursor();
    }
}

// The constructor installs this on the sheet, the frame, its viewport and the frame's parent, so
// each case checks watched. Returning true ends the event here; a break lets it go on to the
// watched widget.
bool TSheetViewer::eventFilter(QObject* watched, QEvent* event)
{
    TFrame32& frame = FWindow.Pane();
    const bool onSheet = watched == &FImage || watched == frame.viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == &frame) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
                // Repeats of a held Space are swallowed as well, but the hand is set once, at the
                // first press.
                if (!key->isAutoRepeat()) {
                    FSpaceDown = true;
                    SetPanning(true);
                }
                return true;
            }
            if (KeyPressed(key->key(), key->modifiers()))
                return true;
        }
        break;
    case QEvent::KeyRelease:
        if (watched == &frame && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
            !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            FSpaceDown = false;
            // With a drag still going the hand stays; the button's release then takes it away, as
            // FSpaceDown is already false.
            if (!FDragging)
                SetPanning(false);
            return true;
        }
        break;
    case QEvent::FocusOut:
        if (watched == &frame && FSpaceDown && !FDragging) {
            FSpaceDown = false; // the release goes elsewhere
            SetPanning(false);
        }
        break;
    case QEvent::MouseButtonPress:
        if (onSheet) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The middle button, or the left with Space held, takes hold of the sheet.
            if (mouse->button() == Qt::MiddleButton || (mouse->button() == Qt::LeftButton && FSpaceDown)) {
                FDragging = true;
                // Screen coordinates, because the sheet moves under the pointer during the drag
                // and positions local to it move too.
                FPressed = mouse->globalPosition().toPoint();
                // Each move is worked out from this start, not from the move before, so no
                // clamping adds up over a drag.
                FScrollAtPress = {frame.horizontalScrollBar()->value(), frame.verticalScrollBar()->value()};
                SetPanning(true);
                frame.setFocus();
                return true;
            }
        }
        // Reached when the press took no hold of the sheet. A tile out of range clears the
        // selection.
        if (watched == &FImage && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int tile = FImage.TileAt(mouse->position().toPoint());
            if (mouse->modifiers() & Qt::ShiftModifier)
                ExtendSelection(tile);
            else
                SelectTile(tile);
            frame.setFocus();
        }
        break;
    case QEvent::MouseMove:
        if (FDragging && onSheet) {
            const QPoint now = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const TPoint scroll = Zoom::PanTo({FScrollAtPress.x(), FScrollAtPress.y()}, {FPressed.x(), FPressed.y()},
                                              {now.x(), now.y()},
                                              {frame.horizontalScrollBar()->maximum(), frame.verticalScrollBar()->maximum()});
            frame.horizontalScrollBar()->setValue(scroll.X);
            frame.SetVertScrollPosition(scroll.Y);
            return true;
        }
        if (watched == &FImage) {
            // HoverAtPointer does nothing until this is set, so scrolling by key with the pointer
            // elsewhere leaves the readout alone.
            FPointerOver = true;
            HoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FDragging && onSheet) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::MiddleButton || mouse->button() == Qt::LeftButton) {
                FDragging = false;
                // With Space still held the open hand comes back, ready for the next drag;
                // otherwise the cursor is unset.
                SetPanning(FSpaceDown);
                return true;
            }
        }
        break;
    case QEvent::Leave:
        if (watched == &FImage) {
            FPointerOver = false;
            FPointer = QPoint(-1, -1);
            // The two pointer fields are reset first because the readout reads them. Hover returns
            // early when no tile was hovered, so the readout is updated again after it.
            Hover(-1);
            UpdateReadout();
        }
        break;
    case QEvent::Resize:
        if (watched == FWindow.Pane().parentWidget())
            FitPane();
        else if (watched == frame.viewport() && Level() != Zoom::TLevel{})
            FWindow.Pane().CentreImage(); // a scroll bar came or went
        if (FFitColumns && (watched == &frame || watched == frame.viewport()))
            Reflow(); // as many columns as the pane's new width holds
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
