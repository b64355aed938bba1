/*
 * Converts between tile numbers, cells and pixels by integer arithmetic on the row length, with
 * CellOf and TileOf as the pair the other conversions build on. Columns must be at least 1, being
 * a divisor. Relaid and RelaidTop find a tile under the old columns and take its origin under the
 * new ones. FitWhole asks ColumnsToFit for a column count at each zoom level it tries.
 */
#include "TileGrid.h"

#include "tileset/TilesetFormat.h"

#include <algorithm>

using TilesetFormat::TileSide;

namespace TileGrid {

static_assert(DesignedColumns == TilesetFormat::TilesPerRow);

TCell CellOf(int tile, int columns)
{
    return {tile % columns, tile / columns};
}

int TileOf(TCell cell, int columns)
{
    if (cell.Column < 0 || cell.Column >= columns || cell.Row < 0)
        return -1;
    return cell.Row * columns + cell.Column;
}

TPoint Origin(int tile, int columns)
{
    const TCell cell = CellOf(tile, columns);
    return {cell.Column * TileSide, cell.Row * TileSide};
}

int FullRows(int tiles, int columns)
{
    return tiles / columns;
}

int Rows(int tiles, int columns)
{
    // Rounds up: 23 tiles in 10 columns give 32 / 10 = 3 rows.
    return (tiles + columns - 1) / columns;
}

int TileAt(TPoint at, int paintedHeight, int shownTiles, int columns)
{
    // Tested before dividing, since division rounds toward zero and would put a slightly negative
    // position in cell 0.
    if (at.X < 0 || at.X >= columns * TileSide || at.Y < 0 || at.Y >= paintedHeight)
        return -1;
    const int tile = TileOf({at.X / TileSide, at.Y / TileSide}, columns);
    return tile < shownTiles ? tile : -1;
}

int WholeRectangleCorner(int anchor, int tile, int shown, int columns)
{
    const int partial = shown % columns;
    const int partialRow = shown / columns;
    const TCell a = CellOf(anchor, columns), t = CellOf(tile, columns);
    // With 23 tiles in 10 columns, row 2 holds 3. Anchor 5 and tile 21 span column 5 and reach row
    // 2, so the corner moves up to 11; anchor 21 and tile 8 keep to column 2, giving 2.
    if (partial == 0 || std::max(a.Row, t.Row) < partialRow || std::max(a.Column, t.Column) < partial)
        return tile;
    if (a.Row == partialRow)
        return TileOf({std::min(t.Column, partial - 1), t.Row}, columns);
    return TileOf({t.Column, partialRow - 1}, columns);
}

TCellRect Rectangle(int a, int b, int columns)
{
    const TCell p = CellOf(a, columns), q = CellOf(b, columns);
    return {{std::min(p.Column, q.Column), std::min(p.Row, q.Row)},
            {std::max(p.Column, q.Column), std::max(p.Row, q.Row)}};
}

int Stepped(int tile, int dx, int dy, int shown, int columns)
{
    const TCell cell = CellOf(tile, columns);
    const int next = TileOf({cell.Column + dx, cell.Row + dy}, columns);
    return next >= 0 && next < shown ? next : tile;
}

TPoint Relaid(TPoint at, Zoom::TLevel level, int from, int to)
{
    if (at.X < 0 || at.Y < 0)
        return at;
    const int tile = TileOf({Zoom::SheetAt(at.X, level) / TileSide, Zoom::SheetAt(at.Y, level) / TileSide}, from);
    if (tile < 0)
        return at;
    const TPoint was = Origin(tile, from), now = Origin(tile, to);
    // Only the difference of the tile's two origins is added, so the offset inside the tile
    // survives.
    return {at.X + Zoom::ShownAt(now.X - was.X, level), at.Y + Zoom::ShownAt(now.Y - was.Y, level)};
}

int RelaidTop(int top, Zoom::TLevel level, int from, int to)
{
    const int side = Zoom::Shown(TileSide, level);
    const int tile = TileOf({0, std::max(0, top) / std::max(1, side)}, from);
    return Zoom::Shown(Origin(tile, to).Y, level);
}

int ColumnsToFit(int width, int height, int side, int tiles, int barExtent)
{
    side = std::max(1, side);
    const int most = std::max(1, tiles);
    int columns = std::clamp(width / side, 1, most);
    // Room for the bar is taken only once the rows overflow. Width and height 100, side 32, 10
    // tiles and a bar of 16: 3 columns need 4 rows, 128 high, so 84 / 32 leaves 2.
    if (static_cast<long long>(Rows(tiles, columns)) * side > height)
        columns = std::clamp((width - barExtent) / side, 1, most);
    return columns;
}

TFit FitWhole(int width, int height, int tiles, int barExtent)
{
    for (int step = Zoom::StepCount - 1; step >= 0; --step) {
        const Zoom::TLevel level = Zoom::LevelAt(step);
        const int side = Zoom::Shown(TileSide, level);
        const int columns = ColumnsToFit(width, height, side, tiles, barExtent);
        // The width needs its own test, because ColumnsToFit returns 1 even when a single tile is
        // wider than the pane.
        if (columns * side <= width && static_cast<long long>(Rows(tiles, columns)) * side <= height)
            return {level, columns};
    }
    const Zoom::TLevel smallest = Zoom::LevelAt(0);
    return {smallest, ColumnsToFit(width, height, Zoom::Shown(TileSide, smallest), tiles, barExtent)};
}

} // namespace TileGrid
