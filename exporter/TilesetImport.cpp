/*
 * Puts tiles edited as PNGs back into a stored tileset and writes the result as a new file or over
 * the old one. ParseArguments turns the command line into a request; Run carries it out through
 * ImportTiles and turns the outcome into text and an exit status. ImportTiles copies the stored
 * tiles into a TTarget, and a TTileSink for each PNG overwrites pixels there, as indices or by
 * colour, while marking the tiles it touched. The sheet or folder is laid first and the single
 * tiles after it, so the later ones win. RewriteTileset then gets the edited copy beside the
 * untouched original, and nothing is written before every PNG has been accepted.
 */
#include "TilesetImport.h"

#include "ArgumentReader.h"
#include "PngRead.h"
#include "TilesetExport.h"
#include "platform/InputFile.h"
#include "platform/Utf8Path.h"
#include "tileset/TilesetRewrite.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <unordered_map>

namespace TilesetImport {

using namespace TilesetFormat;
using HackTileset::TPaletteEntry;
using TilesetRewrite::TStoredTileset;

namespace {

// The other fields keep their defaults, so a failed result carries no output text and no count of
// changed tiles.
TResult Failure(TStatus status, std::string error)
{
    TResult result;
    result.Status = status;
    result.Error = std::move(error);
    return result;
}

// The lowest byte is printed first: 0x00332211 becomes "#112233". The buffer holds exactly the
// seven characters and the closing null.
std::string Hex(uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
    return text;
}

// Leaves out the entry's fourth byte, so two entries that differ in nothing else count as one
// colour when pixels are matched.
uint32_t ColourOf(const TPaletteEntry& e)
{
    return HackTileset::MakeColor(e.Red, e.Green, e.Blue);
}

// The tiles being put together from the PNGs: every tile of the set, as stored until a PNG
// gives it, and which tiles were given.
struct TTarget {
    // Not owned: the stored set must outlive the target. It stays unedited, because ByColour and
    // the later comparison need the pixels as they were.
    const TStoredTileset* Original = nullptr;
    // One byte a pixel, TilePixelCount bytes a tile, with the tiles one after another in index
    // order.
    TilesetRewrite::TBytes Tiles;
    // Set as soon as a PNG covers a pixel of the tile, even when the pixel keeps its value;
    // whether the tile really changed is found by comparing it later.
    std::vector<bool> Given;
    // The first entry of each colour of the set's palette.
    std::unordered_map<uint32_t, uint8_t> FirstOfColour;
    // The colour of each entry by index, the reverse of FirstOfColour. It lets ByColour test a
    // stored pixel without a lookup in the map.
    std::array<uint32_t, PaletteEntries> Colours{};
    std::optional<std::vector<TPaletteEntry>> Palette; // taken from the PNGs (--palette)
};

// One PNG laid over tiles: a sheet (ten tiles a row from tile 0) or a single tile.
class TTileSink final : public TilesetExport::TPngSink {
public:
    // firstTile counts for a single tile; for a sheet the tile follows from the pixel's place. The
    // target is held by reference and shared by the sinks of one import, while the palette state
    // starts afresh with each PNG.
    TTileSink(TTarget& target, size_t firstTile, bool sheet, bool takePalette)
        : FTarget(target), FFirst(firstTile), FSheet(sheet), FTakePalette(takePalette)
    {
    }

