#include "Thumbnail.h"

#include "exporter/ArgumentReader.h"
#include "exporter/PngSheet.h"
#include "platform/FileCommit.h"
#include "tileset/TilesetOnShow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <new>
#include <sstream>

namespace Thumbnail {

using namespace HackTileset;
using namespace TilesetFormat;
using TilesetExport::TResult;
using TilesetExport::TStatus;

namespace {

TResult Failure(TStatus status, std::string error)
{
    return {status, "", std::move(error)};
}

constexpr char MessageNoPreview[] =
    "The tileset is damaged: its palette or tile images could not be unpacked, so it gets no preview";

TResult OpenFailure(const TOpenResult& opened)
{
    switch (opened.Status) {
    case TOpenStatus::CannotOpen:
        return Failure(TStatus::CannotOpen, opened.Message());
    case TOpenStatus::NotATileset:
        return Failure(TStatus::NotATileset, opened.Message());
    case TOpenStatus::UnknownVersion:
        return Failure(TStatus::UnknownVersion, opened.Message());
    case TOpenStatus::BadTileCount:
        return Failure(TStatus::DamagedTileset, opened.Message());
    default:
        return Failure(TStatus::Failed, opened.Message());
    }
}

// The source pixels that target pixel j covers along one side, and how much of each.
struct TSpan {
    int First = 0;
    std::vector<double> Weights; // summing to 1
};

std::vector<TSpan> AreaSpans(int source, int target)
{
    const double scale = static_cast<double>(source) / target;
    std::vector<TSpan> spans(static_cast<size_t>(target));
    for (int j = 0; j < target; ++j) {
        const double low = j * scale;
        const double high = std::min<double>(source, (j + 1) * scale);
        TSpan& span = spans[static_cast<size_t>(j)];
        span.First = static_cast<int>(low);
        for (int i = span.First; i < source && i < high; ++i)
            span.Weights.push_back((std::min<double>(high, i + 1) - std::max<double>(low, i)) / scale);
    }
    return spans;
}

uint8_t Channel(uint32_t colour, int shift)
{
    return static_cast<uint8_t>(colour >> shift);
}

// The tiles the preview shows drawn as the sheet draws them, colours looked up in the palette.
void DrawPreviewTiles(const TTilesetOnShow& tileset, size_t count, int columns, TBitmap32& preview)
{
    const int rows = static_cast<int>((count + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
    preview.SetSize(columns * TileSide, rows * TileSide);
    std::array<uint32_t, PaletteEntries> colours;
    for (size_t c = 0; c < colours.size(); ++c)
        colours[c] = SheetColour(tileset.Palette[c]);
    std::array<uint8_t, TilePixelCount> tile;
    for (size_t i = 0; i < count; ++i) {
        tileset.Indices.ReadTile(i, tile.data());
        const uint8_t* indices = tile.data();
        const int left = static_cast<int>(i % static_cast<size_t>(columns)) * TileSide;
        const int top = static_cast<int>(i / static_cast<size_t>(columns)) * TileSide;
        for (int y = 0; y < TileSide; ++y, indices += TileSide) {
            uint32_t* row = preview.ScanLine(top + y) + left;
            for (int x = 0; x < TileSide; ++x)
                row[x] = colours[indices[x]];
        }
    }
}

} // namespace

void ReduceByAveraging(const TBitmap32& source, TBitmap32& target)
{
    const std::vector<TSpan> across = AreaSpans(source.Width(), target.Width());
    const std::vector<TSpan> down = AreaSpans(source.Height(), target.Height());
    for (int y = 0; y < target.Height(); ++y) {
        const TSpan& rows = down[static_cast<size_t>(y)];
        uint32_t* out = target.ScanLine(y);
        for (int x = 0; x < target.Width(); ++x) {
            const TSpan& columns = across[static_cast<size_t>(x)];
            double red = 0, green = 0, blue = 0;
            for (size_t r = 0; r < rows.Weights.size(); ++r) {
                const uint32_t* in = source.ScanLine(rows.First + static_cast<int>(r)) + columns.First;
                for (size_t c = 0; c < columns.Weights.size(); ++c) {
                    const double weight = rows.Weights[r] * columns.Weights[c];
                    red += weight * Channel(in[c], 0);
                    green += weight * Channel(in[c], 8);
                    blue += weight * Channel(in[c], 16);
                }
            }
            const auto level = [](double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
            out[x] = MakeColor(level(red), level(green), level(blue));
        }
    }
}

TResult DrawThumbnail(const std::string& input, int size, TBitmap32& thumbnail)
{
    // The palette and the tile table come from the info section; of the image section only
    // as much is inflated as the tiles shown need, and only those tiles are drawn: neither
    // the whole sheet nor every tile's colours are made.
    TTilesetOnShow tileset;
    const TOpenResult opened = OpenTilesetOnShow(input, tileset, TDrawn::Preview, PreviewRows * TilesPerRow);
    if (!opened.Shown())
        return OpenFailure(opened);
    const size_t tiles = tileset.TileAddresses.size();
    const size_t shown =
        tiles < TilesPerRow ? tiles : std::min<size_t>(tiles / TilesPerRow, PreviewRows) * TilesPerRow;
    // An info section that could not be unpacked leaves nothing true to show (a black
    // palette), and an image section that broke off before the first tile shown inflated
    // whole would give a flat picture that only misleads: the file manager keeps its own
    // icon. Otherwise the tiles that inflated whole are shown, as the viewer shows them.
    if (opened.Status == TOpenStatus::Damaged) {
        bool any = false;
        for (size_t i = 0; i < shown && !any; ++i)
            any = tileset.Indices.Holds(i);
        if (!any)
            return Failure(TStatus::Damaged, MessageNoPreview);
    }
    if (tiles == 0)
        return Failure(TStatus::NothingToWrite, TilesetExport::MessageNothingToWrite);
    TBitmap32 preview;
    try {
        DrawPreviewTiles(tileset, shown, static_cast<int>(std::min<size_t>(tiles, TilesPerRow)), preview);
    } catch (const std::bad_alloc&) {
        return OpenFailure({TOpenStatus::OutOfMemory});
    }
    // Never enlarged: a file manager scales up itself if it must, and would blur the tiles.
    const int longest = std::max(preview.Width(), preview.Height());
    if (longest <= size) {
        thumbnail = std::move(preview);
        return {};
    }
    const auto side = [&](int length) { return std::max(1, static_cast<int>(int64_t(length) * size / longest)); };
    thumbnail.SetSizeForOverwrite(side(preview.Width()), side(preview.Height()));
    ReduceByAveraging(preview, thumbnail);
    return {};
}

TResult WriteThumbnail(const std::string& input, const std::string& output, int size)
{
    std::error_code ignored; // false when either does not exist
    if (std::filesystem::equivalent(input, output, ignored))
        return Failure(TStatus::WriteFailed, "Cannot write " + output + ": it is the input file");
    TBitmap32 thumbnail;
    if (TResult drawn = DrawThumbnail(input, size, thumbnail); drawn.Status != TStatus::Ok)
        return drawn;
    // Whole in memory first, then into the output file itself: a file manager may hold that
    // file open and read the preview through its descriptor once this program has ended.
    std::ostringstream png;
    if (const TilesetExport::TWriteResult written = TilesetExport::WriteSheetPng(thumbnail, png); !written.Ok())
        return Failure(written.Status == TilesetExport::TWriteStatus::OutOfMemory ? TStatus::Failed : TStatus::WriteFailed,
                       written.Message);
    if (const FileCommit::TResult written = FileCommit::WriteInPlace(output, png.view()); !written.Ok())
        return Failure(TStatus::WriteFailed, "Cannot write " + output + ": " + written.Message());
    return {};
}

TThumbnailOptions ParseThumbnailArguments(const std::vector<std::string>& arguments)
{
    TThumbnailOptions options;
    const auto usage = UsageError<TThumbnailOptions>;
    std::vector<std::string> names;
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        const std::string& argument = reader.Argument();
        switch (reader.Kind()) {
        case TArgumentReader::TKind::Operand:
            names.push_back(argument);
            continue;
        case TArgumentReader::TKind::Help:
            options.Help = true;
            return options;
        case TArgumentReader::TKind::Version:
            options.Version = true;
            return options;
        case TArgumentReader::TKind::Option:
            break;
        }
        if (argument == "-s" || reader.Named("--size")) {
            std::string text;
            if (argument.size() > 7) {
                text = argument.substr(7);
            } else if (reader.Left() > 0) {
                text = reader.Ahead(1);
                reader.Skip(1);
            } else {
                return usage(argument + " needs a size in pixels");
            }
            int size = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
            if (error != std::errc() || end != text.data() + text.size() || size < 1)
                return usage("the size is a whole number of pixels from 1 up, not '" + text + "'");
            options.Size = size;
        } else {
            return usage("unknown option " + argument);
        }
    }
    if (names.size() != 2)
        return usage("an input tileset and an output PNG are needed");
    options.Input = names[0];
    options.Output = names[1];
    return options;
}

std::string ThumbnailHelpText()
{
    return R"(Usage: tileset-thumbnailer [-s SIZE] INPUT.tnx OUTPUT.png

Writes the preview a file manager shows for a Tarnix tileset: the first ten rows of its
sheet (ten tiles a row, as the viewer shows them), or the tiles of a set of fewer than
ten, reduced by averaging so that neither side is larger than SIZE pixels, and never
enlarged. The preview is made whole, then written into OUTPUT itself (which a file
manager may hold open), never part of it; OUTPUT must be a regular file, or be made.
Desktops call it through its .thumbnailer file.

Options:
  -s, --size SIZE  the largest side in pixels (default 128)
  -h, --help       print this help
  --version        print the program's version
  --               every argument after it is a file name

Exit status: 0 written; otherwise no preview, with the statuses of tileset-export:
2 wrong arguments, 3 "Error with reading the File", 4 "Not detected a TileSet",
5 "Unknown TileSetVersion", 7 and 10 a damaged tileset, 8 no tiles, 9 the PNG
could not be written, 1 any other failure.
)";
}

} // namespace Thumbnail
