#include "TestSupport.h"

#include "tileset/Hack.h"
#include "tileset/HackTileset.h"

#include <cstring>
#include <limits>
#include <string>

namespace {

using TilesetWriter::PatternContent;

using namespace HackTileset;
using namespace TilesetFormat;

// Each test is a decoder of its own: the design's operations and state are its members.
class Renderer : public ::testing::Test, protected THackTileset {
protected:
    void TearDown() override { ReleaseTileset(); }

    // Loads content and draws it into sheet; the tileset is released on every path.
    void Draw(const TilesetWriter::TTilesetContent& content, TBitmap32& sheet, bool byPixel = false)
    {
        Draw(TilesetWriter::MakeTileset(content), sheet, byPixel);
    }
    void Draw(const TilesetWriter::TTilesetFile& file, TBitmap32& sheet, bool byPixel = false)
    {
        ASSERT_EQ(LoadTileset(FDir.Write("set.tnx", file.Serialize())), Loaded);
        const TReleaseGuard release(*this);
        byPixel ? DrawTilesetByPixel(sheet) : DrawTileset(sheet);
    }

    // Draws file both ways and expects the same sheet, the same TilePixels and the same error.
    void ExpectFastDrawingEqualsLiteral(const TilesetWriter::TTilesetFile& file, const std::string& label)
    {
        struct TOutcome {
            TBitmap32 Sheet;
            TTilePixels Pixels;
            bool Raised = false;
        };
        auto draw = [&](bool byPixel) {
            TOutcome outcome;
            try {
                Draw(file, outcome.Sheet, byPixel);
            } catch (const EDrawingError&) {
                outcome.Raised = true;
            }
            outcome.Pixels = TilePixels;
            return outcome;
        };
        const TOutcome fast = draw(false);
        const TOutcome literal = draw(true);
        EXPECT_EQ(fast.Raised, literal.Raised) << label;
        EXPECT_TRUE(fast.Pixels == literal.Pixels) << label;
        ASSERT_EQ(fast.Sheet.Height(), literal.Sheet.Height()) << label;
        EXPECT_TRUE(std::equal(fast.Sheet.Bits(), fast.Sheet.Bits() + 320 * fast.Sheet.Height(),
                               literal.Sheet.Bits()))
            << label;
    }

    TTempDir FDir;
};

// The colour tile t's pixel (x, y) must have on the sheet.
uint32_t Expected(const TilesetWriter::TTilesetContent& c, int t, int x, int y)
{
    const auto& p = c.Palette[c.Tiles[static_cast<size_t>(t)][static_cast<size_t>(y * 32 + x)]];
    return MakeColor(p.Red, p.Green, p.Blue);
}

void ExpectSheetShows(const TBitmap32& sheet, const TilesetWriter::TTilesetContent& c)
{
    for (int sy = 0; sy < sheet.Height(); ++sy)
        for (int sx = 0; sx < sheet.Width(); ++sx) {
            const int tile = sy / 32 * 10 + sx / 32;
            ASSERT_EQ(sheet.Pixel(sx, sy), Expected(c, tile, sx % 32, sy % 32)) << sx << "," << sy;
        }
}

TEST(MakeColorTest, RedInTheLowestByte)
{
    const uint32_t c = MakeColor(1, 2, 3);
    uint8_t bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(c, 0x00030201u);
    EXPECT_EQ(MakeColor(255, 0, 0), 255u);
    EXPECT_EQ(MakeColor(255, 255, 255), 0x00FFFFFFu);
}

TEST(Bitmap, SinglePixelsAreDroppedOutsideAndRefusedOnAnEmptySurface)
{
    TBitmap32 bitmap;
    EXPECT_THROW(bitmap.SetPixel(0, 0, 1), EDrawingError);
    bitmap.SetSize(320, 0);
    EXPECT_THROW(bitmap.SetPixel(0, 0, 1), EDrawingError);
    bitmap.SetSize(2, 2);
    bitmap.SetPixel(1, 1, 7);
    bitmap.SetPixel(2, 0, 9);  // outside: dropped
    bitmap.SetPixel(0, -1, 9); // outside: dropped
    EXPECT_EQ(bitmap.Pixel(1, 1), 7u);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0u);
    bitmap.SetSize(2, 2); // the same size keeps the pixels
    EXPECT_EQ(bitmap.Pixel(1, 1), 7u);
}