    // Accepts the PNG with an empty text, or tells why its size is wrong. This check keeps the
    // later pixel arithmetic within a tile or a row of ten tiles.
    std::string Size(int width, int height) override
    {
        const size_t n = FTarget.Original->TileCount();
        if (!FSheet) {
            if (width == TileSide && height == TileSide)
                return "";
            return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, but a tile is " +
                   std::to_string(TileSide) + " x " + std::to_string(TileSide);
        }
        const int full = SheetHeight(static_cast<int32_t>(n));
        // Rounds up to whole rows: 25 tiles give (25 + 9) / 10 = 3 rows, 96 pixels, where the two
        // full rows alone give 64.
        const int withPartial = static_cast<int>((n + TilesPerRow - 1) / TilesPerRow) * TileSide;
        // Fewer than ten tiles have no full row, so even a PNG of the partial height is refused
        // here, before the sizes are compared.
        if (full == 0)
            return "the set has " + std::to_string(n) + " tiles, no full row of ten, so it has no sheet; "
                   "put its tiles back from the folder --tiles wrote, or with --tile";
        if (width == SheetWidth && (height == full || height == withPartial))
            return "";
        std::string expected = std::to_string(SheetWidth) + " x " + std::to_string(full);
        if (withPartial != full)
            expected += " (or " + std::to_string(SheetWidth) + " x " + std::to_string(withPartial) + " with its partial row)";
        return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, but the sheet of this set of " +
               std::to_string(n) + " tiles is " + expected;
    }

    // Decides how the pixels that follow are read, so it has to run before Indices. It returns
    // nothing, and so a palette that differs from an earlier PNG's is only noted here and refused
    // by the first call of Indices.
    void Palette(const std::vector<TPaletteEntry>& palette) override
    {
        FPalette = palette;
        if (FTakePalette) {
            FAsIs = true;
            if (!FTarget.Palette)
                FTarget.Palette = palette;
            else if (*FTarget.Palette != palette)
                FPaletteDiffers = true;
            // The indices are then taken as they are, without comparing the palette with the
            // set's: the PNG's palette is meant to replace it.
            return;
        }
        // The set's own palette, whole or its first entries: the indices are the set's.
        FAsIs = palette.size() <= PaletteEntries;
        // A shorter palette still counts as the set's when its entries equal the first ones in
        // order: 16 entries must match entries 0 to 15. One difference sends the whole PNG through
        // the match by colour.
        for (size_t i = 0; FAsIs && i < palette.size(); ++i)
            FAsIs = palette[i] == FTarget.Original->Palette[i];
    }

    // Takes count pixels of row y, starting at x and step pixels apart, and returns an empty text
    // or the reason for refusing them. Indices are stored directly when FAsIs is set; otherwise
    // each is turned into the PNG's colour and looked up in the set's palette.
    std::string Indices(int y, int x, int step, int count, const uint8_t* indices) override
    {
        if (FPaletteDiffers)
            return "its palette differs from that of the other tiles; --palette takes one palette";
        // The usual case, an unchanged palette of 256 entries and whole rows: tile by tile.
        if (FAsIs && step == 1 && (FTakePalette || FPalette.size() == PaletteEntries) && x % TileSide == 0) {
            // Copies the part of the row that falls in one tile at a time, as neighbouring pixels
            // of a sheet's row are 32 bytes apart only within their own tile. With a whole palette
            // of 256 entries no byte can be out of range, so the index needs no check.
            for (int i = 0; i + TileSide <= count; i += TileSide)
                if (uint8_t* at = Pixel(x + i, y))
                    std::memcpy(at, indices + i, TileSide);
            // A run that ends inside a tile goes on to the loop below, which stores the pixels
            // again one by one, the rest included.
            if (count % TileSide == 0)
                return "";
        }
        for (int i = 0; i < count; ++i) {
            // An interlaced PNG brings its rows in passes with gaps: x = 4 and step = 8 give the
            // pixels 4, 12, 20 and so on.
            const int px = x + i * step;
            const uint8_t index = indices[i];
            if (FAsIs) {
                if (!FTakePalette && index >= FPalette.size())
                    return PixelName(px, y) + " takes palette entry " + std::to_string(index) +
                           ", which the PNG's palette does not have";
                if (uint8_t* at = Pixel(px, y))
                    *at = index;
                continue;
            }
            // Checked before FPalette is read, since a damaged PNG can hold an index beyond the
            // end of its own palette.
            if (index >= FPalette.size())
                return PixelName(px, y) + " takes palette entry " + std::to_string(index) +
                       ", which the PNG's palette does not have";
            if (std::string error = ByColour(px, y, ColourOf(FPalette[index])); !error.empty())
                return error;
        }
        return "";
    }

