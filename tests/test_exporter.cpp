/*
 * Exercises the tileset exporter from three sides: by calling its functions, by parsing argument
 * lists and running the jobs they give, and by starting the real program through a shell. Inputs
 * are built in memory, sometimes with one field spoiled, and written to a temporary folder; the
 * PNGs that come out are read back with libpng and compared pixel by pixel with the content they
 * were built from. Besides statuses and messages, many tests compare the folder's listing, so a
 * leftover temporary file fails them. Tests that need POSIX permissions, size limits, signals or a
 * shell are compiled only outside Windows.
 */
#include "TestSupport.h"

#include "tileset/Hack.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"
#include "exporter/TilesetExport.h"
#include "platform/FileCommit.h"
#include "platform/Utf8Path.h"

#include "AllocationFailure.h"
#include "exporter/PngSheet.h"

#include <png.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <thread>


namespace {

using namespace TilesetExport;
using namespace TilesetFormat;
using TilesetWriter::Bytes;
using HackTileset::MessageDamaged;

// The seed picks the pattern, so tests that need distinct sets pass their own, while equal
// arguments give content that can be built again and compared. Zero tiles is a legal count here
// and stands for an empty set in several tests.
TilesetWriter::TTilesetContent Content(int tiles, uint16_t version = Version124, uint32_t seed = 1)
{
    TilesetWriter::TTilesetContent c = TilesetWriter::PatternContent(tiles, version, seed);
    // The accented letter is the single byte E9 here, while the expected lines in the tests spell
    // it C3 A9, so each comparison of a status line also checks the conversion to UTF-8. The space
    // after the escape ends it; a letter from A to F there would be taken as another hex digit.
    c.Title = "Caf\xE9 Castle"; // Windows-1252
    return c;
}

// A file of 10 tiles whose stored tile count is count.
TilesetWriter::TTilesetFile WithTileCount(int32_t count)
{
    // The info section is rebuilt and packed again rather than patched in its stored form, so it
    // still inflates. The failure a test then sees comes from the count itself, not from a section
    // that cannot be unpacked.
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(Content(10));
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    info.TileCount = count;
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    return file;
}

// The file cut to numerator / denominator of its length, plus extra bytes, as by an
// interrupted copy.
Bytes CutAt(const TilesetWriter::TTilesetFile& file, size_t numerator, size_t denominator, size_t extra = 0)
{
    Bytes bytes = file.Serialize();
    // Multiplying before dividing keeps the fraction exact to the byte: 1000 bytes at 2 / 3 give
    // 666. With a numerator of 0 just the extra bytes remain, which is how a cut at a fixed offset
    // from the start is asked for.
    bytes.resize(bytes.size() * numerator / denominator + extra);
    return bytes;
}

// The pixels lie row by row from the top, three bytes each with no padding, so pixel x,y starts at
// 3 * (y * Width + x). Format is what the file declared, not the layout of Rgb.
struct TPng {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    png_uint_32 Format = 0;
    Bytes Rgb;
};

// Reads a PNG back as 8-bit RGB, recording the format the file itself has.
TPng ReadPng(const std::string& path)
{
    // The simplified libpng interface wants the structure zeroed and its version set before the
    // first call; otherwise the call refuses it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("not a readable PNG: " + path);
    // The file's own format has to be saved now, because the next line overwrites the field with
    // the layout wanted for decoding. Without this copy a palette file could not be told from an
    // RGB one.
    TPng png{image.width, image.height, image.format, {}};
    image.format = PNG_FORMAT_RGB;
    // The size macro reads the format from the image, so it may be used only after the format has
    // been set. A sheet of 320 by 96 pixels gives 320 * 96 * 3 = 92,160 bytes.
    png.Rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the callers' index arithmetic relies
    // on. No colour map is passed since the requested layout is plain RGB; palette files are
    // translated into colours here.
    if (!png_image_finish_read(&image, nullptr, png.Rgb.data(), 0, nullptr))
        throw std::runtime_error("the PNG did not decode: " + path);
    return png;
}

// Indices has one byte for each pixel, with x,y at y * Width + x. ColourType starts at -1, which
// is no PNG colour type, so a result that was not filled in cannot pass for a greyscale image,
// whose type is 0.
struct TIndexedPng {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int ColourType = -1;
    int BitDepth = 0;
    std::vector<png_color> Palette;
    Bytes Indices;
};

// Reads a palette PNG as it is stored: its palette and its indices, untranslated.
TIndexedPng ReadIndexedPng(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    // With null handlers libpng uses its own: an error prints a message and jumps to the place
    // marked by setjmp below instead of returning.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Declared before setjmp on purpose. A jump back must not skip the life of an object with a
    // destructor; placed here, the result is still alive after the jump and the throw destroys it
    // in the normal way.
    TIndexedPng result;
    // Reached a second time, with a nonzero value, when any later libpng call fails. The read
    // structures and the file are released by hand first, because nothing else owns them when the
    // exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        throw std::runtime_error("not a readable PNG: " + path);
    }
    png_init_io(png, file);
    png_read_info(png, info);
    result.Width = png_get_image_width(png, info);
    result.Height = png_get_image_height(png, info);
    result.ColourType = png_get_color_type(png, info);
    result.BitDepth = png_get_bit_depth(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    // The palette pointer refers to memory held by libpng, so the entries are copied before the
    // structures are destroyed. A file without a palette chunk leaves the vector empty, which the
    // size check in the palette test would catch.
    if (png_get_PLTE(png, info, &colours, &count) & PNG_INFO_PLTE)
        result.Palette.assign(colours, colours + count);
    // One byte for each pixel is enough only for 8-bit palette images, since no transformation is
    // asked of libpng. Callers must therefore pass sheets or tiles written in the palette format.
    result.Indices.resize(size_t(result.Width) * result.Height);
    for (png_uint_32 y = 0; y < result.Height; ++y)
        png_read_row(png, result.Indices.data() + size_t(y) * result.Width, nullptr);
    // Reads on past the last row to the end of the file, so that damage after the pixels is
    // reported too rather than passing unseen.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return result;
}

// Gives bare names of everything directly in the folder, subfolders and hidden entries included,
// without descending. A set is used because the iterator's order is unspecified, and comparing
// whole sets shows both missing files and unexpected ones such as temporary files.
std::set<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Binary mode keeps zero bytes and line ends as they are, so PNGs and palette files can be
// compared byte for byte. A file that cannot be opened gives an empty string, not an error, so
// tests that care about existence check that separately.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GoogleTest makes a new fixture object for each test, so every test has a folder of its own and
// may use plain names such as set.tnx without disturbing another.
class Exporter : public ::testing::Test {
protected:

    // Gives the path to hand to the exporter. Loops write the same name again and count on the
    // earlier content being replaced.
    std::string Write(const std::string& name, const TilesetWriter::TTilesetFile& file)
    {
        return FDir.Write(name, file.Serialize());
    }

    TTempDir FDir;
};

// Runs each of the two versions in both formats. Of 37 tiles the sheet shows 37 / 10 = 3 full
// rows, that is 30 tiles on 3 * 32 = 96 lines of 10 * 32 = 320 pixels, and the status line counts
// those 30, not the 37 in the file.
TEST_F(Exporter, ThePngShowsEveryTileOfTheFullRowsPixelForPixel)
{
    for (const uint16_t version : {Version124, Version123}) {
        for (const TFormat format : {TFormat::Rgb, TFormat::Palette}) {
            // The version doubles as the seed, so the two versions get different patterns and a
            // sheet left from an earlier pass cannot be mistaken for the new one.
            const TilesetWriter::TTilesetContent content = Content(37, version, version);
            const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(content));
            const std::string output = FDir.File("set.png");

            const TResult result = ExportTileset(input, output, format);
            ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
            EXPECT_EQ(result.Output, std::string("File: set.tnx   //   Name: Caf\xC3\xA9 Castle   //   Version: ") +
                                         VersionLabel(MaxTilesOf(version)) +
                                         "   //   Tilecount: 30");

            const TPng png = ReadPng(output);
            EXPECT_EQ(png.Format, static_cast<png_uint_32>(format == TFormat::Rgb ? PNG_FORMAT_RGB
                                                                                   : PNG_FORMAT_RGB_COLORMAP))
                << "8-bit RGB, no alpha; or a palette";
            ASSERT_EQ(png.Width, 320u);
            ASSERT_EQ(png.Height, 96u); // three full rows; tiles 30 to 36 are not shown
            for (png_uint_32 y = 0; y < png.Height; ++y)
                for (png_uint_32 x = 0; x < png.Width; ++x) {
                    const size_t tile = y / 32 * 10 + x / 32;
                    const auto& colour = content.Palette[content.Tiles[tile][(y % 32) * 32 + x % 32]];
                    const uint8_t* p = png.Rgb.data() + 3 * (size_t(y) * png.Width + x);
                    // The fatal form stops at the first wrong pixel. Otherwise one shifted row
                    // could print a failure for each of the 30,720 pixels.
                    ASSERT_TRUE(p[0] == colour.Red && p[1] == colour.Green && p[2] == colour.Blue)
                        << "pixel " << x << "," << y << " version " << version;
                }
        }
    }
}

