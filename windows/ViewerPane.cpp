/*
 * Shows a tileset's sheet in a scrolling child window, with zoom, a choice of columns, a selected
 * tile or rectangle, and the tile under the pointer. Changes of size, level, columns or scroll
 * position end in Layout, which works out the columns, the viewport, the content size and the
 * scroll bars, and clamps the scroll position. Changed then tells the listeners about the readout
 * and the selection. Tiles are numbers, with -1 for none, so they keep their meaning when the
 * columns change while their places do not. Painting is left to PaintSheet, which gets the state
 * gathered in a TSheetView.
 */
#include "ViewerPane.h"

#include "SheetPainter.h"
#include "Dpi.h"

#include "core/TileGrid.h"
#include "tileset/TilesetFormat.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int WheelNotch = 120;
// What an arrow key or a scroll bar's arrow moves: a tile's side.
constexpr int LineStep = TilesetFormat::TileSide;

} // namespace

bool TViewerPane::Create(HWND parent, int width, int height)
{
    return TWindow::Create(ClassName, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, width, height,
                           parent, nullptr) != nullptr;
}

// A bare bitmap is wrapped in a tileset of its own, so both ways of showing take the same path.
void TViewerPane::Show(TBitmap32 sheet)
{
    auto tileset = std::make_shared<TTilesetOnShow>();
    tileset->Sheet = std::move(sheet);
    Show(std::shared_ptr<const TTilesetOnShow>(std::move(tileset)));
}

void TViewerPane::Show(std::shared_ptr<const TTilesetOnShow> tileset)
{
    FTileset = std::move(tileset);
    // Layout reframes only when the number of columns changes, so a new sheet's size has to be
    // taken here.
    Reframe();
    FHover = -1;
    // The old numbers belong to the sheet before. They go before Layout, which may scroll to the
    // selected tile.
    FSelected = FAnchor = -1;
    Layout();
    ::InvalidateRect(Handle(), nullptr, FALSE);
    Changed();
}

const TBitmap32& TViewerPane::Sheet() const
{
    // Gives callers a valid reference to an empty bitmap while no tileset is on show.
    static const TBitmap32 None;
    return FTileset ? FTileset->Sheet : None;
}

int TViewerPane::PaintedHeight() const
{
    if (LaidOut())
        return TileGrid::Rows(ShownTiles(), FColumns) * TilesetFormat::TileSide;
    // In the designed ten columns the sheet's own height holds the whole tiles only; a partial row
    // that is switched on and not empty adds one more row.
    const int band = FPartialRow && FTileset && FTileset->PartialTiles() > 0 ? TilesetFormat::TileSide : 0;
    return Sheet().Height() + band;
}

void TViewerPane::Reframe()
{
    if (LaidOut()) {
        FImage = {FColumns * TilesetFormat::TileSide, PaintedHeight()};
        return;
    }
    // Image1 takes the bitmap's size only when both sides are above 0.
    if (!Sheet().Empty())
        FImage = {Sheet().Width(), PaintedHeight()};
}

// Tiles are counted only on a sheet of the designed width; any other picture gives 0, which turns
// off selection and fitted columns. With 30 whole and 4 partial tiles this is 34 while the partial
// row is shown, else 30.
int TViewerPane::ShownTiles() const
{
    if (Sheet().Width() != TilesetFormat::SheetWidth)
        return 0;
    return TilesetFormat::TilesOnSheet(Sheet().Height()) + (FPartialRow && FTileset ? FTileset->PartialTiles() : 0);
}

// True only when the tiles stand in other columns than the sheet's own. If ten happen to fit the
// pane, the sheet is shown as it is.
bool TViewerPane::LaidOut() const
{
    return FColumns != TileGrid::DesignedColumns && ShownTiles() > 0;
}

