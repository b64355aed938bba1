// The thumbnailer: the preview's size and pixels in-process, then its program on good,
// damaged and hostile files, each with the exit status, what is left in the output folder
// and the peak resident size of the process.

#include "TestSupport.h"

#include "exporter/TilesetExport.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"
#include "tools/Thumbnail.h"

#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace {

using namespace TilesetFormat;
using TilesetExport::TStatus;
using TilesetWriter::Bytes;
using TilesetWriter::PatternContent;

Bytes Serialized(const TilesetWriter::TTilesetContent& content)
{
    return TilesetWriter::MakeTileset(content).Serialize();
}

// The RGB pixels of a PNG (0x00BBGGRR), or an empty bitmap when it cannot be read.
TBitmap32 ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    TBitmap32 bitmap;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return bitmap;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return bitmap;
    bitmap.SetSize(static_cast<int>(image.width), static_cast<int>(image.height));
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) // RGBA bytes, read little-endian: alpha on top
            bitmap.ScanLine(y)[x] = pixels[size_t(y) * image.width + size_t(x)] & 0x00FFFFFF;
    return bitmap;
}

class ThumbnailTest : public ::testing::Test {
protected:
    TTempDir FDir;
};

TEST_F(ThumbnailTest, FitsTheSizeAskedAndIsNeverEnlarged)
{
    struct Case {
        int Tiles;
        int Size;
        int Width;
        int Height;
    };
    const Case cases[] = {
        {4096, 128, 128, 128}, {4096, 256, 256, 256}, {4096, 512, 320, 320}, // ten rows at most
        {4096, 1024, 320, 320}, {1000, 100, 100, 100}, {25, 128, 128, 25},  // two full rows of 320 × 64
        {25, 512, 320, 64},     {10, 1, 1, 1},        {5, 128, 128, 25},    // five tiles in one row
        {5, 256, 160, 32},      {1, 16, 16, 16},
    };
    for (const Case& c : cases) {
        const std::string input = FDir.Write("set.tnx", Serialized(PatternContent(c.Tiles)));
        TBitmap32 thumbnail;
        const auto result = Thumbnail::DrawThumbnail(input, c.Size, thumbnail);
        EXPECT_EQ(result.Status, TStatus::Ok) << result.Error;
        EXPECT_EQ(thumbnail.Width(), c.Width) << c.Tiles << " tiles at " << c.Size;
        EXPECT_EQ(thumbnail.Height(), c.Height) << c.Tiles << " tiles at " << c.Size;
    }
}

// Unreduced, the preview is the sheet's first ten rows pixel for pixel, as the viewer draws
// them, the first tiles of each row in their places.
TEST_F(ThumbnailTest, UnreducedItIsTheTopOfTheSheet)
{
    const std::string input = FDir.Write("set.tnx", Serialized(PatternContent(1234)));
    TBitmap32 thumbnail;
    ASSERT_EQ(Thumbnail::DrawThumbnail(input, 320, thumbnail).Status, TStatus::Ok);
    THackTileset decoder;
    ASSERT_EQ(decoder.LoadTileset(input), HackTileset::Loaded);
    TBitmap32 sheet;
    decoder.DrawTileset(sheet);
    ASSERT_EQ(thumbnail.Width(), SheetWidth);
    ASSERT_EQ(thumbnail.Height(), Thumbnail::PreviewRows * TileSide);
    for (int y = 0; y < thumbnail.Height(); ++y)
        ASSERT_TRUE(std::equal(thumbnail.ScanLine(y), thumbnail.ScanLine(y) + SheetWidth, sheet.ScanLine(y))) << "row " << y;
}

TBitmap32 Bitmap(int width, int height, const std::function<uint32_t(int, int)>& colour)
{
    TBitmap32 bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.ScanLine(y)[x] = colour(x, y);
    return bitmap;
}