// The palette PNG holds the tileset's 256 colours and every pixel's index as the file has it,
// even where two entries have the same colour; read as colours it equals the RGB PNG.
TEST_F(Exporter, ThePalettePngKeepsThePaletteAndTheIndices)
{
    // 4096 tiles give 409 full rows, 13,088 lines high, and leave six tiles out. This is big
    // enough to exercise the writing of large sheets, unlike the sets of a few rows used
    // elsewhere.
    TilesetWriter::TTilesetContent content = Content(4096, Version124, 5);
    // Tiles 3 and 4 become flat areas of indices 7 and 200, which now look alike. An exporter that
    // merged equal colours, or looked an index up by its colour, would still give a correct RGB
    // sheet; just the comparison of stored indices below would show the mistake.
    content.Palette[7] = content.Palette[200]; // one colour, two indices
    content.Tiles[3].assign(content.Tiles[3].size(), 7);
    content.Tiles[4].assign(content.Tiles[4].size(), 200);
    const std::string input = Write("big.tnx", TilesetWriter::MakeTileset(content));
    ASSERT_EQ(ExportTileset(input, FDir.File("rgb.png"), TFormat::Rgb).Status, TStatus::Ok);
    ASSERT_EQ(ExportTileset(input, FDir.File("palette.png"), TFormat::Palette).Status, TStatus::Ok);

    const TIndexedPng indexed = ReadIndexedPng(FDir.File("palette.png"));
    EXPECT_EQ(indexed.ColourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(indexed.BitDepth, 8);
    // Fatal, because the loop that follows reads all 256 entries without looking at the size
    // again.
    ASSERT_EQ(indexed.Palette.size(), 256u);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_TRUE(indexed.Palette[i].red == content.Palette[i].Red && indexed.Palette[i].green == content.Palette[i].Green &&
                    indexed.Palette[i].blue == content.Palette[i].Blue)
            << "entry " << i;
    ASSERT_EQ(indexed.Width, 320u);
    ASSERT_EQ(indexed.Height, 409u * 32);
    for (png_uint_32 y = 0; y < indexed.Height; ++y)
        for (png_uint_32 x = 0; x < indexed.Width; ++x)
            ASSERT_EQ(indexed.Indices[size_t(y) * 320 + x], content.Tiles[y / 32 * 10 + x / 32][(y % 32) * 32 + x % 32])
                << "pixel " << x << "," << y;

    const TPng rgb = ReadPng(FDir.File("rgb.png"));
    const TPng palette = ReadPng(FDir.File("palette.png"));
    // ReadPng turns palette pixels into colours, so both files arrive here as RGB and can be
    // compared as whole buffers, which covers every pixel of the two formats at once.
    EXPECT_EQ(palette.Rgb, rgb.Rgb);
    // Before compression the palette sheet has 320 * 13,088 = 4,188,160 bytes of pixels and the
    // RGB sheet three times as many. This checks that the smaller form really pays off on disk.
    EXPECT_LT(std::filesystem::file_size(FDir.File("palette.png")), std::filesystem::file_size(FDir.File("rgb.png")));
}

// With the partial row asked for, the sheet gains a row of its tiles (palette index 0, or
// its colour, past the last tile), in both formats and through the program's option; a set
// of full rows only, or no option, gives the designed sheet.
TEST_F(Exporter, ThePartialRowIsWrittenOnlyWhenAskedFor)
{
    const TilesetWriter::TTilesetContent content = Content(37, Version124, 3);
    const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(content));
    // The expected index for any point of the sheet, 0 beyond the last tile. At y 100 the row is
    // 3: x 200 falls in tile 36, the last of the 37, while x 230 would be tile 37, which does not
    // exist.
    const auto indexAt = [&](png_uint_32 x, png_uint_32 y) -> int {
        const size_t tile = y / 32 * 10 + x / 32;
        return tile < content.Tiles.size() ? content.Tiles[tile][(y % 32) * 32 + x % 32] : 0;
    };
    // The same two files are written in both passes, so the second also checks that an existing
    // sheet is replaced by one of another height: 3 * 32 = 96 lines without the partial row, 4 *
    // 32 = 128 with it.
    for (const bool partialRow : {false, true}) {
        const TResult palette = ExportTileset(input, FDir.File("palette.png"), TFormat::Palette, nullptr, partialRow);
        const TResult rgb = ExportTileset(input, FDir.File("rgb.png"), TFormat::Rgb, nullptr, partialRow);
        ASSERT_EQ(palette.Status, TStatus::Ok) << palette.Error;
        ASSERT_EQ(rgb.Status, TStatus::Ok) << rgb.Error;
        // The count stays at 30 even when the sheet shows all 37 tiles, since the status line
        // keeps counting full rows. Deriving it from the sheet's height would break this.
        EXPECT_TRUE(palette.Output.ends_with("Tilecount: 30")) << "the designed status line: " << palette.Output;
        const TIndexedPng indexed = ReadIndexedPng(FDir.File("palette.png"));
        const TPng colours = ReadPng(FDir.File("rgb.png"));
        ASSERT_EQ(indexed.Height, partialRow ? 128u : 96u);
        ASSERT_EQ(colours.Height, indexed.Height);
        for (png_uint_32 y = 0; y < indexed.Height; ++y)
            for (png_uint_32 x = 0; x < 320; ++x) {
                ASSERT_EQ(indexed.Indices[size_t(y) * 320 + x], indexAt(x, y)) << x << "," << y;
                // The empty places are looked up through the palette like any pixel, so the RGB
                // sheet must show there whatever colour entry 0 has, not black by assumption.
                const auto& colour = content.Palette[size_t(indexAt(x, y))];
                const uint8_t* p = colours.Rgb.data() + 3 * (size_t(y) * 320 + x);
                ASSERT_TRUE(p[0] == colour.Red && p[1] == colour.Green && p[2] == colour.Blue) << x << "," << y;
            }
    }
    // No partial row: the same sheet either way.
    const std::string full = Write("full.tnx", TilesetWriter::MakeTileset(Content(30)));
    // Here the tile count is an exact multiple of ten, the edge where rounding up wrongly would
    // add an empty fourth row and give 128 lines.
    ASSERT_EQ(ExportTileset(full, FDir.File("full.png"), TFormat::Palette, nullptr, true).Status, TStatus::Ok);
    EXPECT_EQ(ReadIndexedPng(FDir.File("full.png")).Height, 96u);
    // The program's option reaches the export.
    TOptions options = ParseArguments({input, FDir.File("option.png"), "--partial-row"});
    ASSERT_TRUE(options.Error.empty()) << options.Error;
    std::ostringstream out, err;
    ASSERT_EQ(RunJobs(options, out, err), 0) << err.str();
    EXPECT_EQ(ReadIndexedPng(FDir.File("option.png")).Height, 128u);
}

// --palette: the set's 256 colours in index order as GIMP, JASC and Adobe palette files, the
// format by the suffix; a title cannot add a line to a .gpl.
TEST_F(Exporter, ThePaletteIsWrittenAsThePaintProgramsFiles)
{
    TilesetWriter::TTilesetContent content = Content(20, Version124, 4);
    // The line break would start a second Name line in the text format. The expected text below
    // has it dropped and the words run together as KeepName, so the header keeps its number of
    // lines.
    content.Title = "Keep\nName: x";
    const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(content));
    // Takes the whole way from arguments to file and gives back the bytes written. The status
    // check is the non-fatal kind because GoogleTest's fatal checks can stand only in functions
    // that return nothing, and this one returns a string.
    const auto run = [&](const std::string& file) {
        std::ostringstream out, err;
        const int status = RunJobs(ParseArguments({"--palette", FDir.File(file), input}), out, err);
        EXPECT_EQ(status, 0) << err.str();
        return ReadText(FDir.File(file));
    };
    // The three expected files are built side by side. The JASC text ends its lines with CR LF and
    // the GIMP text with LF alone, which matters because the comparison is of bytes.
    std::string gpl = "GIMP Palette\nName: KeepName: x\nColumns: 16\n#\n", pal = "JASC-PAL\r\n0100\r\n256\r\n", act;
    for (size_t i = 0; i < 256; ++i) {
        const auto& c = content.Palette[i];
        char line[64];
        // Numbers are right-aligned to three places. The longest line, for 255 255 255 and index
        // 255, has 22 characters, well within the buffer.
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", c.Red, c.Green, c.Blue, i);
        gpl += line;
        pal += std::to_string(c.Red) + " " + std::to_string(c.Green) + " " + std::to_string(c.Blue) + "\r\n";
        // The Adobe form has no header: three raw bytes for each colour, 768 in all. Appending a
        // list of characters keeps zero bytes, where appending a C string would stop at the first
        // one.
        act += {char(c.Red), char(c.Green), char(c.Blue)};
    }
    EXPECT_EQ(run("castle.gpl"), gpl);
    // The upper-case suffix shows that the choice of format ignores case.
    EXPECT_EQ(run("castle.PAL"), pal);
    EXPECT_EQ(run("castle.act"), act);
    // Not a tileset: its status, and no file.
    std::ostringstream out, err;
    // Parentheses matter here: 300 bytes of value 7, not a list of two elements.
    const std::string bad = FDir.Write("bad.tnx", Bytes(300, 7));
    EXPECT_EQ(RunJobs(ParseArguments({"--palette", FDir.File("bad.gpl"), bad}), out, err), int(TStatus::NotATileset));
    EXPECT_FALSE(std::filesystem::exists(FDir.File("bad.gpl")));
    // Each line breaks one rule: a suffix that names no palette format, two inputs, a pixel format
    // where no pixels are written, and a second output. All are refused while parsing, so none of
    // the files named needs to exist.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"--palette", "x.png", "a.tnx"}, {"--palette", "x.gpl", "a.tnx", "b.tnx"},
             {"--palette", "x.gpl", "--rgb", "a.tnx"}, {"--palette", "x.gpl", "-o", "y.png", "a.tnx"}})
        EXPECT_FALSE(ParseArguments(wrong).Error.empty()) << wrong[1] << " " << wrong[2];
}

// --tiles: every tile as its own 32 × 32 PNG, the partial last row and sets of 1 to 9 tiles
// included, named by index.
TEST_F(Exporter, TilesAreWrittenOneByOne)
{
    for (const TFormat format : {TFormat::Palette, TFormat::Rgb}) {
        // 23 tiles include a partial last row and 5 are fewer than one row. As a sheet those 5 are
        // refused, but written one by one every tile counts.
        for (const int count : {23, 5}) {
            const TilesetWriter::TTilesetContent content = Content(count, Version123, 9);
            const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(content));
            // A new folder for each combination. Tiles left by the set of 23 would otherwise stand
            // in the way of the set of 5, which refuses a folder holding tiles it would not
            // replace, and would spoil the exact comparison of names.
            TTempDir out;
            const TResult result = ExportTiles(input, out.Path().string(), format);
            ASSERT_EQ(result.Status, TStatus::Ok) << result.Error;
            EXPECT_NE(result.Output.find(std::to_string(count) + " tiles"), std::string::npos) << result.Output;
            std::set<std::string> expected;
            for (int i = 0; i < count; ++i)
                expected.insert(TileFileName(size_t(i), size_t(count)));
            ASSERT_EQ(FilesIn(out.Path()), expected);
            for (int i = 0; i < count; ++i) {
                const std::string file = out.File(TileFileName(size_t(i), size_t(count)));
                const TPng png = ReadPng(file);
                ASSERT_EQ(png.Width, 32u);
                ASSERT_EQ(png.Height, 32u);
                for (size_t j = 0; j < 1024; ++j) {
                    const auto& colour = content.Palette[content.Tiles[size_t(i)][j]];
                    ASSERT_TRUE(png.Rgb[3 * j] == colour.Red && png.Rgb[3 * j + 1] == colour.Green &&
                                png.Rgb[3 * j + 2] == colour.Blue)
                        << "tile " << i << " pixel " << j;
                }
                // ReadPng has already turned indices into colours, so the stored indices need a
                // second reading. They must equal the tile's bytes exactly, in the same order.
                if (format == TFormat::Palette) {
                    ASSERT_EQ(ReadIndexedPng(file).Indices, content.Tiles[size_t(i)]) << "tile " << i;
                }
            }
        }
    }
    // Three ways to fail: no tiles at all, a count that no file can have, and a folder that does
    // not exist, which the exporter reports instead of creating.
    EXPECT_EQ(ExportTiles(Write("none.tnx", TilesetWriter::MakeTileset(Content(0))), FDir.Path().string()).Status,
              TStatus::NothingToWrite);
    EXPECT_EQ(ExportTiles(Write("bad.tnx", WithTileCount(-1)), FDir.Path().string()).Status, TStatus::DamagedTileset);
    EXPECT_EQ(ExportTiles(Write("ten.tnx", TilesetWriter::MakeTileset(Content(10))), FDir.File("missing")).Status,
              TStatus::WriteFailed);

    // The number of digits follows the size of the set, not the index. Up to 10,000 tiles the last
    // index is 9999 and four digits do; from 10,001 on every name has five, so tile 3 becomes
    // tile_00003.png and names still sort in order.
    const std::pair<std::pair<size_t, size_t>, std::string> names[] = {
        {{0, 1}, "tile_0000.png"},      {{37, 38}, "tile_0037.png"},    {{9999, 10000}, "tile_9999.png"},
        {{3, 10001}, "tile_00003.png"}, {{65535, 65536}, "tile_65535.png"},
    };
    for (const auto& [at, name] : names)
        EXPECT_EQ(TileFileName(at.first, at.second), name);
}

