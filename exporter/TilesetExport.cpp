/*
 * Exports tilesets from the command line as PNG sheets, single-tile PNGs, palette files or text
 * descriptions. The arguments are first turned into a list of jobs, each an input with a
 * destination whose meaning depends on the mode: a PNG, a palette file, a folder, or nothing for a
 * description. The jobs then run one after another. Each opens its input through the decoder, has
 * the exit status settled in one place, and gives back a result holding the status, a text for the
 * output stream, an error text and whether a file was written. The job loop alone prints these
 * results and counts them, so the export functions stay silent, except that a sheet may go
 * straight to the output stream.
 */
#include "TilesetExport.h"

#include "ArgumentReader.h"
#include "IndexedSheet.h"
#include "PaletteFile.h"
#include "PngSheet.h"
#include "core/ShownText.h"
#include "platform/AnsiText.h"
#include "platform/FileCommit.h"
#include "platform/InputFile.h"
#include "platform/Utf8Path.h"
#include "tileset/Hack.h"
#include "tileset/StatusText.h"
#include "tileset/TilesetOnShow.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string_view>
#include <ostream>
#include <sstream>

namespace TilesetExport {

using namespace HackTileset;
using namespace TilesetFormat;

namespace {

// Written keeps its default here, so RunJobs counts a result made by this function among the
// failed and not among the damaged but exported.
TResult Failure(TStatus status, std::string error)
{
    return {status, "", std::move(error)};
}

// The exit status of an open that failed, and what is said of it: the decoder's own text,
// with the system's reason after one that could not be read.
TResult OpenFailure(const TOpenResult& opened, const std::string& reason = "")
{
    // OutOfMemory and Failed keep this starting value, as would a status the switch does not name.
    TStatus status = TStatus::Failed;
    switch (opened.Status) {
    case TOpenStatus::Opened:
    case TOpenStatus::Damaged:
        // Damaged passes as a success so that the caller can go on with what was decoded. A caller
        // that cares must look at the tileset's own Damaged flag, as ExportTileset does.
        return {};
    case TOpenStatus::CannotOpen:
        status = TStatus::CannotOpen;
        break;
    case TOpenStatus::NotATileset:
        status = TStatus::NotATileset;
        break;
    case TOpenStatus::UnknownVersion:
        status = TStatus::UnknownVersion;
        break;
    case TOpenStatus::NothingToShow:
        status = TStatus::DrawingFailed;
        break;
    case TOpenStatus::BadTileCount:
        status = TStatus::DamagedTileset;
        break;
    case TOpenStatus::OutOfMemory:
    case TOpenStatus::Failed:
        break;
    }
    return Failure(status, opened.Message() + (reason.empty() ? "" : ": " + reason));
}

// The most bytes read from standard input: every section at the largest size the loader
// accepts, stored uncompressed, with room for the header and the stored blocks' own bytes.
// Nothing larger is a tileset, and the bytes are held in memory.
constexpr int64_t MaxStandardInput = SectionCount * THack::MaxUnpackedSectionSize + (int64_t(1) << 20);

// How input is named in messages and in the status line.
std::string DisplayName(const std::string& input)
{
    return input == StandardInput ? StandardInputName : input;
}

// Runs entry, an open of one of the decoder's entries, on input as the viewer opens a file
// (standard input read whole first); a file that cannot be read gets the system's reason
// after the designed message.
template <typename TEntry>
TResult Open(const std::string& input, TEntry entry)
{
    // Declared outside the if because entry opens bytes->Path() further down: the copy of standard
    // input has to outlive that call.
    std::unique_ptr<InputFile::TStandardInput> bytes;
    if (input == StandardInput) {
        std::string error;
        bytes = InputFile::TStandardInput::Read(MaxStandardInput, error);
        if (!bytes)
            return OpenFailure({TOpenStatus::CannotOpen}, error);
    }
    // The decoder holds the file open while it reads it, so the copy may go after.
    const TOpenResult opened = entry(bytes ? bytes->Path() : input);
    // The system is asked for a reason only about a file the user named. With standard input the
    // path is that of the copy, and a failure to read the stream itself has already returned above
    // with its own reason.
    return OpenFailure(opened, opened.Status == TOpenStatus::CannotOpen && !bytes ? InputFile::WhyNotReadable(input) : "");
}

// Ties the general Open to OpenTilesetOnShow. The lambda may hold tileset and drawn by reference
// because it is run before Open returns.
TResult Open(const std::string& input, TTilesetOnShow& tileset, TDrawn drawn)
{
    return Open(input, [&](const std::string& path) { return OpenTilesetOnShow(path, tileset, drawn); });
}

// Why folder cannot take files, or "" when it is a folder.
std::string NotAFolder(const std::string& folder)
{
    // status follows links, so a link to a folder counts as a folder. The error_code form reports
    // a missing or unreachable path as text instead of throwing.
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (error)
        return error.message();
    if (!std::filesystem::is_directory(status))
        return std::make_error_code(std::errc::not_a_directory).message();
    return "";
}

// Call it only when written is not Ok: it has no branch for success. Running out of memory gives
// the general failure, which the help lists as 1, and other write errors give WriteFailed, listed
// as 9.
TResult WriteFailure(const TWriteResult& written)
{
    return Failure(written.Status == TWriteStatus::OutOfMemory ? TStatus::Failed : TStatus::WriteFailed,
                   written.Message);
}

// Compares what the two paths lead to and not their spelling, so "set.tnx" and "./set.tnx", or a
// link and its target, are found to be the same.
bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code ignored; // false when either does not exist
    return std::filesystem::equivalent(Utf8Path(a), Utf8Path(b), ignored);
}

// Whether argument ends in suffix, ignoring the case of ASCII letters.
bool EndsWith(const std::string& argument, std::string_view suffix)
{
    // Without this check the subtraction below would wrap round for an argument shorter than the
    // suffix.
    if (argument.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = argument[argument.size() - suffix.size() + i];
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // Only the argument's letter was lowered, so the suffix must be passed in lower case. For
        // "A.PNG" and ".png" the comparison starts at index 5 - 4 = 1, and 'P' becomes 'p'.
        if (c != suffix[i])
            return false;
    }
    return true;
}

// NAME.png beside the input, or in folder when one is given.
std::string OutputFor(const std::string& input, const std::string& folder)
{
    const std::filesystem::path in = Utf8Path(input);
    std::filesystem::path name = in.filename();
    // Replaces the last extension only: "a.b.tnx" becomes "a.b.png". A name without an extension
    // gains one.
    name.replace_extension(".png");
    // An input without a folder part has an empty parent path, so "set.tnx" gives plain "set.png"
    // in the current folder. With the folder "out", "dir/set.tnx" gives "out/set.png".
    return PathUtf8(folder.empty() ? in.parent_path() / name : Utf8Path(folder) / name);
}

} // namespace

