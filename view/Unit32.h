#pragma once

// TFrame32: the scrolling frame that holds the image control Image1. Its content reaches
// as far right and down as Image1 does, so the scroll bars appear when Image1 extends past
// the frame; a part of Image1 left of or above the frame's origin is not reachable.

#include "view/SheetImage.h"
#include "ui_TFrame32.h"

#include <QScrollArea>

class QHelpEvent;

#include <functional>

// A mouse-wheel event as the window's handlers take it: (Sender, Shift, WheelDelta, MousePos,
// Handled). WheelDelta is positive when the wheel turns away from the user, 120 a notch;
// MousePos is the pointer's place on the screen.
using TMouseWheelEvent = std::function<void(QObject*, Qt::KeyboardModifiers, int, const QPoint&, bool&)>;

class TFrame32 : public QScrollArea, public Ui::TFrame32 {
    Q_OBJECT

public:
    explicit TFrame32(QWidget* parent = nullptr);

    int VertScrollPosition() const;
    // Clamped to 0 … VertScrollRange().
    void SetVertScrollPosition(int position);
    int VertScrollRange() const;
    // Image1's left = the frame's width div 2 − Image1's width div 2; its top stays. Zoomed
    // in, a sheet wider than the pane starts at its left edge instead (Zoom::ImageLeft).
    void CentreImage();
    // Instead: Image1 centred in the viewport (at its left edge when wider), for a sheet whose
    // columns follow the pane's width, which then never scrolls sideways.
    bool CentreInViewport = false;

    // Every wheel event over the frame (its content, its scroll bars) goes here and only
    // here: it is taken as handled, so neither the scroll area's own wheel scrolling nor a
    // parent's handler runs as well.
    TMouseWheelEvent OnMouseWheel;

protected:
    void wheelEvent(QWheelEvent* event) override;
    // Up and Down move the view one tile row (at Image1's scale), Page Up and Page Down one viewport height,
    // Home and End to the top and the bottom, clamped; each key moves it once, these keys
    // never reaching the scroll area's own handling. Other keys go to the scroll area.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitContentToImage();
    // Over a tile of the sheet shown by Image1, shows "Tile N" (its index in the file) for
    // as long as the pointer stays on that tile and returns true; elsewhere returns false.
    bool ShowTileTip(const QHelpEvent& event);
};