// Takes the pane's whole size, scroll bars included, and tells whether the number of columns
// changed. FImage is brought up to date here, before Layout reads it.
bool TViewerPane::Reflow(int width, int height, int barExtent)
{
    const int shown = ShownTiles();
    const int columns = FFitColumns && shown > 0 ? TileGrid::ColumnsToFit(width, height,
                                                                          Zoom::Shown(TilesetFormat::TileSide, FLevel),
                                                                          shown, barExtent)
                                                 : TileGrid::DesignedColumns;
    if (columns == FColumns)
        return false;
    FColumns = columns;
    Reframe();
    // A rectangle keeps to whole tiles in its new shape.
    const int anchor = SelectionAnchor();
    if (anchor >= 0 && anchor != FSelected) {
        FSelected = TileGrid::WholeRectangleCorner(anchor, FSelected, shown, columns);
        // A rectangle that shrinks to one tile is kept as a plain selection, with no anchor.
        FAnchor = anchor == FSelected ? -1 : anchor;
    }
    return true;
}

void TViewerPane::SetFitColumns(bool on)
{
    if (FFitColumns == on)
        return;
    FFitColumns = on;
    // Layout does the reflow. Before the window exists it returns at once, and the choice takes
    // hold at the first layout after that.
    Layout();
    ::InvalidateRect(Handle(), nullptr, FALSE);
    Changed();
}

int TViewerPane::HiddenPartialTiles() const
{
    return FTileset && !FPartialRow ? FTileset->PartialTiles() : 0;
}