TEST(ThumbnailReduction, EachPixelIsTheMeanOfTheAreaItCovers)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Source; // one row of grey levels
        std::vector<uint8_t> Expected;
    };
    const Case cases[] = {
        {"halved", {0, 255, 0, 255}, {128, 128}},
        {"one and a half pixels each", {0, 90, 180}, {30, 150}},
        {"all into one", {10, 20, 30, 40, 50}, {30}},
        {"the same size", {7, 200, 13}, {7, 200, 13}},
    };
    const auto grey = [](uint8_t level) { return HackTileset::MakeColor(level, level, level); };
    for (const Case& c : cases) {
        const TBitmap32 source = Bitmap(static_cast<int>(c.Source.size()), 1, [&](int x, int) { return grey(c.Source[size_t(x)]); });
        TBitmap32 target;
        target.SetSize(static_cast<int>(c.Expected.size()), 1);
        Thumbnail::ReduceByAveraging(source, target);
        for (size_t x = 0; x < c.Expected.size(); ++x)
            EXPECT_EQ(target.Pixel(static_cast<int>(x), 0), grey(c.Expected[x])) << c.Name << ", pixel " << x;
    }
    // Both sides at once, each channel on its own.
    const TBitmap32 quad = Bitmap(2, 2, [](int x, int y) { return HackTileset::MakeColor(x ? 200 : 0, y ? 100 : 0, 40); });
    TBitmap32 one;
    one.SetSize(1, 1);
    Thumbnail::ReduceByAveraging(quad, one);
    EXPECT_EQ(one.Pixel(0, 0), HackTileset::MakeColor(100, 50, 40));
}

// What reads well small: a pattern of single pixels becomes its mean, not a pattern of
// its own, as picking pixels would make it.
TEST(ThumbnailReduction, FinePatternsBecomeTheirMean)
{
    const TBitmap32 checks = Bitmap(320, 320, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
    for (const int side : {128, 100, 33}) {
        TBitmap32 target;
        target.SetSize(side, side);
        Thumbnail::ReduceByAveraging(checks, target);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int red = static_cast<int>(target.Pixel(x, y) & 0xFF);
                ASSERT_NEAR(red, 128, 16) << side << ": " << x << "," << y;
            }
    }
}

// --- The program ---------------------------------------------------------------------

struct TRun {
    int Status = -1;     // the exit status, or -1 when the process did not exit
    int64_t PeakKb = -1; // its peak resident size
};

// Runs the thumbnailer with arguments; with fileSizeLimit, no file it writes may grow past
// that many bytes, as on a full disk.
TRun RunThumbnailer(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    std::vector<char*> argv{const_cast<char*>(TNX_THUMBNAILER_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        execv(argv[0], argv.data());
        _exit(127);
    }
    TRun run;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.PeakKb = usage.ru_maxrss;
    }
    return run;
}

std::vector<std::string> FolderContents(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Within the loader's ceilings: a section that grows to the ceiling (64 MiB) holds its
// last two sizes at once while it moves, and the sanitizers' shadow memory needs room.
// Decoding every tile of the largest set and drawing its whole sheet would take above
// 450 MiB.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t PeakBoundKb = 320 * 1024;
#else
constexpr int64_t PeakBoundKb = 160 * 1024;
#endif

const Bytes& GibibyteOfZeros()
{
    static const Bytes stream = TilesetWriter::DeflateZeros(int64_t(1) << 30);
    return stream;
}

// A set declaring count tiles whose table points at the 100 tiles of its image section,
// over and over.
Bytes Repeating(int32_t count)
{
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(100));
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    info.TileCount = count;
    for (int32_t i = 0; i < count; ++i)
        info.Addresses.push_back(i % 100 * TilePixelCount);
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    return file.Serialize();
}

template <typename Edit>
Bytes Edited(int tiles, Edit edit)
{
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(tiles));
    edit(file);
    return file.Serialize();
}

