#pragma once

// The importer: puts tiles edited in any pixel editor back into a tileset. It reads the sheet
// the exporter wrote (palette or RGB), the folder of tiles it wrote, or single tiles, maps
// every pixel to a palette index of the set, and rewrites the set keeping every byte the
// viewer does not read (tileset/TilesetRewrite).

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace TilesetImport {

inline constexpr char ProgramName[] = "tileset-import";

// Exit statuses of tileset-import; every failure has its own.
enum class TStatus : int {
    Ok = 0,
    Failed = 1,          // anything else, such as memory running out
    Usage = 2,           // wrong arguments
    CannotOpen = 3,      // the tileset: "Error with reading the File", then the system's reason
    NotATileset = 4,     // "Not detected a TileSet"
    UnknownVersion = 5,  // "Unknown TileSetVersion"
    BadPng = 6,          // a PNG cannot be read: missing, not a PNG, cut short, damaged, inexact
    DamagedTileset = 7,  // a tile count outside 0 … 65,536
    DoesNotFit = 8,      // a PNG of the wrong size, a colour not in the palette, no tile of the set
    WriteFailed = 9,     // the new file could not be written; nothing was left
    CannotTake = 10,     // the set cannot take the change: shared tiles edited differently, a
                         // section that does not unpack, an image outside the image section
    CheckFailed = 11,    // read back, the new file was not what was meant; it was removed
};

struct TRequest {
    std::string Original;
    std::string Sheet;  // the sheet PNG, or
    std::string Folder; // the folder of tile_NNNN.png files, and/or
    std::vector<std::pair<size_t, std::string>> Tiles; // single tiles
    std::string Output; // the original's own path with InPlace
    bool TakePalette = false;
    bool Unshare = false;
    bool InPlace = false;
};

struct TResult {
    TStatus Status = TStatus::Ok;
    std::string Output; // what was done
    std::string Error;
    size_t ChangedTiles = 0;
    bool Written = false; // a new file took its name
};

// Does what request says: nothing is written unless all of it succeeds and reads back.
TResult ImportTiles(const TRequest& request);

struct TOptions {
    enum class TMode { Import, Help, Version };
    TMode Mode = TMode::Import;
    TRequest Request;
    bool Quiet = false;
    std::string Error; // a usage error
};

TOptions ParseArguments(const std::vector<std::string>& arguments);
std::string HelpText();
std::string VersionText();

// Runs the import: the summary to out, an error to err naming the program; the exit status.
int Run(const TOptions& options, std::ostream& out, std::ostream& err);

} // namespace TilesetImport
