// The importer: edited sheets and tiles go back into a set, every byte the viewer does not read
// kept. The edits are made with libpng's own reading and writing, as any image program would
// make them, never with the exporter's writer.

#include "TestSupport.h"

#include "platform/ProcessStatus.h"

#include "exporter/TilesetDiff.h"
#include "exporter/TilesetExport.h"
#include "exporter/TilesetImport.h"
#include "tileset/TilesetOnShow.h"
#include "tileset/TilesetRewrite.h"

#include <png.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <zlib.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

using namespace TilesetFormat;
using TilesetWriter::Bytes;
using TilesetImport::TStatus;

// A file that cannot be opened gives an empty result here, not an error, so callers check the
// status of the step that made the file before they compare its bytes.
Bytes ReadBytes(const std::string& path)
{
    // Binary mode matters: in text mode Windows would turn CR LF pairs into LF and stop at a 0x1A
    // byte, and the comparisons byte for byte would then be made on altered data.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A set with something in every place the viewer does not read: the header's other bytes, the
// palette's fourth bytes, the info section between the tile count and the table and after the
// table, the image section between and after the tiles, sections 2 and 3 that are no zlib
// stream, and bytes after them. Tiles 1 and 2 share one image when shared.
Bytes OddFile(int tiles, uint16_t version = Version124, bool shared = false)
{
    // The version fixes how many entries the address table has room for, and with that where the
    // table starts, so the same value has to size the filler before the table further down.
    const int32_t maxTiles = MaxTilesOf(version);
    const std::vector<Bytes> images = TilesetWriter::PatternTiles(tiles, 7);
    Bytes image = Ramp(100, 0xA0); // not read: no tile starts before 100
    std::vector<int32_t> addresses;
    for (int i = 0; i < tiles; ++i) {
        // Tile 2 takes tile 1's address and adds no bytes, so a shared set holds one image fewer
        // than it has tiles. Sharing needs at least three tiles to take effect.
        if (shared && i == 2) {
            addresses.push_back(addresses[1]);
            continue;
        }
        // The address is taken before the image is appended, so it is the offset of the tile's
        // first byte. With 1024 bytes a tile and a gap of 7, tile 0 lies at 100, tile 1 at 1131
        // and tile 2 at 2162.
        addresses.push_back(static_cast<int32_t>(image.size()));
        image.insert(image.end(), images[static_cast<size_t>(i)].begin(), images[static_cast<size_t>(i)].end());
        image.insert(image.end(), 7, static_cast<uint8_t>(0xEE)); // a gap between tiles
    }
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    info.TileCount = tiles;
    info.Addresses = addresses;
    info.MaxTilesForTable = maxTiles;
    Bytes infoBytes = info.Build();
    // Two bytes for each possible tile lie between the tile count and the address table. They are
    // overwritten in place, so the table keeps its offset, while the 300 bytes after the table are
    // appended and lengthen the section.
    const Bytes middle = Ramp(static_cast<size_t>(2 * maxTiles), 0x33);
    std::copy(middle.begin(), middle.end(), infoBytes.begin() + TileCountOffset + 4);
    const Bytes after = Ramp(300, 0x55);
    infoBytes.insert(infoBytes.end(), after.begin(), after.end());

    TilesetWriter::TTilesetFile file;
    file.VersionWord = version;
    file.SetTitle("Odd \x01\x1b[31m set");
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(infoBytes, 9);
    file.Sections[ImageSection] = TilesetWriter::TSection::Packed(image, 1);
    file.Sections[2] = TilesetWriter::TSection::Raw(Ramp(333, 0x77)); // no zlib stream
    file.Sections[3] = TilesetWriter::TSection::Raw(Ramp(55, 0x99));
    // A declared size that cannot be true. An importer that recomputed the sizes of sections it
    // does not touch would lose the -5, and the comparisons of whole files and of header bytes
    // would fail.
    file.Sections[3].UnpackedSize = -5;
    Bytes bytes = file.Serialize();
    // This has to follow Serialize, which lays out the header. The three ranges step around the
    // magic, the title, the version word and the section sizes, so the set still loads; the value
    // changes from byte to byte (1, 8, 15 and so on), so a shifted copy would show.
    for (auto [from, to] : {std::pair{0, MagicOffset}, {MagicOffset + 4, TitleOffset}, {VersionOffset + 2, SizesOffset}})
        for (int i = from; i < to; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    // These bytes lie past the end of the last section and no size in the header counts them. An
    // importer that wrote only the four sections would drop them.
    const Bytes trailer = Ramp(1000, 0x11);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return bytes;
}

// An image as libpng's simplified interface reads it: RGB, or RGBA.
struct TRgbImage {
    // The rows are packed without padding, Width * 3 bytes each, which is also what libpng assumes
    // when it is given a row stride of 0.
    png_uint_32 Width = 0, Height = 0;
    std::vector<uint8_t> Pixels; // 3 bytes a pixel

    // Gives the address of the red byte, with green and blue after it. There is no range check, so
    // x must be below Width and y below Height. In a sheet 320 wide, pixel (101, 41) is at 3 * (41
    // * 320 + 101) = 39663.
    uint8_t* At(size_t x, size_t y) { return Pixels.data() + 3 * (y * Width + x); }
};

// Palette files are expanded to RGB by libpng, so a test can edit colours without knowing how the
// sheet was stored. The checks are EXPECT because ASSERT can only be used in a function that
// returns void.
TRgbImage ReadRgb(const std::string& path)
{
    png_image image{};
    // libpng refuses an image whose version field is not set before the first call.
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    // The order counts: the begin call fills in the file's own format, and the finish call
    // converts to whatever the field holds by then. PNG_IMAGE_SIZE also depends on it, so the
    // buffer is sized only after this.
    image.format = PNG_FORMAT_RGB;
    TRgbImage rgb;
    rgb.Width = image.width;
    rgb.Height = image.height;
    rgb.Pixels.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.Pixels.data(), 0, nullptr)) << image.message;
    return rgb;
}

// An ASSERT that fails in here ends this helper alone; the calling test runs on with whatever file
// is at that path.
void WriteRgb(const std::string& path, TRgbImage& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = rgb.Width;
    image.height = rgb.Height;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.Pixels.data(), 0, nullptr)) << image.message;
}

