/*
 * Shows a tile sheet and lays its tiles out anew when the column count differs from the bitmap's
 * own. Changes of tileset, partial row or columns go through UpdateBand, which gives the base
 * class the area of the full rows (the layout) and of the row below them (the band). Painting
 * takes its colours from ShownColours, its grid from DecorateArea, and its numbers and selection
 * from PaintOver. ShownTiles bounds the tile lookups, so hit testing, rectangles and painting
 * agree on which tiles exist.
 */
#include "SheetImage.h"

#include "core/PaletteView.h"
#include "core/SheetMarks.h"
#include "core/TileGrid.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

using namespace TilesetFormat;

namespace {

// Sized in pixels, so it follows the zoom and not the screen's DPI: 11 pixels at scale 4, where
// numbers begin. NumberBox measures with this same font, so the box fits the text PaintOver draws.
QFont NumberFont(int scale)
{
    QFont font;
    font.setPixelSize(7 + scale);
    font.setBold(true);
    return font;
}

// A rectangle's outline, one pixel wide, along its inside.
void Outline(QPainter& painter, const QRect& r, const QColor& colour)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    // QRect's bottom() and right() are the last row and column inside it (top + height - 1), so
    // these sides stay within r.
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

} // namespace

TSheetImage::TSheetImage(QWidget* parent) : TImage32(parent) {}

void TSheetImage::Show(std::shared_ptr<const TTilesetOnShow> tileset)
{
    // Shown for a null tileset; static, so the pointer stays valid after the return. A null
    // pointer would not do, as OwnIndices passes that to go back to the control's own bitmap.
    static const TBitmap32 None;
    // Stored before the calls below: the sheet's pointer leads into the tileset this member keeps
    // alive, and UpdateBand counts its partial tiles.
    FTileset = std::move(tileset);
    ShowBitmap(FTileset ? &FTileset->Sheet : &None);
    UpdateBand();
}

void TSheetImage::SetPartialRow(bool on)
{
    FPartialRow = on;
    UpdateBand();
    Changed();
}

int TSheetImage::PartialTiles() const
{
    return FPartialRow && FTileset ? FTileset->PartialTiles() : 0;
}

void TSheetImage::SetColumns(int columns)
{
    FColumns = std::max(1, columns);
    UpdateBand();
    Changed();
}

// In other than the designed columns, all tiles shown, the bitmap's partial row included, are
// divided afresh: 34 tiles in 8 columns make 4 full rows and a band of 2 tiles.
void TSheetImage::UpdateBand()
{
    if (FColumns == TilesPerRow) {
        SetLayout({});
        const int partial = PartialTiles();
        SetBand(partial > 0 ? QSize(partial * TileSide, TileSide) : QSize());
        return;
    }
    const int shown = ShownTiles();
    const int full = TileGrid::FullRows(shown, FColumns);
    const int partial = shown - full * FColumns;
    // Without a full row the layout is none, and the sheet paints none, as the designed one.
    SetLayout(QSize(FColumns * TileSide, full * TileSide));
    SetBand(full > 0 && partial > 0 ? QSize(partial * TileSide, TileSide) : QSize());
}

int TSheetImage::ShownTiles() const
{
    // A bitmap of any other width is no tile sheet, so it counts no tiles and the lookups find
    // nothing.
    if (Bitmap().Width() != SheetWidth)
        return 0;
    return TilesOnSheet(Bitmap().Height()) + PartialTiles();
}

int TSheetImage::TileAt(QPoint pos) const
{
    return TileGrid::TileAt({BitmapAt(pos.x()), BitmapAt(pos.y())}, PaintedHeight(), ShownTiles(), FColumns);
}

QRect TSheetImage::TileRect(int tile) const
{
    if (tile < 0 || tile >= ShownTiles())
        return {};
    const int side = ShownLength(TileSide);
    const TPoint origin = TileGrid::Origin(tile, FColumns);
    return {ShownLength(origin.X), ShownLength(origin.Y), side, side};
}

