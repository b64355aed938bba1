#include "TileGrid.h"

#include "tileset/TilesetFormat.h"

#include <algorithm>

using namespace TilesetFormat;

namespace TileGrid {

int TileAt(TPoint at, int paintedHeight, int shownTiles)
{
    const int tile = TileIndexAt(at.X, at.Y, paintedHeight);
    return tile < shownTiles ? tile : -1;
}

int WholeRectangleCorner(int anchor, int tile, int shown)
{
    const int partial = shown % TilesPerRow;
    const int partialRow = shown / TilesPerRow;
    if (partial == 0 || std::max(anchor, tile) / TilesPerRow < partialRow ||
        std::max(anchor % TilesPerRow, tile % TilesPerRow) < partial)
        return tile;
    if (anchor / TilesPerRow == partialRow)
        return tile / TilesPerRow * TilesPerRow + std::min(tile % TilesPerRow, partial - 1);
    return (partialRow - 1) * TilesPerRow + tile % TilesPerRow;
}

} // namespace TileGrid