TEST_F(Exporter, EachFailureHasItsStatusAndMessageAndLeavesNoFile)
{
    TilesetWriter::TTilesetFile notATileset = TilesetWriter::MakeTileset(Content(10));
    // Each spoiled file is otherwise complete, with a single field changed, so that no other check
    // can be the one that refuses it.
    notATileset.Magic = {'t', 'i', 'l', 'e'};
    TilesetWriter::TTilesetFile unknownVersion = TilesetWriter::MakeTileset(Content(10));
    // The info test shows 512 as version 1.23 and 513 as 1.24, so 514 is the first word past the
    // known ones, the place where a comparison by range would slip.
    unknownVersion.VersionWord = 514;
    struct Case {
        std::string label;
        std::optional<TilesetWriter::TTilesetFile> file; // none: the input does not exist
        std::string output;                        // within the folder
        TStatus status;
        std::string message;                       // the error's text begins with it
    };
    // Five tiles and none are told apart: five are a valid set too small for one row, none leaves
    // nothing to write. Likewise a count that is out of range is not the status given for a
    // section that fails to unpack, which the next test covers.
    const Case cases[] = {
        {"missing file", std::nullopt, "out.png", TStatus::CannotOpen, "Error with reading the File"},
        {"not a tileset", notATileset, "out.png", TStatus::NotATileset, "Not detected a TileSet"},
        {"unknown version", unknownVersion, "out.png", TStatus::UnknownVersion, "Unknown TileSetVersion"},
        {"5 tiles", TilesetWriter::MakeTileset(Content(5)), "out.png", TStatus::DrawingFailed,
         "This tileset has 5 tiles, fewer than one full row of ten, so there is nothing to show"},
        {"0 tiles", TilesetWriter::MakeTileset(Content(0)), "out.png", TStatus::NothingToWrite, MessageNothingToWrite},
        {"negative tile count", WithTileCount(-1), "out.png", TStatus::DamagedTileset,
         "This tileset is damaged: it declares -1 tiles"},
        {"huge tile count", WithTileCount(70000), "out.png", TStatus::DamagedTileset,
         "This tileset is damaged: it declares 70000 tiles"},
        {"missing output folder", TilesetWriter::MakeTileset(Content(10)), "no/such/folder/out.png",
         TStatus::WriteFailed, "Cannot write "},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        const std::string input = dir.File("in.tnx");
        if (c.file)
            TilesetWriter::WriteFile(input, c.file->Serialize());
        const std::string output = dir.File(c.output);
        // Taken after the input is written, so the comparison below allows for that file alone; in
        // the case without an input the set is empty.
        const std::set<std::string> before = FilesIn(dir.Path());

        const TResult result = ExportTileset(input, output);
        EXPECT_EQ(result.Status, c.status) << c.label;
        // A search backwards from position 0 can match only there, so this asks whether the error
        // begins with the message and leaves room for the system's reason after it.
        EXPECT_EQ(result.Error.rfind(c.message, 0), 0u) << c.label << ": " << result.Error;
        EXPECT_TRUE(result.Output.empty()) << c.label;
        EXPECT_EQ(FilesIn(dir.Path()), before) << c.label << ": nothing written, nothing left behind";
        EXPECT_TRUE(NoTilesetHeldOpen()) << c.label << ": the tileset is released";
    }
}

// A section that cannot be unpacked: the sheet is still written as the viewer draws it, and
// the damage is told. A recorded size that differs from what inflates whole is no damage.
TEST_F(Exporter, ADamagedTilesetIsWrittenAndReported)
{
    const TilesetWriter::TTilesetFile whole = TilesetWriter::MakeTileset(Content(300));
    TilesetWriter::TTilesetFile imageSizeDiffers = whole;
    // One recorded size is made too large by 1 and the other too small by 4, so both directions of
    // disagreement are covered. The packed bytes are untouched and inflate whole, and just that
    // decides whether a set is damaged.
    imageSizeDiffers.Sections[ImageSection].UnpackedSize = imageSizeDiffers.Sections[ImageSection].UnpackedTrue + 1;
    TilesetWriter::TTilesetFile infoSizeDiffers = whole;
    infoSizeDiffers.Sections[InfoSection].UnpackedSize = infoSizeDiffers.Sections[InfoSection].UnpackedTrue - 4;
    struct Case {
        std::string label;
        Bytes bytes;
        TStatus status;
        png_uint_32 sheetHeight; // 0: no file written
    };
    // 300 tiles make 30 rows, hence 960 lines. Cut in the image section, the set still has its
    // info and the sheet keeps its full height; cut in the info section, no sheet can be made,
    // though the status is the same.
    const Case cases[] = {
        {"cut inside the image section", CutAt(whole, 2, 3), TStatus::Damaged, 960},
        {"cut inside the info section", CutAt(whole, 0, 1, HeaderSize + 100), TStatus::Damaged, 0},
        {"image size recorded wrong", imageSizeDiffers.Serialize(), TStatus::Ok, 960},
        {"info size recorded wrong", infoSizeDiffers.Serialize(), TStatus::Ok, 960},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        const std::string input = dir.Write("in.tnx", c.bytes);
        const std::string output = dir.File("out.png");
        const TResult result = ExportTileset(input, output);
        EXPECT_EQ(result.Status, c.status) << c.label;
        EXPECT_EQ(result.Error, c.status == TStatus::Ok ? "" : MessageDamaged) << c.label;
        // The Damaged status alone does not say whether a sheet was written, so a caller that
        // needs the file has to look for it, as this check does.
        EXPECT_EQ(std::filesystem::exists(output), c.sheetHeight > 0) << c.label;
        if (c.sheetHeight > 0) {
            EXPECT_EQ(ReadPng(output).Height, c.sheetHeight) << c.label;
            EXPECT_NE(result.Output.find("Tilecount: 300"), std::string::npos) << c.label;
        }
        EXPECT_TRUE(NoTilesetHeldOpen()) << c.label;
    }
}

TEST_F(Exporter, AFailedExportKeepsTheOldOutput)
{
    // The old output is three letters, not a PNG, so any replacement or partial write shows at
    // once in the comparison of text.
    const std::string output = FDir.File("out.png");
    TilesetWriter::WriteFile(output, Bytes{'o', 'l', 'd'});
    EXPECT_EQ(ExportTileset(Write("five.tnx", TilesetWriter::MakeTileset(Content(5))), output).Status,
              TStatus::DrawingFailed);
    EXPECT_EQ(ReadText(output), "old");

    // The input named as the output is refused, never overwritten.
    const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(Content(10)));
    const std::string inputBytes = ReadText(input);
    // Exporting a file onto itself would destroy the tileset, so it fails as a write error and the
    // bytes must stay the same. This is caught when exporting; the parser lets such a pair
    // through, as b.png does in the argument table.
    const TResult same = ExportTileset(input, input);
    EXPECT_EQ(same.Status, TStatus::WriteFailed);
    EXPECT_EQ(ReadText(input), inputBytes);

    EXPECT_EQ(ExportTileset(input, output).Status, TStatus::Ok);
    EXPECT_EQ(ReadPng(output).Height, 32u);
    // The exact list shows that the two refused exports and the good one left no temporary file
    // beside their output.
    EXPECT_EQ(FilesIn(FDir.Path()), (std::set<std::string>{"five.tnx", "out.png", "set.tnx"}));
}

// A full disk (a file size limit) and POSIX permissions: Linux only.
#ifndef _WIN32
TEST_F(Exporter, AWriteThatFailsHalfwayLeavesNoPartialFile)
{
    const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(Content(400)));
    const std::string output = FDir.File("out.png");
    TilesetWriter::WriteFile(output, Bytes{'o', 'l', 'd'});

    // Files may grow to 20,000 bytes only, far less than the sheet's PNG: the write fails
    // as on a full disk.
    for (const TFormat format : {TFormat::Palette, TFormat::Rgb}) {
        // Declared outside the inner block so that the checks can read it after the size limit has
        // ended; the limit covers the export and nothing more.
        TResult result;
        {
            const TDiskFull full(20000);
            result = ExportTileset(input, output, format);
        }
        EXPECT_EQ(result.Status, TStatus::WriteFailed);
        // The system's own reason has to come through to the message. For a file that passes the
        // size limit, that reason is this text.
        EXPECT_NE(result.Error.find("File too large"), std::string::npos) << result.Error;
        EXPECT_EQ(ReadText(output), "old");
        // Once the write fails, both halves must hold: the old file untouched and the unfinished
        // one gone from the folder.
        EXPECT_EQ(FilesIn(FDir.Path()), (std::set<std::string>{"out.png", "set.tnx"}));
    }
}