    // The counterpart of Indices for a PNG without a palette: each pixel comes as a colour and
    // goes through ByColour, and the first one that has no entry ends the reading.
    std::string Colours(int y, int x, int step, int count, const uint32_t* colours) override
    {
        if (FTakePalette)
            return "--palette takes the palette of a palette PNG, and this one has none";
        for (int i = 0; i < count; ++i)
            if (std::string error = ByColour(x + i * step, y, colours[i]); !error.empty())
                return error;
        return "";
    }

    // Turns a place in the PNG into the tile and the pixel within it, as the user sees it in the
    // editor: on a sheet (70, 40) is tile 12, pixel (6, 8).
    std::string PixelName(int x, int y) override
    {
        return "tile " + std::to_string(TileOf(x, y)) + ", pixel (" + std::to_string(x % TileSide) + ", " +
               std::to_string(y % TileSide) + ")";
    }

private:
    size_t TileOf(int x, int y) const
    {
        // On a sheet, row times ten plus column: (70, 40) lies in row 40 / 32 = 1 and column 70 /
        // 32 = 2, so in tile 12.
        return FSheet ? static_cast<size_t>(y / TileSide) * TilesPerRow + static_cast<size_t>(x / TileSide) : FFirst;
    }

    // Where pixel (x, y) of the PNG goes; null for the empty places of a partial row.
    uint8_t* Pixel(int x, int y)
    {
        const size_t tile = TileOf(x, y);
        // With 25 tiles the last row of a sheet has five empty places; (200, 64) would be tile 26
        // and has nowhere to go.
        if (tile >= FTarget.Original->TileCount())
            return nullptr;
        // Asking for the address already counts as giving the tile, so call this only for a pixel
        // that the PNG really holds.
        FTarget.Given[tile] = true;
        return FTarget.Tiles.data() + tile * TilePixelCount + static_cast<size_t>(y % TileSide) * TileSide +
               static_cast<size_t>(x % TileSide);
    }

    // The entry of colour, keeping the stored pixel's own where it has that colour (two
    // entries of one colour stay apart).
    std::string ByColour(int x, int y, uint32_t colour)
    {
        // An empty place of a partial row is passed over before its colour is looked at, so the
        // background there need not be in the palette.
        uint8_t* at = Pixel(x, y);
        if (!at)
            return "";
        const size_t tile = TileOf(x, y);
        // Read from the original, not from the target, so a PNG laid earlier over the same tile
        // has no say in which of two equal entries is kept.
        const uint8_t stored = FTarget.Original->Tile(tile)[static_cast<size_t>(y % TileSide) * TileSide + static_cast<size_t>(x % TileSide)];
        // If entries 5 and 9 are the same red, a pixel stored as 9 stays 9, while a pixel that was
        // another colour and is now that red becomes 5.
        if (FTarget.Colours[stored] == colour) {
            *at = stored;
            return "";
        }
        const auto found = FTarget.FirstOfColour.find(colour);
        if (found == FTarget.FirstOfColour.end())
            return PixelName(x, y) + " has the colour " + Hex(colour) + ", which is not in the tileset's palette";
        *at = found->second;
        return "";
    }