// Checks the output against the input, opens the set, builds the status line, then writes the
// sheet in the chosen format. A null standardOutput turns the "-" form off, and output is then
// used as a file name like another.
TResult ExportTileset(const std::string& input, const std::string& output, TFormat format,
                      std::ostream* standardOutput, bool partialRow)
{
    const bool toStandardOutput = output == StandardOutput && standardOutput;
    // Looked at before the set is opened, so that an output which reaches the input by another
    // spelling or a link cannot replace the very file being exported.
    if (!toStandardOutput && input != StandardInput && IsSameFile(input, output))
        return Failure(TStatus::WriteFailed, "Cannot write " + output + ": it is the input file");
    // The tileset as the viewer shows it; a palette image needs only the indices, so the
    // colours of the tiles are not worked out for one, but every check of a drawing is made.
    TTilesetOnShow tileset;
    if (TResult failed = Open(input, tileset, format == TFormat::Rgb ? TDrawn::SheetAndIndices : TDrawn::IndicesOnly);
        failed.Status != TStatus::Ok)
        return failed;
    // Taken now because the palette branch empties tileset.Indices before it writes.
    const int height = tileset.Indices.Height();
    // No full row means no sheet. A damaged set that ends here returns without Written and counts
    // as failed, unlike a damaged set whose sheet is written below.
    if (height == 0)
        return tileset.Damaged ? Failure(TStatus::Damaged, MessageDamaged)
                               : Failure(TStatus::NothingToWrite, MessageNothingToWrite);
    // For a terminal: a title or a name may hold escape sequences.
    std::string statusLine = EscapedForTerminal(BuildStatusText(DisplayName(input), tileset.TitleField, tileset.MaxTiles, height));
    TWriteResult written;
    if (format == TFormat::Palette) {
        TIndexedImage indexed;
        try {
            // The image is built by this program after the open has succeeded, so running out of
            // memory must be caught here. It is reported in the decoder's own words, as if the
            // open had failed.
            indexed = SheetIndicesOf(tileset, partialRow);
        } catch (const std::bad_alloc&) {
            return OpenFailure({TOpenStatus::OutOfMemory});
        }
        tileset.Indices = {}; // its image section is not needed any more
        written = toStandardOutput ? WriteIndexedPng(indexed, *standardOutput) : WriteIndexedPng(indexed, output);
    } else {
        // The sheet from the open holds the full rows only. It is drawn again just when there are
        // extra tiles to add; otherwise the one already there is written.
        if (partialRow && tileset.PartialTiles() > 0) {
            try {
                tileset.Sheet = SheetColoursOf(tileset, true);
            } catch (const std::bad_alloc&) {
                return Failure(TStatus::Failed, "Not enough memory to draw this tileset");
            }
        }
        written = toStandardOutput ? WriteSheetPng(tileset.Sheet, *standardOutput) : WriteSheetPng(tileset.Sheet, output);
    }
    // On a failed write the status line is dropped, so nothing on the output stream suggests that
    // a sheet exists.
    if (!written.Ok())
        return WriteFailure(written);
    // The PNG itself is on standard output: the status line would spoil it.
    return {tileset.Damaged ? TStatus::Damaged : TStatus::Ok, toStandardOutput ? "" : std::move(statusLine),
            tileset.Damaged ? MessageDamaged : "", true};
}

