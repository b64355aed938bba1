#include "SheetPainter.h"

#include "core/PaletteView.h"
#include "core/SheetMarks.h"
#include "core/TileGrid.h"
#include "tileset/TilesetFormat.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace TilesetFormat;

namespace {

// The sheet's 0x00BBGGRR as a DIB's 0x00RRGGBB.
uint32_t DibColour(uint32_t c)
{
    return (c & 0x00FF00) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
}

// A tile's place in image coordinates at the view's level.
RECT TileRect(const TSheetView& view, int tile)
{
    const TPoint origin = TileGrid::Origin(tile, view.Columns);
    const int left = Zoom::ShownAt(origin.X, view.Level), top = Zoom::ShownAt(origin.Y, view.Level);
    const int side = Zoom::Shown(TileSide, view.Level);
    return {left, top, left + side, top + side};
}

bool LaidOut(const TSheetView& view)
{
    return view.Columns != TileGrid::DesignedColumns && view.ShownTiles > 0;
}

// The layout's full rows: the sheet's own, or those of the tiles in their columns.
int AreaWidth(const TSheetView& view)
{
    return LaidOut(view) ? view.Columns * TileSide : view.Tileset->Sheet.Width();
}

int AreaHeight(const TSheetView& view)
{
    return LaidOut(view) ? TileGrid::FullRows(view.ShownTiles, view.Columns) * TileSide : view.Tileset->Sheet.Height();
}

// The colours of count pixels of sheet row y from x, those of another index than the
// highlighted one dimmed (in scratch then), as the palette panel's highlight shows them.
const uint32_t* SheetRun(const TSheetView& view, int x, int y, int count, uint32_t* scratch)
{
    const TTilesetOnShow& tileset = *view.Tileset;
    const uint32_t* colours = tileset.RowColours(y, x, count, scratch);
    if (view.Highlight < 0 || y >= tileset.Indices.Height())
        return colours;
    std::vector<uint8_t> indices(static_cast<size_t>(count));
    tileset.Indices.ReadRow(y, x, count, indices.data());
    for (int i = 0; i < count; ++i)
        scratch[i] = indices[static_cast<size_t>(i)] == view.Highlight ? colours[i] : PaletteView::Dimmed(colours[i]);
    return scratch;
}

// The colours of count pixels of the layout's row y from its left: in the designed columns
// the sheet's row, else each cell's tile from its place on the sheet (black past the tiles).
const uint32_t* RowShown(const TSheetView& view, int y, int count, uint32_t* scratch)
{
    if (!LaidOut(view))
        return SheetRun(view, 0, y, count, scratch);
    uint32_t part[TileSide];
    for (int x = 0; x < count; x += TileSide) {
        const int n = std::min(TileSide, count - x);
        const int tile = TileGrid::TileOf({x / TileSide, y / TileSide}, view.Columns);
        if (tile < 0 || tile >= view.ShownTiles) {
            std::fill_n(scratch + x, n, 0u);
            continue;
        }
        const TPoint from = TileGrid::Origin(tile);
        const uint32_t* colours = SheetRun(view, from.X, from.Y + y % TileSide, n, part);
        std::copy_n(colours, n, scratch + x);
    }
    return scratch;
}

// The image rows of area (image coordinates) into bits (area's width a row, 0x00RRGGBB).
void RenderPixels(const TSheetView& view, const RECT& area, uint32_t* bits)
{
    const Zoom::TLevel level = view.Level;
    // (In other than the designed columns, the layout's full rows take the sheet's place.)
    const int sheetHeight = AreaHeight(view), sheetWidth = AreaWidth(view);
    const int width = area.right - area.left;
    std::vector<uint32_t> scratch(static_cast<size_t>(sheetWidth) * static_cast<size_t>(std::max(level.Divisor, 1)));
    std::vector<uint32_t> row(static_cast<size_t>(sheetWidth));
    int rowOf = -1; // the shown row whose colours row holds
    int rowWidth = 0;
    const bool grid = view.Grid && Zoom::GridShows(level);
    const int pitch = TileSide * level.Factor;
    const int sheetBottom = sheetHeight * level.Factor - 1;
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* out = bits + static_cast<size_t>(y - area.top) * static_cast<size_t>(width);
        const int sheetRow = Zoom::SheetAt(y, level);
        if (y < 0 || sheetRow >= view.PaintedHeight)
            continue;
        const int key = level.Divisor > 1 ? y : sheetRow;
        if (key != rowOf) {
            rowOf = key;
            rowWidth = sheetRow < sheetHeight ? sheetWidth : view.BandWidth;
            if (level.Divisor > 1) {
                const uint32_t* rows[Zoom::MaxDivisor];
                const int first = y * level.Divisor;
                const int count = std::min(level.Divisor, view.PaintedHeight - first);
                for (int i = 0; i < count; ++i)
                    rows[i] = RowShown(view, first + i, rowWidth, scratch.data() + static_cast<size_t>(i) * sheetWidth);
                SheetMarks::AverageBlocks(rows, count, rowWidth, level.Divisor, row.data());
                rowWidth = Zoom::Shown(rowWidth, level);
            } else {
                const uint32_t* colours = RowShown(view, sheetRow, rowWidth, scratch.data());
                std::copy(colours, colours + rowWidth, row.begin());
                rowWidth = Zoom::Shown(rowWidth, level);
            }
        }
        const int from = std::max<int>(area.left, 0), to = std::min<int>(area.right, rowWidth);
        for (int x = from; x < to; ++x)
            out[x - area.left] = DibColour(row[static_cast<size_t>(level.Divisor > 1 ? x : Zoom::SheetAt(x, level))]);
        if (!grid)
            continue;
        // A line along the top and the left edge of every tile, and along the far edges of
        // the sheet and of the partial row below it (whose top line is the sheet's bottom edge
        // there).
        const bool inBand = y > sheetBottom;
        const int right = rowWidth - 1;
        const int bottom = inBand ? view.PaintedHeight * level.Factor - 1 : sheetBottom;
        if (SheetMarks::OnGridLine(y, pitch, bottom)) {
            const int lineFrom = y == bottom && !inBand ? view.BandWidth * level.Factor : 0;
            for (int x = from; x < to; ++x)
                if (x >= lineFrom || SheetMarks::OnGridLine(x, pitch, right))
                    out[x - area.left] = SheetMarks::GridLine(out[x - area.left]);
        } else {
            for (int x = std::max(from, 0) / pitch * pitch; x < to; x += pitch)
                if (x >= from)
                    out[x - area.left] = SheetMarks::GridLine(out[x - area.left]);
            if (right >= from && right < to && right % pitch != 0)
                out[right - area.left] = SheetMarks::GridLine(out[right - area.left]);
        }
    }
}