    TTarget& FTarget;
    // The tile a single PNG belongs to; not used for a sheet.
    size_t FFirst;
    bool FSheet;
    bool FTakePalette;
    // The PNG's indices can be stored without going through their colours.
    bool FAsIs = false;
    // Kept until Indices can report it, as Palette has no way to refuse.
    bool FPaletteDiffers = false;
    std::vector<TPaletteEntry> FPalette;
};

// Keeps a PNG that was read but does not suit the set apart from one that could not be read; a
// status without a case of its own counts as a bad PNG.
TStatus StatusOf(TilesetExport::TPngStatus status)
{
    switch (status) {
    case TilesetExport::TPngStatus::Refused:
        return TStatus::DoesNotFit;
    case TilesetExport::TPngStatus::OutOfMemory:
        return TStatus::Failed;
    default:
        return TStatus::BadPng;
    }
}

// Lays path over the target: a sheet, or the tile first.
TResult Lay(TTarget& target, const std::string& path, size_t first, bool sheet, bool takePalette)
{
    // A refusal can come halfway through the PNG, with its earlier pixels already in the target.
    // The target is then of no use, and the callers return at once without writing.
    TTileSink sink(target, first, sheet, takePalette);
    const TilesetExport::TPngResult read = TilesetExport::ReadPng(path, sink);
    if (!read.Ok())
        return Failure(StatusOf(read.Status), read.Message);
    return {};
}

// The tile files of folder, by tile index: tile_NNNN.png as the exporter names the tiles of a
// set of count tiles. Another set's tile files are refused.
TResult TileFiles(const std::string& folder, size_t count, std::vector<std::pair<size_t, std::string>>& files)
{
    // Fills files with pairs of index and path, sorted by index. An error on opening the folder is
    // returned here; one while stepping through it is thrown and ends in Run as a general failure.
    std::error_code error;
    std::filesystem::directory_iterator entries(Utf8Path(folder), error);
    if (error)
        return Failure(TStatus::BadPng, "Cannot read the folder " + folder + ": " + error.message());
    std::vector<std::string> others;
    for (const auto& entry : entries) {
        const std::string name = PathUtf8(entry.path().filename());
        // Other files in the folder are passed over, but one that looks like a tile file must
        // belong to this set.
        if (!name.starts_with("tile_") || !name.ends_with(".png"))
            continue;
        // The prefix and the suffix take 5 + 4 = 9 characters: "tile_0012.png" has 13, which
        // leaves the four digits "0012".
        const std::string digits = name.substr(5, name.size() - 9);
        // Nine digits at most keep std::stoul within range, even where unsigned long has 32 bits.
        const bool number = !digits.empty() && digits.size() < 10 &&
                            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        // count stands for "no tile", as valid indices end at count - 1, so a name without a
        // usable number fails the next test.
        const size_t index = number ? std::stoul(digits) : count;
        // Building the name again from the index refuses one with too few or too many digits:
        // "tile_12.png" is not taken where tile 12 is named "tile_0012.png". This also keeps two
        // files from standing for the same tile.
        if (index < count && TilesetExport::TileFileName(index, count) == name)
            files.emplace_back(index, PathUtf8(entry.path()));
        else
            others.push_back(name);
    }
    // A folder is listed in no fixed order; sorting makes the message name the same file each
    // time.
    std::sort(others.begin(), others.end());
    if (!others.empty())
        return Failure(TStatus::DoesNotFit, folder + " holds tile files that are no tile of this set of " +
                                                std::to_string(count) + " tiles: " + others.front() +
                                                (others.size() > 1 ? " and " + std::to_string(others.size() - 1) + " more" : ""));
    if (files.empty())
        return Failure(TStatus::DoesNotFit, folder + " holds no tile files (" + TilesetExport::TileFileName(0, count) +
                                                ", ...)");
    // Lays the tiles by index, so that of several bad PNGs the lowest tile is the one reported.
    std::sort(files.begin(), files.end());
    return {};
}

// Sections are packed at libdeflate's fastest level, as the exporter packs its sheets.
bool LibdeflateZlib(const uint8_t* data, size_t size, TilesetRewrite::TBytes& out)
{
    // Appends the packed data to out and leaves the bytes already there in place. Returns false
    // when there is no compressor or nothing was packed.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    if (!compressor)
        return false;
    const size_t at = out.size();
    // Makes room for the worst case first, then cuts the buffer back to what was really made.
    out.resize(at + libdeflate_zlib_compress_bound(compressor, size));
    const size_t made = libdeflate_zlib_compress(compressor, data, size, out.data() + at, out.size() - at);
    libdeflate_free_compressor(compressor);
    out.resize(at + made);
    return made > 0;
}

int64_t LibdeflateStreamLength(const uint8_t* stored, size_t packed, size_t unpacked)
{
    // Tells how many bytes of the stored section its zlib stream really takes, which can be fewer
    // than packed when other bytes follow it. Gives -1 when the stream is damaged or does not
    // unpack to exactly unpacked bytes.
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor)
        return -1;
    // The spare byte lets a stream that is one byte too long show itself: where 1024 bytes are
    // expected, 1025 unpack but fail the comparison of sizes, and more do not fit.
    TilesetRewrite::TBytes out(unpacked + 1);
    size_t in = 0, made = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(decompressor, stored, packed, out.data(), out.size(), &in, &made);
    libdeflate_free_decompressor(decompressor);
    return result == LIBDEFLATE_SUCCESS && made == unpacked ? static_cast<int64_t>(in) : -1;
}

// Lists up to ten numbers and, beyond that, the last one: the tiles 0 to 11 give "0, 1, 2, 3, 4,
// 5, 6, 7, 8, 9, ... 11".
std::string TileList(const std::vector<size_t>& tiles)
{
    std::string text;
    for (size_t k = 0; k < tiles.size() && k < 10; ++k)
        text += (k ? ", " : "") + std::to_string(tiles[k]);
    if (tiles.size() > 10)
        text += ", ... " + std::to_string(tiles.back());
    return text;
}

// Sharing and the other reasons against a rewrite have one exit status; the message tells them
// apart. Running out of memory leaves the switch and ends as the general failure.
TStatus StatusOf(TilesetRewrite::TRewriteStatus status)
{
    using TilesetRewrite::TRewriteStatus;
    switch (status) {
    case TRewriteStatus::Written:
        return TStatus::Ok;
    case TRewriteStatus::Shared:
    case TRewriteStatus::CannotRewrite:
        return TStatus::CannotTake;
    case TRewriteStatus::WriteFailed:
        return TStatus::WriteFailed;
    case TRewriteStatus::CheckFailed:
        return TStatus::CheckFailed;
    case TRewriteStatus::OutOfMemory:
        break;
    }
    return TStatus::Failed;
}

} // namespace