// The suffix of path picks the file format. ParseArguments makes the same check, so a wrong name
// on the command line is told before a job starts; the check here serves direct callers.
TResult ExportPalette(const std::string& input, const std::string& path)
{
    const std::optional<TPaletteFormat> format = PaletteFormatOf(path);
    if (!format)
        return Failure(TStatus::Usage, path + ": a palette file's name ends in .gpl, .pal or .act");
    TTilesetOnShow tileset;
    // A set with damaged tile images gets past this test, as OpenFailure lets it through. The
    // palette is then written and the result is Ok.
    if (TResult failed = Open(input, tileset, TDrawn::IndicesOnly); failed.Status != TStatus::Ok)
        return failed;
    // The title ends at its first NUL. Without one, find gives npos and substr keeps the whole
    // field.
    const std::string title = tileset.TitleField.substr(0, tileset.TitleField.find('\0'));
    const TWriteResult written = WritePaletteFile(tileset.Palette, *format, path, AnsiToUtf8(title));
    if (!written.Ok())
        return WriteFailure(written);
    return {TStatus::Ok, path + ": the palette of " + DisplayName(input) + ", 256 colours", "", true};
}

// Pads the index with zeros to the width of the set's largest index, but to four digits at least,
// so that names of one set sort in tile order. A set of 10000 ends at tile_9999.png; with 10001
// tiles the largest index is 10000 and the first name becomes tile_00000.png.
std::string TileFileName(size_t index, size_t count)
{
    int digits = 1;
    // An empty set is treated as having the largest index 0, since count - 1 would wrap round.
    for (size_t largest = count > 0 ? count - 1 : 0; largest >= 10; largest /= 10)
        ++digits;
    // Room enough for the widest index: 5 characters of "tile_", up to 20 digits of a 64-bit
    // number, 4 of ".png" and the closing NUL make 30.
    char name[32];
    std::snprintf(name, sizeof name, "tile_%0*zu.png", std::max(digits, 4), index);
    return name;
}

namespace {

// Whether name is that of one of the tiles of a set of count.
bool IsTileName(const std::string& name, size_t count)
{
    // The width is measured on a real name so that it follows TileFileName: "tile_0000.png" has 13
    // characters, less the 9 of "tile_.png" leaves 4. The 9 in the next line is the same fixed
    // part.
    const size_t digits = TileFileName(0, count).size() - std::string("tile_.png").size();
    if (name.size() != digits + 9 || !name.starts_with("tile_") || !name.ends_with(".png"))
        return false;
    const std::string number = name.substr(5, digits);
    // The digits are checked first because stoull throws on text that is no number. The length
    // test above has already held the number to the width of this set's indices.
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::stoull(number) < count;
}

// The tile files in folder that a set of count tiles would not replace: those of another
// set, numbered past count or with other digits. Sorted by number.
std::vector<std::string> OtherTiles(const std::string& folder, size_t count)
{
    const size_t digits = TileFileName(0, count).size() - std::string("tile_.png").size();
    std::vector<std::string> others;
    // A folder that cannot be opened for listing gives an empty loop and so an empty result, not
    // an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(folder), error)) {
        const std::string name = PathUtf8(entry.path().filename());
        if (!name.starts_with("tile_") || !name.ends_with(".png"))
            continue;
        // The size cannot fall below 9: a name that passed both tests holds "tile_" and ".png"
        // without overlap, as one ends in '_' and the other starts with '.'. For "tile_.png" the
        // number is empty and is dropped next.
        const std::string number = name.substr(5, name.size() - 9);
        // TileFileName never gives fewer than four digits, so "tile_12.png" is taken for a file of
        // the user's own and does not stop the export.
        if (number.size() < 4 || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // With 500 tiles, tile_0499.png will be replaced and is left out, while tile_0500.png and
        // tile_00012.png are listed. The length tests come first so that stoul sees nine digits at
        // most, which fit even a 32-bit unsigned long.
        if (number.size() != digits || number.size() > 9 || std::stoul(number) >= count)
            others.push_back(name);
    }
    // Shorter names go first because plain text order would put tile_10000.png before
    // tile_9999.png. ExportTiles shows the first and last of the list as a range, so the order
    // reaches the user.
    std::sort(others.begin(), others.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return others;
}

// The names of this set's tiles in folder that a file cannot take the place of: a folder
// stands there (a link, whatever it points to, is replaced itself). Sorted by number.
std::vector<std::string> BlockedTiles(const std::string& folder, size_t count)
{
    std::vector<std::string> blocked;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(folder), error)) {
        const std::string name = PathUtf8(entry.path().filename());
        std::error_code ignored; // gone meanwhile: nothing stands there
        // The link test has to come first: is_directory follows links, and a link to a folder
        // would otherwise be taken for a folder.
        if (!entry.is_symlink(ignored) && entry.is_directory(ignored) && IsTileName(name, count))
            blocked.push_back(name);
    }
    // Plain text order is number order here, as IsTileName lets through names of one length only.
    std::sort(blocked.begin(), blocked.end());
    return blocked;
}