// rgb as a palette PNG whose palette holds only the colours used, in the reverse order of
// their first use: what an editor that rebuilds the palette on saving writes.
void WriteReorderedPalette(const std::string& path, TRgbImage& rgb, size_t* entries = nullptr)
{
    // The first pass collects the distinct colours in the order they are met and remembers each
    // one's position; the second turns every pixel into an index into the reversed list.
    std::vector<uint32_t> colours;
    std::map<uint32_t, size_t> order;
    for (size_t i = 0; i < rgb.Pixels.size(); i += 3) {
        const uint32_t c = rgb.Pixels[i] | rgb.Pixels[i + 1] << 8 | rgb.Pixels[i + 2] << 16;
        // emplace adds nothing when the colour is known, so its flag tells first sight from
        // repeats. The position stored is the list's size before the push, which is the place the
        // colour then takes.
        if (order.emplace(c, colours.size()).second)
            colours.push_back(c);
    }
    // An index is one byte and a PNG palette holds no more than 256 entries; with more colours the
    // casts below would wrap.
    ASSERT_LE(colours.size(), 256u);
    std::vector<uint8_t> colourmap, indices;
    // The test happens before the decrement, so the unsigned counter visits the last colour down
    // to colour 0 and stops without running on from a wrapped value.
    for (size_t k = colours.size(); k-- > 0;)
        for (int shift : {0, 8, 16})
            colourmap.push_back(static_cast<uint8_t>(colours[k] >> shift));
    for (size_t i = 0; i < rgb.Pixels.size(); i += 3) {
        const uint32_t c = rgb.Pixels[i] | rgb.Pixels[i + 1] << 8 | rgb.Pixels[i + 2] << 16;
        // The mirror of the reversal above: of three colours, the first one met has position 0 and
        // gets index 3 - 1 - 0 = 2, the last one gets index 0.
        indices.push_back(static_cast<uint8_t>(colours.size() - 1 - order[c]));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = rgb.Width;
    image.height = rgb.Height;
    // In this format the pixel buffer holds one index a pixel and the colours are passed
    // separately, three bytes an entry, so colormap_entries has to match the length of that list.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(colours.size());
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, colourmap.data())) << image.message;
    if (entries)
        *entries = colours.size();
}

// A PNG written through libpng's full interface, for the forms the simplified one does not
// write: rows of raw samples as given.
void WritePng(const std::string& path, int width, int height, int colourType, int depth, bool interlaced,
              const std::function<void(int y, std::vector<uint8_t>& row)>& rowAt,
              const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& alpha = {})
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and the transparency have to be handed over before png_write_info, which is the
    // call that writes these chunks ahead of the image data.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    png_write_info(png, info);
    // libpng gets the whole image at once because an interlaced file goes over the rows in several
    // passes. The outer vector has its full size from the start, so the row pointers gathered
    // below stay valid until the image is written.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        // rowAt must supply the full row, width * channels * depth / 8 bytes, since libpng reads
        // that much from each pointer without knowing the vector's length. Samples of 16 bits go
        // in with the high byte first.
        rowAt(y, rows[static_cast<size_t>(y)]);
        pointers.push_back(rows[static_cast<size_t>(y)].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // libpng does not close a file given to png_init_io. Closing it here also flushes it, so that
    // the import that follows reads the complete PNG.
    std::fclose(file);
}

// Every tile of the set at path as the viewer decodes it.
std::vector<uint8_t> DecodedTiles(const std::string& path)
{
    TTilesetOnShow shown;
    const TOpenResult opened = OpenTilesetOnShow(path, shown, TDrawn::IndicesOnly);
    EXPECT_EQ(opened.Status, TOpenStatus::Opened) << opened.Message();
    // The tiles lie one after another, each row by row, so pixel (x, y) of tile t is at t * 1024 +
    // y * 32 + x. The tests index into the result by this rule: pixel (5, 9) of tile 13 is at
    // 13605.
    std::vector<uint8_t> tiles(shown.Indices.TileCount() * TilePixelCount);
    for (size_t t = 0; t < shown.Indices.TileCount(); ++t)
        shown.Indices.ReadTile(t, tiles.data() + t * TilePixelCount);
    return tiles;
}

// One helper serves both ways of importing: a directory is taken as a folder of tile files, other
// paths as a sheet. A path that does not exist is no directory, so it goes in as a sheet and the
// importer gets to report it missing.
TilesetImport::TResult Import(const std::string& original, const std::string& png, const std::string& output,
                              bool unshare = false, bool palette = false)
{
    TilesetImport::TRequest request;
    request.Original = original;
    (std::filesystem::is_directory(png) ? request.Folder : request.Sheet) = png;
    request.Output = output;
    request.Unshare = unshare;
    request.TakePalette = palette;
    return TilesetImport::ImportTiles(request);
}

// The pixels of the decoded sets a and b that differ, as (tile, x, y).
std::vector<std::tuple<size_t, int, int>> Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Only the tiles both sets have are compared, so a difference in length does not show here.
    // The flat index is split back into its parts: 13605 gives tile 13, x = 13605 % 32 = 5 and y =
    // 293 / 32 = 9.
    std::vector<std::tuple<size_t, int, int>> found;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            found.emplace_back(i / TilePixelCount, static_cast<int>(i % TileSide), static_cast<int>(i % TilePixelCount / TileSide));
    return found;
}

// GoogleTest builds a new fixture object for each test, so each has its own TTempDir and names
// such as original.tnx and new.tnx can be used again without one test meeting another's files.
class Importer : public ::testing::Test {
protected:
    TTempDir Dir;
};

