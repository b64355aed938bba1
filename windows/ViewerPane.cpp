#include "ViewerPane.h"

#include "Dpi.h"

#include "core/PaletteView.h"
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

void TViewerPane::Show(TBitmap32 sheet)
{
    FSheet = std::move(sheet);
    // Image1 takes the bitmap's size only when both sides are above 0.
    if (!FSheet.Empty())
        FImage = {FSheet.Width(), FSheet.Height()};
    FHover = -1;
    FSelected = FAnchor = -1;
    Layout();
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TViewerPane::Layout()
{
    if (FLayingOut || !Handle())
        return;
    FLayingOut = true;
    RECT outer{};
    ::GetWindowRect(Handle(), &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // The scroll bars at the window's own DPI (another screen's than the system's, maybe).
    const UINT dpi = WindowDpi(Handle());
    const int barWidth = SystemMetricForDpi(SM_CXVSCROLL, dpi), barHeight = SystemMetricForDpi(SM_CYHSCROLL, dpi);
    const TSize image{Zoom::Shown(FImage.Width, FLevel), Zoom::Shown(FImage.Height, FLevel)};
    // Each bar takes room from the other's direction: settled in at most three rounds.
    bool vertical = false, horizontal = false;
    for (int round = 0; round < 3; ++round) {
        FViewport = {std::max(width - (vertical ? barWidth : 0), 0), std::max(height - (horizontal ? barHeight : 0), 0)};
        FImageLeft = Zoom::ImageLeft(width, FViewport.Width, image.Width, FLevel.Factor);
        FContent = {std::max(FImageLeft + image.Width, 0), image.Height};
        vertical = FContent.Height > FViewport.Height;
        horizontal = FContent.Width > FViewport.Width;
    }
    FScroll = {std::clamp(FScroll.X, 0, std::max(FContent.Width - FViewport.Width, 0)),
               std::clamp(FScroll.Y, 0, std::max(FContent.Height - FViewport.Height, 0))};
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = std::max(FContent.Height - 1, 0);
    info.nPage = static_cast<UINT>(FViewport.Height);
    info.nPos = FScroll.Y;
    ::SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    info.nMax = std::max(FContent.Width - 1, 0);
    info.nPage = static_cast<UINT>(FViewport.Width);
    info.nPos = FScroll.X;
    ::SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
    ::InvalidateRect(Handle(), nullptr, FALSE);
    FLayingOut = false;
}

void TViewerPane::ScrollTo(TPoint position)
{
    FScroll = position;
    Layout();
    HoverAtPointer();
}

void TViewerPane::ZoomBy(int steps, const TPoint* anchor)
{
    ZoomTo({Zoom::Clamped(FLevel.Factor + steps), 1}, anchor);
}

void TViewerPane::ZoomTo(Zoom::TLevel level, const TPoint* anchor)
{
    if (level == FLevel)
        return;
    const TPoint about = anchor ? *anchor : TPoint{FViewport.Width / 2, FViewport.Height / 2};
    const TPoint onImage{about.X + FScroll.X - FImageLeft, about.Y + FScroll.Y};
    const Zoom::TLevel old = FLevel;
    FLevel = level;
    Layout();
    ScrollTo(Zoom::ScrollAboutAnchor(about, onImage, old, FLevel, {FImageLeft, 0}));
}

void TViewerPane::Wheel(int delta, bool control, POINT pointer)
{
    if (control) {
        ::ScreenToClient(Handle(), &pointer);
        const TPoint anchor{pointer.x, pointer.y};
        const bool inside = anchor.X >= 0 && anchor.Y >= 0 && anchor.X < FViewport.Width && anchor.Y < FViewport.Height;
        ZoomBy(delta > 0 ? 1 : delta < 0 ? -1 : 0, inside ? &anchor : nullptr);
        return;
    }
    ScrollTo({FScroll.X, FScroll.Y - delta});
}

bool TViewerPane::Key(WPARAM key)
{
    switch (key) {
    case VK_UP: ScrollTo({FScroll.X, FScroll.Y - LineStep}); return true;
    case VK_DOWN: ScrollTo({FScroll.X, FScroll.Y + LineStep}); return true;
    case VK_LEFT: ScrollTo({FScroll.X - LineStep, FScroll.Y}); return true;
    case VK_RIGHT: ScrollTo({FScroll.X + LineStep, FScroll.Y}); return true;
    case VK_PRIOR: ScrollTo({FScroll.X, FScroll.Y - FViewport.Height}); return true;
    case VK_NEXT: ScrollTo({FScroll.X, FScroll.Y + FViewport.Height}); return true;
    case VK_HOME: ScrollTo({FScroll.X, 0}); return true;
    case VK_END: ScrollTo({FScroll.X, FContent.Height}); return true;
    default: return false;
    }
}

int TViewerPane::TileAt(TPoint point) const
{
    if (FSheet.Empty())
        return -1;
    const TPoint onSheet{Zoom::SheetAt(point.X + FScroll.X - FImageLeft, FLevel), Zoom::SheetAt(point.Y + FScroll.Y, FLevel)};
    return TileGrid::TileAt(onSheet, FSheet.Height(), TilesetFormat::TilesOnSheet(FSheet.Height()));
}

void TViewerPane::Hover(int tile)
{
    if (tile == FHover)
        return;
    FHover = tile;
    if (OnHover)
        OnHover(tile);
}

void TViewerPane::HoverAtPointer()
{
    POINT pointer{};
    ::GetCursorPos(&pointer);
    if (::WindowFromPoint(pointer) != Handle())
        return;
    ::ScreenToClient(Handle(), &pointer);
    Hover(TileAt({pointer.x, pointer.y}));
}

void TViewerPane::Paint(HDC dc, const RECT& dirty)
{
    ::FillRect(dc, &dirty, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    if (FSheet.Empty())
        return;
    // Only the rows that meet the dirty rectangle are handed over, so a tall sheet costs no
    // more than the pane shows.
    const int firstRow = std::max(Zoom::SheetAt(FScroll.Y + static_cast<int>(dirty.top), FLevel), 0);
    const int endRow = std::min(Zoom::SheetAt(FScroll.Y + static_cast<int>(dirty.bottom) - 1, FLevel) + 1, FSheet.Height());
    if (firstRow >= endRow)
        return;
    const int rows = endRow - firstRow;
    const int width = FSheet.Width();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -rows; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The sheet holds 0x00BBGGRR, GDI takes 0x00RRGGBB: the rows shown are turned over.
    std::vector<uint32_t> rgb(static_cast<size_t>(rows) * static_cast<size_t>(width));
    const bool highlight = FHighlight >= 0 && FIndices && FIndices->Width() == width && FIndices->Height() == FSheet.Height();
    std::vector<uint8_t> indices(highlight ? static_cast<size_t>(width) : 0);
    for (int row = 0; row < rows; ++row) {
        const uint32_t* in = FSheet.ScanLine(firstRow + row);
        uint32_t* out = rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int i = 0; i < width; ++i)
            out[i] = (in[i] & 0x00FF00) | (in[i] & 0xFF) << 16 | (in[i] >> 16 & 0xFF);
        if (highlight) {
            FIndices->ReadRow(firstRow + row, 0, width, indices.data());
            for (int i = 0; i < width; ++i)
                if (indices[static_cast<size_t>(i)] != FHighlight)
                    out[i] = PaletteView::Dimmed(out[i]);
        }
    }
    const int x = FImageLeft - FScroll.X;
    const int y = Zoom::ShownAt(firstRow, FLevel) - FScroll.Y;
    ::SetStretchBltMode(dc, COLORONCOLOR); // nearest neighbour
    ::StretchDIBits(dc, x, y, Zoom::Shown(width, FLevel), Zoom::Shown(rows, FLevel), 0, 0, width, rows, rgb.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
    if (FSelected >= 0) {
        // The selection: white round black, seen on any colour.
        RECT frame = SelectionRect();
        ::FrameRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::InflateRect(&frame, -1, -1);
        ::FrameRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
}

RECT TViewerPane::SelectionRect() const
{
    using TilesetFormat::TilesPerRow;
    using TilesetFormat::TileSide;
    const int anchor = FAnchor >= 0 ? FAnchor : FSelected;
    const int left = std::min(FSelected % TilesPerRow, anchor % TilesPerRow) * TileSide;
    const int right = (std::max(FSelected % TilesPerRow, anchor % TilesPerRow) + 1) * TileSide;
    const int top = std::min(FSelected, anchor) / TilesPerRow * TileSide;
    const int bottom = (std::max(FSelected, anchor) / TilesPerRow + 1) * TileSide;
    const int x = FImageLeft - FScroll.X, y = -FScroll.Y;
    return {x + Zoom::ShownAt(left, FLevel), y + Zoom::ShownAt(top, FLevel), x + Zoom::ShownAt(right, FLevel),
            y + Zoom::ShownAt(bottom, FLevel)};
}

void TViewerPane::Select(int tile, bool extend)
{
    const int shown = TilesetFormat::TilesOnSheet(FSheet.Height());
    if (tile < 0 || tile >= shown) {
        FSelected = FAnchor = -1;
    } else if (extend && FSelected >= 0) {
        const int anchor = FAnchor >= 0 ? FAnchor : FSelected;
        FSelected = TileGrid::WholeRectangleCorner(anchor, tile, shown);
        FAnchor = FSelected == anchor ? -1 : anchor;
    } else {
        FSelected = tile;
        FAnchor = -1;
    }
    ::InvalidateRect(Handle(), nullptr, FALSE);
    if (OnSelect)
        OnSelect();
}

void TViewerPane::SetHighlight(const HackTileset::TIndexSheet* indices, int index)
{
    FIndices = indices;
    FHighlight = index;
    ::InvalidateRect(Handle(), nullptr, FALSE);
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
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = info.nMax; break;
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
        if (!FTracking) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
            FTracking = ::TrackMouseEvent(&track) != FALSE;
        }
        Hover(TileAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONDOWN:
        ::SetFocus(::GetParent(Handle())); // the keys stay the window's
        Select(TileAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSELEAVE:
        FTracking = false;
        Hover(-1);
        return 0;
    default:
        return TWindow::OnMessage(message, wParam, lParam);
    }
}