// Names the two ends only; the tiles between them need not all be there.
std::string TileRange(const std::string& first, const std::string& last)
{
    return first == last ? first : first + " ... " + last;
}

std::string TileCount(size_t count)
{
    return std::to_string(count) + (count == 1 ? " tile" : " tiles");
}

} // namespace

// Runs every check that can refuse the folder first, then adds each tile to a batch, and gives the
// tiles their names in a single Commit. The returns before Commit can therefore say that no tile
// was written.
TResult ExportTiles(const std::string& input, const std::string& folder, TFormat format)
{
    // A folder that cannot take the tiles is told before the tileset is read.
    if (const std::string why = NotAFolder(folder); !why.empty())
        return Failure(TStatus::WriteFailed, "Cannot write into " + folder + ": " + why);
    // Every tile is written, so drawing (which needs a full row) is not asked for.
    TTilesetOnShow tileset;
    if (TResult failed = Open(input, tileset, TDrawn::EveryTile); failed.Status != TStatus::Ok)
        return failed;
    // Counted from the tile addresses and not from the height of the sheet, so the tiles of a
    // partial last row are included and a set of 1 to 9 tiles can be exported.
    const size_t count = tileset.TileAddresses.size();
    if (count == 0)
        return Failure(TStatus::NothingToWrite, MessageNothingToWrite);
    const std::filesystem::path into = Utf8Path(folder);
    // Writing 500 tiles over an earlier 600 would leave tile_0500.png to tile_0599.png behind, and
    // the folder would look like one set of 600. Here that is refused, with those 100 tiles named
    // as a range.
    if (const std::vector<std::string> others = OtherTiles(folder, count); !others.empty())
        return Failure(TStatus::WriteFailed,
                       "Cannot write into " + folder + ": it holds " + TileCount(others.size()) +
                           " of another set that these " + std::to_string(count) + " would not replace (" +
                           TileRange(others.front(), others.back()) +
                           "); nothing was written (remove them or choose another folder)");

    // The tiles take their names at the end, all or none: a name that one of them could not
    // take would stop them part way, so every name is looked at before the first is written.
    if (const std::vector<std::string> blocked = BlockedTiles(folder, count); !blocked.empty())
        return Failure(TStatus::WriteFailed, "Cannot write into " + folder + ": a folder stands at " +
                                                 TileRange(blocked.front(), blocked.back()) +
                                                 (blocked.size() > 1 ? " (" + std::to_string(blocked.size()) + " names)" : "") +
                                                 ", where a tile must go; nothing was written");

    FileCommit::TFileBatch batch;
    if (const FileCommit::TResult begun = batch.Begin(folder); !begun.Ok())
        return Failure(TStatus::WriteFailed, "Cannot write into " + folder + ": " + begun.Message());
    // One bitmap serves all the tiles. The loops below set each of its pixels for each tile, so
    // nothing of the tile before is left in it.
    TBitmap32 rgb;
    rgb.SetSize(TileSide, TileSide);
    for (size_t i = 0; i < count; ++i) {
        const std::string name = TileFileName(i, count);
        const std::string path = PathUtf8(into / name);
        // The batch is used in a fixed order for each tile: Add names it, Stream gives the file to
        // write to, and Close ends it before the next Add.
        if (const FileCommit::TResult added = batch.Add(name); !added.Ok())
            return Failure(TStatus::WriteFailed, "Cannot write " + path + ": " + added.Message() + "; no tile was written");
        std::FILE* file = batch.Stream();
        TWriteResult written;
        const TIndexedImage tile = TileImageOf(tileset.Indices, tileset.Palette, i);
        if (format == TFormat::Palette) {
            written = WriteIndexedPng(tile, file, path);
        } else {
            for (int y = 0; y < TileSide; ++y)
                for (int x = 0; x < TileSide; ++x)
                    rgb.ScanLine(y)[x] = tile.Colour(x, y);
            written = WriteSheetPng(rgb, file, path);
        }
        // Close is tried only after a good write, so the first error is the one reported. A failed
        // Close is turned into a write failure, because data may reach the disk only then, and
        // both cases leave through the one exit below.
        if (written.Ok())
            if (const FileCommit::TResult closed = batch.Close(); !closed.Ok())
                written = {TWriteStatus::WriteFailed, "Cannot write " + path + ": " + closed.Message()};
        if (!written.Ok()) {
            written.Message += "; no tile was written";
            return WriteFailure(written);
        }
    }
    if (const FileCommit::TResult committed = batch.Commit(); !committed.Ok()) {
        // Tiles were added in index order, so the number moved also tells which ones. With 500
        // tiles and 3 moved, the message gives tile_0000.png ... tile_0002.png as written and the
        // other 497 as not. Zero has its own wording, as moved - 1 would wrap round.
        const size_t moved = batch.Moved();
        return Failure(TStatus::WriteFailed,
                       "Cannot write into " + folder + ": " + committed.Message() + "; " +
                           (moved == 0 ? std::string("no tile was written")
                                       : TileRange(TileFileName(0, count), TileFileName(moved - 1, count)) +
                                             " were written, the other " + std::to_string(count - moved) + " were not"));
    }
    return {TStatus::Ok, EscapedForTerminal(PathUtf8(into / TileFileName(0, count))) + " ... " + TileFileName(count - 1, count) +
                             ": " + TileCount(count),
            "", true};
}