// Exported and put back unchanged, palette or RGB, a set comes back byte for byte, whatever
// lies where the viewer does not read.
TEST_F(Importer, AnUnchangedSheetGivesTheSameBytes)
{
    struct Case {
        std::string name;
        Bytes file;
    };
    // With ten tiles to a sheet row, 23 tiles leave the third row with three tiles and seven empty
    // places, which must not be taken for tiles on the way back.
    const Case cases[] = {
        {"odd set, 1.24", OddFile(30)},
        {"odd set, 1.23, with a partial row", OddFile(23, Version123)},
        {"odd set sharing an image", OddFile(20, Version124, true)},
        {"plain set", TilesetWriter::MakeTileset(TilesetWriter::PatternContent(40)).Serialize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = Dir.Write("original.tnx", c.file);
        // The RGB sheet holds colours only, so here the importer has to find each pixel's index
        // again, while the palette sheet carries indices of its own.
        for (const auto format : {TilesetExport::TFormat::Palette, TilesetExport::TFormat::Rgb}) {
            ASSERT_EQ(TilesetExport::ExportTileset(original, Dir.File("sheet.png"), format).Status, TilesetExport::TStatus::Ok);
            const TilesetImport::TResult result = Import(original, Dir.File("sheet.png"), Dir.File("new.tnx"));
            ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
            // Comparing files asks for more than comparing pixels: an image section packed anew
            // could decode to the same tiles and still have other bytes and another packed size.
            EXPECT_EQ(ReadBytes(Dir.File("new.tnx")), c.file);
        }
        // The tiles go into the directory that also holds original.tnx, sheet.png and new.tnx, so
        // the folder import has to pass over files that are not tiles.
        ASSERT_EQ(TilesetExport::ExportTiles(original, Dir.Path().string()).Status, TilesetExport::TStatus::Ok);
        ASSERT_EQ(Import(original, Dir.Path().string(), Dir.File("new.tnx")).Status, TStatus::Ok);
        EXPECT_EQ(ReadBytes(Dir.File("new.tnx")), c.file);
        // The next set may have fewer tiles. Left in place, tile_0023 to tile_0029 of the set of
        // 30 would make the import into the set of 23 fail as files that are no tile of it.
        for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
            if (entry.path().filename().string().starts_with("tile_"))
                std::filesystem::remove(entry.path());
    }
}

// One pixel changed by an image library: exactly that pixel changes in the decoded set, and
// only the image section's bytes and sizes change in the file; also when the library wrote
// the palette anew in its own order, and when it wrote RGB.
TEST_F(Importer, AOnePixelEditChangesThatPixelOnly)
{
    const Bytes file = OddFile(30);
    const std::string original = Dir.Write("original.tnx", file);
    ASSERT_EQ(TilesetExport::ExportTileset(original, Dir.File("sheet.png")).Status, TilesetExport::TStatus::Ok);
    TRgbImage rgb = ReadRgb(Dir.File("sheet.png"));
    // Tile 13 is at column 3 of row 1: its pixel (5, 9) takes the colour of palette entry 200.
    const TilesetWriter::TStoredColour target = TilesetWriter::DistinctPalette()[200];
    // The sheet position is the tile's corner plus the pixel within the tile: x = 3 * 32 + 5 = 101
    // and y = 32 + 9 = 41.
    uint8_t* pixel = rgb.At(3 * 32 + 5, 32 + 9);
    pixel[0] = target.Red, pixel[1] = target.Green, pixel[2] = target.Blue;
    WriteRgb(Dir.File("rgb.png"), rgb);
    size_t entries = 0;
    WriteReorderedPalette(Dir.File("reordered.png"), rgb, &entries);
    // Makes sure that the second picture really has a smaller palette than the set, so that its
    // indices cannot simply be taken over and have to be matched by colour.
    EXPECT_LT(entries, 256u);

    const std::vector<uint8_t> before = DecodedTiles(original);
    for (const char* png : {"rgb.png", "reordered.png"}) {
        SCOPED_TRACE(png);
        const TilesetImport::TResult result = Import(original, Dir.File(png), Dir.File("new.tnx"));
        ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
        EXPECT_EQ(result.ChangedTiles, 1u);
        const std::vector<uint8_t> after = DecodedTiles(Dir.File("new.tnx"));
        ASSERT_EQ(Differences(before, after), (std::vector<std::tuple<size_t, int, int>>{{13, 5, 9}}));
        // Differences tells where the sets differ but not what is there now, so the new index is
        // checked separately.
        EXPECT_EQ(after[13 * TilePixelCount + 9 * 32 + 5], 200);

        // Only the image section and its two sizes differ.
        const Bytes written = ReadBytes(Dir.File("new.tnx"));
        TilesetRewrite::TStoredTileset a, b;
        ASSERT_TRUE(TilesetRewrite::ReadStoredTileset(original, a).Status == TOpenStatus::Opened);
        ASSERT_TRUE(TilesetRewrite::ReadStoredTileset(Dir.File("new.tnx"), b).Status == TOpenStatus::Opened);
        // The file stores no section offsets: each section starts where the one before it ends, so
        // the packed sizes are what locates them. q1 may differ from p1, as the edited image is
        // compressed anew.
        const auto p0 = static_cast<size_t>(a.PackedSizes[0]), p1 = static_cast<size_t>(a.PackedSizes[1]);
        const auto q1 = static_cast<size_t>(b.PackedSizes[1]);
        // Each section has eight bytes of sizes, packed then unpacked, so the skipped range from 8
        // to 15 belongs to section 1. The sizes of the other sections stay under the check, the -5
        // of section 3 among them.
        for (size_t i = 0; i < HeaderSize; ++i)
            if (i < SizesOffset + 8 || i >= SizesOffset + 16) {
                ASSERT_EQ(written[i], file[i]) << "header byte " << i;
            }
        EXPECT_TRUE(std::equal(file.begin() + HeaderSize, file.begin() + static_cast<ptrdiff_t>(HeaderSize + p0),
                               written.begin() + HeaderSize));
        // What follows the image section moves by q1 - p1 but must not change. With both ends
        // given, std::equal also compares the lengths, so a lost or added byte at the end of the
        // file fails too.
        EXPECT_TRUE(std::equal(file.begin() + static_cast<ptrdiff_t>(HeaderSize + p0 + p1), file.end(),
                               written.begin() + static_cast<ptrdiff_t>(HeaderSize + p0 + q1),
                               written.end())) << "sections 2 and 3 and the bytes after them";
        auto image = a.Image;
        // The expected section is built from the original one, with one byte changed. In this set
        // tile 13 starts at 100 + 13 * 1031 = 13503, so the edited byte is at 13503 + 293 = 13796.
        image[static_cast<size_t>(a.Addresses[13]) + 9 * 32 + 5] = 200;
        EXPECT_EQ(b.Image, image) << "every byte of the image section outside the edited pixel";
        EXPECT_EQ(b.UnpackedSizes[1], static_cast<int32_t>(image.size()));
    }
}

// Two entries of one colour stay apart: taken by colour, a pixel keeps the entry it had.
TEST_F(Importer, EntriesOfOneColourKeepTheIndexThePixelHad)
{
    TilesetWriter::TTilesetContent content = TilesetWriter::PatternContent(10);
    // Entries 4 and 9 now look alike, and the first two pixels of tile 0 use one each. In the RGB
    // sheet they cannot be told apart, so a plain search by colour would give both pixels the same
    // entry and change one of them.
    content.Palette[9] = content.Palette[4];
    content.Tiles[0][0] = 4;
    content.Tiles[0][1] = 9;
    const std::string original = Dir.Write("original.tnx", TilesetWriter::MakeTileset(content).Serialize());
    ASSERT_EQ(TilesetExport::ExportTileset(original, Dir.File("sheet.png"), TilesetExport::TFormat::Rgb).Status,
              TilesetExport::TStatus::Ok);
    ASSERT_EQ(Import(original, Dir.File("sheet.png"), Dir.File("new.tnx")).Status, TStatus::Ok);
    EXPECT_EQ(ReadBytes(Dir.File("new.tnx")), ReadBytes(original));
}

// What does not fit is refused, naming what and where, and nothing is written.
TEST_F(Importer, WhatDoesNotFitIsRefusedAndNothingIsWritten)
{
    const std::string original = Dir.Write("original.tnx", OddFile(30));
    ASSERT_EQ(TilesetExport::ExportTileset(original, Dir.File("sheet.png"), TilesetExport::TFormat::Rgb).Status,
              TilesetExport::TStatus::Ok);
    TRgbImage rgb = ReadRgb(Dir.File("sheet.png"));
    // A colour no entry has, at pixel (7, 30) of tile 21.
    std::set<uint32_t> used;
    // Red is in the low byte, the same order in which foreign is taken apart below.
    for (const auto& c : TilesetWriter::DistinctPalette())
        used.insert(c.Red | c.Green << 8 | c.Blue << 16);
    uint32_t foreign = 0;
    // Counts up from black to the first colour that is not in the set. It ends after at most as
    // many steps as the palette has colours.
    while (used.count(foreign))
        ++foreign;
    // Tile 21 is at column 1 of row 2, so its pixel (7, 30) is at x = 32 + 7 = 39 and y = 64 + 30
    // = 94 of the sheet.
    uint8_t* pixel = rgb.At(32 + 7, 64 + 30);
    pixel[0] = static_cast<uint8_t>(foreign), pixel[1] = static_cast<uint8_t>(foreign >> 8), pixel[2] = static_cast<uint8_t>(foreign >> 16);
    WriteRgb(Dir.File("foreign.png"), rgb);
    // Exactly a hash sign, six digits and the closing zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", foreign & 0xFF, foreign >> 8 & 0xFF, foreign >> 16 & 0xFF);

    const auto tall = [&](int y, std::vector<uint8_t>& row) { row.assign(SheetWidth * 3, static_cast<uint8_t>(y)); };
    // Thirty tiles fill three rows of 32 pixels, so the right height is 96; this picture has the
    // right width and is one row of tiles short.
    WritePng(Dir.File("size.png"), SheetWidth, 64, PNG_COLOR_TYPE_RGB, 8, false, tall);
    // 16 bits whose two bytes differ are no exact 8-bit colour.
    const auto inexact = [](int, std::vector<uint8_t>& row) { row.assign(SheetWidth * 6, 0x12); row[1] = 0x13; };
    // Only one sample is off: the low byte of the first pixel's red is 0x13, which makes it
    // 0x1213. The others are 0x1212, which is 0x12 * 257 and so stands for 0x12 exactly.
    WritePng(Dir.File("16.png"), SheetWidth, 96, PNG_COLOR_TYPE_RGB, 16, false, inexact);
    // Byte 4 * 33 + 3 is the alpha of pixel x = 33 in the top row, so pixel (1, 0) of tile 1. The
    // value 254 is the smallest step away from opaque.
    const auto seeThrough = [](int y, std::vector<uint8_t>& row) { row.assign(SheetWidth * 4, 255); if (y == 0) row[4 * 33 + 3] = 254; };
    WritePng(Dir.File("alpha.png"), SheetWidth, 96, PNG_COLOR_TYPE_RGBA, 8, false, seeThrough);
    Bytes truncated = ReadBytes(Dir.File("sheet.png"));
    truncated.resize(truncated.size() / 2);
    Dir.Write("cut.png", truncated);
    Dir.Write("text.png", Bytes{'h', 'e', 'l', 'l', 'o'});

    struct Case {
        std::string png;
        TStatus status;
        std::string error;
    };
    const Case cases[] = {
        {"foreign.png", TStatus::DoesNotFit,
         Dir.File("foreign.png") + ": tile 21, pixel (7, 30) has the colour " + hex + ", which is not in the tileset's palette"},
        {"size.png", TStatus::DoesNotFit,
         Dir.File("size.png") + ": it is 320 x 64 pixels, but the sheet of this set of 30 tiles is 320 x 96"},
        {"16.png", TStatus::BadPng,
         Dir.File("16.png") + ": tile 0, pixel (0, 0) has a 16-bit colour that is no exact 8-bit colour"},
        {"alpha.png", TStatus::BadPng, Dir.File("alpha.png") + ": tile 1, pixel (1, 0) is not fully opaque"},
        {"cut.png", TStatus::BadPng, Dir.File("cut.png") + " is damaged: the file ends before the image does (it is cut short)"},
        {"text.png", TStatus::BadPng, Dir.File("text.png") + " is not a PNG file"},
        {"missing.png", TStatus::BadPng, "Cannot read " + Dir.File("missing.png") + ": No such file or directory"},
    };
    // The cases share one output name that none of them may create, so the check for the file
    // holds for each case without cleaning up in between.
    for (const Case& c : cases) {
        const TilesetImport::TResult result = Import(original, Dir.File(c.png), Dir.File("new.tnx"));
        EXPECT_EQ(result.Status, c.status) << c.png;
        EXPECT_EQ(result.Error, c.error) << c.png;
        EXPECT_FALSE(std::filesystem::exists(Dir.File("new.tnx"))) << c.png;
    }
    // A folder holding a tile of another, larger set is never mixed in.
    std::filesystem::create_directory(Dir.File("tiles"));
    // The tiles of a set of 30 are numbered 0 to 29. The file holds a whole sheet and not a tile,
    // but the expected message is about its name, so the name has to be judged first.
    Dir.Write("tiles/tile_0031.png", ReadBytes(Dir.File("sheet.png")));
    const TilesetImport::TResult result = Import(original, Dir.File("tiles"), Dir.File("new.tnx"));
    EXPECT_EQ(result.Status, TStatus::DoesNotFit);
    EXPECT_EQ(result.Error, Dir.File("tiles") + " holds tile files that are no tile of this set of 30 tiles: tile_0031.png");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("new.tnx")));
}

