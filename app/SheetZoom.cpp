// TSheetViewer's zoom: the levels, Fit Width and Fit Whole Set, the columns that follow the
// pane, and Ctrl+wheel and Shift+wheel.

#include "SheetViewer.h"

#include "app/ViewerWindow.h"
#include "core/TileGrid.h"
#include "view/Unit32.h"

#include <QScrollBar>
#include <QStyle>

#include <algorithm>

using namespace TilesetFormat;

namespace {

// Wheel travel that makes one zoom step; MouseWheel saves up smaller deltas in FWheelRest until
// they reach it.
constexpr int WheelNotch = 120;

} // namespace

int TSheetViewer::Zoom() const
{
    return FImage.Scale();
}

Zoom::TLevel TSheetViewer::Level() const
{
    return {FImage.Scale(), FImage.Reduction()};
}

// The divisor of 1 means this overload only enlarges or shows at full size; a reduced level has to
// come through SetLevel.
void TSheetViewer::SetZoom(int zoom, QPoint anchor)
{
    SetLevel({Zoom::Clamped(zoom), 1}, anchor);
}

// Changes the level while the image point under anchor, given in viewport coordinates, stays where
// it is. The point is measured in the old layout, scale and columns are then changed, and the
// scroll bars are set last, from the image's new position.
void TSheetViewer::SetLevel(Zoom::TLevel level, QPoint anchor)
{
    // The trip through StepOf and LevelAt turns the request into a level of the step list, so the
    // comparison below sees equal levels as equal.
    level = Zoom::LevelAt(Zoom::StepOf(level));
    const Zoom::TLevel old = Level();
    if (level == old)
        return;
    TFrame32& frame = FWindow.Pane();
    // Has to be read before SetScale: afterwards the image no longer has the layout the anchor was
    // pointing at.
    QPoint at = FImage.mapFrom(frame.viewport(), anchor);
    const int oldColumns = FImage.Columns();
    FImage.SetScale(level.Factor);
    FImage.SetReduction(level.Divisor);
    FImage.Changed();
    // False because the scroll position is worked out below from the anchor; Reflow is not to
    // choose a place of its own.
    Reflow(false);
    FWindow.Pane().CentreImage();
    if (FImage.Columns() != oldColumns) {
        // The tile under the anchor moved with the new columns: the same point of it stays.
        const TPoint relaid = TileGrid::Relaid({at.x(), at.y()}, old, oldColumns, FImage.Columns());
        at = QPoint(relaid.X, relaid.Y);
    }
    frame.horizontalScrollBar()->setSingleStep(level == Zoom::TLevel{} ? FDefaultColumnStep
                                                                       : FImage.ShownLength(TileSide));
    const TPoint scroll =
        Zoom::ScrollAboutAnchor({anchor.x(), anchor.y()}, {at.x(), at.y()}, old, level, {FImage.x(), FImage.y()});
    frame.horizontalScrollBar()->setValue(scroll.X);
    frame.SetVertScrollPosition(scroll.Y);
    UpdateActions();
    UpdateNotice();
}

void TSheetViewer::SetZoom(int zoom)
{
    SetLevel({Zoom::Clamped(zoom), 1});
}

// Zooms about the selected tile when its centre is in view, otherwise about the middle of the
// viewport. The final scroll then brings in a selected tile that the zoom left outside.
void TSheetViewer::SetLevel(Zoom::TLevel level)
{
    QWidget* viewport = FWindow.Pane().viewport();
    QPoint anchor = viewport->rect().center();
    const QRect tile = FImage.TileRect(SelectedTile());
    if (!tile.isEmpty()) {
        const QPoint centre = FImage.mapTo(viewport, tile.center());
        if (viewport->rect().contains(centre))
            anchor = centre;
    }
    SetLevel(level, anchor);
    ScrollIntoView(SelectedTile());
}

void TSheetViewer::FitWidth()
{
    const TFrame32& frame = FWindow.Pane();
    SetZoom(Zoom::FitWidth(frame.width(), frame.height(), SheetWidth, FImage.PaintedHeight(),
                           frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &frame)));
}

