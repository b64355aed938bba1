#pragma once

// The tileset loader and the tile sheet renderer: open a tileset file, check its header,
// record its sections, decode the palette, the tile addresses and the colour pixels of every
// tile, and draw all tiles into one sheet, ten to a row. Plain operations over module state,
// used from one thread; every load that returns 0 is followed by ReleaseTileset.

#include "platform/LargeMemory.h"
#include "platform/TBitmap32.h"
#include "platform/TMemoryStream.h"
#include "tileset/TilesetFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace HackTileset {

// Result of LoadTileset.
using LoadResult = uint8_t;
inline constexpr LoadResult Loaded = 0;       // the data file stays open until ReleaseTileset
inline constexpr LoadResult CannotOpen = 1;
inline constexpr LoadResult NotATileset = 2;  // the magic is not "TILE"
inline constexpr LoadResult UnknownVersion = 3;

// What the user is told of a load that failed (CannotOpen, NotATileset or UnknownVersion).
constexpr const char* LoadFailureText(LoadResult result)
{
    switch (result) {
    case CannotOpen:
        return "Error with reading the File";
    case NotATileset:
        return "Not detected a TileSet";
    default:
        return "Unknown TileSetVersion";
    }
}

// The most tiles a tileset may declare. A full set of a known version has at most 4096;
// 65,536 leaves room for modded sets while their pixels (192 MiB) and sheet (256 MiB) still
// fit in memory. A count outside 0 … MaxTileCount raises ETilesetError before anything
// is allocated.
inline constexpr int32_t MaxTileCount = 65536;

// Raised when decoding finds a tileset it cannot sensibly show.
class ETilesetError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;

    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// Tile i, pixel j (j = 32 × y + x): red, green and blue at bytes 3j, 3j + 1 and 3j + 2.
using TTileRgb = std::array<uint8_t, TilesetFormat::TileRgbSize>;
// Growing it leaves the new tiles unset: every tile is written whole by the decoding.
using TTilePixels = TLargeVector<TTileRgb>;

// Module state. MaxTiles, TilesetTitle, Palette, TileAddresses and TilePixels keep their
// values until the next load overwrites them; the section streams live from EnsureSection
// to ReleaseTileset.
extern int32_t MaxTiles;
extern std::string TilesetTitle; // the 32 bytes of the title field, zero bytes included
extern std::array<std::unique_ptr<TMemoryStream>, TilesetFormat::SectionCount> SectionStreams;
extern std::array<bool, TilesetFormat::SectionCount> SectionReady;
extern std::array<TPaletteEntry, TilesetFormat::PaletteEntries> Palette;
extern std::vector<int32_t> TileAddresses;
extern TTilePixels TilePixels;
// Which sections of the last loaded file could not be inflated at all (a section that inflates
// whole to a size other than the recorded one is not counted). Cleared by LoadTileset, set as
// each section is first used, and kept after ReleaseTileset, so that a caller can tell
// afterwards whether what was drawn is incomplete.
extern std::array<bool, TilesetFormat::SectionCount> SectionFailed;

// True when the info or the image section of the last loaded file could not be inflated:
// the palette, the tile count or the tile images then read as zeros.
bool TilesetDamaged();
inline constexpr char MessageDamaged[] =
    "The tileset is damaged: its tile images could not be unpacked, so what is shown is incomplete";

// Why a set of 1 to 9 tiles has nothing to show.
std::string PartialRowText(size_t tiles);

LoadResult LoadTileset(const std::string& path);
// Inflates section k on its first use since the last release; later calls do nothing.
void EnsureSection(uint8_t section);
void LoadPalette();
// The tile count stored in the info section, read afresh on every call.
int32_t GetTileCount();
void LoadTileAddresses();
void ExpandTilePixels();
// The 1024 palette indices of tile i, once the image section is inflated: straight from the
// section when the whole tile lies inside it, otherwise copied into spare with the bytes
// outside the section read as 0, as the drawing reads them.
const uint8_t* TileIndices(size_t i, std::array<uint8_t, TilesetFormat::TilePixelCount>& spare);
void ReleaseTileset();

// Releases the loaded tileset on every way out of a scope.
struct TReleaseGuard {
    TReleaseGuard() = default;
    TReleaseGuard(const TReleaseGuard&) = delete;
    TReleaseGuard& operator=(const TReleaseGuard&) = delete;
    ~TReleaseGuard() { ReleaseTileset(); }
};

// 0x00BBGGRR.
constexpr uint32_t MakeColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

// Decodes the loaded tileset and draws it into sheet: 320 wide, 32 high for every full row
// of ten tiles, every pixel set. With 1 to 9 tiles the sheet has no pixels and the first
// write raises EDrawingError; with 0 tiles it ends normally with an empty sheet.
void DrawTileset(TBitmap32& sheet);

// The palette index behind every pixel of a sheet, kept as the file keeps it: the inflated
// image section and the tile table. It costs the section's size (4 MiB for 4096 tile images),
// never a byte a sheet pixel (64 MiB for 65,536 tiles), and holds every tile of the file, the
// tiles of a last partial row too. Bytes a tile's address puts outside the section read as 0,
// as the drawing reads them.
class TIndexSheet {
public:
    // The drawn sheet's sides: full rows only.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Every tile of the file.
    size_t TileCount() const { return FAddresses.size(); }
    // Tile's 32 × 32 indices, row after row, into out; tile below TileCount().
    void ReadTile(size_t tile, uint8_t* out) const;
    // The count indices of sheet row y from column x on, into out: rows below Height() are
    // those of a last partial row (0 where no tile is), columns within the sheet's width.
    void ReadRow(int y, int x, int count, uint8_t* out) const;
    uint8_t At(int x, int y) const;

    // What a drawing keeps: images, the image section's bytes, and the table addressing them.
    void Keep(TByteBlock images, std::vector<int32_t> addresses, int width, int height);

private:
    int FWidth = 0;
    int FHeight = 0;
    TByteBlock FImages;
    std::vector<int32_t> FAddresses;
};

// The sheet pixel of a palette entry, exactly as the drawing writes it.
inline uint32_t SheetColour(const TPaletteEntry& entry)
{
    return MakeColor(entry.Red, entry.Green, entry.Blue);
}

// DrawTileset that also keeps the palette index behind each drawn pixel in indices (a copy of
// the image section): the colours alone cannot tell two equal palette entries apart.
void DrawTileset(TBitmap32& sheet, TIndexSheet& indices);
// DrawTileset(sheet, indices) for a viewer, which releases the tileset next: TilePixels is
// left empty (its memory released), since only the exporter's per-tile output reads it, and
// the image section moves into indices rather than being copied. Same sheet, indices and
// errors.
void DrawSheetOnly(TBitmap32& sheet, TIndexSheet& indices);

// The indices DrawSheetOnly keeps, with every check of a drawing, but no colour worked out and
// no sheet drawn: for a writer of palette images. The image section moves into indices.
void IndexSheetOnly(TIndexSheet& indices);

// The same decoding and drawing done one reader call per palette and pixel byte and one
// single-pixel write per sheet pixel: the reference the fast paths are measured and
// checked against. Same results, same errors.
void ExpandTilePixelsByValue();
void DrawTilesetByPixel(TBitmap32& sheet);

} // namespace HackTileset