// A PNG put together chunk by chunk, for what no library would write.
Bytes Chunk(const char* type, const Bytes& data)
{
    // The length comes first, most significant byte first, and counts the data alone, without the
    // type and the checksum: the 13 bytes of an IHDR give 0, 0, 0, 13.
    Bytes out(4);
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(data.size() >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(), static_cast<uInt>(data.size()));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
    return out;
}

// Gives the signature, the IHDR and the PLTE chunk; the caller appends the image data and the end.
// The palette is the one OddFile uses, so an index in such a picture means the same entry in the
// set.
Bytes PaletteHeader(uint32_t width, uint32_t height)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    for (uint32_t v : {width, height})
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
    // After the two sizes come the bit depth of 8 and colour type 3, a palette image, then the
    // standard compression and filter methods and no interlacing.
    header.insert(header.end(), {8, 3, 0, 0, 0});
    const Bytes ihdr = Chunk("IHDR", header);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    Bytes palette;
    for (const auto& c : TilesetWriter::DistinctPalette())
        palette.insert(palette.end(), {c.Red, c.Green, c.Blue});
    const Bytes plte = Chunk("PLTE", palette);
    png.insert(png.end(), plte.begin(), plte.end());
    return png;
}

// A size no sheet has is refused before a row is read, and image data that goes on far past
// the image (a bomb) is never inflated beyond it: memory stays bounded.
TEST_F(Importer, HostilePngsCostBoundedMemory)
{
    const std::string original = Dir.Write("original.tnx", OddFile(10));
    Bytes huge = PaletteHeader(SheetWidth, 0x7fffffff);
    const Bytes end = Chunk("IEND", {});
    // The image data is only the two-byte header of a zlib stream. A reader that went on to the
    // rows would find the stream cut short and report damage, so the size error expected below
    // shows that the size was judged first.
    for (const Bytes& chunk : {Chunk("IDAT", {0x78, 0x01}), end})
        huge.insert(huge.end(), chunk.begin(), chunk.end());
    Dir.Write("huge.png", huge);
    TilesetImport::TResult result = Import(original, Dir.File("huge.png"), Dir.File("new.tnx"));
    EXPECT_EQ(result.Status, TStatus::DoesNotFit);
    EXPECT_EQ(result.Error, Dir.File("huge.png") + ": it is 320 x 2147483647 pixels, but the sheet of this set of 10 tiles is 320 x 32");

    // 32 rows of index 5, then 256 MiB of zeros in the same stream.
    Bytes bomb = PaletteHeader(SheetWidth, 32);
    {
        z_stream zs{};
        // The stream was zeroed above, which leaves the allocator pointers null and makes zlib use
        // its own.
        deflateInit(&zs, 1);
        Bytes packed(size_t(8) << 20);
        zs.next_out = packed.data();
        zs.avail_out = static_cast<uInt>(packed.size());
        Bytes rows;
        // A PNG row is a filter byte, here 0 for no filter, and then one index for each of the 320
        // pixels. The 32 rows make 32 * 321 = 10272 bytes, all that this image needs.
        for (int y = 0; y < 32; ++y) {
            rows.push_back(0);
            rows.insert(rows.end(), SheetWidth, 5);
        }
        zs.next_in = rows.data();
        zs.avail_in = static_cast<uInt>(rows.size());
        deflate(&zs, Z_NO_FLUSH);
        const Bytes zeros(size_t(1) << 20);
        // The zeros go into the same open stream in steps of 1 MiB, and only the last step
        // finishes it, so the image and the surplus form one stream with no boundary between them.
        for (int k = 0; k < 256; ++k) {
            zs.next_in = const_cast<Bytef*>(zeros.data());
            zs.avail_in = static_cast<uInt>(zeros.size());
            deflate(&zs, k == 255 ? Z_FINISH : Z_NO_FLUSH);
            // Input left over would mean that the 8 MiB output buffer is full and the bomb is
            // smaller than intended.
            ASSERT_EQ(zs.avail_in, 0u);
        }
        // The buffer is cut to the bytes zlib produced, so that the chunk's length and checksum
        // cover only the stream.
        packed.resize(zs.total_out);
        deflateEnd(&zs);
        const Bytes idat = Chunk("IDAT", packed);
        bomb.insert(bomb.end(), idat.begin(), idat.end());
        bomb.insert(bomb.end(), end.begin(), end.end());
    }
    Dir.Write("bomb.png", bomb);
    const int64_t before = StatusKb("VmRSS");
    result = Import(original, Dir.File("bomb.png"), Dir.File("new.tnx"));
    ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
    EXPECT_EQ(result.ChangedTiles, 10u);
    const std::vector<uint8_t> tiles = DecodedTiles(Dir.File("new.tnx"));
    // Only index 5 comes back: the surplus zeros after the image have not reached a tile.
    EXPECT_EQ(std::count(tiles.begin(), tiles.end(), 5), static_cast<ptrdiff_t>(tiles.size()));
    // Where the resident size cannot be read, the bound is not checked. Inflating the whole stream
    // into memory would take 256 MiB, four times the limit.
    if (before > 0) {
        EXPECT_LT(StatusKb("VmHWM") - before, 64 * 1024) << "growth of the peak resident size in kB";
    }
}