std::array<bool, 256> TSheetImage::IndicesOfTile(int tile) const
{
    std::array<bool, 256> used{};
    // The sizes must match, or the indices would belong to another sheet. TileCount is checked
    // apart from ShownTiles, which is worked out from the bitmap and not from the indices.
    if (tile < 0 || tile >= ShownTiles() || Indices().Width() != Bitmap().Width() ||
        Indices().Height() != Bitmap().Height() || static_cast<size_t>(tile) >= Indices().TileCount())
        return used;
    return PaletteView::ColoursOfTile(Indices(), tile);
}

void TSheetImage::SetGrid(bool on)
{
    FGrid = on;
    update();
}

void TSheetImage::SetNumbers(bool on)
{
    FNumbers = on;
    update();
}

void TSheetImage::SetSelectedTile(int tile, int anchor)
{
    FSelected = tile;
    // An anchor on the tile itself is dropped, so an FAnchor of 0 or more means a rectangle of at
    // least two tiles.
    FAnchor = tile < 0 || anchor == tile ? -1 : anchor;
    update();
}

QRect TSheetImage::SelectionRect() const
{
    const QRect tile = TileRect(FSelected);
    if (tile.isEmpty() || FAnchor < 0)
        return tile;
    // Spans both corners in the layout on show: in ten columns, tiles 12 and 34 cover columns 2 to
    // 4 of rows 1 to 3. An anchor no longer shown has a null rectangle, which leaves the selected
    // tile alone.
    return tile.united(TileRect(FAnchor));
}

void TSheetImage::SetHighlight(int index)
{
    FHighlight = index;
    update();
}

uint32_t TSheetImage::Dimmed(uint32_t c)
{
    return PaletteView::Dimmed(c);
}

// The top byte is cleared before the blend and set to FF after it, as Format_RGB32 expects.
uint32_t TSheetImage::GridLine(uint32_t shown)
{
    return 0xFF000000u | SheetMarks::GridLine(shown & 0xFFFFFFu);
}

QRect TSheetImage::NumberBox(const QRect& tile, int number, int scale)
{
    const QFontMetrics metrics(NumberFont(scale));
    const int padding = 2;
    return {tile.left() + 1, tile.top() + 1, metrics.horizontalAdvance(QString::number(number)) + 2 * padding,
            metrics.height() + padding};
}

// With indices of another size, highlighting would pick pixels by the wrong entries, so it is left
// off.
bool TSheetImage::HighlightShown() const
{
    return FHighlight >= 0 && Indices().Width() == Bitmap().Width() && Indices().Height() == Bitmap().Height();
}

bool TSheetImage::AltersColours() const
{
    return HighlightShown();
}

const uint32_t* TSheetImage::ShownColours(int x, int y, int count, uint32_t* scratch) const
{
    if (!LaidOut())
        return SheetColours(x, y, count, scratch);
    // Each tile's run of the row from where the bitmap keeps it; black past the tiles shown.
    const int shown = ShownTiles();
    const int row = y / TileSide, inTileY = y % TileSide;
    std::array<uint32_t, TileSide> part;
    for (int done = 0; done < count;) {
        const int at = x + done;
        const int inTileX = at % TileSide;
        const int n = std::min(count - done, TileSide - inTileX);
        // In 8 columns, column 2 of row 1 is tile 10, which the bitmap keeps at column 0 of its
        // own row 1. Neighbours here need not be neighbours there, so a run ends at each tile's
        // edge.
        const int tile = TileGrid::TileOf({at / TileSide, row}, FColumns);
        if (tile < 0 || tile >= shown) {
            std::fill_n(scratch + done, n, 0u);
        } else {
            const TPoint from = TileGrid::Origin(tile);
            // The result may point into the bitmap and leave part untouched, so the copy reads the
            // returned pointer.
            const uint32_t* colours = SheetColours(from.X + inTileX, from.Y + inTileY, n, part.data());
            std::copy_n(colours, n, scratch + done);
        }
        done += n;
    }
    return scratch;
}

