/*
 * Turns command-line arguments into jobs and runs them one after another, each either drawing a
 * tileset's sheet into a PNG or describing its header as text. ParseArguments builds the job list,
 * RunJobs hands each job to ExportTileset or DescribeTileset, and both answer with a TResult
 * holding a status, printable text and an error. The loaded tileset is shared global state rather
 * than an object passed around, so a successful load has to be followed by a release before the
 * next job loads its own; TReleaseGuard does that.
 */
#include "TilesetExport.h"

#include "PngSheet.h"
#include "tileset/Hack.h"
#include "tileset/HackTileset.h"
#include "tileset/StatusText.h"

#include <filesystem>
#include <new>
#include <ostream>
#include <sstream>

namespace TilesetExport {

using namespace HackTileset;
using namespace TilesetFormat;

namespace {

// Releases the loaded tileset on every way out of a scope.
struct TReleaseGuard {
    TReleaseGuard() = default;
    TReleaseGuard(const TReleaseGuard&) = delete;
    TReleaseGuard& operator=(const TReleaseGuard&) = delete;
    ~TReleaseGuard() { ReleaseTileset(); }
};

TResult Failure(TStatus status, std::string error)
{
    return {status, "", std::move(error)};
}

// Call it only for a failed load: whatever is neither CannotOpen nor NotATileset comes out as
// UnknownVersion, even Loaded.
TResult LoadFailure(LoadResult result)
{
    const TStatus status = result == CannotOpen    ? TStatus::CannotOpen
                           : result == NotATileset ? TStatus::NotATileset
                                                   : TStatus::UnknownVersion;
    return Failure(status, LoadFailureText(result));
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code ignored; // false when either does not exist
    // Compares the files themselves, not the spelling of the paths, so a link to the input also
    // counts as the same file.
    return std::filesystem::equivalent(a, b, ignored);
}

bool EndsWithPng(const std::string& argument)
{
    if (argument.size() < 4)
        return false;
    std::string end = argument.substr(argument.size() - 4);
    // Folds ASCII capitals only, without consulting the locale, so "SHEET.PNG" ends in ".png" too.
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".png";
}

// NAME.png beside the input, or in folder when one is given.
std::string OutputFor(const std::string& input, const std::string& folder)
{
    const std::filesystem::path in(input);
    std::filesystem::path name = in.filename();
    // Replaces the last extension only: "sets/a.b.tnx" gives "sets/a.b.png" without a folder and
    // "out/a.b.png" with the folder "out".
    name.replace_extension(".png");
    return (folder.empty() ? in.parent_path() / name : std::filesystem::path(folder) / name).string();
}

} // namespace

// Checks, loads, draws, releases and writes, in that order. The comparison of the two paths comes
// first so that the sheet can never replace the tileset it is drawn from.
TResult ExportTileset(const std::string& input, const std::string& output)
{
    if (IsSameFile(input, output))
        return Failure(TStatus::WriteFailed, "Cannot write " + output + ": it is the input file");
    const LoadResult loaded = LoadTileset(input);
    if (loaded != Loaded)
        return LoadFailure(loaded);

    TBitmap32 sheet;
    {
        // The inner scope ends the tileset's life before the PNG is written, and the returns in
        // the handlers pass through the guard as well. The sheet is declared outside because it
        // must outlive the release.
        TReleaseGuard release;
        try {
            DrawTileset(sheet);
        } catch (const EDrawingError& e) {
            return Failure(TStatus::DrawingFailed, e.what());
        } catch (const ETilesetError& e) {
            return Failure(TStatus::DamagedTileset, e.what());
        } catch (const std::bad_alloc&) {
            return Failure(TStatus::Failed, "Not enough memory to draw this tileset");
        }
    }
    if (sheet.Empty())
        return Failure(TStatus::NothingToWrite, MessageNothingToWrite);
    // Reads TilesetTitle and MaxTiles after the guard has run, so it relies on the release leaving
    // both as they were loaded.
    std::string statusLine = BuildStatusText(input, TilesetTitle, MaxTiles, sheet.Height());
    // An empty string means the PNG was written; the status line is handed back only in that case.
    const std::string error = WriteSheetPng(sheet, output);
    if (!error.empty())
        return Failure(TStatus::WriteFailed, error);
    return {TStatus::Ok, std::move(statusLine), ""};
}

TResult DescribeTileset(const std::string& input)
{
    const LoadResult loaded = LoadTileset(input);
    if (loaded != Loaded)
        return LoadFailure(loaded);
    // Placed after the load check, so a failed load is not released here, and kept to the end of
    // the function because the text below is built from the loaded state.
    TReleaseGuard release;

    const uint16_t versionWord = Hack::ReadWord(nullptr, VersionOffset, true, false, false);
    const int32_t count = GetTileCount();
    std::string damage;
    // A bad tile count does not end the description: the message is kept, the status line is left
    // out, and the header fields are still printed.
    try {
        LoadTileAddresses(); // checks the count as a drawing would
    } catch (const ETilesetError& e) {
        damage = e.what();
    }

    std::ostringstream text;
    if (damage.empty())
        text << BuildStatusText(input, TilesetTitle, MaxTiles, SheetHeight(count)) << '\n';
    text << "Version word: " << versionWord << " (" << VersionLabel(MaxTiles) << ")\n"
         << "MaxTiles: " << MaxTiles << '\n';
    for (int32_t k = 0; k < SectionCount; ++k)
        text << "Section " << k << ": packed " << (*Hack::PackedSizes)[static_cast<size_t>(k)]
             << " bytes, unpacked " << (*Hack::UnpackedSizes)[static_cast<size_t>(k)] << " bytes\n";
    text << "Tile count: " << count;
    // Unlike Failure, this fills both texts, so RunJobs prints the description to out and the
    // damage to err. Neither text ends in a newline, as RunJobs adds it.
    if (!damage.empty())
        return {TStatus::DamagedTileset, text.str(), damage};
    return {TStatus::Ok, text.str(), ""};
}

TOptions ParseArguments(const std::vector<std::string>& arguments)
{
    TOptions options;
    // Starts from fresh options, so a usage error carries none of the settings or jobs gathered so
    // far.
    auto usage = [](std::string error) {
        TOptions failed;
        failed.Error = std::move(error);
        return failed;
    };
    std::vector<std::string> inputs;
    std::string folder;
    bool folderGiven = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The length test lets an empty argument and a lone "-" through as inputs, and keeps
        // argument[0] from being read on an empty string. Options may stand before, between or
        // after inputs.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            inputs.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Ends the parsing at once, so later arguments go unchecked, while an unknown option
            // before it has already been reported.
            options.Mode = TOptions::TMode::Help;
            return options;
        } else if (argument == "--info") {
            options.Mode = TOptions::TMode::Info;
        } else if (argument == "--output-dir") {
            if (i + 1 == arguments.size())
                return usage("--output-dir needs a folder");
            // Takes the next argument whatever it looks like: "--output-dir --info" names a folder
            // called "--info".
            folder = arguments[++i];
            folderGiven = true;
        } else if (argument.starts_with("--output-dir=")) {
            folder = argument.substr(argument.find('=') + 1);
            folderGiven = true;
        } else {
            return usage("unknown option " + argument);
        }
    }
    // Catches "--output-dir=" and an empty argument after "--output-dir"; OutputFor would read an
    // empty folder as none given and write beside the input.
    if (folderGiven && folder.empty())
        return usage("--output-dir needs a folder");
    if (inputs.empty())
        return usage("no input file given");

    if (options.Mode == TOptions::TMode::Info) {
        if (folderGiven)
            return usage("--info writes no files, so --output-dir has no use with it");
        for (const std::string& input : inputs)
            options.Jobs.push_back({input, ""});
        return options;
    }
    // With --output-dir given, a second name ending in .png is an input like the others.
    if (!folderGiven && inputs.size() == 2 && EndsWithPng(inputs[1])) {
        options.Jobs.push_back({inputs[0], inputs[1]});
        return options;
    }
    for (const std::string& input : inputs) {
        const TJob job{input, OutputFor(input, folder)};
        // Compares names as text, without touching the disk: "./a.png" and "a.png" match, and
        // "x/a.tnx" with "y/a.tnx" collide at "out/a.png" under --output-dir out. Without this the
        // later sheet would replace the earlier one.
        const auto normal = std::filesystem::path(job.Output).lexically_normal();
        for (const TJob& earlier : options.Jobs)
            if (std::filesystem::path(earlier.Output).lexically_normal() == normal)
                return usage(earlier.Input + " and " + input + " would both be written to " + job.Output);
        options.Jobs.push_back(job);
    }
    return options;
}

