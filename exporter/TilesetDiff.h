#pragma once

// tileset-diff: which tiles and which palette entries differ between two tilesets, as the
// viewer decodes them, told as text (names and titles made safe for a terminal), and
// optionally a PNG of the second set's sheet with the tiles that differ marked.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace TilesetDiff {

inline constexpr char ProgramName[] = "tileset-diff";

// Exit statuses, as diff(1) gives them.
enum class TStatus : int {
    Same = 0,    // the same tiles and palette
    Differ = 1,  // some differ
    Trouble = 2, // wrong arguments, a file that cannot be read as a tileset, a PNG not written
};

struct TOptions {
    enum class TMode { Compare, Help, Version };
    TMode Mode = TMode::Compare;
    std::string First, Second;
    std::string Png; // where the marked sheet goes; none when empty
    std::string Error;
};

TOptions ParseArguments(const std::vector<std::string>& arguments);
std::string HelpText();
std::string VersionText();

// Compares the two sets; the report to out, an error to err; the exit status.
int Run(const TOptions& options, std::ostream& out, std::ostream& err);

} // namespace TilesetDiff