// Reads the header facts without drawing, so a set too small for a sheet can be described too. A
// bad tile count is the one failed open that still gives a text.
TResult DescribeTileset(const std::string& input)
{
    TTilesetFacts facts;
    // Filled in by the lambda so that the decoder's own status and message are still at hand after
    // the if, where failed no longer exists.
    TOpenResult opened;
    if (TResult failed = Open(input, [&](const std::string& path) { return opened = ReadTilesetFacts(path, facts); });
        failed.Status != TStatus::Ok && opened.Status != TOpenStatus::BadTileCount)
        return failed;
    // A damaged tile count is described all the same, without the status line a drawing
    // would not have.
    const bool damaged = opened.Status == TOpenStatus::BadTileCount;
    std::ostringstream text;
    if (!damaged)
        text << EscapedForTerminal(BuildStatusText(DisplayName(input), facts.TitleField, facts.MaxTiles,
                                                   SheetHeight(facts.StoredTiles)))
             << '\n';
    text << "Version word: " << facts.VersionWord << " (" << VersionLabel(facts.MaxTiles) << ")\n"
         << "MaxTiles: " << facts.MaxTiles << '\n';
    for (size_t k = 0; k < SectionCount; ++k)
        text << "Section " << k << ": packed " << facts.PackedSizes[k] << " bytes, unpacked " << facts.UnpackedSizes[k]
             << " bytes\n";
    // No line end here: RunJobs adds it when it prints the text.
    text << "Tile count: " << facts.StoredTiles;
    // Carries both a text and an error: RunJobs prints the description on one stream and the error
    // on the other. As Written is not set, the input still counts as failed in the summary.
    if (damaged)
        return {TStatus::DamagedTileset, text.str(), opened.Message()};
    return {TStatus::Ok, text.str(), ""};
}

