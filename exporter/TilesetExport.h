#pragma once

// The tile sheet exporter: loads a tileset as the viewer does, draws its sheet and writes
// it as a PNG, or describes the file. Each file gives a status (the process's exit status),
// text for standard output, its names and title already escaped for a terminal, and, on
// failure, the error's text for standard error, escaped as it is written.

#include <iosfwd>
#include <string>
#include <vector>

namespace TilesetExport {

inline constexpr char ProgramName[] = "tileset-export";

// Exit statuses of tileset-export; every failure has its own.
enum class TStatus : int {
    Ok = 0,
    Failed = 1,          // anything else, such as memory running out (on any thread)
    Usage = 2,           // wrong arguments
    CannotOpen = 3,      // "Error with reading the File", then the system's reason
    NotATileset = 4,     // "Not detected a TileSet"
    UnknownVersion = 5,  // "Unknown TileSetVersion"
    DrawingFailed = 6,   // 1 to 9 tiles: the sheet has no pixels to draw on
    DamagedTileset = 7,  // a tile count outside 0 … 65,536
    NothingToWrite = 8,  // no tiles: the sheet is empty
    WriteFailed = 9,     // the PNG (or a tile) could not be written; nothing was left behind
    Damaged = 10,        // a section could not be unpacked: the sheet was written, but incomplete
};

struct TResult {
    TStatus Status = TStatus::Ok;
    std::string Output; // the status line or the description
    std::string Error;  // the error's text when Status is not Ok
    bool Written = false; // a sheet or the tiles were written (a damaged set's too)
};

inline constexpr char MessageNothingToWrite[] =
    "The tileset has no tiles, so its sheet is empty: there is nothing to write";

// How the PNGs are written: 8-bit palette with the tileset's 256 colours and its palette
// indices as they are, or 8-bit RGB.
enum class TFormat { Palette, Rgb };

// The output name that means standard output, and the input name that means standard input.
inline constexpr char StandardOutput[] = "-";
inline constexpr char StandardInput[] = "-";
// How standard input is named in messages and in the status line.
inline constexpr char StandardInputName[] = "(standard input)";

// Loads input ("-": standard input, read whole), draws its sheet, writes it to output
// (whole or not at all) and gives the status line the viewer would show. The tileset is released on every path. An output of
// "-" goes to standardOutput, and then the status line is left out. A tileset whose info or
// image section cannot be unpacked is still drawn and written as the viewer shows it, and
// then reported as damaged. With partialRow the tiles of a last partial row are written
// below the full rows, as the viewer shows them with its last partial row (the status line
// stays the designed one).
TResult ExportTileset(const std::string& input, const std::string& output, TFormat format = TFormat::Palette,
                      std::ostream* standardOutput = nullptr, bool partialRow = false);

// Writes every tile of input, those of a partial last row included, as a 32 × 32 PNG into
// folder (which must exist): tile_0000.png, tile_0001.png, …, named by the tile's index and
// given as many digits as the largest index needs (at least four). The tiles are written
// all or none: they take their names together once every one is complete and on the disk,
// so a failure leaves the folder as it was (or, should the renaming itself fail, says which
// took their names). A folder holding other tile files (those of a larger set) is refused
// before anything is written, so no set is ever silently mixed with another. The output
// names the files written.
TResult ExportTiles(const std::string& input, const std::string& folder, TFormat format = TFormat::Palette);

// Writes the palette of input as a palette file at path, its format chosen by the suffix
// (.gpl, .pal or .act), whole or not at all; the file is opened as for a sheet, with the
// same statuses.
TResult ExportPalette(const std::string& input, const std::string& path);

// The name of tile index's file among count tiles.
std::string TileFileName(size_t index, size_t count);

// The status line and the header fields of input: version word, MaxTiles, the packed and
// unpacked sizes of the four sections, and the stored tile count. Writes nothing. The
// status line counts the full rows of the stored tile count, as a drawing would show them.
TResult DescribeTileset(const std::string& input);

// One input and where its sheet goes (empty for --info; the folder for --tiles).
struct TJob {
    std::string Input;
    std::string Output;
    bool operator==(const TJob&) const = default;
};

struct TOptions {
    enum class TMode { Export, Info, Tiles, Palette, Help, Version };
    TMode Mode = TMode::Export;
    TFormat Format = TFormat::Palette;
    bool Quiet = false;       // no status line and no summary on success
    bool PartialRow = false;  // the sheet with the tiles of a last partial row
    std::string OutputFolder; // --output-dir, checked once before any work
    std::vector<TJob> Jobs;
    std::string Error; // a usage error; nothing else is set then
};

// Reads the arguments (without the program name). "IN OUT" is one export when OUT is an
// existing folder (the sheet goes into it as NAME.png, as cp takes one) or does not end in
// .tnx (OUT must then end in .png, or be "-"); so is "IN -o OUT". Otherwise every argument
// is an input whose sheet goes beside it, or into --output-dir, as NAME.png. The input "-"
// is standard input, once, and needs an output named. Options: --rgb, --partial-row, --tiles DIR, --info,
// --output-dir DIR, -o / --output FILE (the long ones also as --name=VALUE), -q / --quiet,
// --help / -h, --version, and "--" before inputs that start with "-".
TOptions ParseArguments(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();

// Runs every job in turn, going on after a failure: status lines and descriptions go to
// out (and a PNG for "-"), errors to err, each naming the program and the input. With
// several inputs the run ends with a one-line summary on err, and with progress (err is a
// terminal) a line on err tells which input is being worked on; Quiet leaves out the status
// lines, the progress and a summary of a run without failures. A missing --output-dir is
// told once, before any input is read. Returns the exit status: 0 when every job
// succeeded, else the status of the first that failed.
int RunJobs(const TOptions& options, std::ostream& out, std::ostream& err, bool progress = false);

} // namespace TilesetExport