TEST_F(ThumbnailTest, TheProgramOnGoodDamagedAndHostileFiles)
{
    struct Case {
        const char* Name;
        std::function<Bytes()> File;
        TStatus Expected;
    };
    const Case cases[] = {
        {"a full set", [] { return Serialized(PatternContent(4096)); }, TStatus::Ok},
        {"the most tiles a set may have, all from 100 images", [] { return Repeating(HackTileset::MaxTileCount); }, TStatus::Ok},
        {"not a tileset", [] { return Bytes(400, 0x41); }, TStatus::NotATileset},
        {"an empty file", [] { return Bytes(); }, TStatus::NotATileset},
        {"an unknown version", [] { return Edited(20, [](auto& f) { f.VersionWord = 999; }); }, TStatus::UnknownVersion},
        {"no tiles", [] { return Serialized(PatternContent(0)); }, TStatus::NothingToWrite},
        {"a tile count of -1", [] { return Repeating(-1); }, TStatus::DamagedTileset},
        {"a tile count past the most", [] { return Repeating(HackTileset::MaxTileCount + 1); }, TStatus::DamagedTileset},
        {"cut short among the tiles shown: those that inflated whole are shown",
         [] {
             const TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(300));
             Bytes bytes = file.Serialize();
             bytes.resize(HeaderSize + file.Sections[InfoSection].Stored.size() + 2000);
             return bytes;
         },
         TStatus::Ok},
        {"cut short before the first tile inflated whole",
         [] {
             const TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(300));
             Bytes bytes = file.Serialize();
             bytes.resize(HeaderSize + file.Sections[InfoSection].Stored.size() + 10);
             return bytes;
         },
         TStatus::Damaged},
        {"a bad checksum past the tiles shown, which are all read",
         [] { return Edited(300, [](auto& f) { f.Sections[ImageSection].Stored.back() ^= 0xFF; }); }, TStatus::Ok},
        {"an info section that is no zlib stream",
         [] { return Edited(300, [](auto& f) { f.Sections[InfoSection] = TilesetWriter::TSection::Raw(Bytes(500, 7)); }); },
         TStatus::Damaged},
        {"a gibibyte of zeros as its image section: the tiles shown take 100 KiB of it",
         [] { return Edited(300, [](auto& f) { f.Sections[ImageSection] = TilesetWriter::TSection::Raw(GibibyteOfZeros()); }); },
         TStatus::Ok},
        {"a tile a gibibyte into a gibibyte of zeros, past the ceiling",
         [] {
             TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(10));
             TilesetWriter::TInfoSection info;
             info.TileCount = 10;
             info.Addresses.assign(10, (int32_t(1) << 30) - TilePixelCount);
             file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
             file.Sections[ImageSection] = TilesetWriter::TSection::Raw(GibibyteOfZeros());
             return file.Serialize();
         },
         TStatus::Damaged},
        {"a packed size far past the end of the file, the stream whole",
         [] { return Edited(100, [](auto& f) { f.Sections[ImageSection].PackedSize = 0x7FFFFFF0; }); }, TStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir out("tnx-thumbnails");
        const std::string input = FDir.Write("input file.tnx", c.File());
        const std::string output = out.File("preview.png");
        const TRun run = RunThumbnailer({"-s", "256", input, output});
        EXPECT_EQ(run.Status, static_cast<int>(c.Expected));
        EXPECT_GT(run.PeakKb, 0);
        EXPECT_LT(run.PeakKb, PeakBoundKb);
        if (c.Expected == TStatus::Ok) {
            const TBitmap32 png = ReadPng(output);
            EXPECT_EQ(png.Width(), 256);
            EXPECT_EQ(png.Height(), 256);
            EXPECT_EQ(FolderContents(out.Path()), std::vector<std::string>{"preview.png"});
        } else {
            EXPECT_TRUE(FolderContents(out.Path()).empty()); // neither a PNG nor a temporary file
        }
    }
}

