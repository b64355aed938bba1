#pragma once

// The tile sheet exporter: loads a tileset as the viewer does, draws its sheet and writes
// it as a PNG, or describes the file. Each file gives a status (the process's exit status),
// text for standard output and, on failure, the error's text for standard error.

#include <iosfwd>
#include <string>
#include <vector>

namespace TilesetExport {

// Exit statuses of tileset-export; every failure has its own.
enum class TStatus : int {
    Ok = 0,
    Failed = 1,          // anything else, such as memory running out
    Usage = 2,           // wrong arguments
    CannotOpen = 3,      // "Error with reading the File"
    NotATileset = 4,     // "Not detected a TileSet"
    UnknownVersion = 5,  // "Unknown TileSetVersion"
    DrawingFailed = 6,   // 1 to 9 tiles: the sheet has no pixels to draw on
    DamagedTileset = 7,  // a tile count outside 0 … 65,536
    NothingToWrite = 8,  // no tiles: the sheet is empty
    WriteFailed = 9,     // the PNG could not be written; nothing was left behind
};

struct TResult {
    TStatus Status = TStatus::Ok;
    std::string Output; // the status line or the description
    std::string Error;  // the error's text when Status is not Ok
};

inline constexpr char MessageNothingToWrite[] =
    "The tileset has no tiles, so its sheet is empty: there is nothing to write";

// Loads input, draws its sheet, writes it to output (whole or not at all) and gives the
// status line the viewer would show. The tileset is released on every path.
TResult ExportTileset(const std::string& input, const std::string& output);

// The status line and the header fields of input: version word, MaxTiles, the packed and
// unpacked sizes of the four sections, and the stored tile count. Writes nothing. The
// status line counts the full rows of the stored tile count, as a drawing would show them.
TResult DescribeTileset(const std::string& input);

// One input and where its sheet goes (empty for --info).
struct TJob {
    std::string Input;
    std::string Output;
    bool operator==(const TJob&) const = default;
};

struct TOptions {
    enum class TMode { Export, Info, Help };
    TMode Mode = TMode::Export;
    std::vector<TJob> Jobs;
    std::string Error; // a usage error; nothing else is set then
};

// Reads the arguments (without the program name). "IN OUT.png" is one export; otherwise
// every argument is an input whose sheet goes beside it, or into --output-dir, as
// NAME.png. Options: --info, --output-dir DIR (or =DIR), --help / -h, and "--" before
// inputs that start with "-".
TOptions ParseArguments(const std::vector<std::string>& arguments);

std::string HelpText();

// Runs every job in turn, going on after a failure: status lines and descriptions go to
// out, errors to err (prefixed with the input's path when there are several inputs).
// Returns the exit status: 0 when every job succeeded, else the status of the first
// that failed.
int RunJobs(const TOptions& options, std::ostream& out, std::ostream& err);

} // namespace TilesetExport
