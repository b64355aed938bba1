#pragma once

// The tileset on show as one value: everything a front-end shows of a file and reads again
// later (reload, export, copy, the palette, the readout, the status line), made by one call
// that loads, draws and releases. A front-end swaps a new value in only when the open
// succeeded, so a failure leaves the one on show untouched by construction.

#include "platform/TBitmap32.h"
#include "tileset/HackTileset.h"

#include <array>
#include <cstdint>
#include <string>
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
    Damaged,        // opened and drawn as far as it reads; MessageDamaged says why
    CannotOpen,     // "Error with reading the File"
    NotATileset,    // "Not detected a TileSet"
    UnknownVersion, // "Unknown TileSetVersion"
    NothingToShow,  // 1 to 9 tiles: no full row
    BadTileCount,   // a count no tileset can have
    OutOfMemory,
    Failed,         // anything else; Message says what
};

struct TOpenResult {
    TOpenStatus Status = TOpenStatus::Opened;
    std::string Message; // what the user is told; empty when Opened
    bool Shown() const { return Status == TOpenStatus::Opened || Status == TOpenStatus::Damaged; }
};

// Whether the file at path begins as a tileset does (its magic in place): how a file of any
// name is known as a tileset before it is opened. Reads the header only.
bool StartsAsTileset(const std::string& path);

// What an open draws: the sheet and the indices behind it (a viewer, an RGB export), or the
// indices alone, every colour left unworked and Sheet empty (a palette export).
enum class TDrawn { SheetAndIndices, IndicesOnly };

// Loads the tileset at path, draws its sheet and index sheet into tileset and releases the
// loader again on every path. On a result that is not Shown(), tileset may hold part of a
// drawing and is to be thrown away.
TOpenResult OpenTilesetOnShow(const std::string& path, TTilesetOnShow& tileset,
                              TDrawn drawn = TDrawn::SheetAndIndices);

// Whether the file at path holds its header and the two sections the viewer reads, as far as
// its header says they reach, read through the section reader as an open reads it: a file
// caught while another program writes it does not. One that cannot be opened, or whose sizes
// are damaged, is left to the open to tell about (true). Never waits: only a regular file
// is read.
bool TilesetLooksComplete(const std::string& path);