// A replaced PNG keeps its permissions; a new one gets what the umask allows; an output
// name as long as a name may be still has room for the temporary file beside it.
TEST_F(Exporter, OutputsKeepTheirPermissionsAndMayHaveTheLongestNames)
{
    const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(Content(10)));
    const std::string kept = FDir.File("kept.png");
    TilesetWriter::WriteFile(kept, Bytes{'o', 'l', 'd'});
    // Owner access only, which differs from what the umask below would give a new file. A
    // replacement that simply took the new file's permissions would therefore be noticed.
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The mask belongs to the whole process and is put back after the loops. With 022, a file
    // created with 0666 ends up as 0644, the value expected of the new files.
    const mode_t previousMask = ::umask(022);
    // 251 letters and the suffix make 255 bytes, the usual limit for a name on Linux. A temporary
    // name formed by adding something to the output's name would be too long to create.
    const std::string longest = FDir.File(std::string(251, 'n') + ".png");
    const std::pair<std::string, std::filesystem::perms> cases[] = {
        {kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write},
        {FDir.File("new.png"), static_cast<std::filesystem::perms>(0644)},
        {longest, static_cast<std::filesystem::perms>(0644)},
    };
    // In the second format all three files already exist, so by then new.png and the long name are
    // checked as replacements that keep 0644.
    for (const TFormat format : {TFormat::Palette, TFormat::Rgb})
        for (const auto& [output, mode] : cases) {
            const TResult result = ExportTileset(input, output, format);
            ASSERT_EQ(result.Status, TStatus::Ok) << output << ": " << result.Error;
            EXPECT_EQ(std::filesystem::status(output).permissions(), mode) << output;
            EXPECT_EQ(ReadPng(output).Height, 32u);
        }
    ::umask(previousMask);
    // The four are the tileset and its three outputs.
    EXPECT_EQ(FilesIn(FDir.Path()).size(), 4u) << "no temporary file is left";
}
#endif

TEST_F(Exporter, InfoDescribesTheHeaderAndWritesNothing)
{
    const TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(Content(25, Version123));
    const std::string input = Write("old.tnx", file);
    std::ostringstream expected;
    // Two counts appear on purpose: the status line gives 20, the tiles in full rows, and the last
    // line gives 25, the count as the file has it.
    expected << "File: old.tnx   //   Name: Caf\xC3\xA9 Castle   //   Version: 1.23   //   Tilecount: 20\n"
             << "Version word: 512 (1.23)\n"
             << "MaxTiles: 1024\n";
    // Packed sizes are taken from the file that was built, so the test does not depend on how well
    // the compression library does.
    for (int k = 0; k < 4; ++k)
        expected << "Section " << k << ": packed " << file.Sections[size_t(k)].Stored.size()
                 << " bytes, unpacked " << file.Sections[size_t(k)].UnpackedTrue << " bytes\n";
    expected << "Tile count: 25";

    const TResult result = DescribeTileset(input);
    EXPECT_EQ(result.Status, TStatus::Ok);
    // No line end follows the last line of the description. Whoever prints it adds one, as the run
    // over several files further down shows.
    EXPECT_EQ(result.Output, expected.str());
    EXPECT_EQ(FilesIn(FDir.Path()), std::set<std::string>{"old.tnx"});

    // A damaged count: the fields are still shown, the status line is not.
    const TResult damaged = DescribeTileset(Write("bad.tnx", WithTileCount(-7)));
    EXPECT_EQ(damaged.Status, TStatus::DamagedTileset);
    EXPECT_EQ(damaged.Output.rfind("Version word: 513 (1.24)\n", 0), 0u) << damaged.Output;
    EXPECT_NE(damaged.Output.find("Tile count: -7"), std::string::npos);
    EXPECT_NE(damaged.Error.find("-7"), std::string::npos);

    EXPECT_EQ(DescribeTileset(FDir.File("none.tnx")).Status, TStatus::CannotOpen);
}

TEST_F(Exporter, SeveralInputsGoOnAfterAFailure)
{
    TilesetWriter::TTilesetFile broken = TilesetWriter::MakeTileset(Content(10));
    broken.Magic = {'N', 'O', 'P', 'E'};
    const std::string a = Write("a.tnx", TilesetWriter::MakeTileset(Content(10)));
    const std::string b = Write("b.tnx", broken);
    const std::string c = Write("c.tnx", TilesetWriter::MakeTileset(Content(20)));
    const std::string d = Write("d.tnx", TilesetWriter::MakeTileset(Content(0)));
    std::filesystem::create_directory(FDir.Path() / "sheets");

    // The first pass writes beside the inputs, the second into the folder. Checking b.png and
    // d.png in both makes sure that a failed input leaves nothing in either place.
    for (const bool intoFolder : {false, true}) {
        std::vector<std::string> arguments = {a, b, c, d};
        if (intoFolder)
            arguments.insert(arguments.begin(), {"--output-dir", FDir.File("sheets")});
        const TOptions options = ParseArguments(arguments);
        ASSERT_EQ(options.Error, "");
        std::ostringstream out;
        std::ostringstream err;
        // The inputs fail in two ways, the second for its magic and the fourth for having no
        // tiles. The run goes on to the end, yet its status is that of the earlier failure, not of
        // the later one.
        EXPECT_EQ(RunJobs(options, out, err), static_cast<int>(TStatus::NotATileset)) << "the first failure";

        const std::filesystem::path folder = intoFolder ? FDir.Path() / "sheets" : FDir.Path();
        EXPECT_EQ(ReadPng((folder / "a.png").string()).Height, 32u);
        EXPECT_EQ(ReadPng((folder / "c.png").string()).Height, 64u);
        EXPECT_FALSE(std::filesystem::exists(folder / "b.png"));
        EXPECT_FALSE(std::filesystem::exists(folder / "d.png"));
        // Successes go to one stream and failures to the other, so neither text mentions the
        // other's files. The summary goes with the failures and counts inputs, not messages.
        EXPECT_EQ(out.str(), "File: a.tnx   //   Name: Caf\xC3\xA9 Castle   //   Version: 1.24   //   Tilecount: 10\n"
                             "File: c.tnx   //   Name: Caf\xC3\xA9 Castle   //   Version: 1.24   //   Tilecount: 20\n");
        EXPECT_EQ(err.str(), "tileset-export: " + b + ": Not detected a TileSet\ntileset-export: " + d + ": " +
                                 MessageNothingToWrite + "\ntileset-export: 2 of 4 files exported, 2 failed\n");
    }

    // --info over several files: one description each, a blank line between them.
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunJobs(ParseArguments({"--info", a, b, c}), out, err), static_cast<int>(TStatus::NotATileset));
    EXPECT_EQ(out.str().find("File: a.tnx"), 0u);
    // The blank line stands between two descriptions. The input that fails in between adds nothing
    // to this stream, not even a second blank line.
    EXPECT_NE(out.str().find("Tile count: 10\n\nFile: c.tnx"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "tileset-export: " + b + ": Not detected a TileSet\ntileset-export: 2 of 3 files described, 1 failed\n");

    // On a terminal, a line tells which input is being worked on; it is cleared before any
    // other output and at the end.
    std::ostringstream terminal;
    std::ostringstream sheets;
    // The last argument tells RunJobs to behave as on a terminal; the calls above leave it out and
    // show no progress line.
    RunJobs(ParseArguments({a, c}), sheets, terminal, true);
    // Each progress line starts with a carriage return and ends with the code that erases to the
    // end of the line, so a shorter name leaves no rest of a longer one. The bare return and erase
    // between the two clear the line before other output.
    EXPECT_EQ(terminal.str(), "\rtileset-export: 1/2 " + a + "\x1b[K\r\x1b[K\rtileset-export: 2/2 " + c +
                                  "\x1b[K\r\x1b[Ktileset-export: 2 of 2 files exported\n");
    // One input: no progress, no summary.
    std::ostringstream alone;
    RunJobs(ParseArguments({a}), sheets, alone, true);
    EXPECT_EQ(alone.str(), "");
}

