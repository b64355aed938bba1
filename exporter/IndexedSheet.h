#pragma once

// The palette indices behind a drawn sheet and its tiles, as images with the set's palette,
// made from the indices an open kept (TTilesetOnShow::Indices); no decoder is needed.

#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"

#include <array>
#include <cstdint>

namespace TilesetExport {

using HackTileset::TPalette;

// An 8-bit palette image: Width × Height indices, row after row from the top.
struct TIndexedImage {
    int Width = 0;
    int Height = 0;
    // Left uninitialised when made: a sheet of 65,536 tiles has 64 MiB of them, all written.
    TLargeVector<uint8_t> Indices;
    TPalette Palette{};

    bool Empty() const { return Width == 0 || Height == 0; }
    const uint8_t* Row(int y) const { return Indices.data() + static_cast<size_t>(y) * static_cast<size_t>(Width); }
    // The colour of pixel (x, y) as the sheet holds it, 0x00BBGGRR.
    uint32_t Colour(int x, int y) const;
};

// The sheet as a drawing drew it (its full rows of ten tiles), as palette indices, from the
// indices it kept (DrawTileset with an index sheet, IndexSheetOnly) and the palette they were
// drawn with; needs no loaded tileset.
TIndexedImage IndexedImageOf(const HackTileset::TIndexSheet& indices, const TPalette& palette);

// Tile i of indices, 32 × 32, i below its TileCount().
TIndexedImage TileImageOf(const HackTileset::TIndexSheet& indices, const TPalette& palette, size_t i);

// The sheet of tileset as palette indices: its full rows and, with partialRow, the tiles of
// a last partial row below them (the row's cells past its last tile hold index 0), as the
// viewer shows the set with its last partial row.
TIndexedImage SheetIndicesOf(const TTilesetOnShow& tileset, bool partialRow);

// The tiles that can be picked out of tileset: those of its full rows, and with partialRow
// those of a last partial row too.
int ReachableTiles(const TTilesetOnShow& tileset, bool partialRow);

// The rectangle of tiles from tile to anchor of tileset (tile alone for an anchor of -1, the
// whole sheet for a tile of -1) as palette indices with its palette: what Copy and Export Tile
// take from the selection. partialRow: the tiles of a last partial row are shown and may be
// taken; a rectangle covers tiles only.
TIndexedImage TilesIndicesOf(const TTilesetOnShow& tileset, int tile, int anchor = -1, bool partialRow = false);

// The same sheet in colours: the drawn sheet, with partialRow and a partial row the sheet
// with that row below it (cells past its last tile in palette colour 0).
TBitmap32 SheetColoursOf(const TTilesetOnShow& tileset, bool partialRow);

} // namespace TilesetExport