// What editors write besides 8-bit RGB and palettes: grey of any depth, 16 bits a channel that
// are exact, an opaque alpha, interlaced rows; each is read to the same indices.
TEST_F(Importer, EditorsFormsAreReadExactly)
{
    // A grey palette, so that grey images can say every colour.
    TilesetWriter::TTilesetContent content = TilesetWriter::PatternContent(20);
    // Entry i is grey level i, so a sample's value is at once the colour and the index that is
    // expected back.
    for (size_t i = 0; i < content.Palette.size(); ++i)
        content.Palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0x5A};
    // The pixel is changed, the edited set is saved and the same XOR restores it, so the two sets
    // differ only in tile 4 at pixel (4, 3), as 100 = 3 * 32 + 4.
    content.Tiles[4][100] = static_cast<uint8_t>(content.Tiles[4][100] ^ 0x40);
    const Bytes edited = TilesetWriter::MakeTileset(content).Serialize();
    content.Tiles[4][100] = static_cast<uint8_t>(content.Tiles[4][100] ^ 0x40);
    const std::string original = Dir.Write("original.tnx", TilesetWriter::MakeTileset(content).Serialize());
    const std::vector<uint8_t> want = DecodedTiles(Dir.Write("edited.tnx", edited));

    // The grey level of sheet pixel (x, y) of the edited set.
    const auto level = [&](int x, int y) {
        // Finds the tile from the sheet position, ten tiles to a row. For (132, 3) that is tile 4
        // and place 3 * 32 + 4 = 100, the edited pixel.
        const size_t tile = static_cast<size_t>(y / 32 * 10 + x / 32);
        return want[tile * TilePixelCount + static_cast<size_t>(y % 32 * 32 + x % 32)];
    };
    struct Case {
        std::string name;
        int colourType, depth;
        bool interlaced;
    };
    const Case cases[] = {
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey 16, interlaced", PNG_COLOR_TYPE_GRAY, 16, true},
        {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false},
        {"RGBA 16, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
        {"RGB 8, interlaced", PNG_COLOR_TYPE_RGB, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = c.colourType == PNG_COLOR_TYPE_GRAY ? 1 : c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                             : c.colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
        const bool alpha = (c.colourType & PNG_COLOR_MASK_ALPHA) != 0;
        WritePng(Dir.File("form.png"), SheetWidth, 64, c.colourType, c.depth, c.interlaced, [&](int y, std::vector<uint8_t>& row) {
            row.clear();
            // At 16 bits the level is written twice, so 0x40 becomes 0x4040, which is exact. The
            // last channel of the forms with alpha is 255 in each byte and so fully opaque at
            // either depth.
            for (int x = 0; x < SheetWidth; ++x)
                for (int k = 0; k < channels; ++k)
                    for (int b = 0; b < c.depth / 8; ++b)
                        row.push_back(alpha && k == channels - 1 ? 255 : level(x, y));
        });
        const TilesetImport::TResult result = Import(original, Dir.File("form.png"), Dir.File("new.tnx"));
        ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
        // The pictures are made from the edited set and imported into the original, so tile 4
        // alone may count as changed.
        EXPECT_EQ(result.ChangedTiles, 1u);
        EXPECT_EQ(DecodedTiles(Dir.File("new.tnx")), want);
    }
}

// Tiles sharing one image: edited alike they are written once; edited differently they are
// refused, naming them, unless each is given an image of its own.
TEST_F(Importer, SharedImagesAreRefusedOrUnshared)
{
    const Bytes file = OddFile(20, Version124, true); // tiles 1 and 2 share one image
    const std::string original = Dir.Write("original.tnx", file);
    ASSERT_EQ(TilesetExport::ExportTiles(original, Dir.Path().string()).Status, TilesetExport::TStatus::Ok);
    // Only tile 2's file is edited. Tile 1's file still shows the shared image as it was, so the
    // two files now ask for different bytes in the same place.
    TRgbImage tile = ReadRgb(Dir.File("tile_0002.png"));
    const TilesetWriter::TStoredColour colour = TilesetWriter::DistinctPalette()[77];
    tile.At(0, 0)[0] = colour.Red, tile.At(0, 0)[1] = colour.Green, tile.At(0, 0)[2] = colour.Blue;
    WriteRgb(Dir.File("tile_0002.png"), tile);

    TilesetImport::TResult result = Import(original, Dir.Path().string(), Dir.File("new.tnx"));
    EXPECT_EQ(result.Status, TStatus::CannotTake);
    EXPECT_EQ(result.Error, "Tiles that share one image were edited differently: tile 1 with tile 2. "
                            "--unshare gives each edited tile an image of its own");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("new.tnx")));

    std::vector<uint8_t> want = DecodedTiles(original);
    // The top left pixel of tile 2 is expected to change and tile 1 to stay, which is possible
    // only with separate images.
    want[2 * TilePixelCount] = 77;
    result = Import(original, Dir.Path().string(), Dir.File("new.tnx"), true);
    ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
    EXPECT_EQ(DecodedTiles(Dir.File("new.tnx")), want);
    TilesetRewrite::TStoredTileset a, b;
    ASSERT_TRUE(TilesetRewrite::ReadStoredTileset(original, a).Status == TOpenStatus::Opened);
    ASSERT_TRUE(TilesetRewrite::ReadStoredTileset(Dir.File("new.tnx"), b).Status == TOpenStatus::Opened);
    // Tile 2's image was added at the end; everything before it, and the info section but for
    // tile 2's address, is as it was.
    EXPECT_EQ(b.Addresses[2], static_cast<int32_t>(a.Image.size()));
    EXPECT_TRUE(std::equal(a.Image.begin(), a.Image.end(), b.Image.begin()));
    auto info = a.Info;
    // The table has four bytes a tile, so tile 2's address lies 8 bytes in. It is put into the
    // original info section to make the expected one, and the comparison then covers all the other
    // bytes.
    LittleEndian::PutInt32(info.data() + AddressTableOffset(MaxTiles124) + 8, b.Addresses[2]);
    EXPECT_EQ(b.Info, info);
    b = {}; // its file open, Windows would not let the next import replace it

    // The same edit to both is written once, in place.
    Dir.Write("tile_0001.png", ReadBytes(Dir.File("tile_0002.png")));
    result = Import(original, Dir.Path().string(), Dir.File("new.tnx"));
    ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
    want[1 * TilePixelCount] = 77;
    EXPECT_EQ(DecodedTiles(Dir.File("new.tnx")), want);
}