// Works in three steps: the loop collects options and operands, the checks after it refuse
// combinations that make no sense, and the rest turns the inputs into jobs. A wrong command line
// returns at once through usage, so no job is run for a part of it.
TOptions ParseArguments(const std::vector<std::string>& arguments)
{
    TOptions options;
    const auto usage = UsageError<TOptions>;
    std::vector<std::string> inputs;
    // Optionals tell an option that was not given from one with a value. An option given twice
    // keeps its last value.
    std::optional<std::string> folder;
    std::optional<std::string> output;
    std::optional<std::string> tiles;
    std::optional<std::string> palette;
    bool info = false;
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        const std::string& argument = reader.Argument();
        switch (reader.Kind()) {
        case TArgumentReader::TKind::Operand:
            inputs.push_back(argument);
            continue;
        case TArgumentReader::TKind::Help:
            // Returns at once, so whatever follows --help or --version is not checked, while a
            // mistake before it has already been reported.
            options.Mode = TOptions::TMode::Help;
            return options;
        case TArgumentReader::TKind::Version:
            options.Mode = TOptions::TMode::Version;
            return options;
        case TArgumentReader::TKind::Option:
            // Leaves the switch only and goes on to the option tests below, whereas an operand has
            // already continued with the next argument.
            break;
        }
        if (argument == "--info") {
            info = true;
        } else if (argument == "--rgb") {
            options.Format = TFormat::Rgb;
        } else if (argument == "--partial-row") {
            options.PartialRow = true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.Quiet = true;
        } else if (reader.Named("--output-dir")) {
            if (!(folder = reader.Value("--output-dir")) || folder->empty())
                return usage("--output-dir needs a folder");
        } else if (reader.Named("--tiles")) {
            if (!(tiles = reader.Value("--tiles")) || tiles->empty())
                return usage("--tiles needs a folder");
        } else if (reader.Named("--palette")) {
            if (!(palette = reader.Value("--palette")) || palette->empty())
                return usage("--palette needs a file name");
            if (!PaletteFormatOf(*palette))
                return usage(*palette + ": a palette file's name ends in .gpl, .pal or .act");
        } else if (argument == "-o" || reader.Named("--output")) {
            // Keeps the option as it was typed, for reading the value and for the message:
            // "--output=a.png" gives "--output", and "-o" has no '=' and stays whole.
            const std::string name = argument.substr(0, argument.find('='));
            if (!(output = reader.Value(name)) || output->empty())
                return usage(name + " needs a file name");
        } else if (argument.starts_with("-o")) {
            // The attached form, "-oFILE". Plain "-o" was taken by the branch above, so at least
            // one character is left here.
            output = argument.substr(2);
        } else {
            return usage("unknown option " + argument);
        }
    }
    if (inputs.empty())
        return usage("no input file given");
    // Standard input can be read once; in "- -" the second is standard output.
    const bool filter = inputs.size() == 2 && inputs[1] == StandardOutput && !info && !folder && !tiles && !output;
    // Both streams are written "-", so a plain count cannot tell them apart. "- -" is allowed two
    // because the second is the output; "- - -", or "- -" with --info, is refused.
    if (std::count(inputs.begin(), inputs.end(), StandardInput) > (filter ? 2 : 1))
        return usage("standard input (-) can be read only once");
    // Kept beside the finished job paths so that RunJobs can test the folder once before the first
    // job.
    options.OutputFolder = folder.value_or("");
    // Where a sheet goes is said once: a second way of saying it has no use.
    const int destinations = (folder ? 1 : 0) + (output ? 1 : 0) + (tiles ? 1 : 0) + (palette ? 1 : 0);
    if (info && destinations > 0)
        return usage("--info writes no files, so --output-dir, --tiles, --palette and -o have no use with it");
    if (destinations > 1)
        return usage("only one of --output-dir, --tiles, --palette and -o may be given");
    if (options.PartialRow && (info || tiles))
        return usage(std::string("--partial-row is for the sheet: ") +
                     (info ? "--info writes nothing" : "--tiles writes every tile, those of a partial row too"));
    if (info) {
        // RunJobs prints descriptions even when Quiet is set; clearing it also keeps the progress
        // line and the summary for several inputs.
        options.Quiet = false; // a description is what was asked for
        options.Mode = TOptions::TMode::Info;
        for (const std::string& input : inputs)
            options.Jobs.push_back({input, ""});
        return options;
    }
    if (palette) {
        if (inputs.size() != 1)
            return usage("--palette takes one input, not " + std::to_string(inputs.size()));
        if (options.PartialRow || options.Format == TFormat::Rgb)
            return usage("--palette writes the palette alone: --partial-row and --rgb have no use with it");
        options.Mode = TOptions::TMode::Palette;
        options.Jobs.push_back({inputs[0], *palette});
        return options;
    }
    if (tiles || output) {
        if (inputs.size() != 1)
            return usage(std::string(tiles ? "--tiles" : "-o") + " takes one input, not " + std::to_string(inputs.size()));
        if (tiles) {
            options.Mode = TOptions::TMode::Tiles;
            options.Jobs.push_back({inputs[0], *tiles});
            return options;
        }
        // "-o FILE" is made into the "IN OUT" form, so one piece of code below handles both. There
        // are exactly two entries now, and folder is not set, since only one destination may be
        // given.
        inputs.push_back(*output);
    }
    const auto unnamed = [&] {
        return usage("standard input (-) has no name to write its sheet beside: name the output "
                     "(OUTPUT.png, -o FILE, or - for standard output)");
    };
    // "IN OUT": the second is the output unless it names another tileset; an existing folder
    // takes the sheet as NAME.png, as cp takes a file.
    if (!folder && inputs.size() == 2) {
        std::error_code ignored; // a path that cannot be looked at is no folder
        const bool intoFolder = inputs[1] != StandardOutput && std::filesystem::is_directory(inputs[1], ignored);
        if (intoFolder) {
            if (inputs[0] == StandardInput)
                return unnamed();
            options.Jobs.push_back({inputs[0], OutputFor(inputs[0], inputs[1])});
            return options;
        }
        // "a.tnx b.tnx" are two inputs and go on to the loop below. After -o the second name is
        // always an output, so "-o b.tnx" comes in here and is refused for its suffix instead of
        // being exported as a second set.
        if (output || !EndsWith(inputs[1], ".tnx")) {
            if (inputs[1] != StandardOutput && !EndsWith(inputs[1], ".png"))
                return usage(inputs[1] + ": an output name must end in .png (or be - for standard output)");
            options.Jobs.push_back({inputs[0], inputs[1]});
            return options;
        }
    }
    for (const std::string& input : inputs) {
        if (input == StandardInput)
            return unnamed();
        const TJob job{input, OutputFor(input, folder.value_or(""))};
        // Normalised as text, so "out/./set.png" equals "out/set.png". The disk is not looked at,
        // and two paths that meet through a link still count as different.
        const auto normal = Utf8Path(job.Output).lexically_normal();
        // "x/set.tnx" and "y/set.tnx" with --output-dir out would both become out/set.png, and the
        // later sheet would replace the earlier. The same input given twice is caught here as
        // well.
        for (const TJob& earlier : options.Jobs)
            if (Utf8Path(earlier.Output).lexically_normal() == normal)
                return usage(earlier.Input + " and " + input + " would both be written to " + job.Output);
        options.Jobs.push_back(job);
    }
    return options;
}