const uint32_t* TSheetImage::SheetColours(int x, int y, int count, uint32_t* scratch) const
{
    // Rows below the sheet are the partial row's, which only the tileset on show can colour.
    const bool inSheet = y < Bitmap().Height();
    if (!inSheet && !FTileset)
        return TImage32::ShownColours(x, y, count, scratch);
    const uint32_t* colours = inSheet ? Bitmap().ScanLine(y) + x : FTileset->RowColours(y, x, count, scratch);
    if (!HighlightShown())
        return colours;
    const auto highlight = static_cast<uint8_t>(FHighlight);
    // Holds one sheet row; longer runs are taken in pieces of that width.
    std::array<uint8_t, SheetWidth> indices;
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, SheetWidth);
        Indices().ReadRow(y, x + done, n, indices.data());
        // Each colour is read before its own place is written, so this also works when colours
        // points to scratch.
        for (int i = 0; i < n; ++i, ++done)
            scratch[done] = indices[i] == highlight ? colours[done] : Dimmed(colours[done]);
    }
    return scratch;
}

void TSheetImage::DecorateArea(QImage& buffer, const QRect& area) const
{
    if (!FGrid || Reduction() > 1 || Scale() < GridFromScale)
        return;
    // A line along the top and the left edge of every tile, and along the far edges of the
    // sheet and of the partial row below it (whose top line is the sheet's bottom edge there).
    const int pitch = TileSide * Scale();
    const int sheetBottom = Area().height() * Scale() - 1;
    // Judged by the first row alone, so an area must lie wholly in the sheet or wholly in the
    // band.
    const bool inBand = area.top() > sheetBottom;
    const int right = (inBand ? Band().width() : Area().width()) * Scale() - 1;
    const int bottom = inBand ? PaintedHeight() * Scale() - 1 : sheetBottom;
    // Along the sheet's bottom line, the stretch above the band is skipped, as the band's top line
    // follows directly and the two would look double. Column lines still cross it.
    const int bottomFrom = inBand ? 0 : std::max(0, Band().width() * Scale() - area.left());
    const auto onLine = [pitch](int v, int last) { return v % pitch == 0 || v == last; };
    std::vector<int> columns;
    for (int x = area.left(); x <= area.right(); ++x)
        if (onLine(x, right))
            columns.push_back(x - area.left());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(buffer.scanLine(y - area.top()));
        if (onLine(y, bottom)) {
            const int from = std::min(area.width(), y == bottom ? bottomFrom : 0);
            for (int x = from; x < area.width(); ++x)
                line[x] = GridLine(line[x]);
            // Only columns left of from, as GridLine works on the colour already there and a
            // second pass would change it again.
            for (const int x : columns)
                if (x < from)
                    line[x] = GridLine(line[x]);
        } else {
            for (const int x : columns)
                line[x] = GridLine(line[x]);
        }
    }
}

void TSheetImage::PaintOver(QPainter& painter, const QRect& exposed) const
{
    const int shown = ShownTiles();
    if (FNumbers && Reduction() == 1 && Scale() >= NumbersFromScale && shown > 0) {
        const int side = TileSide * Scale();
        const int firstRow = exposed.top() / side, lastRow = exposed.bottom() / side;
        const int firstColumn = exposed.left() / side;
        const int lastColumn = std::min(FColumns - 1, exposed.right() / side);
        painter.setFont(NumberFont(Scale()));
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const int tile = TileGrid::TileOf({column, row}, FColumns);
                // Numbers rise along a row, so the rest of it lies past the end too.
                if (tile >= shown)
                    break;
                const QRect box = NumberBox(TileRect(tile), tile, Scale());
                if (!box.intersects(exposed))
                    continue;
                painter.fillRect(box, QColor(0, 0, 0, 170));
                painter.setPen(Qt::white);
                painter.drawText(box, Qt::AlignCenter, QString::number(tile));
            }
    }
    // Drawn after the numbers so that they cannot cover it. It reaches 2 pixels beyond the tiles
    // (FrameOutside), which a repaint of the selection has to include.
    const QRect tile = SelectionRect();
    if (!tile.isEmpty()) {
        // Black, white, white, black from outside in: clear on any colour.
        Outline(painter, tile.adjusted(-2, -2, 2, 2), Qt::black);
        Outline(painter, tile.adjusted(-1, -1, 1, 1), Qt::white);
        Outline(painter, tile, Qt::white);
        Outline(painter, tile.adjusted(1, 1, -1, -1), Qt::black);
    }
}