TEST(ExporterArguments, Table)
{
    using TMode = TOptions::TMode;
    // Jobs pairs each input with its output; for --info the output is empty and for --tiles it is
    // the folder. In the error rows the expected mode is Export and the jobs are empty even after
    // --info, because a refused line leaves nothing of what was parsed before the mistake.
    struct Case {
        std::vector<std::string> arguments;
        TMode mode;
        std::vector<TJob> jobs;
        bool error;
        // Palette is the default, so only the rows with --rgb name a format. It is compared for
        // accepted lines alone.
        TFormat format = TFormat::Palette;
    };
    // A derived name joins its folder with the system's separator (a backslash on Windows).
    const auto In = [](const std::string& folder, const std::string& name) {
        return PathUtf8(Utf8Path(folder) / name);
    };
    // A derived name swaps the input's suffix for .png and stays in the input's folder unless
    // another is given: sets/a.tnx gives sets/a.png. Two inputs that would share an output are
    // refused, even when only their folders differ, as one/a.tnx and two/a.tnx do. A second name
    // such as out is an error here, while a folder that exists is accepted in the same place, as
    // the pipeline test shows.
    const Case cases[] = {
        {{"a.tnx", "b.png"}, TMode::Export, {{"a.tnx", "b.png"}}, false},
        {{"dir/a.tnx", "out/B.PNG"}, TMode::Export, {{"dir/a.tnx", "out/B.PNG"}}, false},
        {{"a.tnx", "b.tnx"}, TMode::Export, {{"a.tnx", "a.png"}, {"b.tnx", "b.png"}}, false},
        {{"a.tnx"}, TMode::Export, {{"a.tnx", "a.png"}}, false},
        {{"sets/a.tnx", "b", "c.tnx"}, TMode::Export,
         {{"sets/a.tnx", In("sets", "a.png")}, {"b", "b.png"}, {"c.tnx", "c.png"}}, false},
        // Three arguments: the .png is an input like the others.
        {{"a.tnx", "b.png", "c.tnx"}, TMode::Export,
         {{"a.tnx", "a.png"}, {"b.png", "b.png"}, {"c.tnx", "c.png"}}, false},
        {{"--output-dir", "out", "x/a.tnx", "b.tnx"}, TMode::Export,
         {{"x/a.tnx", In("out", "a.png")}, {"b.tnx", In("out", "b.png")}}, false},
        {{"--output-dir=out", "a.tnx", "b.png"}, TMode::Export,
         {{"a.tnx", In("out", "a.png")}, {"b.png", In("out", "b.png")}}, false},
        {{"--info", "a.tnx", "b.png"}, TMode::Info, {{"a.tnx", ""}, {"b.png", ""}}, false},
        {{"a.tnx", "--info"}, TMode::Info, {{"a.tnx", ""}}, false},
        {{"--", "-odd.tnx", "--info.tnx"}, TMode::Export, {{"-odd.tnx", "-odd.png"}, {"--info.tnx", "--info.png"}}, false},
        // "-" is standard input: read once, and its sheet has no name to go beside.
        {{"-"}, TMode::Export, {}, true},
        {{"-", "s.png"}, TMode::Export, {{"-", "s.png"}}, false},
        {{"-", "-"}, TMode::Export, {{"-", "-"}}, false},
        {{"-", "-o", "s.png"}, TMode::Export, {{"-", "s.png"}}, false},
        {{"-", "b.tnx"}, TMode::Export, {}, true},
        {{"--output-dir", "out", "-"}, TMode::Export, {}, true},
        {{"--tiles", "dir", "-"}, TMode::Tiles, {{"-", "dir"}}, false},
        {{"--info", "-", "a.tnx"}, TMode::Info, {{"-", ""}, {"a.tnx", ""}}, false},
        {{"--info", "-", "-"}, TMode::Export, {}, true},
        {{"-q", "a.tnx", "b.png"}, TMode::Export, {{"a.tnx", "b.png"}}, false},
        {{"a.tnx", "--quiet"}, TMode::Export, {{"a.tnx", "a.png"}}, false},
        // The second of two is the output unless it is a tileset; it must be a PNG or "-".
        {{"a.tnx", "out.jpg"}, TMode::Export, {}, true},
        {{"a.tnx", "out"}, TMode::Export, {}, true},
        {{"a.tnx", "-"}, TMode::Export, {{"a.tnx", "-"}}, false},
        {{"a.tnx", "B.TNX"}, TMode::Export, {{"a.tnx", "a.png"}, {"B.TNX", "B.png"}}, false},
        {{"-o", "s.png", "a.tnx"}, TMode::Export, {{"a.tnx", "s.png"}}, false},
        {{"a.tnx", "-os.png"}, TMode::Export, {{"a.tnx", "s.png"}}, false},
        {{"a.tnx", "--output=-"}, TMode::Export, {{"a.tnx", "-"}}, false},
        {{"a.tnx", "--output", "x.tnx.png"}, TMode::Export, {{"a.tnx", "x.tnx.png"}}, false},
        {{"a.tnx", "-o", "b.tnx"}, TMode::Export, {}, true},
        {{"a.tnx", "-o", "s.jpg"}, TMode::Export, {}, true},
        {{"a.tnx", "b.tnx", "-o", "s.png"}, TMode::Export, {}, true},
        {{"a.tnx", "-o"}, TMode::Export, {}, true},
        {{"a.tnx", "-o", "s.png", "--output-dir", "out"}, TMode::Export, {}, true},
        {{"--rgb", "a.tnx", "b.png"}, TMode::Export, {{"a.tnx", "b.png"}}, false, TFormat::Rgb},
        {{"a.tnx", "b.tnx", "--rgb"}, TMode::Export, {{"a.tnx", "a.png"}, {"b.tnx", "b.png"}}, false, TFormat::Rgb},
        {{"--tiles", "dir", "a.tnx"}, TMode::Tiles, {{"a.tnx", "dir"}}, false},
        // The partial row is the sheet's: --tiles writes it anyway, --info writes nothing.
        {{"--partial-row", "a.tnx", "b.png"}, TMode::Export, {{"a.tnx", "b.png"}}, false},
        {{"--partial-row", "--tiles", "dir", "a.tnx"}, TMode::Export, {}, true},
        {{"--info", "a.tnx", "--partial-row"}, TMode::Export, {}, true},
        {{"a.tnx", "--tiles=dir", "--rgb"}, TMode::Tiles, {{"a.tnx", "dir"}}, false, TFormat::Rgb},
        {{"--tiles", "dir", "a.tnx", "b.tnx"}, TMode::Export, {}, true},
        {{"--tiles", "dir", "a.tnx", "b.png"}, TMode::Export, {}, true},
        {{"--tiles", "dir", "-o", "b.png", "a.tnx"}, TMode::Export, {}, true},
        {{"--tiles=", "a.tnx"}, TMode::Export, {}, true},
        {{"--info", "--tiles", "dir", "a.tnx"}, TMode::Export, {}, true},
        {{"a.tnx", "--version"}, TMode::Version, {}, false},
        {{"a.tnx", "--help"}, TMode::Help, {}, false},
        {{"-h"}, TMode::Help, {}, false},
        {{}, TMode::Export, {}, true},
        {{"--info"}, TMode::Export, {}, true},
        {{"--output-dir"}, TMode::Export, {}, true},
        {{"--output-dir=", "a.tnx"}, TMode::Export, {}, true},
        {{"--info", "--output-dir", "out", "a.tnx"}, TMode::Export, {}, true},
        {{"--verbose", "a.tnx"}, TMode::Export, {}, true},
        {{"one/a.tnx", "two/a.tnx", "--output-dir", "out"}, TMode::Export, {}, true}, // both to out/a.png
        {{"a.tnx", "./a.tnx"}, TMode::Export, {}, true},
    };
    for (const Case& c : cases) {
        std::string label;
        // The brackets keep arguments apart in the label, so an empty one, or one with a blank in
        // it, can be seen when a row fails.
        for (const std::string& a : c.arguments)
            label += "[" + a + "]";
        const TOptions options = ParseArguments(c.arguments);
        EXPECT_EQ(!options.Error.empty(), c.error) << label << " " << options.Error;
        EXPECT_EQ(options.Mode, c.mode) << label;
        EXPECT_EQ(options.Jobs, c.jobs) << label;
        if (!c.error) {
            EXPECT_EQ(options.Format, c.format) << label;
        }
    }
}

// The program through a POSIX shell: on Windows its runs under wine are compared with the
// Linux program's by the Windows script test instead.
#ifndef _WIN32
// The real program, run through the shell with its output captured.
struct TRun {
    // Stays outside 0 to 255, the values an exit status can have, so a run that did not exit
    // normally cannot match any expected status.
    int Status = -1;
    std::string Out;
    std::string Err;
};

// The program with arguments, or command in its place when one is given.
TRun RunProgram(const TTempDir& dir, const std::string& arguments, const std::string& command = "")
{
    // Both captures lie in the folder the program runs in, so a listing taken by the program
    // itself would see them. They are removed before the function returns, which keeps them out of
    // the tests' own comparisons.
    const std::string out = dir.File("stdout.txt");
    const std::string err = dir.File("stderr.txt");
    // The program needs neither, but nothing started by a test may touch the user's own.
    const std::string line = "cd '" + dir.Path().string() + "' && XDG_RUNTIME_DIR='" + dir.Path().string() +
                             "' XDG_CONFIG_HOME='" + dir.Path().string() + "' " +
                             (command.empty() ? "'" TNX_EXPORT_PROGRAM "' " + arguments : command) + " >'" + out +
                             "' 2>'" + err + "'";
    // The arguments go to the shell unquoted, which lets the tests use wildcards and redirections
    // in them. The shell first changes into the folder, so names stay relative and messages do not
    // contain the temporary path.
    const int raw = std::system(line.c_str());
    TRun run;
    // The value from the system call is a wait status, with the exit code packed inside it, and
    // must be unpacked before it is compared.
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Out = ReadText(out);
    run.Err = ReadText(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

TEST(ExporterProgram, ExitStatusesAndMessages)
{
    TTempDir dir;
    TilesetWriter::WriteFile(dir.File("good.tnx"), TilesetWriter::MakeTileset(Content(10)).Serialize());
    TilesetWriter::WriteFile(dir.File("five.tnx"), TilesetWriter::MakeTileset(Content(5)).Serialize());
    TilesetWriter::TTilesetFile unknown = TilesetWriter::MakeTileset(Content(10));
    unknown.VersionWord = 2;
    TilesetWriter::WriteFile(dir.File("unknown.tnx"), unknown.Serialize());
    // Two thirds of the file reach into the image section, as in the test of damaged sets, so this
    // input gives both a sheet and a complaint.
    TilesetWriter::WriteFile(dir.File("cut.tnx"), CutAt(TilesetWriter::MakeTileset(Content(300)), 2, 3));

    struct Case {
        std::string arguments;
        int status;
        std::string out;
        std::string err;
    };
    // The statuses are written as numbers on purpose, since scripts depend on them and a reordered
    // enumeration has to fail here. The rows share one folder and run in order; the row with --rgb
    // replaces the sheet.png of the first one.
    const Case cases[] = {
        {"good.tnx sheet.png", 0,
         "File: good.tnx   //   Name: Caf\xC3\xA9 Castle   //   Version: 1.24   //   Tilecount: 10\n", ""},
        {"missing.tnx sheet2.png", 3, "",
         "tileset-export: missing.tnx: Error with reading the File: No such file or directory\n"},
        {"unknown.tnx sheet2.png", 5, "", "tileset-export: unknown.tnx: Unknown TileSetVersion\n"},
        {"five.tnx sheet2.png", 6, "",
         "tileset-export: five.tnx: This tileset has 5 tiles, fewer than one full row of ten, so there is nothing to show\n"},
        {"cut.tnx cut.png", 10, "File: cut.tnx   //   Name: Caf\xC3\xA9 Castle   //   Version: 1.24   //   Tilecount: 300\n",
         "tileset-export: cut.tnx: " + std::string(MessageDamaged) + "\n"},
        {"good.tnx nowhere/sheet2.png", 9, "",
         "tileset-export: good.tnx: Cannot write nowhere/sheet2.png: No such file or directory\n"},
        {"--bogus good.tnx", 2, "", "tileset-export: unknown option --bogus\nTry 'tileset-export --help'.\n"},
        {"good.tnx sheet2.jpg", 2, "",
         "tileset-export: sheet2.jpg: an output name must end in .png (or be - for standard output)\n"
         "Try 'tileset-export --help'.\n"},
        {"--version", 0, "tileset-export 1.0.0\n", ""},
        {"good.tnx -o sheet.png --rgb", 0,
         "File: good.tnx   //   Name: Caf\xC3\xA9 Castle   //   Version: 1.24   //   Tilecount: 10\n", ""},
        {"--tiles tiles five.tnx", 9, "", "tileset-export: five.tnx: Cannot write into tiles: No such file or directory\n"},
        {"--tiles . five.tnx", 0, "./tile_0000.png ... tile_0004.png: 5 tiles\n", ""},
    };
    for (const Case& c : cases) {
        const TRun run = RunProgram(dir, c.arguments);
        EXPECT_EQ(run.Status, c.status) << c.arguments;
        EXPECT_EQ(run.Out, c.out) << c.arguments;
        EXPECT_EQ(run.Err, c.err) << c.arguments;
    }
    EXPECT_EQ(ReadPng(dir.File("sheet.png")).Height, 32u);
    EXPECT_EQ(ReadPng(dir.File("cut.png")).Height, 960u);
    // No sheet2 file appears in any form, so none of the failing rows wrote. The five tiles come
    // from the last row, whose folder is the working one.
    EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"good.tnx", "five.tnx", "unknown.tnx", "cut.tnx", "sheet.png",
                                                          "cut.png", "tile_0000.png", "tile_0001.png", "tile_0002.png",
                                                          "tile_0003.png", "tile_0004.png"}));

    // "-": the PNG on standard output, the same bytes as in a file, and no status line.
    ASSERT_EQ(RunProgram(dir, "good.tnx sheet.png").Status, 0);
    const TRun piped = RunProgram(dir, "good.tnx -");
    EXPECT_EQ(piped.Status, 0);
    EXPECT_EQ(piped.Err, "");
    // Any status line mixed into the stream would spoil the PNG, and this comparison of all bytes
    // would show it.
    EXPECT_EQ(piped.Out, ReadText(dir.File("sheet.png")));

    const TRun help = RunProgram(dir, "--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: tileset-export [-q] [--rgb] INPUT.tnx OUTPUT.png"), std::string::npos);
    // The help text must list the messages a user may meet, not just the options.
    EXPECT_NE(help.Out.find("Unknown TileSetVersion"), std::string::npos);
}