std::string HelpText()
{
    // The text starts right after the opening bracket so that no blank line comes first, and a
    // closing bracket followed directly by a double quote inside it would end the literal. The
    // numbers under "Exit status" are the values of TStatus that RunJobs returns, so the two must
    // change together.
    return R"(Usage: tileset-export [-q] [--rgb] INPUT.tnx OUTPUT.png
       tileset-export [-q] [--rgb] INPUT.tnx -o OUTPUT.png
       tileset-export [-q] [--rgb] INPUT.tnx FOLDER   (FOLDER/INPUT.png, FOLDER existing)
       tileset-export [--rgb] INPUT.tnx -            (the PNG to standard output)
       tileset-export [-q] [--rgb] [--output-dir DIR] INPUT.tnx...
       tileset-export [-q] [--rgb] --tiles DIR INPUT.tnx
       tileset-export --palette FILE.gpl|FILE.pal|FILE.act INPUT.tnx
       tileset-export --info INPUT.tnx...
An INPUT of - is standard input (read whole, once); its output must be named.

Draws every tile of a Tarnix tileset into one sheet, ten tiles a row, as the viewer shows
it, writes the sheet as a PNG and prints the status line the viewer would show.

The PNG is an 8-bit palette image with the tileset's 256 colours: each pixel keeps its
palette index, as pixel editors need. --rgb writes 8-bit RGB instead.

With two arguments of which the second is an existing folder, the sheet goes into it as
INPUT.png. With two arguments of which the second does not end in .tnx, that one is the
output; it must end in .png, or be - for standard output (the status line is then left
out). Otherwise every argument is an input whose sheet is written beside it as NAME.png,
or into DIR. A file that fails is reported and the others are still exported; several
inputs end with a one-line summary on standard error (a damaged set whose sheet was
written counts as exported, and is named), and show their progress there when it is a
terminal. A PNG is written whole or not at all: an existing file is only ever replaced by a
complete one, which keeps the permissions of the file it replaces. Interrupted (Ctrl-C, a
termination), the program leaves no partial file behind.

Options:
  -o, --output FILE  write the sheet of the one input to FILE (.png, an existing folder,
                     or - for standard output)
  --output-dir DIR   write the sheets into DIR, which must exist
  --tiles DIR        write each tile of the one input as its own 32 x 32 PNG into DIR,
                     which must exist: tile_0000.png, tile_0001.png, ... named by the
                     tile's index, the tiles of a partial last row included. The tiles
                     are written all or none; a DIR holding the tiles of another, larger
                     set, or a folder at a tile's name, is refused before anything is
                     written
  --palette FILE     write the palette of the one input to FILE as a palette file of
                     paint programs, by its suffix: .gpl (GIMP), .pal (JASC) or .act
                     (Adobe); 256 colours in index order, written whole or not at all
  --rgb              write 8-bit RGB PNGs instead of palette PNGs
  --partial-row      write the tiles of a last partial row below the full rows, as the
                     viewer shows them with View > Show Last Partial Row (the row's cells
                     past its last tile take palette colour 0); without it the sheet
                     holds the full rows only
  -q, --quiet        print no status line, and no summary when nothing failed; errors
                     are still told
  --info             print the status line and the header fields (version word, MaxTiles,
                     packed and unpacked sizes of the four sections, tile count) and
                     write nothing; the tile count of the status line is that of the
                     full rows
  -h, --help         print this help
  --version          print the program's version
  --                 every argument after it is an input

Exit status:
  0  done
  1  any other failure, such as memory running out
  2  wrong arguments
  3  "Error with reading the File": missing, unreadable or not a regular file; the
     system's reason follows ("No such file or directory", "Is a directory")
  4  "Not detected a TileSet"
  5  "Unknown TileSetVersion"
  6  nothing to draw: 1 to 9 tiles are fewer than one full row of ten
  7  the tileset is damaged: its tile count lies outside 0 to 65536
  8  the tileset has no tiles: there is nothing to write
  9  the PNG could not be written (a missing folder, a full disk, a folder holding
     another set's tiles); no file is left
 10  the tileset is damaged: its tile images could not be unpacked; the sheet is
     written as the viewer shows it, incomplete (no sheet when it has no full row)
With several inputs, the status of the first that failed.
)";
}

