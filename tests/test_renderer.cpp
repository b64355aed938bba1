#include "TestSupport.h"

#include "tileset/HackTileset.h"

#include <cstring>

namespace {

using namespace HackTileset;
using namespace TilesetFormat;

class Renderer : public ::testing::Test {
protected:
    void TearDown() override { ReleaseTileset(); }

    // Loads content and draws it into sheet; the tileset is released on every path.
    void Draw(const Fixture::TTilesetContent& content, TBitmap32& sheet, bool byPixel = false)
    {
        ASSERT_EQ(LoadTileset(FDir.Write("set.tnx", Fixture::MakeTileset(content).Serialize())), Loaded);
        struct Release {
            ~Release() { ReleaseTileset(); }
        } release;
        byPixel ? DrawTilesetByPixel(sheet) : DrawTileset(sheet);
    }

    TTempDir FDir;
};

Fixture::TTilesetContent Content(int tiles, uint16_t version = Version124, uint32_t seed = 1)
{
    Fixture::TTilesetContent c;
    c.VersionWord = version;
    c.Palette = Fixture::DistinctPalette();
    c.Tiles = Fixture::PatternTiles(tiles, seed);
    return c;
}

// The colour tile t's pixel (x, y) must have on the sheet.
uint32_t Expected(const Fixture::TTilesetContent& c, int t, int x, int y)
{
    const auto& p = c.Palette[c.Tiles[static_cast<size_t>(t)][static_cast<size_t>(y * 32 + x)]];
    return MakeColor(p.Red, p.Green, p.Blue);
}

void ExpectSheetShows(const TBitmap32& sheet, const Fixture::TTilesetContent& c)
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
        const Fixture::TTilesetContent content = Content(c.tiles, c.version);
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
    const Fixture::TTilesetContent content = Content(20);
    TBitmap32 sheet;
    Draw(content, sheet);
    EXPECT_EQ(sheet.Pixel(101, 39), Expected(content, 13, 5, 7));
}

TEST_F(Renderer, ASecondDrawOfTheSameRowsReplacesEveryPixel)
{
    TBitmap32 sheet;
    Draw(Content(25, Version124, 7), sheet);
    const Fixture::TTilesetContent second = Content(20, Version123, 99);
    Draw(second, sheet);
    EXPECT_EQ(sheet.Height(), 64);
    ExpectSheetShows(sheet, second);
}

TEST_F(Renderer, RowWritesGiveWhatSinglePixelWritesGive)
{
    for (int tiles : {0, 9, 10, 37}) {
        const Fixture::TTilesetContent content = Content(tiles, Version124, 5);
        TBitmap32 fast;
        TBitmap32 literal;
        bool fastRaised = false;
        bool literalRaised = false;
        try {
            Draw(content, fast);
        } catch (const EDrawingError&) {
            fastRaised = true;
        }
        try {
            Draw(content, literal, true);
        } catch (const EDrawingError&) {
            literalRaised = true;
        }
        EXPECT_EQ(fastRaised, literalRaised) << tiles;
        ASSERT_EQ(fast.Height(), literal.Height()) << tiles;
        EXPECT_TRUE(std::equal(fast.Bits(), fast.Bits() + 320 * fast.Height(), literal.Bits())) << tiles;
    }
}

} // namespace
