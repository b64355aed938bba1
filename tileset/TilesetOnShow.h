#pragma once

// The one way into a tileset file for every caller: an entry for each need (the sheet with
// its indices, the indices alone, every tile, a preview of the first rows, the header's
// facts), each opening a decoder of its own and releasing it on every path, and one result
// vocabulary for how an open ended, with one function that gives its text. The decoder's
// failures (its exceptions, memory running out) become results here and nowhere else.
//
// The tileset on show is one value: everything a front-end shows of a file and reads again
// later (reload, export, copy, the palette, the readout, the status line). A front-end swaps
// a new value in only when the open succeeded, so a failure leaves the one on show untouched
// by construction.

#include "platform/TBitmap32.h"
#include "tileset/HackTileset.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TTilesetOnShow {
    std::string Path;       // as it was opened (the system's bytes)
    TBitmap32 Sheet;        // ten tiles a row, full rows only
    HackTileset::TIndexSheet Indices; // the palette index behind every sheet pixel
    std::array<HackTileset::TPaletteEntry, TilesetFormat::PaletteEntries> Palette{};
    std::vector<int32_t> TileAddresses; // every tile of the file, shown or not
    std::string TitleField; // the 32 bytes as stored
    int32_t MaxTiles = 0;
    bool Damaged = false;   // a section could not be unpacked: shown as far as it reads

    int StoredTiles() const { return static_cast<int>(TileAddresses.size()); }
    // Ten for every full row of the sheet.
    int ShownTiles() const { return TilesetFormat::TilesOnSheet(Indices.Height()); }
    // The tiles of a last partial row, after the full rows: 0 to 9 (0 with no full row).
    int PartialTiles() const;
    // The colours (0x00BBGGRR) of count pixels of sheet row y from x on: the sheet's own for
    // its rows; below them, for the partial row the sheet does not hold, its indices through
    // the palette as the drawing colours the sheet, written into scratch.
    const uint32_t* RowColours(int y, int x, int count, uint32_t* scratch) const;
    const char* Version() const { return TilesetFormat::VersionLabel(MaxTiles); }
    // The designed status line: file name, title, version and the count of tiles shown.
    std::string StatusText() const;
};

// How an open ended. Every status but Opened and Damaged leaves the value given unset.
enum class TOpenStatus {
    Opened,
    Damaged,        // opened and drawn as far as it reads: the tiles that inflated whole
    CannotOpen,     // "Error with reading the File"
    NotATileset,    // "Not detected a TileSet"
    UnknownVersion, // "Unknown TileSetVersion"
    NothingToShow,  // 1 to 9 tiles: no full row
    BadTileCount,   // a count no tileset can have
    OutOfMemory,    // memory ran out; says nothing of the file
    Failed,         // anything else; Detail says what
};

struct TOpenResult {
    TOpenResult() = default;
    TOpenResult(TOpenStatus status, int64_t tiles = 0, std::string detail = {})
        : Status(status), Tiles(tiles), Detail(std::move(detail))
    {
    }

    TOpenStatus Status = TOpenStatus::Opened;
    int64_t Tiles = 0;  // NothingToShow, BadTileCount: the tile count stored in the file
    std::string Detail; // Failed: the error's own text
    bool Shown() const { return Status == TOpenStatus::Opened || Status == TOpenStatus::Damaged; }
    // What the user is told: OpenResultText(*this).
    std::string Message() const;
};

// What the user is told of an open that ended so; empty for Opened.
std::string OpenResultText(const TOpenResult& result);

// Whether the file at path begins as a tileset does (its magic in place): how a file of any
// name is known as a tileset before it is opened. Reads the header only.
bool StartsAsTileset(const std::string& path);

// What an open draws: the sheet and the indices behind it (a viewer, an RGB export), or the
// indices alone, every colour left unworked and Sheet empty (a palette export); or the
// indices of every tile, a set of 1 to 9 tiles too (single tiles' output); or the indices of the
// first previewTiles tiles, no more of the image section inflated than they need
// (a preview; the indices of later tiles may read as 0).
enum class TDrawn { SheetAndIndices, IndicesOnly, EveryTile, Preview };

// Loads the tileset at path, draws what drawn asks into tileset and releases the decoder
// again on every path. On a result that is not Shown(), tileset may hold part of a drawing
// and is to be thrown away. previewTiles is the count of tiles a Preview reads.
TOpenResult OpenTilesetOnShow(const std::string& path, TTilesetOnShow& tileset,
                              TDrawn drawn = TDrawn::SheetAndIndices, size_t previewTiles = 0);

// What the header of a tileset says, and the tile count its info section stores.
struct TTilesetFacts {
    std::string TitleField; // the 32 bytes as stored
    uint16_t VersionWord = 0;
    int32_t MaxTiles = 0;
    std::array<int32_t, TilesetFormat::SectionCount> PackedSizes{};
    std::array<int32_t, TilesetFormat::SectionCount> UnpackedSizes{};
    int32_t StoredTiles = 0;
};

// Reads the header's facts of the tileset at path. A tile count no tileset can have gives
// BadTileCount with facts filled all the same; a result before that leaves facts unset.
TOpenResult ReadTilesetFacts(const std::string& path, TTilesetFacts& facts);

// Whether the file at path holds its header and the two sections the viewer reads, as far as
// its header says they reach, read through the section reader as an open reads it: a file
// caught while another program writes it does not. One that cannot be opened, or whose sizes
// are damaged, is left to the open to tell about (true). Never waits: only a regular file
// is read.
bool TilesetLooksComplete(const std::string& path);

// How many pixels of the tiles on show use each palette index: the full rows' tiles, and
// apart from them those of a last partial row, which count only while that row is shown.
// Taken once an open has drawn, from the indices it kept.
struct TColourUse {
    std::array<uint64_t, TilesetFormat::PaletteEntries> FullRows{};
    std::array<uint64_t, TilesetFormat::PaletteEntries> PartialRow{};

    // The pixels of index among the tiles shown, with or without the partial row.
    uint64_t Pixels(int index, bool partialRow) const
    {
        const auto i = static_cast<size_t>(index);
        return FullRows[i] + (partialRow ? PartialRow[i] : 0);
    }
    std::array<uint64_t, TilesetFormat::PaletteEntries> Pixels(bool partialRow) const;
};

// Counts every pixel of the shown tiles and the partial row's, a tile at a time (a tile that
// did not inflate reads as index 0, as it is drawn).
TColourUse CountColourUse(const TTilesetOnShow& tileset);