// The new file is read back before it takes its name: a section packed wrong is caught, and
// nothing is left, not even the temporary file.
TEST_F(Importer, ANewFileThatDoesNotReadBackAsMeantIsRemoved)
{
    const std::string original = Dir.Write("original.tnx", OddFile(20));
    TilesetRewrite::TStoredTileset stored;
    ASSERT_TRUE(TilesetRewrite::ReadStoredTileset(original, stored).Status == TOpenStatus::Opened);
    TilesetRewrite::TEdits edits;
    edits.Tiles = stored.Tiles;
    edits.Given.assign(stored.TileCount(), true);
    // A real edit is needed, so that there is a new image section to pack and the faulty codec
    // comes into play.
    edits.Tiles[5 * TilePixelCount + 7] ^= 0x10;
    TilesetRewrite::TCodec faulty;
    // The codec reports success and gives a valid stream, but of altered data. The last byte is in
    // the gap after the last tile, so the decoded tiles are all as meant and only a comparison of
    // the whole section finds the fault.
    faulty.Deflate = [](const uint8_t* data, size_t size, TilesetRewrite::TBytes& out) {
        TilesetWriter::Bytes wrong(data, data + size);
        wrong[size - 1] ^= 1; // a byte no tile reads
        const TilesetWriter::Bytes packed = TilesetWriter::Deflate(wrong);
        out.insert(out.end(), packed.begin(), packed.end());
        return true;
    };
    const TilesetRewrite::TRewriteResult result = TilesetRewrite::RewriteTileset(stored, edits, Dir.File("new.tnx"), faulty);
    EXPECT_EQ(result.Status, TilesetRewrite::TRewriteStatus::CheckFailed);
    EXPECT_EQ(result.Message, "The new file did not read back as meant (the image section differs), so it was not written");
    // Each name other than original.tnx adds one, so the count covers the output and a temporary
    // file of whatever name.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
        files += entry.path().filename() != "original.tnx";
    EXPECT_EQ(files, 0u);
}