// Titles and names reach the terminal escaped: a title's escape sequences are shown, never
// obeyed, and a name never reads as another one; ordinary UTF-8 keeps its bytes.
TEST(ExporterProgram, TitlesAndNamesReachTheTerminalEscaped)
{
    TTempDir dir;
    TilesetWriter::TTilesetContent hostile = Content(10);
    // The title holds the sequence that renames a terminal window, the one that clears the screen,
    // and the byte 9D, a control character of the upper range. That last one arrives as U+009D, so
    // escaping the characters below 32 alone would let it through.
    hostile.Title = "\x1B]2;owned\x07\x1B[2J\x9D";
    // The character in this name makes a terminal show what follows from right to left: gpj.tnx
    // would look like xnt.jpg, and the tileset like a picture.
    TilesetWriter::WriteFile(dir.File("x\u202Egpj.tnx"), TilesetWriter::MakeTileset(hostile).Serialize());
    TilesetWriter::WriteFile(dir.File("a\nb.tnx"), TilesetWriter::MakeTileset(Content(5)).Serialize());
    TilesetWriter::WriteFile(dir.File("Ch\xC3\xA2teau.tnx"), TilesetWriter::MakeTileset(Content(10)).Serialize());
    std::filesystem::create_directory(dir.Path() / "d\x1B[2J");
    const std::string line = "File: x\\u202Egpj.tnx   //   Name: \\x1B]2;owned\\x07\\x1B[2J\\u009D   //   Version: 1.24   //   "
                             "Tilecount: 10\n";
    struct Case {
        std::string arguments;
        int status;
        std::string out; // the start of standard output
        std::string err;
    };
    // The awkward names are reached through wildcards or printf, so the shell passes the raw bytes
    // to the program. The rows cover the places where a name is printed: status line, description,
    // list of tiles, errors from opening and errors from parsing.
    const Case cases[] = {
        {"x*gpj.tnx out.png", 0, line, ""},
        {"--info x*gpj.tnx", 0, line + "Version word: 513", ""},
        {"--tiles d* x*gpj.tnx", 0, "d\\x1B[2J/tile_0000.png ... tile_0009.png: 10 tiles\n", ""},
        {"a?b.tnx out.png", 6, "",
         "tileset-export: a\\x0Ab.tnx: This tileset has 5 tiles, fewer than one full row of ten, so there is nothing to "
         "show\n"},
        {"\"$(printf 'm\\033[2J.tnx')\" out.png", 3, "",
         "tileset-export: m\\x1B[2J.tnx: Error with reading the File: No such file or directory\n"},
        {"x*gpj.tnx \"$(printf 'o\\033.jpg')\"", 2, "",
         "tileset-export: o\\x1B.jpg: an output name must end in .png (or be - for standard output)\nTry 'tileset-export "
         "--help'.\n"},
        {"Ch*.tnx out.png", 0, "File: Ch\xC3\xA2teau.tnx   //   Name: Caf\xC3\xA9 Castle", ""},
    };
    for (const Case& c : cases) {
        const TRun run = RunProgram(dir, c.arguments);
        EXPECT_EQ(run.Status, c.status) << c.arguments;
        EXPECT_TRUE(run.Out.starts_with(c.out)) << c.arguments << "\n" << run.Out;
        EXPECT_EQ(run.Err, c.err) << c.arguments;
        // Beyond the expected texts, no raw escape byte may appear in either stream, which also
        // covers the part of the output that the start-of-text check does not compare.
        EXPECT_EQ((run.Out + run.Err).find('\x1B'), std::string::npos) << c.arguments;
    }
}

// What the program does when its standard streams are a terminal, through script(1).
TEST(ExporterProgram, OnATerminal)
{
    TTempDir dir;
    TilesetWriter::WriteFile(dir.File("a.tnx"), TilesetWriter::MakeTileset(Content(10)).Serialize());
    TilesetWriter::WriteFile(dir.File("b.tnx"), TilesetWriter::MakeTileset(Content(20)).Serialize());
    // script gives the program a pseudo-terminal; -e passes on its exit status and -c takes the
    // command as one string, hence the nested quotes. Both of the program's streams end up in Out,
    // so error texts are searched for there and not in Err.
    const auto onTerminal = [&](const std::string& command) {
        return RunProgram(dir, "", "script -qec \"'" TNX_EXPORT_PROGRAM "' " + command + "\" /dev/null");
    };
    // A PNG is never written to a terminal.
    const TRun refused = onTerminal("a.tnx -");
    EXPECT_NE(refused.Out.find("tileset-export: standard output is a terminal"), std::string::npos) << refused.Out;
    EXPECT_EQ(refused.Out.find("\x89PNG"), std::string::npos);
    // Nor is a tileset awaited from one.
    const TRun waiting = onTerminal("- a.png");
    EXPECT_EQ(waiting.Status, 2);
    EXPECT_NE(waiting.Out.find("tileset-export: standard input is a terminal"), std::string::npos) << waiting.Out;
    // A batch shows its progress, clears it and ends with its summary.
    const TRun batch = onTerminal("a.tnx b.tnx >/dev/null");
    EXPECT_EQ(batch.Status, 0);
    EXPECT_NE(batch.Out.find("\rtileset-export: 1/2 a.tnx\x1b[K"), std::string::npos) << batch.Out;
    // The searched text stops before the line end, because a terminal turns LF into CR LF.
    EXPECT_NE(batch.Out.find("\rtileset-export: 2/2 b.tnx\x1b[K\r\x1b[Ktileset-export: 2 of 2 files exported"),
              std::string::npos)
        << batch.Out;
}
#endif

// Memory running out anywhere in an open, the inflation of a section included, is told as
// memory running out, never as a damaged file: the open's own text, the exporter's status 1.
TEST_F(Exporter, MemoryRunningOutWhileOpeningIsNeverDamage)
{
    using TestAllocation::TWhere;
    constexpr size_t FailFrom = 64 * 1024; // the inflation's input takes this much of a large section
    const TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(Content(4096));
    // If the section were smaller than the threshold, its inflation would not ask for a block that
    // can fail, and the test would pass without testing it.
    ASSERT_GE(file.Sections[ImageSection].Stored.size(), FailFrom);
    const std::string input = Write("big.tnx", file);
    int shortages = 0;
    // Each pass lets one more large request succeed before the shortage begins, so the failure
    // moves step by step through the open. Once skip exceeds the number of such requests, nothing
    // fails and the open has to succeed.
    for (int skip = 0; skip < 6; ++skip) {
        SCOPED_TRACE(skip);
        TOpenResult opened;
        TResult exported;
        int failures = 0;
        {
            const TestAllocation::TShortage shortage(TWhere::Anywhere, FailFrom, skip);
            TTilesetOnShow tileset;
            opened = OpenTilesetOnShow(input, tileset);
            // Read while the shortage is still in force, and after the open has returned, so it
            // says whether this pass really met a failure.
            failures = TestAllocation::Failures.load();
        }
        EXPECT_NE(opened.Status, TOpenStatus::Damaged);
        if (failures > 0) {
            ++shortages;
            EXPECT_EQ(opened.Status, TOpenStatus::OutOfMemory);
            EXPECT_EQ(opened.Message(), "Not enough memory to show this tileset");
        } else {
            EXPECT_EQ(opened.Status, TOpenStatus::Opened);
        }
        {
            // A new shortage starts the count of skipped requests again, so the exporter is tried
            // at the same points as the open before it.
            const TestAllocation::TShortage shortage(TWhere::Anywhere, FailFrom, skip);
            exported = ExportTileset(input, FDir.File("out.png"), TFormat::Rgb);
            failures = TestAllocation::Failures.load();
        }
        EXPECT_NE(exported.Status, TStatus::Damaged) << exported.Error;
        if (failures > 0) {
            EXPECT_EQ(exported.Status, TStatus::Failed);
            EXPECT_TRUE(exported.Error.starts_with("Not enough memory")) << exported.Error;
        }
    }
    // Guards the test itself: without at least two passes that ran short, the checks above would
    // mostly have looked at ordinary opens.
    EXPECT_GE(shortages, 2) << "the drawing and the inflation both ran short";
}

// The palette PNG of a big sheet is deflated on two threads; memory running out on either is
// told as such, the old file is kept, and the process goes on.
TEST_F(Exporter, MemoryRunningOutWhileDeflatingIsTold)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the sheet is deflated on one thread";
    using TestAllocation::TWhere;
    const std::string input = Write("big.tnx", TilesetWriter::MakeTileset(Content(4096)));
    TTilesetOnShow tileset;
    ASSERT_TRUE(OpenTilesetOnShow(input, tileset, TDrawn::IndicesOnly).Shown());
    // The set is opened and the sheet put together before memory is made short, so in the cases
    // below only the writing of the PNG can run out.
    const TIndexedImage image = SheetIndicesOf(tileset, false);
    const std::string output = FDir.File("out.png");
    TilesetWriter::WriteFile(output, Bytes{'o', 'l', 'd'});

    struct Case {
        std::string label;
        TWhere where;
        int skip;
    };
    const Case cases[] = {
        {"on the thread beside", TWhere::OtherThreads, 0},
        // The main thread's first large block holds the filtered rows; its second, its share
        // of the deflate, is asked for while the other thread deflates.
        {"on the main thread while the other deflates", TWhere::ThisThread, 1},
        {"on both", TWhere::Anywhere, 1},
    };
    for (const Case& c : cases) {
        TWriteResult result;
        {
            const TestAllocation::TShortage shortage(c.where, LargeMemory::LargeBlockSize, c.skip);
            result = WriteIndexedPng(image, output);
            // A case in which no request failed would prove nothing, so the count is checked
            // before the result is. It is read inside the block, while the shortage stands.
            EXPECT_GT(TestAllocation::Failures.load(), 0) << c.label;
        }
        EXPECT_EQ(result.Status, TWriteStatus::OutOfMemory) << c.label;
        EXPECT_EQ(result.Message, "Not enough memory to write " + output) << c.label;
        // Whichever thread fails, the outcome must be the same as for a full disk: the old output
        // in place and no temporary file beside it.
        EXPECT_EQ(ReadText(output), "old") << c.label;
        EXPECT_EQ(FilesIn(FDir.Path()), (std::set<std::string>{"big.tnx", "out.png"})) << c.label;
    }
    // Through the exporter a shortage is its status 1; with memory again all is well.
    {
        const TestAllocation::TShortage shortage(TWhere::OtherThreads, LargeMemory::LargeBlockSize, 0);
        const TResult exported = ExportTileset(input, output);
        EXPECT_EQ(exported.Status, TStatus::Failed);
        EXPECT_EQ(exported.Error, "Not enough memory to write " + output);
    }
    // The same image is written again with memory available, which shows that a failed attempt
    // leaves neither the image nor the process unusable.
    ASSERT_TRUE(WriteIndexedPng(image, output).Ok());
    EXPECT_EQ(ReadIndexedPng(output).Indices, Bytes(image.Indices.begin(), image.Indices.end()));
}