TEST_F(Renderer, SheetSizeCountsFullRowsOnly)
{
    struct Case {
        int tiles;
        uint16_t version;
        int height;
        bool raises;
    };
    const Case cases[] = {
        {0, Version124, 0, false}, {9, Version124, 0, true},        {10, Version124, 32, false},
        {15, Version124, 32, false}, {1024, Version123, 3264, false}, {4096, Version124, 13088, false},
    };
    for (const Case& c : cases) {
        const TilesetWriter::TTilesetContent content = PatternContent(c.tiles, c.version);
        TBitmap32 sheet;
        sheet.SetSize(5, 5);
        if (c.raises) {
            EXPECT_THROW(Draw(content, sheet), EDrawingError) << c.tiles;
        } else {
            Draw(content, sheet);
        }
        EXPECT_EQ(sheet.Width(), 320) << c.tiles;
        EXPECT_EQ(sheet.Height(), c.height) << c.tiles;
        ExpectSheetShows(sheet, content);
    }
}

TEST_F(Renderer, TileThirteenPixelFiveSevenLandsAt101And39)
{
    const TilesetWriter::TTilesetContent content = PatternContent(20);
    TBitmap32 sheet;
    Draw(content, sheet);
    EXPECT_EQ(sheet.Pixel(101, 39), Expected(content, 13, 5, 7));
}

TEST_F(Renderer, ASecondDrawOfTheSameRowsReplacesEveryPixel)
{
    TBitmap32 sheet;
    Draw(PatternContent(25, Version124, 7), sheet);
    const TilesetWriter::TTilesetContent second = PatternContent(20, Version123, 99);
    Draw(second, sheet);
    EXPECT_EQ(sheet.Height(), 64);
    ExpectSheetShows(sheet, second);
}

TEST_F(Renderer, RowWritesGiveWhatSinglePixelWritesGive)
{
    for (int tiles : {0, 9, 10, 37})
        ExpectFastDrawingEqualsLiteral(TilesetWriter::MakeTileset(PatternContent(tiles, Version124, 5)),
                                       std::to_string(tiles) + " tiles");
}

TEST_F(Renderer, TilesPartlyOutsideTheImageSectionDrawAsSinglePixelWritesDo)
{
    // Ten shown tiles and a hidden one, at addresses inside the section, partly outside it
    // and wholly outside it.
    TilesetWriter::Bytes image(4096);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(1 + i % 253);
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    info.Addresses = {4096 - 512, -32, 4096, 100, 100, std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max() - 10, 3, 4095, 0, -1000};
    info.TileCount = static_cast<int32_t>(info.Addresses.size());
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(0));
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    file.Sections[ImageSection] = TilesetWriter::TSection::Packed(image);
    ExpectFastDrawingEqualsLiteral(file, "addresses anywhere");
}

TEST_F(Renderer, ASetThatOutgrowsTheRoomOfTheLastDrawsAsSinglePixelWritesDo)
{
    // A small set first, so that the room kept for the image section is small and the next
    // one outgrows it.
    TBitmap32 small;
    Draw(PatternContent(10), small);

    // An image in many pieces of input, with addresses in order, far ahead, shared, partly
    // and wholly outside.
    constexpr int Tiles = 300;
    TilesetWriter::Bytes image;
    for (const TilesetWriter::Bytes& tile : TilesetWriter::PatternTiles(Tiles, 77))
        image.insert(image.end(), tile.begin(), tile.end());
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    for (int i = 0; i < Tiles; ++i)
        info.Addresses.push_back(i * TilePixelCount);
    info.Addresses[3] = (Tiles - 1) * TilePixelCount;
    info.Addresses[40] = 0;
    info.Addresses[150] = Tiles * TilePixelCount - 512;
    info.Addresses[151] = -32;
    info.Addresses[152] = Tiles * TilePixelCount;
    info.Addresses[290] = std::numeric_limits<int32_t>::min();
    info.Addresses.push_back(5); // a hidden tile of a partial row
    info.TileCount = static_cast<int32_t>(info.Addresses.size());
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(0));
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    file.Sections[ImageSection] = TilesetWriter::TSection::Packed(image);
    ExpectFastDrawingEqualsLiteral(file, "a whole section");

    TBitmap32 whole;
    Draw(file, whole);

    // The checksum fails after every byte has been inflated into the kept room: what inflated
    // stays, and the tiles wholly inside it are drawn; one partly outside is blank.
    file.Sections[ImageSection].Stored.back() ^= 0xFF;
    ExpectFastDrawingEqualsLiteral(file, "a section that fails at its end");
    TBitmap32 sheet;
    Draw(file, sheet);
    const TilesetWriter::TStoredColour zero = TilesetWriter::DistinctPalette()[0];
    EXPECT_EQ(sheet.Pixel(0, 0), whole.Pixel(0, 0));
    EXPECT_EQ(sheet.Pixel(319, sheet.Height() - 1), whole.Pixel(319, sheet.Height() - 1));
    const TTileOrigin partly = TileOrigin(150);
    EXPECT_NE(whole.Pixel(partly.X, partly.Y), MakeColor(zero.Red, zero.Green, zero.Blue));
    for (int y = 0; y < TileSide; ++y)
        for (int x = 0; x < TileSide; ++x)
            ASSERT_EQ(sheet.Pixel(partly.X + x, partly.Y + y), MakeColor(zero.Red, zero.Green, zero.Blue)) << x << ", " << y;
}

