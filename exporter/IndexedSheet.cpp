/*
 * Copies palette indices or colours out of a tileset into images that own their pixels. The index
 * images start in Blank, which sets size and palette but leaves the pixels to be filled, and then
 * take their rows or tile from the index sheet. SheetHeightOf and ReachableTiles decide how a last
 * partial row counts, in pixels and in tiles, so the sheet and selection functions must agree with
 * them.
 */
#include "IndexedSheet.h"

#include <algorithm>
#include <cstring>

namespace TilesetExport {

using namespace TilesetFormat;

namespace {

TIndexedImage Blank(int width, int height, const TPalette& palette)
{
    TIndexedImage image;
    image.Width = width;
    image.Height = height;
    // The indices hold no meaningful values yet: every caller has to write all Width × Height of
    // them.
    image.Indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    image.Palette = palette;
    return image;
}

} // namespace

uint32_t TIndexedImage::Colour(int x, int y) const
{
    const HackTileset::TPaletteEntry& c = Palette[Row(y)[x]];
    return HackTileset::MakeColor(c.Red, c.Green, c.Blue);
}

TIndexedImage IndexedImageOf(const HackTileset::TIndexSheet& indices, const TPalette& palette)
{
    TIndexedImage image = Blank(indices.Width(), indices.Height(), palette);
    for (int y = 0; y < indices.Height(); ++y)
        indices.ReadRow(y, 0, indices.Width(), image.Indices.data() + static_cast<size_t>(y) * static_cast<size_t>(indices.Width()));
    return image;
}

namespace {

int SheetHeightOf(const TTilesetOnShow& tileset, bool partialRow)
{
    // Adds one row of tiles only when it is both asked for and present, so a set without a partial
    // row keeps its height.
    return tileset.Indices.Height() + (partialRow && tileset.PartialTiles() > 0 ? TileSide : 0);
}

} // namespace

TIndexedImage SheetIndicesOf(const TTilesetOnShow& tileset, bool partialRow)
{
    const HackTileset::TIndexSheet& indices = tileset.Indices;
    TIndexedImage image = Blank(indices.Width(), SheetHeightOf(tileset, partialRow), tileset.Palette);
    // With a partial row, y runs TileSide rows past indices.Height(), so ReadRow is relied on for
    // those rows too.
    for (int y = 0; y < image.Height; ++y)
        indices.ReadRow(y, 0, image.Width, image.Indices.data() + static_cast<size_t>(y) * static_cast<size_t>(image.Width));
    return image;
}

TBitmap32 SheetColoursOf(const TTilesetOnShow& tileset, bool partialRow)
{
    TBitmap32 sheet;
    const int width = tileset.Indices.Width();
    // The pixels are not cleared first, so the loop below has to fill every row.
    sheet.SetSizeForOverwrite(width, SheetHeightOf(tileset, partialRow));
    for (int y = 0; y < sheet.Height(); ++y) {
        uint32_t* row = sheet.ScanLine(y);
        const uint32_t* colours = tileset.RowColours(y, 0, width, row);
        // RowColours may use row as its buffer or return a pointer to colours held elsewhere; only
        // the latter need copying.
        if (colours != row)
            std::memcpy(row, colours, static_cast<size_t>(width) * sizeof(uint32_t));
    }
    return sheet;
}

int ReachableTiles(const TTilesetOnShow& tileset, bool partialRow)
{
    return tileset.ShownTiles() + (partialRow ? tileset.PartialTiles() : 0);
}

TIndexedImage TilesIndicesOf(const TTilesetOnShow& tileset, int tile, int anchor, bool partialRow)
{
    const HackTileset::TIndexSheet& indices = tileset.Indices;
    const int reachable = ReachableTiles(tileset, partialRow);
    if (tile < 0 || tile >= reachable)
        return IndexedImageOf(indices, tileset.Palette);
    // An anchor out of range, −1 included, shrinks the rectangle to the one tile.
    if (anchor < 0 || anchor >= reachable)
        anchor = tile;
    // Columns and rows are ordered separately, as either corner may be the left one. With ten
    // tiles to a row, tiles 23 and 5 span columns 3 to 5 and rows 0 to 2: 3 × 3 tiles, or 96 × 96
    // pixels.
    const int leftColumn = std::min(tile % TilesPerRow, anchor % TilesPerRow);
    const int right = std::max(tile % TilesPerRow, anchor % TilesPerRow);
    const int top = std::min(tile, anchor) / TilesPerRow, bottom = std::max(tile, anchor) / TilesPerRow;
    TIndexedImage image = Blank((right - leftColumn + 1) * TileSide, (bottom - top + 1) * TileSide, tileset.Palette);
    for (int y = 0; y < image.Height; ++y)
        indices.ReadRow(top * TileSide + y, leftColumn * TileSide, image.Width,
                        image.Indices.data() + static_cast<size_t>(y) * static_cast<size_t>(image.Width));
    return image;
}

TIndexedImage TileImageOf(const HackTileset::TIndexSheet& indices, const TPalette& palette, size_t i)
{
    TIndexedImage tile = Blank(TileSide, TileSide, palette);
    indices.ReadTile(i, tile.Indices.data());
    return tile;
}

} // namespace TilesetExport
