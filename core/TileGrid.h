#pragma once

// Tiles on the sheet as the pane shows it: the tile under a sheet pixel, and the corner of a
// rectangle of whole tiles. Both windows ask here rather than divide by the tile side.

#include "core/Geometry.h"

namespace TileGrid {

// The tile at sheet pixel at (in the sheet's own pixels, any zoom undone) of a sheet that
// paints paintedHeight rows (a shown partial row's band included) and shows shownTiles tiles;
// -1 where no tile is shown.
int TileAt(TPoint at, int paintedHeight, int shownTiles);

// The moving corner tile of a rectangle from anchor that holds whole tiles only, of a view
// that shows shown tiles: only the last row may be partial, and a rectangle reaching into
// it keeps to the columns that row has. From an anchor in that row the corner keeps to them;
// from one above it the corner stays in the last full row.
int WholeRectangleCorner(int anchor, int tile, int shown);

} // namespace TileGrid