std::string VersionText()
{
    // TNX_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    return std::string(ProgramName) + " " TNX_VERSION "\n";
}

// Runs the jobs in order and goes on after a failure. Results go to out, while errors, progress
// and the summary go to err, so that out can carry a PNG or be piped. The return value is the
// status of the first job that was not Ok, or 0.
int RunJobs(const TOptions& options, std::ostream& out, std::ostream& err, bool progress)
{
    const bool info = options.Mode == TOptions::TMode::Info;
    const size_t count = options.Jobs.size();
    const bool several = count > 1;
    // The caller's wish counts only with several inputs and without Quiet. From here on progress
    // also tells whether there is a line to clear.
    progress = progress && several && !options.Quiet;
    // Once, before any input is read, rather than once for every input.
    if (!options.OutputFolder.empty()) {
        if (const std::string why = NotAFolder(options.OutputFolder); !why.empty()) {
            err << ProgramName << ": Cannot write into " << EscapedForTerminal(options.OutputFolder) << ": " << why << std::endl;
            return static_cast<int>(TStatus::WriteFailed);
        }
    }
    // The progress line is cleared before anything else is written, on either stream.
    const auto clearProgress = [&] {
        // Goes back to the start of the line and erases to its end. The progress line ends with
        // the same erase code, so a short name leaves nothing of a longer one before it.
        if (progress)
            err << "\r\x1b[K" << std::flush;
    };
    int status = 0;
    size_t failed = 0;
    size_t damaged = 0; // written, but incomplete
    // Set once a result has been printed, so that the blank line comes between descriptions and
    // not before the first.
    bool written = false;
    for (size_t k = 0; k < count; ++k) {
        const TJob& job = options.Jobs[k];
        if (progress)
            err << '\r' << ProgramName << ": " << k + 1 << '/' << count << ' ' << EscapedForTerminal(DisplayName(job.Input)) << "\x1b[K"
                << std::flush;
        TResult result;
        try {
            switch (options.Mode) {
            case TOptions::TMode::Info:
                result = DescribeTileset(job.Input);
                break;
            case TOptions::TMode::Tiles:
                result = ExportTiles(job.Input, job.Output, options.Format);
                break;
            case TOptions::TMode::Palette:
                result = ExportPalette(job.Input, job.Output);
                break;
            default:
                result = ExportTileset(job.Input, job.Output, options.Format, &out, options.PartialRow);
                break;
            }
        } catch (const std::exception& e) {
            // An exception ends only its own job: it becomes an ordinary failure of that input,
            // and the next one still runs.
            result = Failure(TStatus::Failed, e.what());
        }
        clearProgress();
        // Output is empty when the PNG itself went to out, so nothing is added after the image.
        if (!result.Output.empty() && (info || !options.Quiet)) {
            if (info && written)
                out << '\n'; // a blank line between descriptions
            out << result.Output << std::endl;
            written = true;
        }
        if (result.Status != TStatus::Ok) {
            // Names and a file's text reach the terminal escaped.
            err << ProgramName << ": " << EscapedForTerminal(DisplayName(job.Input)) << ": " << EscapedForTerminal(result.Error)
                << std::endl;
            // A damaged set whose sheet was written counts as exported, and is told apart.
            if (result.Written)
                ++damaged;
            else
                ++failed;
            // Only the first status is kept. A damaged set whose sheet was written sets it too, so
            // the program can end with a non-zero status although no input counts as failed.
            if (status == 0)
                status = static_cast<int>(result.Status);
        }
    }
    // Damaged sets are part of the exported number. With 5 inputs, 1 failed and 1 damaged, it
    // reads "4 of 5 files exported (1 of them damaged, incomplete), 1 failed". Under Quiet the
    // line appears only when one of the two counts is above zero.
    if (several && (failed > 0 || damaged > 0 || !options.Quiet))
        err << ProgramName << ": " << count - failed << " of " << count << " files "
            << (info ? "described" : "exported")
            << (damaged ? " (" + std::to_string(damaged) + " of them damaged, incomplete)" : "")
            << (failed ? ", " + std::to_string(failed) + " failed" : "") << std::endl;
    return status;
}

} // namespace TilesetExport
