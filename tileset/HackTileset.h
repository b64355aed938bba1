#pragma once

// The tileset loader and the tile sheet renderer: open a tileset file, check its header,
// record its sections, decode the palette, the tile addresses and the colour pixels of every
// tile, and draw all tiles into one sheet, ten to a row. THackTileset is one open: callers
// create one for each, so that two opens never meet; one object is used from one thread at a
// time, and every load that returns 0 is followed by ReleaseTileset (or the object's end).
// Its failures reach callers as results through TilesetOnShow.h, never as exceptions.

#include "platform/LargeMemory.h"
#include "platform/TBitmap32.h"
#include "platform/TMemoryStream.h"
#include "tileset/Hack.h"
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

// The most tiles a tileset may declare. A full set of a known version has at most 4096;
// 65,536 leaves room for modded sets while their pixels (192 MiB) and sheet (256 MiB) still
// fit in memory. A count outside 0 … MaxTileCount raises ETilesetError before anything
// is allocated.
inline constexpr int32_t MaxTileCount = 65536;

// Raised when decoding finds a tile count no tileset can have. What the user is told of it is
// OpenResultText's.
class ETilesetError : public std::runtime_error {
public:
    explicit ETilesetError(int64_t tiles)
        : std::runtime_error("a tile count of " + std::to_string(tiles) + " is out of range"), Tiles(tiles)
    {
    }
    int64_t Tiles;
};

struct TPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;

    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};
using TPalette = std::array<TPaletteEntry, TilesetFormat::PaletteEntries>;

// Tile i, pixel j (j = 32 × y + x): red, green and blue at bytes 3j, 3j + 1 and 3j + 2.
using TTileRgb = std::array<uint8_t, TilesetFormat::TileRgbSize>;
// Growing it leaves the new tiles unset: every tile is written whole by the decoding.
using TTilePixels = TLargeVector<TTileRgb>;

inline constexpr char MessageDamaged[] =
    "The tileset is damaged: its tile images could not be unpacked, so what is shown is incomplete";

// 0x00BBGGRR.
constexpr uint32_t MakeColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

// The sheet pixel of a palette entry, exactly as the drawing writes it.
inline uint32_t SheetColour(const TPaletteEntry& entry)
{
    return MakeColor(entry.Red, entry.Green, entry.Blue);
}

// The palette index behind every pixel of a sheet, kept as the file keeps it: the inflated
// image section and the tile table. It costs the section's size (4 MiB for 4096 tile images),
// never a byte a sheet pixel (64 MiB for 65,536 tiles), and holds every tile of the file, the
// tiles of a last partial row too. Bytes a tile's address puts outside the section read as 0,
// as the drawing reads them; of a section that broke off, a tile not wholly inside reads as 0.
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
    // Whether tile's bytes all lie in the image section kept; tile below TileCount().
    bool Holds(size_t tile) const;

    // What a drawing keeps: images, the image section's bytes, and the table addressing them;
    // wholeTilesOnly for a section that broke off.
    void Keep(TByteBlock images, std::vector<int32_t> addresses, int width, int height, bool wholeTilesOnly = false);

private:
    // Count bytes of tile's indices from byte within on, into out.
    void ReadTilePart(size_t tile, int within, int count, uint8_t* out) const;

    int FWidth = 0;
    int FHeight = 0;
    TByteBlock FImages;
    std::vector<int32_t> FAddresses;
    bool FWholeTilesOnly = false;
};

} // namespace HackTileset

// One open tileset, with the design's operations and state as its members.
class THackTileset {
public:
    using LoadResult = HackTileset::LoadResult;
    using TIndexSheet = HackTileset::TIndexSheet;

    THackTileset() = default;
    ~THackTileset() { ReleaseTileset(); }
    THackTileset(const THackTileset&) = delete;
    THackTileset& operator=(const THackTileset&) = delete;

    // The section reader of this open.
    THack Hack;

    // MaxTiles, TilesetTitle, Palette, TileAddresses and TilePixels keep their values until the
    // next load overwrites them; the section streams live from EnsureSection to ReleaseTileset.
    int32_t MaxTiles = 0;
    std::string TilesetTitle; // the 32 bytes of the title field, zero bytes included
    std::array<std::unique_ptr<TMemoryStream>, TilesetFormat::SectionCount> SectionStreams;
    std::array<bool, TilesetFormat::SectionCount> SectionReady{};
    HackTileset::TPalette Palette{};
    std::vector<int32_t> TileAddresses;
    HackTileset::TTilePixels TilePixels;
    // Which sections of the last loaded file could not be inflated whole (a section that
    // inflates whole to a size other than the recorded one is not counted). Cleared by
    // LoadTileset, set as each section is first used, and kept after ReleaseTileset, so that a
    // caller can tell afterwards whether what was drawn is incomplete. A failed info section
    // is empty; a failed image section holds what inflated before the failure, and of it only
    // the tiles that lie wholly inside are read (the rest read as 0).
    std::array<bool, TilesetFormat::SectionCount> SectionFailed{};