// --palette takes the PNG's palette, fourth bytes kept; the indices stay.
TEST_F(Importer, ThePalettePngsPaletteCanBeTaken)
{
    const Bytes file = OddFile(10);
    const std::string original = Dir.Write("original.tnx", file);
    std::vector<png_color> palette;
    for (const auto& c : TilesetWriter::DistinctPalette())
        palette.push_back({c.Red, c.Green, c.Blue});
    palette[3] = {1, 2, 3};
    const std::vector<uint8_t> tiles = DecodedTiles(original);
    // The picture holds the set's own indices, ten tiles side by side: tile x / 32, place y * 32 +
    // x % 32. Only the palette differs from the original.
    WritePng(Dir.File("p.png"), SheetWidth, 32, PNG_COLOR_TYPE_PALETTE, 8, false, [&](int y, std::vector<uint8_t>& row) {
        row.clear();
        for (int x = 0; x < SheetWidth; ++x)
            row.push_back(tiles[static_cast<size_t>(x / 32) * TilePixelCount + static_cast<size_t>(y * 32 + x % 32)]);
    }, palette);
    const TilesetImport::TResult result = Import(original, Dir.File("p.png"), Dir.File("new.tnx"), false, true);
    ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
    EXPECT_EQ(DecodedTiles(Dir.File("new.tnx")), tiles);
    TilesetRewrite::TStoredTileset a, b;
    ASSERT_TRUE(TilesetRewrite::ReadStoredTileset(original, a).Status == TOpenStatus::Opened);
    ASSERT_TRUE(TilesetRewrite::ReadStoredTileset(Dir.File("new.tnx"), b).Status == TOpenStatus::Opened);
    auto info = a.Info;
    // The info section begins with the palette, four bytes an entry, so entry 3 is at bytes 12 to
    // 15, and byte 15 is the one that must stay.
    info[12] = 1, info[13] = 2, info[14] = 3; // entry 3; its fourth byte stays
    EXPECT_EQ(b.Info, info);
    EXPECT_EQ(b.Image, a.Image);
}

// The diff tells the tiles and the palette entries that differ, and marks the tiles on a sheet.
TEST_F(Importer, TheDiffTellsWhatDiffers)
{
    TilesetWriter::TTilesetContent content = TilesetWriter::PatternContent(25);
    // The title holds an escape and a bell character, which a terminal would act on. The expected
    // output below shows them spelt out as \x1B and \x07.
    content.Title = "Odd \x1b]0;title\x07";
    const std::string a = Dir.Write("a.tnx", TilesetWriter::MakeTileset(content).Serialize());
    // Flipping the lowest bit makes sure that the index differs. One pixel in tile 3, two in tile
    // 4 and one in tile 9 give the three tiles and four pixels expected below, with neighbours 3
    // and 4 joined into a range.
    content.Tiles[3][10] ^= 1;
    content.Tiles[4][10] ^= 1;
    content.Tiles[4][11] ^= 1;
    content.Tiles[9][0] ^= 1;
    content.Palette[17].Red ^= 0xFF;
    content.Palette[18].Fourth ^= 0xFF; // not read, so no difference
    // Two copies of tile 0 are added at the end, so tiles 25 and 26 exist only in the second set.
    content.Tiles.resize(27, content.Tiles[0]);
    const std::string b = Dir.Write("b.tnx", TilesetWriter::MakeTileset(content).Serialize());
    TilesetDiff::TOptions options = TilesetDiff::ParseArguments({a, b, "--png", Dir.File("marked.png")});
    ASSERT_EQ(options.Error, "");
    std::ostringstream out, err;
    // Run returns 1 when the sets differ, 0 when they are the same and 2 when one cannot be read,
    // which the three calls in this test go through.
    EXPECT_EQ(TilesetDiff::Run(options, out, err), 1);
    const auto palette = TilesetWriter::DistinctPalette();
    char entry[64];
    std::snprintf(entry, sizeof entry, "  17: #%02X%02X%02X -> #%02X%02X%02X\n", palette[17].Red, palette[17].Green,
                  palette[17].Blue, palette[17].Red ^ 0xFF, palette[17].Green, palette[17].Blue);
    EXPECT_EQ(out.str(), "A: " + a + "   //   Name: Odd \\x1B]0;title\\x07   //   Version: 1.24   //   Tiles: 25\n"
                         "B: " + b + "   //   Name: Odd \\x1B]0;title\\x07   //   Version: 1.24   //   Tiles: 27\n"
                         "Tiles that differ: 3 (3-4, 9), 4 pixels\nTiles only in B: 2 (25-26)\n"
                         "Palette entries that differ: 1\n" + entry);
    EXPECT_EQ(err.str(), "");
    const TRgbImage marked = ReadRgb(Dir.File("marked.png"));
    EXPECT_EQ(marked.Width, 320u);
    // Twenty-seven tiles need three rows of 32 pixels.
    EXPECT_EQ(marked.Height, 96u);

    std::ostringstream same;
    EXPECT_EQ(TilesetDiff::Run(TilesetDiff::ParseArguments({a, a}), same, err), 0);
    EXPECT_NE(same.str().find("The tiles and the palette are the same."), std::string::npos);
    EXPECT_EQ(TilesetDiff::Run(TilesetDiff::ParseArguments({a, Dir.File("missing.tnx")}), same, err), 2);
    // The three runs share err. The exact match shows that only the last one wrote to it, and that
    // the message names the set that failed.
    EXPECT_EQ(err.str(), "tileset-diff: " + Dir.File("missing.tnx") + ": Error with reading the File\n");
}

