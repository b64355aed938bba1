/*
 * Compares two stored tilesets tile by tile and palette entry by palette entry, prints what
 * differs, and can write the second set's sheet as a PNG with the differences framed.
 * ParseArguments turns the command line into options; Run then reads both files, prints a line
 * about each, and collects differing tiles and entries in ascending order. Those lists feed the
 * printed report, while a parallel flag per tile of B feeds the marked sheet. The report goes to
 * out and errors to err, and the exit status separates equal, different and trouble.
 */
#include "TilesetDiff.h"

#include "ArgumentReader.h"
#include "PngSheet.h"
#include "core/ShownText.h"
#include "platform/TBitmap32.h"
#include "tileset/StatusText.h"
#include "tileset/TilesetRewrite.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>

namespace TilesetDiff {

using namespace TilesetFormat;
using TilesetRewrite::TStoredTileset;

namespace {

std::string Hex(const HackTileset::TPaletteEntry& c)
{
    // Exactly full: '#', six hex digits and the terminating zero, since each channel is one byte.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.Red, c.Green, c.Blue);
    return text;
}

// Numbers as ranges: "3, 7-9, 12".
std::string Ranges(const std::vector<size_t>& numbers, size_t most = 20)
{
    std::string text;
    size_t shown = 0;
    for (size_t i = 0; i < numbers.size();) {
        // For 7, 8, 9, 12 with i at 7, j stops at 9, "7-9" is written, and i moves on to 12.
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (shown++ == most) {
            text += ", ...";
            break;
        }
        if (i > 0)
            text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i)
            text += '-' + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

// The sheet of tileset, every row with a tile (a partial one too), tiles not listed in marked
// dimmed and those listed framed, so that the changes stand out.
TBitmap32 MarkedSheet(const TStoredTileset& tileset, const std::vector<bool>& marked)
{
    const size_t n = tileset.TileCount();
    TBitmap32 sheet;
    // Rounded up, so a last row with a single tile still gets its full height.
    sheet.SetSize(SheetWidth, static_cast<int>((n + TilesPerRow - 1) / TilesPerRow) * TileSide);
    for (size_t t = 0; t < n; ++t) {
        const TTileOrigin origin = TileOrigin(static_cast<int64_t>(t));
        const uint8_t* tile = tileset.Tile(t);
        for (int y = 0; y < TileSide; ++y) {
            uint32_t* row = sheet.ScanLine(origin.Y + y) + origin.X;
            for (int x = 0; x < TileSide; ++x) {
                uint32_t colour = HackTileset::SheetColour(tileset.Palette[tile[y * TileSide + x]]);
                const bool edge = x < 2 || y < 2 || x >= TileSide - 2 || y >= TileSide - 2;
                // Dimming maps each channel c to c / 4 + 96, so 0 becomes 0x60 and 255 becomes
                // 0x9F. The mask clears the bits that the shift brings in from the neighbouring
                // channel, and no sum carries into the next one. The inside of a marked tile keeps
                // its true colours.
                if (marked[t] && edge)
                    colour = (x + y) % 4 < 2 ? 0x00FF00FF : 0x00000000; // magenta and black dashes
                else if (!marked[t])
                    colour = (colour >> 2 & 0x003F3F3F) + 0x00606060; // dimmed toward grey
                row[x] = colour;
            }
        }
    }
    return sheet;
}

// The title is stored text of fixed length inside the header, and like the path it comes from
// outside, so both are escaped before they reach the terminal.
void Describe(std::ostream& out, const char* label, const std::string& path, const TStoredTileset& t)
{
    out << label << ": " << EscapedForTerminal(path) << "   //   Name: "
        << EscapedForTerminal(TitleText(std::string_view(reinterpret_cast<const char*>(t.Header.data()) + TitleOffset, TitleLength)))
        << "   //   Version: " << VersionLabel(t.MaxTiles) << "   //   Tiles: " << t.TileCount() << '\n';
}

} // namespace

// Arguments are taken in order and the first decisive one wins: --help after an unknown option
// still gives the usage error, while --help first ignores whatever follows.
TOptions ParseArguments(const std::vector<std::string>& arguments)
{
    TOptions options;
    const auto usage = UsageError<TOptions>;
    std::vector<std::string> files;
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        const std::string& argument = reader.Argument();
        switch (reader.Kind()) {
        case TArgumentReader::TKind::Operand:
            files.push_back(argument);
            continue;
        case TArgumentReader::TKind::Help:
            options.Mode = TOptions::TMode::Help;
            return options;
        case TArgumentReader::TKind::Version:
            options.Mode = TOptions::TMode::Version;
            return options;
        case TArgumentReader::TKind::Option:
            break;
        }
        if (reader.Named("--png")) {
            if (const std::optional<std::string> value = reader.Value("--png"))
                options.Png = *value;
            // Run reads an empty Png as no sheet wanted, so an empty name must be refused here or
            // the request would be dropped silently.
            if (options.Png.empty())
                return usage("--png needs a file name");
        } else {
            return usage("unknown option " + argument);
        }
    }
    // Counted only after the loop, so options may stand before, between or after the two files.
    if (files.size() != 2)
        return usage("two tilesets are compared, not " + std::to_string(files.size()));
    options.First = files[0];
    options.Second = files[1];
    return options;
}

// Options and exit statuses are spelled out by hand, so a change to ParseArguments or to what Run
// returns needs one here too.
std::string HelpText()
{
    return R"(Usage: tileset-diff [--png MARKED.png] A.tnx B.tnx

Tells which tiles and which palette entries differ between two Tarnix tilesets, as the
viewer decodes them (the colours of the palette, and each tile's palette indices): the
check to run before sharing an edited set. Names and titles are printed with control and
reordering characters escaped.

Options:
  --png MARKED.png  also write the sheet of B (all its rows, a partial one too) with the
                    tiles that differ framed and the others dimmed
  -h, --help        print this help
  --version         print the program's version
  --                every argument after it is a file

Exit status:
  0  the tiles and the palette are the same
  1  they differ
  2  trouble: wrong arguments, a file that cannot be read as a tileset, the PNG not written
)";
}

std::string VersionText()
{
    return std::string(ProgramName) + " " TNX_VERSION "\n";
}

int Run(const TOptions& options, std::ostream& out, std::ostream& err)
{
    try {
        TStoredTileset a, b;
        // The pairs hold pointers, so the loop fills a and b themselves. A failure on the first
        // file returns before the second is read.
        for (auto [path, tileset] : {std::pair{&options.First, &a}, {&options.Second, &b}}) {
            if (const TOpenResult read = TilesetRewrite::ReadStoredTileset(*path, *tileset);
                read.Status != TOpenStatus::Opened) {
                err << ProgramName << ": " << EscapedForTerminal(*path) << ": " << read.Message() << std::endl;
                return static_cast<int>(TStatus::Trouble);
            }
            tileset->File.reset(); // the stored bytes are not needed
        }
        Describe(out, "A", options.First, a);
        Describe(out, "B", options.Second, b);
        // Tiles are compared by position. With 10 tiles in A and 12 in B, 0 to 9 are compared and
        // 10 and 11 are reported as only in B.
        const size_t common = std::min(a.TileCount(), b.TileCount());
        std::vector<size_t> tiles;
        // Sized by B, whose sheet is the one drawn; tiles only in A appear in the report but not
        // in the picture.
        std::vector<bool> marked(b.TileCount(), false);
        size_t pixels = 0;
        for (size_t t = 0; t < common; ++t) {
            size_t differing = 0;
            // Palette indices are compared, not colours, so a recoloured palette entry alone
            // leaves the tiles equal.
            for (size_t j = 0; j < TilePixelCount; ++j)
                differing += a.Tile(t)[j] != b.Tile(t)[j];
            if (differing) {
                tiles.push_back(t);
                marked[t] = true;
                pixels += differing;
            }
        }
        for (size_t t = common; t < b.TileCount(); ++t)
            marked[t] = true;
        std::vector<size_t> entries;
        for (size_t i = 0; i < PaletteEntries; ++i)
            if (!(a.Palette[i] == b.Palette[i]))
                entries.push_back(i);
        // The counts must be compared too: extra tiles are in neither list.
        const bool same = tiles.empty() && entries.empty() && a.TileCount() == b.TileCount();
        if (same)
            out << "The tiles and the palette are the same.\n";
        if (!tiles.empty())
            out << "Tiles that differ: " << tiles.size() << " (" << Ranges(tiles) << "), " << pixels
                << (pixels == 1 ? " pixel\n" : " pixels\n");
        if (a.TileCount() != b.TileCount()) {
            std::vector<size_t> only;
            for (size_t t = common; t < std::max(a.TileCount(), b.TileCount()); ++t)
                only.push_back(t);
            out << "Tiles only in " << (a.TileCount() > b.TileCount() ? "A" : "B") << ": " << only.size() << " ("
                << Ranges(only) << ")\n";
        }
        if (!entries.empty()) {
            out << "Palette entries that differ: " << entries.size() << '\n';
            // With 40 differing entries, 32 are printed and the line below says 8 more.
            for (size_t k = 0; k < entries.size() && k < 32; ++k)
                out << "  " << entries[k] << ": " << Hex(a.Palette[entries[k]]) << " -> " << Hex(b.Palette[entries[k]]) << '\n';
            if (entries.size() > 32)
                out << "  ... and " << entries.size() - 32 << " more\n";
        }
        // Flushed before the sheet is made, so the findings are passed on ahead of an error
        // message from that step.
        out.flush();
        if (!options.Png.empty()) {
            // Checked here so that the message names the file. Trouble then replaces the
            // comparison's status, though the report is already printed.
            if (b.TileCount() == 0) {
                err << ProgramName << ": " << EscapedForTerminal(options.Second) << " has no tiles, so there is no sheet to write"
                    << std::endl;
                return static_cast<int>(TStatus::Trouble);
            }
            const TilesetExport::TWriteResult written = TilesetExport::WriteSheetPng(MarkedSheet(b, marked), options.Png);
            if (!written.Ok()) {
                err << ProgramName << ": " << EscapedForTerminal(written.Message) << std::endl;
                return static_cast<int>(TStatus::Trouble);
            }
        }
        return static_cast<int>(same ? TStatus::Same : TStatus::Differ);
    } catch (const std::bad_alloc&) {
        err << ProgramName << ": Not enough memory to compare the tilesets" << std::endl;
        return static_cast<int>(TStatus::Trouble);
    }
}

} // namespace TilesetDiff