    // True when the info or the image section of the last loaded file could not be inflated:
    // the palette, the tile count or (some) tile images then read as zeros.
    bool TilesetDamaged() const;

    LoadResult LoadTileset(const std::string& path);
    // Inflates section k on its first use since the last release; later calls do nothing.
    // Memory running out raises std::bad_alloc (it is no damage of the file).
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

    // Decodes the loaded tileset and draws it into sheet: 320 wide, 32 high for every full row
    // of ten tiles, every pixel set. With 1 to 9 tiles the sheet has no pixels and the first
    // write raises EDrawingError; with 0 tiles it ends normally with an empty sheet.
    void DrawTileset(TBitmap32& sheet);
    // DrawTileset that also keeps the palette index behind each drawn pixel in indices (a copy
    // of the image section): the colours alone cannot tell two equal palette entries apart.
    void DrawTileset(TBitmap32& sheet, TIndexSheet& indices);
    // DrawTileset(sheet, indices) for a viewer, which releases the tileset next: TilePixels is
    // left empty (its memory released), since only the reference output reads it, and the
    // image section moves into indices rather than being copied. Same sheet, indices and
    // errors.
    void DrawSheetOnly(TBitmap32& sheet, TIndexSheet& indices);
    // The indices DrawSheetOnly keeps, with every check of a drawing, but no colour worked out
    // and no sheet drawn: for a writer of palette images. The image section moves into indices.
    void IndexSheetOnly(TIndexSheet& indices);
    // The indices of every tile, a set of 1 to 9 included, with no sheet and no check of a
    // drawing: for a writer of single tiles. The image section moves into indices.
    void TileIndicesOnly(TIndexSheet& indices);
    // The indices of the first tiles tiles, inflating no more of the image section than they
    // need (tiles beyond them may read as 0), for a preview. The sides are those of a drawing.
    void PreviewIndices(size_t tiles, TIndexSheet& indices);

    // The same decoding and drawing done one reader call per palette and pixel byte and one
    // single-pixel write per sheet pixel: the reference the fast paths are measured and
    // checked against. Same results, same errors.
    void ExpandTilePixelsByValue();
    void DrawTilesetByPixel(TBitmap32& sheet);

private:
    enum class TKeepIndices { No, Copy, Move };
    struct TTileDrawing;
    class TTileExpander;

    TMemoryStream* Section(int k) { return SectionStreams[static_cast<size_t>(k)].get(); }
    std::string HeaderText(int32_t position, int32_t length);
    uint16_t HeaderWord(int32_t position);
    int32_t InfoDWord(int32_t position);
    uint8_t SectionByte(int k, int32_t position);
    void ReadSectionSpan(int k, int64_t position, void* buffer, int64_t count);
    void EnsureSectionWatched(uint8_t section, THack::TInflateWatcher* watcher, size_t enough = SIZE_MAX);
    void ReleaseSections();
    int32_t CheckedTileCount();
    bool ImagesBrokeOff() const { return SectionFailed[TilesetFormat::ImageSection]; }
    void PrepareTiles(bool keepPixels = true);
    void KeepImageSection(TIndexSheet& indices, TKeepIndices keep, int width, int height);
    void DrawSheet(TBitmap32& sheet, TIndexSheet* indexSheet, TKeepIndices keepIndices, bool keepPixels = true);

    // The room of the last open's info and image sections, kept for the next open of this
    // object: inflating into it costs no new memory.
    std::array<TByteBlock, 2> SpareSectionRoom;
};

// Releases the loaded tileset on every way out of a scope.
class TReleaseGuard {
public:
    explicit TReleaseGuard(THackTileset& tileset) : FTileset(tileset) {}
    TReleaseGuard(const TReleaseGuard&) = delete;
    TReleaseGuard& operator=(const TReleaseGuard&) = delete;
    ~TReleaseGuard() { FTileset.ReleaseTileset(); }

private:
    THackTileset& FTileset;
};