// Reads the set, lays the PNGs over a copy of its tiles, and has the file rewritten if there is
// something to write. The first problem ends the import with its own status; memory errors and
// other exceptions pass through to Run.
TResult ImportTiles(const TRequest& request)
{
    using namespace TilesetRewrite;
    TStoredTileset original;
    const TOpenResult read = ReadStoredTileset(request.Original, original);
    const std::string message = request.Original + ": " + read.Message();
    switch (read.Status) {
    case TOpenStatus::Opened:
        break;
    case TOpenStatus::CannotOpen: {
        // The system's reason is added only when one is found, so the message does not end in an
        // empty colon.
        const std::string why = InputFile::WhyNotReadable(request.Original);
        return Failure(TStatus::CannotOpen, message + (why.empty() ? "" : ": " + why));
    }
    case TOpenStatus::NotATileset:
        return Failure(TStatus::NotATileset, message);
    case TOpenStatus::UnknownVersion:
        return Failure(TStatus::UnknownVersion, message);
    case TOpenStatus::BadTileCount:
        return Failure(TStatus::DamagedTileset, message);
    default:
        return Failure(TStatus::Failed, message);
    }
    const size_t n = original.TileCount();
    TTarget target;
    target.Original = &original;
    // A full second copy, up to 65,536 × 1024 bytes = 64 MiB for the largest set. Tiles that no
    // PNG covers thus already hold their stored pixels.
    target.Tiles = original.Tiles;
    target.Given.assign(n, false);
    // Counts down so that the lowest entry of a colour is stored last and stays in the map;
    // counting up would leave the highest.
    for (size_t i = PaletteEntries; i-- > 0;) {
        target.Colours[i] = ColourOf(original.Palette[i]);
        target.FirstOfColour[target.Colours[i]] = static_cast<uint8_t>(i);
    }
    if (!request.Sheet.empty())
        if (TResult laid = Lay(target, request.Sheet, 0, true, request.TakePalette); laid.Status != TStatus::Ok)
            return laid;
    if (!request.Folder.empty()) {
        std::vector<std::pair<size_t, std::string>> files;
        if (TResult listed = TileFiles(request.Folder, n, files); listed.Status != TStatus::Ok)
            return listed;
        for (const auto& [tile, path] : files)
            if (TResult laid = Lay(target, path, tile, false, request.TakePalette); laid.Status != TStatus::Ok)
                return laid;
    }
    // Laid after the sheet or folder, so a tile given by number replaces what they had at its
    // place.
    for (const auto& [tile, path] : request.Tiles) {
        // The number can be checked only now, when the set has been read and its tile count is
        // known.
        if (tile >= n)
            return Failure(TStatus::DoesNotFit,
                           "There is no tile " + std::to_string(tile) + ": the set has " + std::to_string(n) + " tiles");
        if (TResult laid = Lay(target, path, tile, false, request.TakePalette); laid.Status != TStatus::Ok)
            return laid;
    }
    bool tilesChanged = false;
    // Stops at the first tile that differs, as it only matters here whether there is one. A tile
    // that was given with its stored pixels does not count as changed.
    for (size_t t = 0; t < n && !tilesChanged; ++t)
        tilesChanged = target.Given[t] &&
                       std::memcmp(target.Tiles.data() + t * TilePixelCount, original.Tile(t), TilePixelCount) != 0;
    TEdits edits;
    edits.Unshare = request.Unshare;
    edits.Tiles = std::move(target.Tiles);
    edits.Given = std::move(target.Given);
    if (request.TakePalette)
        edits.Palette = target.Palette;
    // The pixels and flags have moved into edits and the palette was copied, so this frees the
    // rest before the rewrite. Nothing below may use target.
    target = TTarget();

    TResult result;
    // Compares as many entries as the PNG's palette has: a 16-entry palette equal to the set's
    // first 16 changes nothing.
    const bool unchanged = !tilesChanged &&
                           (!edits.Palette || std::equal(edits.Palette->begin(), edits.Palette->end(), original.Palette.begin()));
    // Only an in-place import stops here. With a separate output the new file is still written,
    // since the user asked for it by name.
    if (unchanged && request.InPlace) {
        result.Output = request.Original + ": nothing changed, so it was left as it was";
        return result;
    }
    const TRewriteResult rewritten = RewriteTileset(original, edits, request.Output, {LibdeflateZlib, LibdeflateStreamLength});
    if (!rewritten.Ok())
        return Failure(StatusOf(rewritten.Status), rewritten.Message);
    result.Written = true;
    result.ChangedTiles = rewritten.ChangedTiles.size();
    std::string text = request.Output + ": ";
    if (rewritten.ChangedTiles.empty() && !rewritten.PaletteChanged)
        text += "nothing changed, the same bytes as " + request.Original;
    else {
        // Gives, for example, "new.tnx: 2 tiles changed (3, 17), palette changed"; when the
        // palette alone differs it says "0 tiles changed, palette changed".
        text += std::to_string(rewritten.ChangedTiles.size()) + (rewritten.ChangedTiles.size() == 1 ? " tile" : " tiles") +
                " changed";
        if (!rewritten.ChangedTiles.empty())
            text += " (" + TileList(rewritten.ChangedTiles) + ")";
        if (!rewritten.MovedTiles.empty())
            text += ", " + std::to_string(rewritten.MovedTiles.size()) + " given an image of their own (" +
                    TileList(rewritten.MovedTiles) + ")";
        if (rewritten.PaletteChanged)
            text += ", palette changed";
    }
    result.Output = text;
    return result;
}