std::string HelpText()
{
    return R"(Usage: tileset-export INPUT.tnx OUTPUT.png
       tileset-export [--output-dir DIR] INPUT.tnx...
       tileset-export --info INPUT.tnx...

Draws every tile of a Tarnix tileset into one sheet, ten tiles a row, as the viewer shows
it, writes the sheet as a PNG and prints the status line the viewer would show.

With exactly two arguments of which the second ends in .png, that one is the output.
Otherwise every argument is an input whose sheet is written beside it as NAME.png, or
into DIR. A file that fails is reported and the others are still exported. A PNG is
written whole or not at all: an existing file is only ever replaced by a complete one.

Options:
  --output-dir DIR  write the sheets into DIR, which must exist
  --info            print the status line and the header fields (version word, MaxTiles,
                    packed and unpacked sizes of the four sections, tile count) and
                    write nothing; the tile count of the status line is that of the
                    full rows
  -h, --help        print this help
  --                every argument after it is an input

Exit status:
  0  done
  1  any other failure, such as memory running out
  2  wrong arguments
  3  "Error with reading the File": missing, unreadable or not a regular file
  4  "Not detected a TileSet"
  5  "Unknown TileSetVersion"
  6  the drawing failed: 1 to 9 tiles leave the sheet without a full row
  7  the tileset is damaged: its tile count lies outside 0 to 65536
  8  the tileset has no tiles: there is nothing to write
  9  the PNG could not be written (a missing folder, a full disk); no file is left
With several inputs, the status of the first that failed.
)";
}

// Expects options already checked for Error and Help: both come with no jobs, for which this
// returns 0.
int RunJobs(const TOptions& options, std::ostream& out, std::ostream& err)
{
    const bool info = options.Mode == TOptions::TMode::Info;
    const bool several = options.Jobs.size() > 1;
    int status = 0;
    bool written = false;
    for (const TJob& job : options.Jobs) {
        TResult result;
        // Keeps an exception from one job, such as memory running out while loading, from stopping
        // the jobs after it.
        try {
            result = info ? DescribeTileset(job.Input) : ExportTileset(job.Input, job.Output);
        } catch (const std::exception& e) {
            result = Failure(TStatus::Failed, e.what());
        }
        if (!result.Output.empty()) {
            if (info && written)
                out << '\n'; // a blank line between descriptions
            out << result.Output << std::endl;
            written = true;
        }
        if (result.Status != TStatus::Ok) {
            err << (several ? job.Input + ": " : "") << result.Error << std::endl;
            // Keeps the first failure: jobs ending in 0, 4 and 3 return 4. The TStatus values
            // therefore serve as the exit statuses listed in the help text.
            if (status == 0)
                status = static_cast<int>(result.Status);
        }
    }
    return status;
}

} // namespace TilesetExport
