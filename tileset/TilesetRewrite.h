#pragma once

// Puts edited tiles (and a palette) back into a tileset file, keeping every byte the viewer
// does not read: the header's other bytes, the title and the version word, the info section
// beyond the palette, tile count and address table, the image section outside the tiles, the
// sections that follow as stored (zlib or not) and whatever follows them. A section whose
// content does not change is copied as stored; one that changes is deflated again and its two
// sizes in the header updated. The new file is written whole or not at all, and is read back
// and compared with what was meant before it takes its name.

#include "platform/TFileStream.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TilesetRewrite {

// Large buffers, left unset when they grow: every byte is written before it is read.
using TBytes = TLargeVector<uint8_t>;
using TPalette = std::array<HackTileset::TPaletteEntry, TilesetFormat::PaletteEntries>;

// A tileset file as this system reads it, with what a rewrite needs besides: the header as
// stored, where each section lies, the inflated info and image sections, and every tile's
// indices as the drawing reads them.
struct TStoredTileset {
    std::string Path;
    std::unique_ptr<TFileStream> File; // held open, so that its stored bytes are copied from it
    int64_t FileSize = 0;
    std::array<uint8_t, TilesetFormat::HeaderSize> Header{}; // zeros where the file is shorter
    int32_t MaxTiles = 0;
    std::array<int64_t, TilesetFormat::SectionCount> Starts{};
    std::array<int32_t, TilesetFormat::SectionCount> PackedSizes{};
    std::array<int32_t, TilesetFormat::SectionCount> UnpackedSizes{};
    TBytes Info;  // the inflated info section
    TBytes Image; // the inflated image section
    bool InfoFailed = false;    // could not be inflated: reads as zeros
    bool ImageFailed = false;
    TPalette Palette{};
    std::vector<int32_t> Addresses;
    TBytes Tiles; // 1024 indices a tile, every tile of the file

    size_t TileCount() const { return Addresses.size(); }
    const uint8_t* Tile(size_t i) const { return Tiles.data() + i * TilesetFormat::TilePixelCount; }
};

// Reads the tileset at path as the viewer decodes it. The one place this code asks the loader.
// Opened, or why not, in the words of every other open.
TOpenResult ReadStoredTileset(const std::string& path, TStoredTileset& tileset);

// What is to change: tiles (those given and equal to the stored ones change nothing), and
// palette entries from 0 on (at most 256; red, green and blue only, the fourth byte kept).
struct TEdits {
    // Every tile of the set, 1024 indices each, where Given says a tile is given; the others
    // are taken as stored. Empty when no tile is given. The rewrite works in it.
    TBytes Tiles;
    std::vector<bool> Given;
    std::optional<std::vector<HackTileset::TPaletteEntry>> Palette;
    // Edited tiles that share their image with a tile that must not change with them, or whose
    // image lies outside the image section, get an image of their own at its end.
    bool Unshare = false;
};

// How sections are packed, and how far a stored one's zlib stream reaches; zlib's own where
// not given.
struct TCodec {
    // A zlib stream (RFC 1950) of size bytes at data, appended to out; false when it cannot be made.
    std::function<bool(const uint8_t* data, size_t size, TBytes& out)> Deflate;
    // How many of the packed bytes at stored the zlib stream takes, that inflates to unpacked
    // bytes; -1 when it does not end there.
    std::function<int64_t(const uint8_t* stored, size_t packed, size_t unpacked)> StreamLength;
};

enum class TRewriteStatus {
    Written,
    Shared,        // tiles sharing an image were edited differently (without Unshare)
    CannotRewrite, // the file cannot take the change: a section that does not unpack, a palette
                   // or table the info section does not hold, a layout that is not the format's
    WriteFailed,   // the system refused the new file; nothing was left
    CheckFailed,   // read back, the new file was not what was meant; it was removed
    OutOfMemory,
};

struct TRewriteResult {
    TRewriteStatus Status = TRewriteStatus::Written;
    std::string Message;
    std::vector<size_t> ChangedTiles; // those whose pixels changed
    std::vector<size_t> MovedTiles;   // those given an image of their own
    bool PaletteChanged = false;
    bool Ok() const { return Status == TRewriteStatus::Written; }
};

// Writes original with edits applied to output (which may be original's own path: it is then
// replaced in one step, keeping its permissions). Closes original's file before the new one
// takes its name: Windows replaces no file that is open.
TRewriteResult RewriteTileset(TStoredTileset& original, TEdits& edits, const std::string& output,
                              const TCodec& codec = {});

} // namespace TilesetRewrite