// Reads the arguments in one pass, then checks what depends on several of them together. The first
// usage error is returned at once, and --help or --version ends the reading where it stands, so
// what follows it is not checked.
TOptions ParseArguments(const std::vector<std::string>& arguments)
{
    TOptions options;
    const auto usage = UsageError<TOptions>;
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    TRequest& request = options.Request;
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        const std::string& argument = reader.Argument();
        switch (reader.Kind()) {
        case TArgumentReader::TKind::Operand:
            inputs.push_back(argument);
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
        if (argument == "--palette") {
            request.TakePalette = true;
        } else if (argument == "--unshare") {
            request.Unshare = true;
        } else if (argument == "--in-place") {
            request.InPlace = true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.Quiet = true;
        } else if (argument == "--tile") {
            // Both values must be there before Ahead reads them; Skip then passes over them, so
            // they are not taken for operands.
            if (reader.Left() < 2)
                return usage("--tile needs a tile number and a PNG");
            const std::string& number = reader.Ahead(1);
            // Digits only, so a sign or a space is refused, and at most nine, so std::stoul cannot
            // overflow.
            if (number.empty() || number.size() > 9 ||
                !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return usage("--tile needs a tile number, not " + number);
            request.Tiles.emplace_back(std::stoul(number), reader.Ahead(2));
            reader.Skip(2);
        } else if (argument == "-o" || reader.Named("--output")) {
            if (const std::optional<std::string> value = reader.Value(argument == "-o" ? "-o" : "--output"))
                output = value;
            if (!output || output->empty())
                return usage(argument.substr(0, argument.find('=')) + " needs a file name");
        } else if (argument.starts_with("-o")) {
            // The joined form, "-oNEW.tnx". It has to come after the test for a bare "-o", which
            // would otherwise give an empty name here.
            output = argument.substr(2);
        } else {
            return usage("unknown option " + argument);
        }
    }
    if (inputs.empty())
        return usage("no tileset given");
    if (inputs.size() > 2)
        return usage("one tileset and one PNG or folder are taken, not " + std::to_string(inputs.size()) + " arguments");
    // A tileset alone is enough when --tile names at least one PNG.
    if (inputs.size() == 1 && request.Tiles.empty())
        return usage("no PNG given: name the edited sheet, the folder of tiles, or --tile N FILE.png");
    request.Original = inputs[0];
    if (inputs.size() == 2) {
        std::error_code ignored;
        // A path that does not exist is no folder and so is taken as a sheet; reading it then
        // reports the error.
        if (std::filesystem::is_directory(Utf8Path(inputs[1]), ignored))
            request.Folder = inputs[1];
        else
            request.Sheet = inputs[1];
    }
    std::vector<size_t> numbers;
    for (const auto& tile : request.Tiles)
        numbers.push_back(tile.first);
    // Equal numbers must stand side by side for std::adjacent_find. They are compared as values,
    // so "7" and "007" are the same tile.
    std::sort(numbers.begin(), numbers.end());
    if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end())
        return usage("tile " + std::to_string(*std::adjacent_find(numbers.begin(), numbers.end())) +
                     " is given twice");
    if (request.InPlace && output)
        return usage("--in-place writes over the tileset, so -o has no use with it");
    if (!request.InPlace && !output)
        return usage("name the new file with -o NEW.tnx, or replace the tileset with --in-place");
    if (request.InPlace) {
        request.Output = request.Original;
    } else {
        std::error_code ignored; // false when either does not exist
        // The first test catches the same spelling even when the file does not exist; the second
        // catches another path or a link to the same file.
        if (*output == request.Original ||
            std::filesystem::equivalent(Utf8Path(*output), Utf8Path(request.Original), ignored))
            return usage(*output + " is the tileset itself; --in-place replaces it");
        request.Output = *output;
    }
    return options;
}