// A file cut short shows every tile whose bytes inflated whole before the cut, the rest blank
// (palette entry 0), and is told as damaged; the viewer's open, both exports and the preview
// give the same pixels.
TEST_F(ThumbnailTest, AFileCutShortGivesTheSamePixelsEverywhere)
{
    constexpr int Tiles = 300;
    const TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(Tiles));
    TTilesetOnShow whole;
    ASSERT_EQ(OpenTilesetOnShow(FDir.Write("whole.tnx", file.Serialize()), whole).Status, TOpenStatus::Opened);
    const uint32_t blank = HackTileset::SheetColour(whole.Palette[0]);
    const auto tileIs = [](const TBitmap32& sheet, int tile, const std::function<uint32_t(int, int)>& expected) {
        const TTileOrigin origin = TileOrigin(tile);
        for (int y = 0; y < TileSide; ++y)
            for (int x = 0; x < TileSide; ++x)
                if (sheet.Pixel(origin.X + x, origin.Y + y) != expected(origin.X + x, origin.Y + y))
                    return false;
        return true;
    };
    const auto samePixels = [](const TBitmap32& a, const TBitmap32& b, int rows) {
        return a.Width() == b.Width() && a.Height() >= rows && b.Height() >= rows &&
               std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * size_t(rows), b.Bits());
    };
    const size_t image = file.Sections[ImageSection].Stored.size();
    for (const size_t cut : {image / 5, image * 2 / 3}) {
        SCOPED_TRACE(cut);
        Bytes bytes = file.Serialize();
        bytes.resize(HeaderSize + file.Sections[InfoSection].Stored.size() + cut);
        const std::string input = FDir.Write("cut.tnx", bytes);

        TTilesetOnShow shown;
        const TOpenResult opened = OpenTilesetOnShow(input, shown);
        ASSERT_EQ(opened.Status, TOpenStatus::Damaged);
        EXPECT_EQ(opened.Message(), HackTileset::MessageDamaged);
        ASSERT_EQ(shown.Sheet.Height(), whole.Sheet.Height());
        int drawn = 0;
        while (drawn < Tiles && tileIs(shown.Sheet, drawn, [&](int x, int y) { return whole.Sheet.Pixel(x, y); }))
            ++drawn;
        EXPECT_GT(drawn, 0);
        EXPECT_LT(drawn, Tiles);
        for (int tile = drawn; tile < Tiles; ++tile)
            ASSERT_TRUE(tileIs(shown.Sheet, tile, [&](int, int) { return blank; })) << "tile " << tile << " of " << drawn;

        for (const auto format : {TilesetExport::TFormat::Rgb, TilesetExport::TFormat::Palette}) {
            const std::string output = FDir.File("sheet.png");
            const TilesetExport::TResult exported = TilesetExport::ExportTileset(input, output, format);
            EXPECT_EQ(exported.Status, TStatus::Damaged);
            EXPECT_TRUE(exported.Written);
            EXPECT_TRUE(samePixels(ReadPng(output), shown.Sheet, shown.Sheet.Height()));
        }
        TBitmap32 preview;
        ASSERT_EQ(Thumbnail::DrawThumbnail(input, SheetWidth, preview).Status, TStatus::Ok);
        EXPECT_TRUE(samePixels(preview, shown.Sheet, Thumbnail::PreviewRows * TileSide));
    }
}

// An existing output is replaced by a complete preview or not at all.
TEST_F(ThumbnailTest, AnOutputIsOnlyEverReplacedWhole)
{
    const std::string good = FDir.Write("good.tnx", Serialized(PatternContent(100)));
    const std::string bad = FDir.Write("bad.tnx", Bytes(400, 0x41));
    TTempDir out("tnx-thumbnails");
    const std::string output = out.File("preview.png");
    const Bytes old(5000, 'x');
    const auto keepsOld = [&] {
        std::ifstream in(output, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {}) == old &&
               FolderContents(out.Path()) == std::vector<std::string>{"preview.png"};
    };
    out.Write("preview.png", old);
    EXPECT_EQ(RunThumbnailer({bad, output}).Status, static_cast<int>(TStatus::NotATileset));
    EXPECT_TRUE(keepsOld());
    EXPECT_EQ(RunThumbnailer({good, output}, 300).Status, static_cast<int>(TStatus::WriteFailed)); // a full disk
    EXPECT_TRUE(keepsOld());
    EXPECT_EQ(RunThumbnailer({good, good}).Status, static_cast<int>(TStatus::WriteFailed)); // never over its input
    EXPECT_EQ(RunThumbnailer({good, out.File("missing/preview.png")}).Status, static_cast<int>(TStatus::WriteFailed));
    EXPECT_EQ(RunThumbnailer({good, output}).Status, 0);
    EXPECT_EQ(ReadPng(output).Width(), 128);
}

