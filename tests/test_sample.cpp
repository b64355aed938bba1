/*
 * Checks the generated sample tileset from its command-line arguments to the drawn sheet.
 * Generated content is serialized to a temporary file, loaded by the real decoder, drawn and
 * released, so generator and decoder must agree on the format. Title, tile count and sheet pixels
 * are then compared with what was asked for. Argument parsing is tested by itself, without writing
 * a file.
 */
#include "TestSupport.h"

#include "tileset/HackTileset.h"
#include "tileset/StatusText.h"
#include "tools/SampleTileset.h"

#include <set>

namespace {

using namespace TilesetFormat;

TEST(Sample, LoadsAndDrawsWithItsTitleVersionAndTiles)
{
    TTempDir dir;
    for (const uint16_t version : {Version124, Version123}) {
        const TilesetWriter::TTilesetContent content = Sample::SampleContent(Sample::DefaultTiles, version);
        THackTileset decoder;
        ASSERT_EQ(decoder.LoadTileset(dir.Write("sample.tnx", TilesetWriter::MakeTileset(content).Serialize())),
                  HackTileset::Loaded);
        TBitmap32 sheet;
        decoder.DrawTileset(sheet);
        // The title and tile count are read below, after this call, so releasing must leave both
        // in place.
        decoder.ReleaseTileset();
        EXPECT_EQ(BuildStatusText("sample.tnx", decoder.TilesetTitle, decoder.MaxTiles, sheet.Height()),
                  std::string("File: sample.tnx   //   Name: Sample Castle   //   Version: ") +
                      (version == Version123 ? "1.23" : "1.24") + "   //   Tilecount: 300");

        // Varied: many colours on the sheet, and no two neighbouring tiles alike.
        const std::set<uint32_t> colours(sheet.Bits(), sheet.Bits() + 320 * sheet.Height());
        // A set keeps each colour once, so its size is the number of different colours drawn.
        EXPECT_GT(colours.size(), 150u);
        for (size_t t = 1; t < content.Tiles.size(); ++t)
            EXPECT_NE(content.Tiles[t], content.Tiles[t - 1]) << t;
    }
    // The same on every run.
    EXPECT_EQ(Sample::SampleContent(40).Tiles, Sample::SampleContent(40).Tiles);
    EXPECT_EQ(Sample::SampleContent(700).Tiles.size(), 700u);
}

// Past the version's tile images the tiles share them in turn, as the largest sets do.
TEST(Sample, TilesPastTheImagesShareThem)
{
    TTempDir dir;
    THackTileset decoder;
    // 1035 tiles are 11 more than the 1024 images this version holds, so the last ones must reuse
    // images from the start.
    ASSERT_EQ(decoder.LoadTileset(dir.Write("many.tnx", Sample::SampleFile(1035, Version123).Serialize())),
              HackTileset::Loaded);
    TBitmap32 sheet;
    decoder.DrawTileset(sheet);
    decoder.ReleaseTileset();
    // Only full rows of ten are drawn: 1035 / 10 gives 103 rows, which makes 1029 the last tile on
    // the sheet. Stopping here on a wrong height keeps the pointer reads below inside the bitmap.
    ASSERT_EQ(sheet.Height(), 103 * 32);
    auto tileRows = [&sheet](int tile) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 32; ++y) {
            // Tile 1029 is in row 102, column 9, so its first pixel is at x 288, y 3264.
            const uint32_t* row = sheet.Bits() + (tile / 10 * 32 + y) * 320 + tile % 10 * 32;
            pixels.insert(pixels.end(), row, row + 32);
        }
        return pixels;
    };
    for (const int tile : {1024, 1029})
        EXPECT_EQ(tileRows(tile), tileRows(tile - 1024)) << tile;
    // The last image of its own must still differ from the first, or the equalities above would
    // prove little.
    EXPECT_NE(tileRows(1023), tileRows(0));
}

TEST(Sample, Arguments)
{
    struct Case {
        std::vector<std::string> arguments;
        bool error;
        int tiles;
        uint16_t version;
        std::string title;
    };
    // Titles arrive as UTF-8 and are kept as Windows-1252: the two bytes C3 A9 become E9, and E2
    // 82 AC becomes 80. Both limits are tried from each side: 32 and 33 title characters, 65536
    // and 65537 tiles.
    const Case cases[] = {
        {{"out.tnx"}, false, 300, Version124, "Sample Castle"},
        {{"out.tnx", "--tiles", "0", "--version", "1.23", "--title", "Caf\xC3\xA9 \xE2\x82\xAC"}, false, 0,
         Version123, "Caf\xE9 \x80"},
        {{"--tiles", "4096", "out.tnx"}, false, 4096, Version124, "Sample Castle"},
        {{"out.tnx", "--title", std::string(32, 'x')}, false, 300, Version124, std::string(32, 'x')},
        {{"out.tnx", "--tiles", "65536", "--version", "1.23"}, false, 65536, Version123, "Sample Castle"},
        {{"out.tnx", "--tiles", "65537"}, true, 0, 0, ""},
        {{"out.tnx", "--tiles", "-1"}, true, 0, 0, ""},
        {{"out.tnx", "--tiles", "12x"}, true, 0, 0, ""},
        {{"out.tnx", "--version", "1.25"}, true, 0, 0, ""},
        {{"out.tnx", "--title", std::string(33, 'x')}, true, 0, 0, ""},
        {{"out.tnx", "--title", "\xE4\xB8\x80"}, true, 0, 0, ""}, // no Windows-1252 byte for it
        {{"out.tnx", "--tiles"}, true, 0, 0, ""},
        {{}, true, 0, 0, ""},
        {{"a.tnx", "b.tnx"}, true, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const Sample::TSampleOptions options = Sample::ParseSampleArguments(c.arguments);
        EXPECT_EQ(!options.Error.empty(), c.error) << options.Error;
        // After an error the other options are not compared, so the zeros and empty titles in
        // those cases are mere fillers.
        if (c.error)
            continue;
        EXPECT_EQ(options.Tiles, c.tiles);
        EXPECT_EQ(options.VersionWord, c.version);
        EXPECT_EQ(options.Title, c.title);
    }
}

} // namespace