// A large set is drawn while its image section is still inflating; whatever the section
// does on the way (it is larger or smaller than recorded, it breaks off, its tiles are out of
// order), the results are those of drawing one value at a time.
TEST_F(Renderer, DrawingBesideTheInflationGivesWhatSinglePixelWritesGive)
{
    constexpr int Tiles = 2000;
    const TilesetWriter::TTilesetFile whole = TilesetWriter::MakeTileset(PatternContent(Tiles, Version124, 9));
    auto withAddresses = [&](auto address) {
        TilesetWriter::TTilesetFile file = whole;
        TilesetWriter::TInfoSection info;
        info.Palette = TilesetWriter::DistinctPalette();
        for (int i = 0; i < Tiles; ++i)
            info.Addresses.push_back(address(i));
        info.TileCount = Tiles;
        file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
        return file;
    };
    auto recorded = [&](int32_t size) {
        TilesetWriter::TTilesetFile file = whole;
        file.Sections[ImageSection].UnpackedSize = size;
        return file;
    };
    TilesetWriter::TTilesetFile cut = whole;
    cut.Sections[ImageSection].Stored.resize(cut.Sections[ImageSection].Stored.size() / 2);
    const int32_t size = Tiles * TilePixelCount;
    const std::pair<TilesetWriter::TTilesetFile, const char*> cases[] = {
        {whole, "in order"},
        {recorded(size / 3), "recorded smaller: the output moves on the way"},
        {recorded(size - 1), "recorded one byte short"},
        {recorded(THack::MaxUnpackedSectionSize), "recorded as large as a section may be"},
        {recorded(std::numeric_limits<int32_t>::max()), "recorded beyond what a section may be"},
        {recorded(0), "recorded as empty"},
        {cut, "cut off halfway"},
        {withAddresses([](int i) { return (Tiles - 1 - i) * TilePixelCount; }), "in reverse order"},
        {withAddresses([](int i) { return i == 700 ? -5 : i * TilePixelCount; }), "a negative address on the way"},
        {withAddresses([](int i) { return i * TilePixelCount + (i > 1500 ? 600 : 0); }), "the last tiles partly outside"},
    };
    for (const auto& [file, label] : cases) {
        ExpectFastDrawingEqualsLiteral(file, label);
        {
            // The viewer's drawing: the same sheet and indices, and no per-tile colour copy.
            TBitmap32 full, only;
            TIndexSheet fullIndices, onlyIndices;
            ASSERT_EQ(LoadTileset(FDir.Write("set.tnx", file.Serialize())), Loaded);
            DrawTileset(full, fullIndices);
            ReleaseTileset();
            ASSERT_FALSE(TilePixels.empty()) << label;
            ASSERT_EQ(LoadTileset(FDir.Write("set.tnx", file.Serialize())), Loaded);
            DrawSheetOnly(only, onlyIndices);
            ReleaseTileset();
            EXPECT_TRUE(TilePixels.empty()) << label;
            ASSERT_EQ(only.Height(), full.Height()) << label;
            ASSERT_EQ(onlyIndices.Height(), fullIndices.Height()) << label;
            EXPECT_TRUE(std::equal(full.Bits(), full.Bits() + 320 * full.Height(), only.Bits())) << label;
            for (int y = 0; y < fullIndices.Height(); ++y)
                for (int x = 0; x < 320; ++x)
                    ASSERT_EQ(fullIndices.At(x, y), onlyIndices.At(x, y)) << label << " " << x << "," << y;
        }
        // The indices kept beside: in a palette of distinct colours, each pixel's colour
        // names its index.
        TBitmap32 sheet;
        TIndexSheet indices;
        ASSERT_EQ(LoadTileset(FDir.Write("set.tnx", file.Serialize())), Loaded);
        DrawTileset(sheet, indices);
        ReleaseTileset();
        ASSERT_EQ(indices.Height(), sheet.Height()) << label;
        for (int y = 0; y < sheet.Height(); ++y)
            for (int x = 0; x < sheet.Width(); ++x) {
                const TPaletteEntry& c = Palette[indices.At(x, y)];
                ASSERT_EQ(sheet.Pixel(x, y), MakeColor(c.Red, c.Green, c.Blue)) << label << " " << x << "," << y;
            }
    }
}