HFONT NumberFont(int factor)
{
    return ::CreateFontW(-(7 + factor), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma");
}

// The numbers of the tiles that meet area (image coordinates), on a shaded box at each tile's
// top-left corner.
void PaintNumbers(HDC memory, const TSheetView& view, const RECT& area, uint32_t* bits)
{
    const int side = Zoom::Shown(TileSide, view.Level);
    HFONT font = NumberFont(view.Level.Factor);
    HGDIOBJ previous = ::SelectObject(memory, font);
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, RGB(255, 255, 255));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(memory, &metrics);
    const int width = area.right - area.left;
    const int firstRow = std::max<int>(area.top, 0) / side, lastRow = std::max<int>(area.bottom - 1, 0) / side;
    const int firstColumn = std::max<int>(area.left, 0) / side;
    const int lastColumn = std::min<int>(view.Columns - 1, std::max<int>(area.right - 1, 0) / side);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int tile = TileGrid::TileOf({column, row}, view.Columns);
            if (tile >= view.ShownTiles)
                break;
            const std::wstring number = std::to_wstring(tile);
            SIZE text{};
            ::GetTextExtentPoint32W(memory, number.c_str(), static_cast<int>(number.size()), &text);
            const RECT tileRect = TileRect(view, tile);
            RECT box{tileRect.left + 1, tileRect.top + 1, tileRect.left + 1 + text.cx + 4,
                     tileRect.top + 1 + metrics.tmHeight + 2};
            RECT met{};
            if (!::IntersectRect(&met, &box, &area))
                continue;
            for (int y = met.top; y < met.bottom; ++y)
                for (int x = met.left; x < met.right; ++x) {
                    uint32_t& pixel = bits[static_cast<size_t>(y - area.top) * width + (x - area.left)];
                    pixel = SheetMarks::NumberShade(pixel);
                }
            RECT inMemory = box;
            ::OffsetRect(&inMemory, -area.left, -area.top);
            ::DrawTextW(memory, number.c_str(), static_cast<int>(number.size()), &inMemory,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        }
    ::SelectObject(memory, previous);
    ::DeleteObject(font);
}

// A rectangle's outline, one pixel wide, along its inside.
void Outline(HDC memory, RECT r, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                          {r.left, r.bottom - 1, r.right, r.bottom},
                          {r.left, r.top, r.left + 1, r.bottom},
                          {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& side : sides)
        ::FillRect(memory, &side, brush);
    ::DeleteObject(brush);
}

} // namespace

void PaintSheet(HDC dc, const RECT& dirty, const TSheetView& view)
{
    const int width = dirty.right - dirty.left, height = dirty.bottom - dirty.top;
    if (width <= 0 || height <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &raw, nullptr, 0) : nullptr;
    if (!bitmap) {
        // No memory for the picture: the pane stays black rather than showing something wrong.
        if (memory)
            ::DeleteDC(memory);
        ::FillRect(dc, &dirty, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        return;
    }
    auto* bits = static_cast<uint32_t*>(raw);
    std::fill(bits, bits + static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    // The dirty area in the image's own coordinates; the memory bitmap's origin is its top-left.
    RECT area = dirty;
    ::OffsetRect(&area, -view.Origin.X, -view.Origin.Y);
    if (view.Tileset && !view.Tileset->Sheet.Empty()) {
        RenderPixels(view, area, bits);
        ::GdiFlush();
        if (view.Numbers && Zoom::NumbersShow(view.Level) && view.ShownTiles > 0)
            PaintNumbers(memory, view, area, bits);
        if (view.Selected >= 0 && view.Selected < view.ShownTiles) {
            RECT tile = TileRect(view, view.Selected);
            if (view.Anchor >= 0 && view.Anchor < view.ShownTiles) {
                const RECT other = TileRect(view, view.Anchor);
                ::UnionRect(&tile, &tile, &other);
            }
            ::OffsetRect(&tile, -area.left, -area.top);
            // Black, white, white, black from outside in: clear on any colour.
            Outline(memory, {tile.left - 2, tile.top - 2, tile.right + 2, tile.bottom + 2}, RGB(0, 0, 0));
            Outline(memory, {tile.left - 1, tile.top - 1, tile.right + 1, tile.bottom + 1}, RGB(255, 255, 255));
            Outline(memory, tile, RGB(255, 255, 255));
            Outline(memory, {tile.left + 1, tile.top + 1, tile.right - 1, tile.bottom - 1}, RGB(0, 0, 0));
        }
    }
    ::BitBlt(dc, dirty.left, dirty.top, width, height, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}
