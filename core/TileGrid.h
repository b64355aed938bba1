#pragma once

// Tiles on the sheet as the pane shows it: where a tile lies, the tile under a sheet pixel,
// the corner of a rectangle of whole tiles, and how many columns fill a pane. Every window,
// the copy and the export ask here rather than divide by a tile side or a row length.
//
// The sheet lays the tiles shown out in columns tiles to a row, in tile order from left to
// right and top to bottom; only its last row may be partial. Columns default to the designed
// ten; the decoded sheet and the exported one are always laid out that way.

#include "core/Geometry.h"
#include "core/Zoom.h"

namespace TileGrid {

inline constexpr int DesignedColumns = 10;

// A tile's place: its column and row.
struct TCell {
    int Column = 0;
    int Row = 0;
    bool operator==(const TCell&) const = default;
};

TCell CellOf(int tile, int columns = DesignedColumns);
// The tile at cell, whether shown or not; -1 for a column outside 0 … columns − 1 or a
// negative row.
int TileOf(TCell cell, int columns = DesignedColumns);
// Tile's top-left corner in sheet pixels.
TPoint Origin(int tile, int columns = DesignedColumns);
// The rows tiles take: the full ones, and all of them with a last partial row.
int FullRows(int tiles, int columns = DesignedColumns);
int Rows(int tiles, int columns = DesignedColumns);

// The tile at sheet pixel at (in the sheet's own pixels, any zoom undone) of a sheet that
// paints paintedHeight rows (a shown partial row's band included) and shows shownTiles tiles;
// -1 where no tile is shown.
int TileAt(TPoint at, int paintedHeight, int shownTiles, int columns = DesignedColumns);

// The moving corner tile of a rectangle from anchor that holds whole tiles only, of a view
// that shows shown tiles: only the last row may be partial, and a rectangle reaching into
// it keeps to the columns that row has. From an anchor in that row the corner keeps to them;
// from one above it the corner stays in the last full row.
int WholeRectangleCorner(int anchor, int tile, int shown, int columns = DesignedColumns);

// The rectangle of tiles with corners a and b, in cells, both ends included.
struct TCellRect {
    TCell TopLeft;
    TCell BottomRight;
    int Columns() const { return BottomRight.Column - TopLeft.Column + 1; }
    int Rows() const { return BottomRight.Row - TopLeft.Row + 1; }
};
TCellRect Rectangle(int a, int b, int columns = DesignedColumns);

// The tile an arrow key moves to from tile: dx, dy of −1, 0 or 1 cells, staying on tile
// where the move would leave the tiles shown or wrap into another row.
int Stepped(int tile, int dx, int dy, int shown, int columns = DesignedColumns);

// Laying the sheet out anew from columns from to columns to, at level (shown pixels, from the
// image's top-left):
// - the point at lands on the same point of the tile under it, so that a zoom about it keeps
//   that tile's pixel where it was; a point under no column stays as it is;
// - the view whose top was top keeps the first tile of the row it showed at its top.
TPoint Relaid(TPoint at, Zoom::TLevel level, int from, int to);
int RelaidTop(int top, Zoom::TLevel level, int from, int to);

// As many columns of tiles side shown pixels wide as fit a pane of width × height shown
// pixels (both without scroll bars), leaving room for a vertical scroll bar of barExtent
// whenever the rows are taller than the pane; at least 1, and no more than there are tiles.
int ColumnsToFit(int width, int height, int side, int tiles, int barExtent);

// The level and the columns that show every one of tiles in a pane of width × height
// without a scroll bar, the columns as many as fit at that level: the largest level that
// does; where none does, the smallest level (its columns then leave room for a bar).
struct TFit {
    Zoom::TLevel Level;
    int Columns = DesignedColumns;
};
TFit FitWhole(int width, int height, int tiles, int barExtent);

} // namespace TileGrid