// The index sheet drawn beside the sheet holds the index behind every shown pixel, also where
// a tile lies partly outside the image section (those bytes read as 0), and the colours
// drawn with it are those drawn without it; it holds the tiles of the last partial row too,
// read by rows below the sheet and by tile, and the viewer's drawing (which moves the image
// section rather than copying it) keeps the same.
TEST_F(Renderer, TheIndexSheetHoldsEveryShownPixelsPaletteIndex)
{
    TilesetWriter::Bytes image(3 * 1024);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + i / 1024);
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    info.Addresses = {0, 1024, 2048, 1024, 2560, -512, 0, 0, 0, 0, 512, 2048, 9999}; // three hidden
    info.TileCount = static_cast<int32_t>(info.Addresses.size());
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(0));
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    file.Sections[ImageSection] = TilesetWriter::TSection::Packed(image);

    TBitmap32 plain, sheet, viewerSheet;
    Draw(file, plain);
    TIndexSheet indices, viewerIndices;
    ASSERT_EQ(LoadTileset(FDir.Write("set.tnx", file.Serialize())), Loaded);
    DrawTileset(sheet, indices);
    ReleaseTileset();
    ASSERT_EQ(LoadTileset(FDir.Write("set.tnx", file.Serialize())), Loaded);
    DrawSheetOnly(viewerSheet, viewerIndices);
    ReleaseTileset();

    const auto expectedAt = [&](size_t tile, int x, int y) -> uint8_t {
        if (tile >= info.Addresses.size())
            return 0;
        const int64_t at = int64_t(info.Addresses[tile]) + y * 32 + x;
        return at >= 0 && at < int64_t(image.size()) ? image[static_cast<size_t>(at)] : 0;
    };
    ASSERT_EQ(indices.Width(), 320);
    ASSERT_EQ(indices.Height(), 32);
    ASSERT_EQ(indices.TileCount(), info.Addresses.size());
    EXPECT_TRUE(std::equal(plain.Bits(), plain.Bits() + 320 * 32, sheet.Bits()));
    for (const TIndexSheet* kept : {&indices, &viewerIndices})
        for (int y = 0; y < 64; ++y) {
            std::array<uint8_t, 320> row;
            kept->ReadRow(y, 0, 320, row.data());
            for (int x = 0; x < 320; ++x) {
                const uint8_t expected = expectedAt(static_cast<size_t>(y / 32 * 10 + x / 32), x % 32, y % 32);
                ASSERT_EQ(row[static_cast<size_t>(x)], expected) << x << "," << y;
                ASSERT_EQ(kept->At(x, y), expected) << x << "," << y;
                if (y < 32) {
                    const auto& p = info.Palette[expected];
                    ASSERT_EQ(sheet.Pixel(x, y), MakeColor(p.Red, p.Green, p.Blue)) << x << "," << y;
                }
            }
        }
    for (size_t tile = 0; tile < info.Addresses.size(); ++tile) {
        std::array<uint8_t, 1024> got;
        viewerIndices.ReadTile(tile, got.data());
        for (int p = 0; p < 1024; ++p)
            ASSERT_EQ(got[size_t(p)], expectedAt(tile, p % 32, p / 32)) << "tile " << tile << " pixel " << p;
    }
    // A row read from the middle of a tile and across tiles.
    std::array<uint8_t, 50> part;
    indices.ReadRow(7, 20, 50, part.data());
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(part[size_t(i)], indices.At(20 + i, 7));
}

// The tile drawn at a pixel of the sheet, as the window asks for its tooltip.
TEST(TileIndexAt, NamesTheTileOfAPixelOfTheFullRows)
{
    struct Case {
        int x, y, sheetHeight, expected;
    };
    const Case cases[] = {
        {0, 0, 64, 0},     {31, 31, 64, 0},    {32, 0, 64, 1},     {3 * 32 + 5, 32 + 5, 64, 13},
        {319, 63, 64, 19}, {0, 64, 64, -1},    {320, 0, 64, -1},   {-1, 0, 64, -1},
        {0, -1, 64, -1},   {0, 0, 0, -1},      {5, 204767, 204800, 63980},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileIndexAt(c.x, c.y, c.sheetHeight), c.expected) << c.x << "," << c.y << " of " << c.sheetHeight;
}

} // namespace