void TViewerPane::Layout()
{
    // SetScrollInfo can show or hide a bar, which resizes the client area and sends WM_SIZE while
    // this is still running. The flag stops that inner call.
    if (FLayingOut || !Handle())
        return;
    FLayingOut = true;
    // The window's outer size does not change as bars come and go, so the sums below do not depend
    // on which bars are up now.
    RECT outer{};
    ::GetWindowRect(Handle(), &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // The scroll bars at the window's own DPI (another screen's than the system's, maybe).
    const UINT dpi = WindowDpi(Handle());
    const int barWidth = SystemMetricForDpi(SM_CXVSCROLL, dpi), barHeight = SystemMetricForDpi(SM_CYHSCROLL, dpi);
    // The columns first: the image they make decides the bars.
    const int wasColumns = FColumns;
    const bool relaid = Reflow(width, height, barWidth);
    // The top row is carried over to the new columns, except during ZoomTo, which places the view
    // itself.
    if (relaid && FKeepPlace)
        FScroll.Y = TileGrid::RelaidTop(FScroll.Y, FLevel, wasColumns, FColumns);
    const TSize image{Zoom::Shown(FImage.Width, FLevel), Zoom::Shown(FImage.Height, FLevel)};
    // Each bar takes room from the other's direction: settled in at most three rounds.
    bool vertical = false, horizontal = false;
    // With a pane of 100 by 100, bars of 10, no left offset and an image 100 wide and 105 high,
    // round one finds a vertical bar, round two has 90 of width left and adds the horizontal one,
    // and round three sets the viewport to 90 by 90.
    for (int round = 0; round < 3; ++round) {
        FViewport = {std::max(width - (vertical ? barWidth : 0), 0), std::max(height - (horizontal ? barHeight : 0), 0)};
        // Columns that follow the pane's width are centred in the view, which never scrolls
        // sideways then.
        FImageLeft = FFitColumns ? Zoom::CentredLeft(FViewport.Width, image.Width)
                                 : Zoom::ImageLeft(width, FViewport.Width, image.Width, FLevel.Factor);
        FContent = {std::max(FImageLeft + image.Width, 0), image.Height};
        vertical = FContent.Height > FViewport.Height;
        horizontal = FContent.Width > FViewport.Width;
    }
    // This is the one place where the position is brought into range, so callers may ask for any.
    // With content 500 high in a view of 200, 400 becomes 300 and -40 becomes 0.
    FScroll = {std::clamp(FScroll.X, 0, std::max(FContent.Width - FViewport.Width, 0)),
               std::clamp(FScroll.Y, 0, std::max(FContent.Height - FViewport.Height, 0))};
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // nMax is inclusive and the page counts against it: 499 with a page of 200 lets the thumb
    // reach 499 - 200 + 1 = 300, the same limit as the clamp. When the page covers the whole
    // range, Windows hides the bar.
    info.nMax = std::max(FContent.Height - 1, 0);
    info.nPage = static_cast<UINT>(FViewport.Height);
    info.nPos = FScroll.Y;
    ::SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    info.nMax = std::max(FContent.Width - 1, 0);
    info.nPage = static_cast<UINT>(FViewport.Width);
    info.nPos = FScroll.X;
    ::SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
    ::InvalidateRect(Handle(), nullptr, FALSE);
    // Cleared before the steps below, because ScrollIntoView may come back here through ScrollTo.
    FLayingOut = false;
    if (relaid) {
        if (FKeepPlace)
            ScrollIntoView(FSelected);
        HoverAtPointer();
        Changed(); // the row and column told change
    }
}

void TViewerPane::ScrollTo(TPoint position)
{
    FScroll = position;
    Layout();
    // The sheet has moved under a pointer that may have stood still, so no mouse message would
    // update the hover.
    HoverAtPointer();
}

void TViewerPane::ZoomBy(int steps, const TPoint* anchor)
{
    ZoomTo(Zoom::Stepped(FLevel, steps), anchor);
}

// Among the reductions this goes one step down the scale. From a whole factor it takes one off, 3
// to 2, and keeps the divisor at 1, so entering the reductions is left to ZoomBelow.
void TViewerPane::ZoomOut()
{
    if (FLevel.Divisor > 1)
        ZoomBy(-1);
    else
        ZoomTo({Zoom::Clamped(FLevel.Factor - 1), 1});
}

void TViewerPane::ZoomBelow()
{
    // From any whole factor, 4 as well as 1, this goes straight to one half; from a reduction it
    // goes one step further down.
    ZoomTo(FLevel.Divisor > 1 ? Zoom::Stepped(FLevel, -1) : Zoom::TLevel{1, 2});
}

void TViewerPane::FitWhole()
{
    // The pane's whole size: the level chosen needs no scroll bar.
    RECT outer{};
    ::GetWindowRect(Handle(), &outer);
    if (FFitColumns && ShownTiles() > 0) {
        // The level whose columns show every tile, as many as fit at it: the columns follow.
        const int bar = SystemMetricForDpi(SM_CXVSCROLL, WindowDpi(Handle()));
        ZoomTo(TileGrid::FitWhole(outer.right - outer.left, outer.bottom - outer.top, ShownTiles(), bar).Level);
        return;
    }
    ZoomTo(Zoom::FitWhole(outer.right - outer.left, outer.bottom - outer.top, FImage.Width, FImage.Height));
}

void TViewerPane::FitWidth()
{
    RECT outer{};
    ::GetWindowRect(Handle(), &outer);
    const int bar = SystemMetricForDpi(SM_CXVSCROLL, WindowDpi(Handle()));
    // With the columns fitting the pane, the factor at which the designed ten fit its width,
    // as the Linux viewer takes it; the columns then follow.
    const int width = LaidOut() ? TilesetFormat::SheetWidth : FImage.Width;
    // The divisor is fixed at 1, so unlike the level from FitWhole this is never a reduction.
    ZoomTo({Zoom::FitWidth(outer.right - outer.left, outer.bottom - outer.top, width, FImage.Height, bar), 1});
}

void TViewerPane::ZoomTo(Zoom::TLevel level, const TPoint* anchor)
{
    // Turned into a step and back, so that a level from outside, such as a stored one, is on the
    // scale before it is compared.
    level = Zoom::LevelAt(Zoom::StepOf(level));
    if (level == FLevel)
        return;
    // About the selected tile while it is in view, else the middle of the view.
    TPoint about{FViewport.Width / 2, FViewport.Height / 2};
    if (anchor) {
        about = *anchor;
    } else if (FSelected >= 0) {
        const TRect tile = TileRect(FSelected);
        const TPoint centre{tile.Left + tile.Width / 2, tile.Top + tile.Height / 2};
        if (centre.X >= 0 && centre.Y >= 0 && centre.X < FViewport.Width && centre.Y < FViewport.Height)
            about = centre;
    }
    // The anchor as a point of the scaled image at the old level: 100 across the view, scrolled by
    // 50 with a left offset of 20, is 130 on the image. The offset is sideways only, as the image
    // starts at the top.
    const TPoint onImage{about.X + FScroll.X - FImageLeft, about.Y + FScroll.Y};
    const Zoom::TLevel old = FLevel;
    const int wasColumns = FColumns;
    FLevel = level;
    // Layout has to run first, for the new columns and left offset, but must not move the view to
    // suit them: the position is worked out from the old scroll below.
    FKeepPlace = false;
    Layout();
    FKeepPlace = true;
    // New columns moved the tile under the anchor: the same point of it stays.
    const TPoint at = TileGrid::Relaid(onImage, old, wasColumns, FColumns);
    ScrollTo(Zoom::ScrollAboutAnchor(about, at, old, FLevel, {FImageLeft, 0}));
    // With an anchor given, the point under it has to stay put, so the selected tile is not
    // brought into view.
    if (!anchor)
        ScrollIntoView(FSelected);
    if (OnLevel)
        OnLevel();
    Changed(); // the readout tells the level
}

// The grid changes the painting alone, neither the layout nor the readout, so a repaint is enough.
void TViewerPane::SetGrid(bool on)
{
    FGrid = on;
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TViewerPane::SetNumbers(bool on)
{
    FNumbers = on;
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TViewerPane::SetPartialRow(bool on)
{
    if (FPartialRow == on)
        return;
    FPartialRow = on;
    // The height changes while the columns may not, and Layout alone would then keep the old one.
    // The selection is put right before Layout too, since that may reshape it or scroll to it.
    Reframe();
    // A selection in the row that went away is cleared; a rectangle into it keeps its
    // selected tile alone.
    const int shown = ShownTiles();
    if (FSelected >= shown)
        FSelected = FAnchor = -1;
    else if (Anchor() >= shown)
        FAnchor = -1;
    if (FHover >= shown)
        FHover = -1;
    Layout();
    ::InvalidateRect(Handle(), nullptr, FALSE);
    HoverAtPointer();
    Changed();
}

// The tile's place in the view, not on the sheet: scroll and left offset are already taken in, so
// it may lie partly or wholly outside the viewport.
TRect TViewerPane::TileRect(int tile) const
{
    const TPoint origin = TileGrid::Origin(tile, FColumns);
    const int side = Zoom::Shown(TilesetFormat::TileSide, FLevel);
    return {FImageLeft - FScroll.X + Zoom::ShownAt(origin.X, FLevel), Zoom::ShownAt(origin.Y, FLevel) - FScroll.Y, side,
            side};
}

// A number out of range clears the selection, which is how a click beside the tiles and Escape
// work. An earlier rectangle is dropped either way.
void TViewerPane::Select(int tile)
{
    if (tile < 0 || tile >= ShownTiles())
        tile = -1;
    FSelected = tile;
    FAnchor = -1;
    ScrollIntoView(tile);
    ::InvalidateRect(Handle(), nullptr, FALSE);
    Changed();
}

// The anchor stays and FSelected becomes the moving corner, which WholeRectangleCorner may put on
// another tile than the one asked for. With no anchor, or no tile there, this is a plain Select.
void TViewerPane::Extend(int tile)
{
    const int anchor = Anchor();
    if (anchor < 0 || tile < 0 || tile >= ShownTiles()) {
        Select(tile);
        return;
    }
    tile = TileGrid::WholeRectangleCorner(anchor, tile, ShownTiles(), FColumns);
    FSelected = tile;
    FAnchor = anchor == tile ? -1 : anchor;
    ScrollIntoView(tile);
    ::InvalidateRect(Handle(), nullptr, FALSE);
    Changed();
}

void TViewerPane::ScrollIntoView(int tile)
{
    if (tile < 0 || tile >= ShownTiles())
        return;
    // The tile and its frame, in the scrolled content.
    constexpr int FrameOutside = 2;
    const TRect shown = TileRect(tile);
    // Adding the scroll back turns view coordinates into content coordinates. In a view 200 high
    // at scroll 0, a tile of side 32 at 190 reaches from 188 to 224 with its frame, so the view
    // scrolls by 24, the least that shows it.
    const int left = shown.Left + FScroll.X - FrameOutside, top = shown.Top + FScroll.Y - FrameOutside;
    const int right = left + shown.Width + 2 * FrameOutside, bottom = top + shown.Height + 2 * FrameOutside;
    TPoint scroll = FScroll;
    if (left < scroll.X)
        scroll.X = left;
    else if (right > scroll.X + FViewport.Width)
        scroll.X = right - FViewport.Width;
    if (top < scroll.Y)
        scroll.Y = top;
    else if (bottom > scroll.Y + FViewport.Height)
        scroll.Y = bottom - FViewport.Height;
    if (scroll.X != FScroll.X || scroll.Y != FScroll.Y)
        ScrollTo(scroll);
}

std::string TViewerPane::Readout(const TTileTable& table) const
{
    TReadoutPlace place;
    place.Selected = FSelected;
    place.Anchor = SelectionAnchor();
    place.Hover = FHover;
    place.Level = FLevel;
    place.Columns = FColumns;
    // The pixel under the pointer, in the tile it is over, by the zoom as shown.
    const int under = FPointer.X >= 0 ? TileAt(FPointer) : -1;
    if (under >= 0) {
        const TPoint origin = TileGrid::Origin(under, FColumns);
        place.PointerTile = under;
        place.PixelInPointerTile = {Zoom::SheetAt(FPointer.X + FScroll.X - FImageLeft, FLevel) - origin.X,
                                    Zoom::SheetAt(FPointer.Y + FScroll.Y, FLevel) - origin.Y};
    }
    return SheetReadoutText(FTileset.get(), table, ShownTiles(), place);
}

void TViewerPane::Wheel(int delta, bool control, POINT pointer)
{
    // (Ctrl: a notch is one step of the levels, below actual size too.)
    if (control) {
        ::ScreenToClient(Handle(), &pointer);
        const TPoint anchor{pointer.x, pointer.y};
        const bool inside = anchor.X >= 0 && anchor.Y >= 0 && anchor.X < FViewport.Width && anchor.Y < FViewport.Height;
        // Over a scroll bar or outside the pane there is no anchor, and ZoomTo keeps the selected
        // tile or the middle in place instead.
        ZoomBy(delta > 0 ? 1 : delta < 0 ? -1 : 0, inside ? &anchor : nullptr);
        return;
    }
    // Turning the wheel away gives a positive delta, which moves the view up by that many pixels.
    ScrollTo({FScroll.X, FScroll.Y - delta});
}

// Returns whether the key was used, so the caller can pass on the others. The arrows move the
// selection when there is one and scroll when there is none, or while Ctrl or Alt is held.
bool TViewerPane::Key(WPARAM key)
{
    if (key == VK_SPACE) {
        FSpaceDown = true;
        Pan();
        return true;
    }
    // With a tile selected, the arrows move it (Shift: the rectangle's corner), Escape clears it.
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    if (FSelected >= 0 && ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0) {
        const int tile = FSelected, shown = ShownTiles();
        int next = tile;
        switch (key) {
        case VK_ESCAPE: Select(-1); return true;
        case VK_LEFT: next = TileGrid::Stepped(tile, -1, 0, shown, FColumns); break;
        case VK_RIGHT: next = TileGrid::Stepped(tile, 1, 0, shown, FColumns); break;
        case VK_UP: next = TileGrid::Stepped(tile, 0, -1, shown, FColumns); break;
        case VK_DOWN: next = TileGrid::Stepped(tile, 0, 1, shown, FColumns); break;
        // -2 marks a key that is no arrow, apart from the -1 that means no tile; such a key goes
        // on to the scrolling below.
        default: next = -2; break;
        }
        if (next != -2) {
            if (shift)
                Extend(next);
            else
                Select(next);
            return true;
        }
    }
    switch (key) {
    case VK_UP: ScrollTo({FScroll.X, FScroll.Y - LineStep}); return true;
    case VK_DOWN: ScrollTo({FScroll.X, FScroll.Y + LineStep}); return true;
    case VK_LEFT: ScrollTo({FScroll.X - LineStep, FScroll.Y}); return true;
    case VK_RIGHT: ScrollTo({FScroll.X + LineStep, FScroll.Y}); return true;
    case VK_PRIOR: ScrollTo({FScroll.X, FScroll.Y - FViewport.Height}); return true;
    case VK_NEXT: ScrollTo({FScroll.X, FScroll.Y + FViewport.Height}); return true;
    case VK_HOME: ScrollTo({FScroll.X, 0}); return true;
    // The content's full height lies past the last position, and Layout clamps it to the bottom.
    case VK_END: ScrollTo({FScroll.X, FContent.Height}); return true;
    default: return false;
    }
}

bool TViewerPane::KeyUp(WPARAM key)
{
    if (key != VK_SPACE)
        return false;
    FSpaceDown = false;
    // During a drag the cursor stays as it is until the button is let go; releasing Space does not
    // end the drag.
    if (!FDragging)
        Pan();
    return true;
}

// Sets the cursor only. Windows asks for one when the mouse moves, so pressing Space over a still
// pointer needs this. Outside the pane the cursor is left alone unless a drag is on.
void TViewerPane::Pan()
{
    POINT pointer{};
    ::GetCursorPos(&pointer);
    if (::WindowFromPoint(pointer) == Handle() || FDragging)
        ::SetCursor(::LoadCursorW(nullptr, FSpaceDown || FDragging ? IDC_SIZEALL : IDC_ARROW));
}

int TViewerPane::TileAt(TPoint point) const
{
    if (Sheet().Empty())
        return -1;
    const TPoint onSheet{Zoom::SheetAt(point.X + FScroll.X - FImageLeft, FLevel), Zoom::SheetAt(point.Y + FScroll.Y, FLevel)};
    return TileGrid::TileAt(onSheet, PaintedHeight(), ShownTiles(), FColumns);
}

void TViewerPane::Hover(int tile)
{
    if (tile == FHover)
        return;
    FHover = tile;
    Changed();
}

void TViewerPane::HoverAt(TPoint point)
{
    // Stored before the listeners are told, since Readout takes the pixel from it.
    FPointer = point;
    const int tile = TileAt(point);
    if (tile != FHover)
        Hover(tile);
    else
        Changed(); // the pixel under the pointer changed
}

void TViewerPane::Changed()
{
    if (OnReadout)
        OnReadout();
    // Every change of the selection passes through here; its listeners hear of it once.
    if (FSelected != FToldSelected || SelectionAnchor() != FToldAnchor) {
        // Noted before the call, so a listener that leads back into Changed is not told of the
        // same selection again.
        FToldSelected = FSelected;
        FToldAnchor = SelectionAnchor();
        if (OnSelect)
            OnSelect();
    }
}

void TViewerPane::SetHighlight(const HackTileset::TIndexSheet*, int index)
{
    if (FHighlight == index)
        return;
    FHighlight = index;
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TViewerPane::HoverAtPointer()
{
    POINT pointer{};
    ::GetCursorPos(&pointer);
    // With the pointer elsewhere, or another window over the pane, the hover is left as it was.
    if (::WindowFromPoint(pointer) != Handle())
        return;
    ::ScreenToClient(Handle(), &pointer);
    HoverAt({pointer.x, pointer.y});
}

void TViewerPane::Paint(HDC dc, const RECT& dirty)
{
    TSheetView view;
    view.Tileset = FTileset.get();
    view.Level = FLevel;
    view.PaintedHeight = PaintedHeight();
    view.BandWidth = FPartialRow && FTileset ? FTileset->PartialTiles() * TilesetFormat::TileSide : 0;
    view.ShownTiles = ShownTiles();
    if (LaidOut()) {
        // The layout's own last partial row is its band.
        view.Columns = FColumns;
        // The tiles left over after the full rows: 23 tiles in 5 columns fill 4 rows and leave 3,
        // so the band is 3 tiles wide. When the rows come out even it is 0.
        view.BandWidth = (view.ShownTiles - TileGrid::FullRows(view.ShownTiles, FColumns) * FColumns) *
                         TilesetFormat::TileSide;
    }
    view.Origin = {FImageLeft - FScroll.X, -FScroll.Y};
    view.Grid = FGrid;
    view.Numbers = FNumbers;
    view.Selected = FSelected;
    view.Anchor = Anchor();
    view.Highlight = FHighlight;
    PaintSheet(dc, dirty, view);
}

void TViewerPane::OnScrollBar(int bar, WORD request)
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(Handle(), bar, &info);
    int position = info.nPos;
    switch (request) {
    case SB_LINEUP: position -= LineStep; break;
    case SB_LINEDOWN: position += LineStep; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    // The message carries only 16 bits of the thumb's position; nTrackPos has it whole, so tall
    // sheets can be dragged to their end.
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = info.nMax; break;
    // The end of a scroll, among others, moves nothing.
    default: return;
    }
    ScrollTo(bar == SB_VERT ? TPoint{FScroll.X, position} : TPoint{position, FScroll.Y});
}

LRESULT TViewerPane::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(Handle(), &paint);
        Paint(dc, paint.rcPaint);
        ::EndPaint(Handle(), &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT, without flicker
    case WM_SIZE:
        Layout();
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        OnScrollBar(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_MOUSEMOVE:
        if (FDragging) {
            POINT now{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ClientToScreen(Handle(), &now);
            const TPoint maximum{std::max(FContent.Width - FViewport.Width, 0), std::max(FContent.Height - FViewport.Height, 0)};
            // The position is worked out from where the drag began, not from the last move, so
            // rounding and the limits at the edges do not add up. Both points are in screen
            // coordinates.
            ScrollTo(Zoom::PanTo(FScrollAtPress, FPressed, {now.x, now.y}, maximum));
            return 0;
        }
        // A request to be told of the pointer's leaving serves once, so WM_MOUSELEAVE clears the
        // flag and the next move asks again.
        if (!FTracking) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
            FTracking = ::TrackMouseEvent(&track) != FALSE;
        }
        HoverAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSELEAVE:
        FTracking = false;
        FPointer = {-1, -1};
        Hover(-1);
        // Hover says nothing when no tile was hovered already, so the readout is refreshed here as
        // well.
        Changed();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        ::SetFocus(::GetParent(Handle())); // the keys stay the window's, even from the palette panel
        // The middle button, or the left with Space held, takes hold of the sheet.
        if (message == WM_MBUTTONDOWN || FSpaceDown) {
            POINT pressed{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ClientToScreen(Handle(), &pressed);
            FPressed = {pressed.x, pressed.y};
            FScrollAtPress = FScroll;
            FDragging = true;
            ::SetCapture(Handle());
            Pan();
            return 0;
        }
        const int tile = TileAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (wParam & MK_SHIFT)
            Extend(tile);
        else
            Select(tile);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
        if (FDragging) {
            FDragging = false;
            ::ReleaseCapture();
            Pan();
        }
        return 0;
    // The capture can be lost without a button coming up, as when another window takes it; the
    // drag ends then too.
    case WM_CAPTURECHANGED:
        FDragging = false;
        return 0;
    case WM_SETCURSOR:
        // Without this the default handling would put the arrow back at each mouse move. The
        // scroll bars are not client area and keep their own cursor.
        if (LOWORD(lParam) == HTCLIENT && (FSpaceDown || FDragging)) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
            return TRUE;
        }
        return TWindow::OnMessage(message, wParam, lParam);
    default:
        return TWindow::OnMessage(message, wParam, lParam);
    }
}