// A full disk again: Linux only.
#ifndef _WIN32
// --tiles is all or none: a write that fails part way leaves the folder as it was, and a
// renaming that fails part way says exactly which tiles took their names.
TEST_F(Exporter, TilesThatFailPartWayLeaveNothingOrSayWhatWasWritten)
{
    TilesetWriter::TTilesetContent content = Content(300, Version124, 3);
    // Flat tiles make PNGs of under 900 bytes (the palette is most of it); tile 200 is noise.
    for (auto& tile : content.Tiles)
        tile.assign(tile.size(), 5);
    // A simple generator whose top byte is used for each pixel; unsigned arithmetic wraps, so the
    // bytes are the same in every run. Noise hardly compresses: 1024 bytes of pixels and 768 of
    // palette come to more than the 1200 allowed below, while the flat tiles stay under 900.
    uint32_t noise = 12345;
    for (uint8_t& index : content.Tiles[200])
        index = static_cast<uint8_t>((noise = noise * 1103515245u + 12345u) >> 24);
    const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(content));

    {
        TTempDir out;
        TResult result;
        {
            // The limit lets tiles 0 to 199 through and stops tile 200, so the failure comes when
            // most of the work is already done.
            const TDiskFull full(1200);
            result = ExportTiles(input, out.Path().string());
        }
        EXPECT_EQ(result.Status, TStatus::WriteFailed);
        // The message names the tile by its final name and path, not by that of a temporary file,
        // and says what became of the others.
        EXPECT_EQ(result.Error, "Cannot write " + out.File("tile_0200.png") + ": File too large; no tile was written");
        EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{});
    }
    // A folder standing at a tile's name is found before the first tile is written.
    const struct {
        std::vector<std::string> Folders;
        std::string Error;
    } blocked[] = {
        {{"tile_0100.png"}, "a folder stands at tile_0100.png, where a tile must go; nothing was written"},
        {{"tile_0299.png", "tile_0007.png", "other"},
         "a folder stands at tile_0007.png ... tile_0299.png (2 names), where a tile must go; nothing was written"},
    };
    for (const auto& c : blocked) {
        TTempDir out;
        // The inner folder keeps each one from being empty, so it could not be swept aside
        // unnoticed; afterwards the listing must hold the same folders.
        for (const std::string& folder : c.Folders)
            std::filesystem::create_directories(out.Path() / folder / "inside");
        const TResult result = ExportTiles(input, out.Path().string());
        EXPECT_EQ(result.Status, TStatus::WriteFailed);
        // The names come in order whatever order they were created in: tile_0007 first, then
        // tile_0299, and two names are given as a range with their number. The folder called other
        // is in nobody's way and is not counted.
        EXPECT_EQ(result.Error, "Cannot write into " + out.Path().string() + ": " + c.Error);
        EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>(c.Folders.begin(), c.Folders.end()));
    }
    // A link at a tile's name is replaced itself, whatever it points to.
    {
        TTempDir out;
        std::filesystem::create_directory(out.Path() / "elsewhere");
        // A link to a folder looks like a folder to anyone who follows it, yet it can be replaced
        // like a file. Following it would either refuse the export or put a tile inside the other
        // folder, which the last check excludes.
        std::filesystem::create_directory_symlink(out.Path() / "elsewhere", out.Path() / "tile_0005.png");
        EXPECT_EQ(ExportTiles(input, out.Path().string()).Status, TStatus::Ok);
        EXPECT_EQ(ReadIndexedPng(out.File("tile_0005.png")).Indices, content.Tiles[5]);
        EXPECT_TRUE(std::filesystem::is_empty(out.Path() / "elsewhere"));
    }
}

// A batch refuses, before any file takes its name, a name that a folder holds, even one that
// came after the files were written: no file is left half in place.
TEST(FileBatch, AFolderAtANameStopsTheWholeBatch)
{
    TTempDir out;
    FileCommit::TFileBatch batch;
    // A batch goes through Begin, then Add, writing to Stream and Close for each file, and at the
    // end Commit or Discard. Until Commit the files do not have their final names.
    ASSERT_TRUE(batch.Begin(out.Path().string()).Ok());
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        ASSERT_TRUE(batch.Add(name).Ok());
        std::fputs(name, batch.Stream());
        ASSERT_TRUE(batch.Close().Ok());
    }
    // Made after the files were closed, so no check in Add can have seen it; Commit has to look
    // again. If it looked only as it renamed each file, a.png would already be in place when b.png
    // failed.
    std::filesystem::create_directory(out.Path() / "b.png");
    const FileCommit::TResult committed = batch.Commit();
    EXPECT_EQ(committed.Status, FileCommit::TStatus::NameIsAFolder);
    EXPECT_EQ(committed.Message(), "b.png: Is a directory");
    EXPECT_EQ(batch.Moved(), 0u);
    // After a refused commit the written files still exist under temporary names, and discarding
    // the batch is what removes them. The folder at b.png is not the batch's and stays.
    batch.Discard();
    EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>{"b.png"});
}
#endif

// A folder holding tiles that this set would not replace is refused before anything is
// written; the tiles of the same set, and files that are not tiles, are no obstacle.
TEST_F(Exporter, TilesOfAnotherSetAreNeverMixedIn)
{
    const std::string input = Write("set.tnx", TilesetWriter::MakeTileset(Content(20)));
    // count sets both the end of the range and the number of digits in the names, so the names are
    // those that a set of that size would have.
    const auto tiles = [](size_t count, size_t from = 0) {
        std::vector<std::string> names;
        for (size_t i = from; i < count; ++i)
            names.push_back(TileFileName(i, count));
        return names;
    };
    struct Case {
        std::string label;
        std::vector<std::string> present;
        std::string error; // after "Cannot write into DIR: "; none: written
    };
    const std::string refused = "; nothing was written (remove them or choose another folder)";
    // A set of 20 replaces indices 0 to 19. Of the 50 tiles present, 20 to 49 would remain and mix
    // with the new ones, so 30 are reported. The five-digit name belongs to no set of this size
    // and would stay as well.
    const Case cases[] = {
        {"the tiles of a larger set", tiles(50),
         "it holds 30 tiles of another set that these 20 would not replace (tile_0020.png ... tile_0049.png)" + refused},
        {"a tile of a set of over 10,000", {"tile_00003.png"},
         "it holds 1 tile of another set that these 20 would not replace (tile_00003.png)" + refused},
        {"the same set, and files that are not tiles", [&] {
             // The last two names only resemble tiles: one has letters where the number belongs,
             // the other two digits instead of at least four.
             std::vector<std::string> names = tiles(20);
             names.insert(names.end(), {"notes.txt", "tile_cover.png", "tile_12.png"});
             return names;
         }(),
         ""},
    };
    for (const Case& c : cases) {
        TTempDir out;
        for (const std::string& name : c.present)
            TilesetWriter::WriteFile(out.File(name), Bytes{'o', 'l', 'd'});
        const TResult result = ExportTiles(input, out.Path().string());
        if (c.error.empty()) {
            EXPECT_EQ(result.Status, TStatus::Ok) << c.label << ": " << result.Error;
            EXPECT_EQ(ReadPng(out.File("tile_0019.png")).Width, 32u) << c.label;
            EXPECT_EQ(ReadText(out.File("notes.txt")), "old") << c.label;
            // The count does not change: 20 tiles replaced in place, and the three other files
            // still there.
            EXPECT_EQ(FilesIn(out.Path()).size(), c.present.size()) << c.label;
        } else {
            EXPECT_EQ(result.Status, TStatus::WriteFailed) << c.label;
            EXPECT_EQ(result.Error, "Cannot write into " + out.Path().string() + ": " + c.error) << c.label;
            EXPECT_EQ(FilesIn(out.Path()), std::set<std::string>(c.present.begin(), c.present.end())) << c.label;
            // A refusal must come before the first write, so even the tiles that the new set would
            // have replaced keep their old content.
            for (const std::string& name : c.present)
                EXPECT_EQ(ReadText(out.File(name)), "old") << c.label << ": " << name;
        }
    }
}

// Signals, inotify and pipelines through a POSIX shell: Linux only.
#ifndef _WIN32
// The hidden entries (temporary files and folders) in folder.
std::set<std::string> HiddenIn(const std::filesystem::path& folder)
{
    std::set<std::string> hidden;
    for (const std::string& name : FilesIn(folder))
        if (name.starts_with("."))
            hidden.insert(name);
    return hidden;
}

// Status means something only together with Caught. If nothing was caught, the program either
// ended by itself or was killed when the time ran out.
struct TSignalled {
    bool Caught = false; // the signal came while a temporary file existed
    int Status = 0;      // as waitpid gives it
};