std::string HelpText()
{
    // The sizes, the option names and the exit statuses are written out by hand, so a change to
    // them in the code needs one here too.
    return R"(Usage: tileset-import [options] ORIGINAL.tnx EDITED.png -o NEW.tnx
       tileset-import [options] ORIGINAL.tnx DIR -o NEW.tnx
       tileset-import [options] ORIGINAL.tnx --tile N FILE.png ... -o NEW.tnx
       tileset-import [options] --in-place ORIGINAL.tnx EDITED.png

Puts tiles edited in a pixel editor back into a Tarnix tileset. EDITED.png is the sheet
tileset-export wrote (320 pixels wide, ten tiles a row, its full rows, or with the last
partial row), DIR a folder of the tiles it wrote one by one (any of its tile_NNNN.png
files), FILE.png one 32 x 32 tile. --tile may be given several times, also beside a sheet
or DIR.

A palette PNG whose palette is the tileset's has its indices taken as they are. Any other
PNG (RGB, grey, with alpha, 16 bits a channel, interlaced, or a palette PNG whose palette
an editor rewrote) is taken by colour: every colour must be one of the palette's, and
where several entries share a colour the index the pixel had is kept. A colour that is not
in the palette, a pixel that is not fully opaque, or a 16-bit colour that is no exact
8-bit one is refused naming the tile and the pixel; a PNG of the wrong size is refused
naming the size expected.

Only what changed changes: a tile whose pixels equal the stored ones is not touched, a
changed tile is written at its own image address, and every byte the viewer does not read
is kept (the header's other bytes, the title, the other sections as stored, whatever
follows). A section that changed is packed again and its sizes updated; the others are
copied as stored. Tiles that share one image and were edited differently are refused.

The new file is written whole or not at all, and read back through the viewer's decoding
and compared, every tile and every byte kept, before it takes its name; it never replaces
the tileset unless --in-place (then in one step, its permissions kept).

Options:
  -o, --output NEW.tnx  write the new tileset there (never the tileset itself)
  --in-place            replace ORIGINAL.tnx (nothing is written when nothing changed)
  --tile N FILE.png     put FILE.png back as tile N
  --palette             take the PNG's palette (256 entries or fewer) into the new file,
                        each entry's fourth byte kept, and the indices as they are
  --unshare             give each edited tile that shares its image (or whose image lies
                        outside the image section) an image of its own at the end of the
                        image section, its address updated
  -q, --quiet           print nothing on success
  -h, --help            print this help
  --version             print the program's version
  --                    every argument after it is a file

Exit status:
  0  done
  1  any other failure, such as memory running out
  2  wrong arguments
  3  "Error with reading the File": the tileset is missing, unreadable or not a regular
     file; the system's reason follows
  4  "Not detected a TileSet"
  5  "Unknown TileSetVersion"
  6  a PNG cannot be read: missing, not a PNG, cut short or damaged, a pixel not fully
     opaque, a 16-bit colour that is no exact 8-bit colour
  7  the tileset is damaged: its tile count lies outside 0 to 65536
  8  a PNG does not fit the tileset: the wrong size, a colour not in its palette, a tile
     file of no tile of the set, a tile number the set does not have
  9  the new file could not be written (a missing folder, a full disk); nothing is left
 10  the tileset cannot take the change: tiles sharing one image edited differently
     (see --unshare), a section that cannot be unpacked, a tile image outside its section
 11  read back, the new file was not what was meant; it was removed
)";
}

std::string VersionText()
{
    // TNX_VERSION must be a string literal, as it is joined to its neighbours when the code is
    // compiled.
    return std::string(ProgramName) + " " TNX_VERSION "\n";
}

// Looks at the request and Quiet but not at the mode or a usage error, so the caller has to deal
// with those first. Returns the process's exit status.
int Run(const TOptions& options, std::ostream& out, std::ostream& err)
{
    TResult result;
    try {
        result = ImportTiles(options.Request);
    } catch (const std::bad_alloc&) {
        // Must stand before the handler for std::exception, from which std::bad_alloc derives and
        // which would otherwise take it.
        result = Failure(TStatus::Failed, "Not enough memory");
    } catch (const std::exception& e) {
        result = Failure(TStatus::Failed, e.what());
    }
    // A failure is printed even with Quiet, which holds back only the line on success.
    if (result.Status != TStatus::Ok) {
        err << ProgramName << ": " << result.Error << std::endl;
        return static_cast<int>(result.Status);
    }
    if (!options.Quiet)
        out << result.Output << std::endl;
    return 0;
}

} // namespace TilesetImport