// As tumbler runs it: the file manager makes the output file, holds it open, runs the
// thumbnailer and reads the preview through the descriptor it held all along.
TEST_F(ThumbnailTest, TheOutputFileItselfTakesThePreview)
{
    const std::string good = FDir.Write("good.tnx", Serialized(PatternContent(100)));
    TTempDir out("tnx-thumbnails");
    const std::string output = out.File("tumbler-XXXXXX.png");
    const int held = ::open(output.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(RunThumbnailer({"-s", "64", good, output}).Status, 0);
    struct stat seen {};
    ASSERT_EQ(::fstat(held, &seen), 0);
    Bytes read(static_cast<size_t>(seen.st_size));
    ASSERT_EQ(::pread(held, read.data(), read.size(), 0), static_cast<ssize_t>(read.size()));
    ::close(held);
    ASSERT_GT(read.size(), 8u);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(ReadPng(output).Width(), 64);
    EXPECT_EQ(FolderContents(out.Path()), std::vector<std::string>{"tumbler-XXXXXX.png"});
    EXPECT_EQ(seen.st_mode & 07777, 0600u); // the file manager's own file, as it made it
}

// Only a regular file is ever written: a link, a pipe or a folder at the output is refused
// and left as it is, and a preview that cannot be written whole leaves no file it made.
TEST_F(ThumbnailTest, OnlyARegularFileTakesThePreview)
{
    const std::string good = FDir.Write("good.tnx", Serialized(PatternContent(100)));
    TTempDir out("tnx-thumbnails");
    const std::string target = out.Write("target.png", Bytes(10, 'x'));
    const std::string link = out.File("link.png");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string fifo = out.File("fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A device is not named here: a program that replaced it, run as root, would replace the
    // system's own; the link and the pipe stand for it.
    for (const std::string& output : {link, fifo, out.Path().string()})
        EXPECT_EQ(RunThumbnailer({good, output}).Status, static_cast<int>(TStatus::WriteFailed)) << output;
    EXPECT_EQ(Bytes(10, 'x'), [&] {
        std::ifstream in(target, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }());
    struct stat standing {};
    ASSERT_EQ(::lstat(link.c_str(), &standing), 0);
    EXPECT_TRUE(S_ISLNK(standing.st_mode));
    ASSERT_EQ(::lstat(fifo.c_str(), &standing), 0);
    EXPECT_TRUE(S_ISFIFO(standing.st_mode));
    // A full disk: the preview that cannot be written whole leaves no file behind.
    EXPECT_EQ(RunThumbnailer({good, out.File("new.png")}, 300).Status, static_cast<int>(TStatus::WriteFailed));
    EXPECT_EQ(FolderContents(out.Path()), (std::vector<std::string>{"fifo.png", "link.png", "target.png"}));
}

TEST(ThumbnailArguments, AreReadAsFileManagersAndPeopleGiveThem)
{
    struct Case {
        std::vector<std::string> Arguments;
        int Size;
        std::string Input;
        std::string Output;
        bool Error;
    };
    const Case cases[] = {
        {{"in.tnx", "out.png"}, Thumbnail::DefaultSize, "in.tnx", "out.png", false},
        {{"-s", "256", "in.tnx", "out.png"}, 256, "in.tnx", "out.png", false},
        {{"in.tnx", "--size", "512", "out.png"}, 512, "in.tnx", "out.png", false},
        {{"--size=1024", "in.tnx", "out.png"}, 1024, "in.tnx", "out.png", false},
        {{"--", "-in.tnx", "-out.png"}, Thumbnail::DefaultSize, "-in.tnx", "-out.png", false},
        {{"-s", "0", "in.tnx", "out.png"}, 0, "", "", true},
        {{"-s", "12x", "in.tnx", "out.png"}, 0, "", "", true},
        {{"-s", "99999999999", "in.tnx", "out.png"}, 0, "", "", true},
        {{"in.tnx", "out.png", "-s"}, 0, "", "", true},
        {{"in.tnx"}, 0, "", "", true},
        {{"in.tnx", "out.png", "more.png"}, 0, "", "", true},
        {{"--large", "in.tnx", "out.png"}, 0, "", "", true},
    };
    for (const Case& c : cases) {
        const auto options = Thumbnail::ParseThumbnailArguments(c.Arguments);
        EXPECT_EQ(!options.Error.empty(), c.Error) << options.Error;
        if (!c.Error) {
            EXPECT_EQ(options.Size, c.Size);
            EXPECT_EQ(options.Input, c.Input);
            EXPECT_EQ(options.Output, c.Output);
        }
    }
}

} // namespace