#ifndef _WIN32
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TRun {
    // Stays -1 for a program that did not exit by itself, for example one ended by a signal, so it
    // cannot be mistaken for an exit status.
    int Status = -1;
    std::string Out, Err;
};

TRun RunImport(const TTempDir& dir, const std::string& arguments)
{
    const std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
    // The program runs inside the test's directory, so arguments and messages can use bare file
    // names. The XDG variables point there too, away from the user's own folders. The paths stand
    // in single quotes and must not contain one; the arguments are left for the shell to split.
    const std::string line = "cd '" + dir.Path().string() + "' && XDG_RUNTIME_DIR='" + dir.Path().string() +
                             "' XDG_CONFIG_HOME='" + dir.Path().string() + "' '" TNX_IMPORT_PROGRAM "' " + arguments +
                             " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(line.c_str());
    // system returns a wait status, from which the exit code has to be taken. Both texts are read
    // here, before their files are removed, and those must go so that they do not show in a later
    // listing of the directory.
    TRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

// The program: its statuses and messages, --tile, and --in-place, which replaces the set in
// one step keeping its permissions.
TEST(ImporterProgram, StatusesAndInPlace)
{
    TTempDir dir;
    const Bytes file = OddFile(20);
    dir.Write("set.tnx", file);
    ::chmod(dir.File("set.tnx").c_str(), 0640);
    TilesetWriter::TTilesetFile unknown = TilesetWriter::MakeTileset(TilesetWriter::PatternContent(10));
    // The rest of this set is well formed, so the version word is the only reason to refuse it.
    unknown.VersionWord = 2;
    dir.Write("unknown.tnx", unknown.Serialize());
    ASSERT_EQ(TilesetExport::ExportTileset(dir.File("set.tnx"), dir.File("sheet.png")).Status, TilesetExport::TStatus::Ok);
    ASSERT_EQ(TilesetExport::ExportTiles(dir.File("set.tnx"), dir.Path().string()).Status, TilesetExport::TStatus::Ok);
    TRgbImage tile = ReadRgb(dir.File("tile_0007.png"));
    // Pixel (1, 1) is at 33 in the tile. One more than its index is always another index, as 255
    // wraps to 0, so the edit is a real change whatever the pattern holds there.
    const uint8_t other = static_cast<uint8_t>(DecodedTiles(dir.File("set.tnx"))[7 * TilePixelCount + 33] + 1);
    const TilesetWriter::TStoredColour colour = TilesetWriter::DistinctPalette()[other];
    tile.At(1, 1)[0] = colour.Red, tile.At(1, 1)[1] = colour.Green, tile.At(1, 1)[2] = colour.Blue;
    // The edited tile gets a name of its own and is passed with --tile, while tile_0007.png keeps
    // the original picture.
    WriteRgb(dir.File("seven.png"), tile);

    struct Case {
        std::string arguments;
        int status;
        std::string out, err;
    };
    // The order counts. The first case makes new.tnx, an untouched copy that is needed after the
    // loop, and --in-place comes after the cases that rely on set.tnx being as it was. The failing
    // cases that name an output use new2.tnx, so one check afterwards covers them.
    const Case cases[] = {
        {"set.tnx sheet.png -o new.tnx", 0, "new.tnx: nothing changed, the same bytes as set.tnx\n", ""},
        {"missing.tnx sheet.png -o new2.tnx", 3, "",
         "tileset-import: missing.tnx: Error with reading the File: No such file or directory\n"},
        {"unknown.tnx sheet.png -o new2.tnx", 5, "", "tileset-import: unknown.tnx: Unknown TileSetVersion\n"},
        {"set.tnx sheet.png", 2, "",
         "tileset-import: name the new file with -o NEW.tnx, or replace the tileset with --in-place\n"
         "Try 'tileset-import --help'.\n"},
        {"set.tnx sheet.png -o set.tnx", 2, "",
         "tileset-import: set.tnx is the tileset itself; --in-place replaces it\nTry 'tileset-import --help'.\n"},
        {"set.tnx --tile 20 seven.png -o new2.tnx", 8, "", "tileset-import: There is no tile 20: the set has 20 tiles\n"},
        {"set.tnx sheet.png -o nowhere/new2.tnx", 9, "",
         "tileset-import: Cannot write nowhere/new2.tnx: No such file or directory\n"},
        {"-q set.tnx --tile 7 seven.png --in-place", 0, "", ""},
        {"--version", 0, "tileset-import 1.0.0\n", ""},
    };
    for (const Case& c : cases) {
        const TRun run = RunImport(dir, c.arguments);
        EXPECT_EQ(run.Status, c.status) << c.arguments;
        EXPECT_EQ(run.Out, c.out) << c.arguments;
        EXPECT_EQ(run.Err, c.err) << c.arguments;
    }
    EXPECT_EQ(ReadBytes(dir.File("new.tnx")), file);
    EXPECT_FALSE(std::filesystem::exists(dir.File("new2.tnx")));
    struct stat status {};
    ASSERT_EQ(::stat(dir.File("set.tnx").c_str(), &status), 0);
    // Only the permission bits are compared, without the file type. A new file put in the old
    // one's place would have the process's default mode unless the mode was carried over.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // set.tnx has been replaced by now, so new.tnx, just shown to equal the original, serves as
    // the state before the edit.
    const std::vector<uint8_t> before = DecodedTiles(dir.File("new.tnx"));
    const auto changed = Differences(before, DecodedTiles(dir.File("set.tnx")));
    EXPECT_EQ(changed, (std::vector<std::tuple<size_t, int, int>>{{7, 1, 1}}));
    // Collects the names that start with a dot, where a hidden temporary file from one of the
    // runs, failed or not, would show.
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().starts_with("."))
            left.insert(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << "a temporary file was left behind";
}
#endif

} // namespace
