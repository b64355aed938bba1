#pragma once

// Where things lie in a tileset file and its sections, and the fixed sizes of tiles and of
// the tile sheet. Shared by the loader, the renderer and the writer that makes test files.

#include <cstdint>

namespace TilesetFormat {

inline constexpr int32_t HeaderSize = 262;
inline constexpr int32_t MagicOffset = 180;
inline constexpr int32_t MagicLength = 4;
inline constexpr char Magic[] = "TILE";
inline constexpr int32_t TitleOffset = 188;
inline constexpr int32_t TitleLength = 32;
inline constexpr int32_t VersionOffset = 220;
// Packed size k at SizesOffset + 8k, unpacked size k four bytes after it.
inline constexpr int32_t SizesOffset = 230;
inline constexpr int32_t SectionCount = 4;

inline constexpr uint16_t Version123 = 512;
inline constexpr uint16_t Version124 = 513;
inline constexpr int32_t MaxTiles123 = 1024;
inline constexpr int32_t MaxTiles124 = 4096;

// The MaxTiles a version word fixes, which places the image address table; 0 for a version
// word this viewer does not know.
inline constexpr int32_t MaxTilesOf(uint16_t versionWord)
{
    switch (versionWord) {
    case Version123:
        return MaxTiles123;
    case Version124:
        return MaxTiles124;
    default:
        return 0;
    }
}

inline constexpr int32_t InfoSection = 0;
inline constexpr int32_t ImageSection = 1;

// Info section: 256 palette entries of red, green, blue and an unused byte, then the tile
// count, then 2 × MaxTiles bytes this viewer skips, then the image address table.
inline constexpr int32_t PaletteEntries = 256;
inline constexpr int32_t PaletteEntrySize = 4;
inline constexpr int32_t TileCountOffset = PaletteEntries * PaletteEntrySize;
inline constexpr int32_t AddressTableOffset(int32_t maxTiles) { return TileCountOffset + 4 + 2 * maxTiles; }

inline constexpr int32_t TileSide = 32;
inline constexpr int32_t TilePixelCount = TileSide * TileSide;
inline constexpr int32_t TileRgbSize = 3 * TilePixelCount;

inline constexpr int32_t TilesPerRow = 10;
inline constexpr int32_t SheetWidth = TilesPerRow * TileSide;
// Only full rows of tiles are shown.
inline constexpr int32_t SheetHeight(int32_t tileCount) { return tileCount / TilesPerRow * TileSide; }
// The tiles a sheet sheetHeight pixels high shows: ten for every full row.
inline constexpr int32_t TilesOnSheet(int32_t sheetHeight) { return sheetHeight / TileSide * TilesPerRow; }
// Of a file of tileCount tiles, those the sheet shows.
inline constexpr int64_t ShownTileCount(int64_t tileCount) { return tileCount / TilesPerRow * TilesPerRow; }
// Where tile i lies on the sheet: the column and row of its top-left pixel.
struct TTileOrigin {
    int32_t X;
    int32_t Y;
};
inline constexpr TTileOrigin TileOrigin(int64_t tile)
{
    return {static_cast<int32_t>(tile % TilesPerRow * TileSide), static_cast<int32_t>(tile / TilesPerRow * TileSide)};
}
// The index of the tile drawn at pixel (x, y) of a sheet sheetHeight pixels high (tile i
// lies in row i / TilesPerRow, column i % TilesPerRow), or -1 where no tile is drawn.
inline constexpr int32_t TileIndexAt(int32_t x, int32_t y, int32_t sheetHeight)
{
    if (x < 0 || x >= SheetWidth || y < 0 || y >= sheetHeight)
        return -1;
    return y / TileSide * TilesPerRow + x / TileSide;
}

inline constexpr const char* VersionLabel(int32_t maxTiles) { return maxTiles == MaxTiles124 ? "1.24" : "1.23"; }

// What a tileset file's name ends in, in any case.
inline constexpr char Suffix[] = ".tnx";

} // namespace TilesetFormat