void TSheetViewer::FitWhole()
{
    if (FFitColumns) {
        // The level whose columns show every tile, as many as fit at it: the columns follow.
        const TFrame32& frame = FWindow.Pane();
        // The size the viewport would have without scroll bars, so the result does not depend on
        // whether bars are showing now.
        const QSize room = frame.maximumViewportSize();
        SetLevel(TileGrid::FitWhole(room.width(), room.height(), FImage.ShownTiles(),
                                    frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &frame))
                     .Level);
        return;
    }
    const QSize room = FWindow.Pane().maximumViewportSize();
    SetLevel(Zoom::FitWhole(room.width(), room.height(), SheetWidth, FImage.PaintedHeight()));
}

void TSheetViewer::SetFitColumns(bool on)
{
    // When the action is out of step, the nested call made by setChecked does the work, and this
    // outer call then finds FFitColumns already equal to on and returns.
    if (ColumnsFit1->isChecked() != on)
        (on ? ColumnsFit1 : ColumnsTen1)->setChecked(true); // comes back here through toggled
    if (FFitColumns == on)
        return;
    FFitColumns = on;
    Reflow();
    ScrollIntoView(SelectedTile());
}

// Recomputes the column count from the mode, the pane's room and the shown tile size. With an
// unchanged count it only centres the image; otherwise selection, scroll position, hover and
// readout are all brought into line with the new columns.
void TSheetViewer::Reflow(bool keepPlace)
{
    TFrame32& frame = FWindow.Pane();
    frame.CentreInViewport = FFitColumns;
    int columns = TileGrid::DesignedColumns;
    if (FFitColumns) {
        const QSize room = frame.maximumViewportSize();
        columns = TileGrid::ColumnsToFit(room.width(), room.height(), FImage.ShownLength(TileSide), FImage.ShownTiles(),
                                         frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &frame));
    }
    const int old = FImage.Columns();
    if (columns == old) {
        frame.CentreImage();
        return;
    }
    // How far the view's top lies below the image's top, taken before SetColumns and CentreImage
    // can move the image.
    const int top = frame.VertScrollPosition() - FImage.y();
    FImage.SetColumns(columns);
    frame.CentreImage();
    // A selection of several tiles keeps its anchor and gets a new opposite corner, since the same
    // two tile numbers span a different block once the columns change.
    const int anchor = FImage.SelectionAnchor();
    if (anchor >= 0 && anchor != SelectedTile())
        FImage.SetSelectedTile(TileGrid::WholeRectangleCorner(anchor, SelectedTile(), FImage.ShownTiles(), columns), anchor);
    if (keepPlace && SelectedTile() >= 0)
        ScrollIntoView(SelectedTile());
    else if (keepPlace)
        frame.SetVertScrollPosition(FImage.y() + TileGrid::RelaidTop(top, Level(), old, columns));
    // The pointer has not moved, but another tile may now lie under it.
    HoverAtPointer();
    UpdateReadout();
}

// Returns true when the wheel was used here and false to leave it to the caller. With Ctrl it is
// true even before a full notch has gathered, so small deltas do not scroll the pane meanwhile.
bool TSheetViewer::MouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint global)
{
    TFrame32& frame = FWindow.Pane();
    if (shift & Qt::ControlModifier) {
        FWheelRest += delta;
        // Division truncates toward zero, so the rest keeps its sign: 150 gives one notch and
        // leaves 30, -150 gives minus one and leaves -30.
        const int notches = FWheelRest / WheelNotch;
        FWheelRest -= notches * WheelNotch;
        if (notches != 0) {
            QPoint anchor = frame.viewport()->mapFromGlobal(global);
            if (!frame.viewport()->rect().contains(anchor))
                anchor = frame.viewport()->rect().center();
            SetLevel(Zoom::Stepped(Level(), notches), anchor);
        }
        return true;
    }
    QScrollBar* sideways = frame.horizontalScrollBar();
    // Without a sideways range, Shift+wheel falls through and is reported as not handled.
    if ((shift & Qt::ShiftModifier) && sideways->maximum() > 0) {
        sideways->setValue(sideways->value() - delta);
        return true;
    }
    return false;
}