// Runs the exporter in dir with arguments, watching out (through inotify, so that nothing
// waits a fixed time): once a hidden entry there holds bytes (a temporary file, or a hidden
// folder with a file in it), the program is stopped, and if the entry is still there it is
// sent signal. Gives how the program ended.
TSignalled SignalMidWrite(const TTempDir& dir, const std::filesystem::path& out,
                          const std::vector<std::string>& arguments, int signal)
{
    // Non-blocking, so the loop that empties the queue ends when it is empty instead of waiting.
    // Closed on exec, so the program under test does not inherit it.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(watch, 0);
    // Set before the fork, so a file created right after the program starts cannot be missed.
    inotify_add_watch(watch, out.c_str(), IN_CREATE);
    std::vector<std::string> line{TNX_EXPORT_PROGRAM};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in line, which must not be changed or destroyed before the
    // program is started. The list ends with a null pointer, as execv requires.
    for (std::string& a : line)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Nothing started by a test may touch the user's own folders.
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        // As started from a terminal: whoever ran the tests may have left some ignored.
        for (const int ending : {SIGINT, SIGTERM, SIGHUP})
            std::signal(ending, SIG_DFL);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (chdir(dir.Path().c_str()) == 0)
            execv(argv[0], argv.data());
        // Reached only if changing the folder or starting the program failed. _exit leaves without
        // flushing the buffers or running the exit handlers copied from the test process; 127 is
        // the status a shell gives for a command it cannot find.
        _exit(127);
    }
    // A plain file counts as soon as it exists, a folder only once something is in it. The
    // overloads with an error code are used because the program may remove the entry at any
    // moment, and that must not throw here.
    const auto holdsBytes = [&](const std::string& name) {
        const std::filesystem::path path = out / name;
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            inotify_add_watch(watch, path.c_str(), IN_CREATE); // its files wake the loop too
            return !std::filesystem::is_empty(path, error);
        }
        return std::filesystem::exists(path, error);
    };
    TSignalled result;
    // A steady clock is not moved by changes to the system time. The limit is there only to end a
    // run in which no hidden entry is ever seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!result.Caught && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{watch, POLLIN, 0};
        poll(&ready, 1, 200); // a creation wakes it; the timeout only looks whether the child ended
        char events[4096];
        // The events are thrown away: they serve just to wake the loop, and the folder is then
        // listed afresh. Left unread, they would make the next poll return at once.
        while (read(watch, events, sizeof events) > 0) {
        }
        if (waitpid(child, &result.Status, WNOHANG) == child) {
            close(watch);
            return result; // it ended before anything was caught
        }
        for (const std::string& name : HiddenIn(out)) {
            if (!holdsBytes(name))
                continue;
            // Stopping the program first closes the gap between seeing the file and sending the
            // signal, in which it could finish the write and rename the file.
            kill(child, SIGSTOP);
            int stopped = 0;
            // SIGSTOP does not take effect at the instant it is sent. This waits for the child to
            // change state, and the second look at the entry is then made with the program at
            // rest.
            waitpid(child, &stopped, WUNTRACED);
            result.Caught = WIFSTOPPED(stopped) && holdsBytes(name);
            // The signal stays pending while the program is stopped and is delivered when it
            // continues, so it arrives at the very point where the entry was seen. If the entry
            // has gone, the program just goes on and the loop tries again.
            if (result.Caught)
                kill(child, signal);
            kill(child, SIGCONT);
            break;
        }
    }
    // Otherwise the wait below would last until the program ended by itself.
    if (!result.Caught)
        kill(child, SIGKILL);
    waitpid(child, &result.Status, 0);
    close(watch);
    return result;
}

// Ctrl-C or a termination in the middle of a write: every temporary file goes, and the
// program ends by that signal, as a shell expects.
TEST(ExporterProgram, ASignalMidWriteLeavesNoTemporaryFile)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.Path() / "sheets");
    std::filesystem::create_directory(dir.Path() / "tiles");
    // Big sheets take a while to write, so a signal can land in the middle of one.
    const Bytes big = TilesetWriter::MakeTileset(Content(16384, Version124, 4)).Serialize();
    // Four big sets make the run long, with a new temporary file for each sheet, so there are
    // several chances to catch one.
    std::vector<std::string> batch{"--output-dir", "sheets"};
    for (int k = 0; k < 4; ++k) {
        const std::string name = "set" + std::to_string(k) + ".tnx";
        TilesetWriter::WriteFile(dir.File(name), big);
        batch.push_back(name);
    }
    struct Case {
        std::string label;
        std::vector<std::string> arguments;
        std::string folder;
        int signal;
    };
    const Case cases[] = {
        {"a batch of sheets, Ctrl-C", batch, "sheets", SIGINT},
        {"a batch of sheets, terminated", batch, "sheets", SIGTERM},
        {"tiles, terminated", {"--tiles", "tiles", "set0.tnx"}, "tiles", SIGTERM},
        {"tiles, hung up", {"--tiles", "tiles", "set0.tnx"}, "tiles", SIGHUP},
    };
    for (const Case& c : cases) {
        const TSignalled run = SignalMidWrite(dir, dir.Path() / c.folder, c.arguments, c.signal);
        // Fatal, since without a catch the program may have finished normally and the checks below
        // would say nothing about signals.
        ASSERT_TRUE(run.Caught) << c.label << ": no temporary file was seen";
        // The program has to die by the signal and not exit with a status of its own. Just then
        // can a shell tell that a script was interrupted and stop it.
        EXPECT_TRUE(WIFSIGNALED(run.Status) && WTERMSIG(run.Status) == c.signal) << c.label << ": status " << run.Status;
        EXPECT_EQ(HiddenIn(dir.Path() / c.folder), std::set<std::string>{}) << c.label;
        EXPECT_EQ(HiddenIn(dir.Path()), std::set<std::string>{}) << c.label;
        // Sheets that were finished before the signal may stay, so for them only hidden entries
        // are checked. Tiles take their names together at the end, so none may be there.
        if (c.folder == "tiles") {
            EXPECT_EQ(FilesIn(dir.Path() / "tiles"), std::set<std::string>{}) << c.label << ": all tiles or none";
        }
    }
}

// The exporter in pipelines: quiet runs, standard input, the system's reasons, summaries
// that count damaged sets, a missing folder told once, a folder as the output.
TEST(ExporterProgram, InPipelines)
{
    TTempDir dir;
    TilesetWriter::WriteFile(dir.File("good.tnx"), TilesetWriter::MakeTileset(Content(10)).Serialize());
    TilesetWriter::WriteFile(dir.File("good2.tnx"), TilesetWriter::MakeTileset(Content(20)).Serialize());
    TilesetWriter::WriteFile(dir.File("five.tnx"), TilesetWriter::MakeTileset(Content(5)).Serialize());
    TilesetWriter::WriteFile(dir.File("cut.tnx"), CutAt(TilesetWriter::MakeTileset(Content(300)), 2, 3));
    std::filesystem::create_directory(dir.Path() / "folder.tnx");
    std::filesystem::create_directory(dir.Path() / "sheets");
    // Starts after the file name, so that the same text serves for named files and for standard
    // input, each row putting its own beginning and count around it.
    const std::string line = "Name: Caf\xC3\xA9 Castle   //   Version: 1.24   //   Tilecount: ";
    const std::string damaged = "tileset-export: cut.tnx: " + std::string(MessageDamaged) + "\n";

    struct Case {
        std::string arguments;
        int status;
        std::string out;
        std::string err;
    };
    // The rows share a folder and later checks use what they wrote: good2.png in sheets is written
    // as a palette first and as RGB by the last row. In the row with two troubles the status is
    // 10, from the damaged set that came first, not the 6 of the small one. The descriptor closed
    // by the shell, a folder and an endless stream each fail with their own reason.
    const Case cases[] = {
        {"-q good.tnx quiet.png", 0, "", ""},
        {"--quiet --output-dir sheets good.tnx good2.tnx", 0, "", ""},
        {"-q --output-dir sheets good.tnx cut.tnx", 10, "",
         damaged + "tileset-export: 2 of 2 files exported (1 of them damaged, incomplete)\n"},
        {"--output-dir sheets good.tnx cut.tnx five.tnx", 10,
         "File: good.tnx   //   " + line + "10\nFile: cut.tnx   //   " + line + "300\n",
         damaged + "tileset-export: five.tnx: This tileset has 5 tiles, fewer than one full row of ten, so there is "
                   "nothing to show\ntileset-export: 2 of 3 files exported (1 of them damaged, incomplete), 1 failed\n"},
        {"- piped.png < good.tnx", 0, "File: (standard input)   //   " + line + "10\n", ""},
        {"--tiles sheets - < five.tnx", 0, "sheets/tile_0000.png ... tile_0004.png: 5 tiles\n", ""},
        {"- empty.png < /dev/null", 4, "", "tileset-export: (standard input): Not detected a TileSet\n"},
        {"- closed.png <&-", 3, "",
         "tileset-export: (standard input): Error with reading the File: cannot read standard input: Bad file "
         "descriptor\n"},
        {"- folder.png < sheets", 3, "",
         "tileset-export: (standard input): Error with reading the File: cannot read standard input: Is a directory\n"},
        {"- endless.png < /dev/zero", 3, "",
         "tileset-export: (standard input): Error with reading the File: standard input holds more than 257 MiB, "
         "more than any tileset\n"},
        {"- < good.tnx", 2, "",
         "tileset-export: standard input (-) has no name to write its sheet beside: name the output (OUTPUT.png, -o "
         "FILE, or - for standard output)\nTry 'tileset-export --help'.\n"},
        {"missing.tnx x.png", 3, "", "tileset-export: missing.tnx: Error with reading the File: No such file or directory\n"},
        {"folder.tnx x.png", 3, "", "tileset-export: folder.tnx: Error with reading the File: Is a directory\n"},
        {"--output-dir nowhere good.tnx good2.tnx", 9, "",
         "tileset-export: Cannot write into nowhere: No such file or directory\n"},
        {"good.tnx sheets", 0, "File: good.tnx   //   " + line + "10\n", ""},
        {"good2.tnx -o sheets --rgb", 0, "File: good2.tnx   //   " + line + "20\n", ""},
    };
    for (const Case& c : cases) {
        const TRun run = RunProgram(dir, c.arguments);
        EXPECT_EQ(run.Status, c.status) << c.arguments;
        EXPECT_EQ(run.Out, c.out) << c.arguments;
        EXPECT_EQ(run.Err, c.err) << c.arguments;
    }
    EXPECT_EQ(ReadPng(dir.File("quiet.png")).Height, 32u);
    // Reading from standard input changes the name in the status line but must not change a byte
    // of the sheet.
    EXPECT_EQ(ReadText(dir.File("piped.png")), ReadText(dir.File("quiet.png")));
    EXPECT_EQ(ReadPng(dir.File("sheets/good.png")).Height, 32u);
    // The last row gave only the folder after -o, so the sheet's name came from the input and its
    // format from the option.
    EXPECT_EQ(ReadPng(dir.File("sheets/good2.png")).Format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    EXPECT_EQ(ReadPng(dir.File("sheets/cut.png")).Height, 960u);
    // Outputs of the failed rows, and the missing folder, which is reported once for the whole
    // batch and not created.
    for (const char* never : {"empty.png", "endless.png", "x.png", "nowhere", "closed.png", "folder.png"})
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / never)) << never;
    // Standard input to standard output: a filter.
    const TRun filter = RunProgram(dir, "- - < good.tnx");
    EXPECT_EQ(filter.Status, 0);
    EXPECT_EQ(filter.Err, "");
    EXPECT_EQ(filter.Out, ReadText(dir.File("quiet.png")));
}
#endif
} // namespace
