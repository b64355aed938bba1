// The viewer's rules without a toolkit (core/): zoom and scroll arithmetic, readout text,
// recent files, folder order, placement, command line, hand-off and the status bar.

#include "core/CommandLine.h"
#include "core/FolderOrder.h"
#include "core/GoToTile.h"
#include "core/HandOff.h"
#include "core/OpenableName.h"
#include "core/Placement.h"
#include "core/Readout.h"
#include "core/RecentList.h"
#include "core/SheetMarks.h"
#include "core/ShownText.h"
#include "core/StatusLayout.h"
#include "core/TileGrid.h"
#include "core/ViewStore.h"
#include "core/Zoom.h"

#include "platform/NativePath.h"
#include "platform/ProgramIo.h"
#include "platform/TTempDir.h"
#include "tileset/TilesetOnShow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>

#include <random>
#include <string>
#include <vector>

namespace {

// ---- Zoom ----------------------------------------------------------------------------------

TEST(CoreZoom, ClampedKeepsOneToEight)
{
    for (const auto& [zoom, expected] : std::vector<std::pair<int, int>>{{-5, 1}, {0, 1}, {1, 1}, {5, 5}, {8, 8}, {9, 8}})
        EXPECT_EQ(Zoom::Clamped(zoom), expected) << zoom;
}

TEST(CoreZoom, FitWidthLeavesRoomForTheBarOnlyWhenTheSheetIsTaller)
{
    struct TCase {
        int FrameWidth, FrameHeight, SheetWidth, SheetHeight, Bar, Expected;
    };
    const TCase cases[] = {
        {1280, 1000, 320, 100, 15, 4},   // 4 × 100 fits the height: no bar, 1280 wide exactly
        {1280, 1000, 320, 300, 15, 3},   // 4 × 300 is taller, and 1280 less the bar is too narrow for 4
        {3000, 100000, 320, 32, 15, 8},  // never above Max
        {100, 100, 320, 32, 15, 1},      // never below Min
        {640, 100, 320, 1 << 30, 15, 1}, // 2 × a huge height must not overflow into "fits"
        {655, 10, 320, 32, 15, 2},       // 640 + the bar
        {654, 10, 320, 32, 15, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Zoom::FitWidth(c.FrameWidth, c.FrameHeight, c.SheetWidth, c.SheetHeight, c.Bar), c.Expected)
            << c.FrameWidth << " × " << c.FrameHeight << ", sheet height " << c.SheetHeight;
}

TEST(CoreZoom, ImageLeftCentresAtOneAndKeepsZoomedSheetsReachable)
{
    struct TCase {
        int Frame, Viewport, Image, Zoom, Expected;
    };
    const TCase cases[] = {
        {493, 478, 320, 1, 86},   // frame width div 2 − image width div 2
        {495, 480, 320, 1, 87},
        {200, 185, 320, 1, -60},  // narrower than the image: negative at factor 1
        {1000, 985, 640, 2, 180}, // centred
        {700, 650, 640, 2, 10},   // centred would be 30; kept inside the viewport
        {500, 485, 640, 2, 0},    // does not fit: from 0, so every column can be reached
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Zoom::ImageLeft(c.Frame, c.Viewport, c.Image, c.Zoom), c.Expected) << c.Frame << ", zoom " << c.Zoom;
}

TEST(CoreZoom, ScrollAboutAnchorKeepsTheSheetPixelUnderTheAnchor)
{
    EXPECT_EQ(Zoom::ScrollAboutAnchor({100, 50}, {14, 50}, 1, 2, {0, 0}), (TPoint{-71, 51}));
    EXPECT_EQ(Zoom::ScrollAboutAnchor({100, 50}, {29, 101}, 2, 1, {86, 0}), (TPoint{0, 0}));
    // Every pixel of a tile, through every change of factor, in a pane scrolled away from 0:
    // the sheet pixel under the anchor is the same after the zoom, and zooming back returns
    // to the scroll values before.
    const TPoint anchor{237, 141};
    const TPoint image{40, 0};
    for (int from = Zoom::Min; from <= Zoom::Max; ++from)
        for (int to = Zoom::Min; to <= Zoom::Max; ++to)
            for (int sheet = 0; sheet < 32 * from; ++sheet) {
                const TPoint scroll{image.X + sheet - anchor.X, image.Y + sheet + 7 - anchor.Y};
                const TPoint on{anchor.X + scroll.X - image.X, anchor.Y + scroll.Y - image.Y};
                const TPoint after = Zoom::ScrollAboutAnchor(anchor, on, from, to, image);
                const TPoint onAfter{anchor.X + after.X - image.X, anchor.Y + after.Y - image.Y};
                ASSERT_EQ(onAfter.X / to, on.X / from) << from << " → " << to << " at " << sheet;
                ASSERT_EQ(onAfter.Y / to, on.Y / from) << from << " → " << to << " at " << sheet;
                if (from <= to) {
                    ASSERT_EQ(Zoom::ScrollAboutAnchor(anchor, onAfter, to, from, image), scroll)
                        << from << " → " << to << " → " << from << " at " << sheet;
                }
            }
}

TEST(CoreZoom, StepsRunFromAnEighthToEightAndHoldAtTheEnds)
{
    std::vector<std::string> texts;
    for (int step = 0; step < Zoom::StepCount; ++step) {
        const Zoom::TLevel level = Zoom::LevelAt(step);
        EXPECT_EQ(Zoom::StepOf(level), step);
        texts.push_back(Zoom::Text(level));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1/8", "1/4", "1/2", "1\u00D7", "2\u00D7", "3\u00D7", "4\u00D7",
                                               "5\u00D7", "6\u00D7", "7\u00D7", "8\u00D7"}));
    EXPECT_EQ(Zoom::Stepped({1, 1}, -1), (Zoom::TLevel{1, 2}));
    EXPECT_EQ(Zoom::Stepped({1, 2}, 1), (Zoom::TLevel{1, 1}));
    EXPECT_EQ(Zoom::Stepped({1, 8}, -3), (Zoom::TLevel{1, 8}));
    EXPECT_EQ(Zoom::Stepped({7, 1}, 5), (Zoom::TLevel{8, 1}));
    // Stored values: only a divisor of 2, 4 or 8 reduces; junk falls back to the factor.
    EXPECT_EQ(Zoom::FromStored(3, 1), (Zoom::TLevel{3, 1}));
    EXPECT_EQ(Zoom::FromStored(3, 4), (Zoom::TLevel{1, 4}));
    EXPECT_EQ(Zoom::FromStored(99, 3), (Zoom::TLevel{8, 1}));
    EXPECT_EQ(Zoom::FromStored(0, 16), (Zoom::TLevel{1, 1}));
}

TEST(CoreZoom, ReducedLengthsAndPositionsCoverTheWholeSheet)
{
    // 4,096 tiles: 409 full rows of 32 pixels.
    const int tall = 409 * 32;
    struct Case {
        Zoom::TLevel Level;
        int Shown;
    };
    for (const Case c : {Case{{1, 1}, tall}, Case{{3, 1}, 3 * tall}, Case{{1, 2}, 6544}, Case{{1, 4}, 3272},
                         Case{{1, 8}, 1636}}) {
        EXPECT_EQ(Zoom::Shown(tall, c.Level), c.Shown) << Zoom::Text(c.Level);
        // Every shown pixel lies on a sheet pixel of the sheet, and the first shown pixel of
        // that sheet pixel's block leads back to it.
        for (const int shown : {0, 1, c.Shown / 2, c.Shown - 1}) {
            const int sheet = Zoom::SheetAt(shown, c.Level);
            EXPECT_GE(sheet, 0);
            EXPECT_LT(sheet, tall);
            EXPECT_LE(Zoom::ShownAt(sheet, c.Level), shown);
            EXPECT_EQ(Zoom::SheetAt(Zoom::ShownAt(sheet, c.Level), c.Level), sheet - sheet % c.Level.Divisor);
        }
    }
    EXPECT_EQ(Zoom::Shown(13, {1, 4}), 4); // a partly covered last pixel counts
    EXPECT_EQ(Zoom::SheetAt(-1, {2, 1}), -1);
}

TEST(CoreZoom, FitWholeTakesTheLargestLevelThatShowsTheWholeSheet)
{
    struct Case {
        int Width, Height, SheetHeight;
        Zoom::TLevel Expected;
    };
    const Case cases[] = {
        {493, 476, 409 * 32, {1, 8}},  // 4,096 tiles in the designed window: 1,636 tall at 1/8 still
        {493, 1700, 409 * 32, {1, 8}}, //   fits only at the smallest
        {493, 3300, 409 * 32, {1, 4}},
        {493, 476, 10 * 32, {1, 1}},
        {700, 700, 10 * 32, {2, 1}},
        {5000, 5000, 32, {8, 1}},
        {100, 100, 0, {1, 4}}, // no rows: as wide as the frame allows
        {10, 10, 64, {1, 8}},  // never smaller than the smallest
    };
    for (const Case& c : cases)
        EXPECT_EQ(Zoom::FitWhole(c.Width, c.Height, 320, c.SheetHeight), c.Expected) << c.Width << "x" << c.Height;
}

TEST(CoreZoom, ScrollAboutAnchorThroughReductionsComesBack)
{
    // Zooming from 1/4 to 2 and back about the same anchor keeps the sheet block under it.
    const TPoint anchor{120, 80};
    for (int y = 0; y < 200; ++y) {
        const TPoint on{y, y};
        const TPoint up = Zoom::ScrollAboutAnchor(anchor, on, {1, 4}, {2, 1}, {0, 0});
        const TPoint onUp{anchor.X + up.X, anchor.Y + up.Y};
        ASSERT_EQ(onUp.Y / 2 / 4, on.Y) << y;
        const TPoint back = Zoom::ScrollAboutAnchor(anchor, onUp, {2, 1}, {1, 4}, {0, 0});
        ASSERT_EQ(anchor.Y + back.Y, on.Y) << y;
    }
    // Factors alone give what the whole-factor form gives.
    EXPECT_EQ(Zoom::ScrollAboutAnchor({100, 50}, {14, 50}, {1, 1}, {2, 1}, {0, 0}), (TPoint{-71, 51}));
}

TEST(CoreZoom, GridAndNumbersSayWhyTheyDoNotShow)
{
    EXPECT_EQ(Zoom::HiddenNotice({2, 1}, false), "");
    EXPECT_EQ(Zoom::HiddenNotice({4, 1}, true), "");
    EXPECT_EQ(Zoom::HiddenNotice({1, 1}, false), "The grid shows from zoom 2\u00D7 on (now 1\u00D7)");
    EXPECT_EQ(Zoom::HiddenNotice({1, 2}, true), "Tile numbers show from zoom 4\u00D7 on (now 1/2)");
    EXPECT_FALSE(Zoom::GridShows({1, 2}));
    EXPECT_TRUE(Zoom::NumbersShow({8, 1}));
}

TEST(CoreZoom, PanMovesTheSheetWithThePointerWithinTheScrollRanges)
{
    struct Case {
        TPoint Scroll, Pressed, Now, Maximum, Expected;
    };
    const Case cases[] = {
        {{100, 500}, {50, 50}, {40, 80}, {300, 3000}, {110, 470}}, // left and down: the sheet follows
        {{100, 500}, {50, 50}, {50, 50}, {300, 3000}, {100, 500}}, // no move
        {{10, 20}, {0, 0}, {50, 60}, {300, 3000}, {0, 0}},         // held at the start
        {{290, 2990}, {50, 50}, {0, 0}, {300, 3000}, {300, 3000}}, // held at the end
        {{0, 0}, {0, 0}, {-40, -40}, {0, 500}, {0, 40}},           // nothing to scroll sideways
        {{0, 0}, {0, 0}, {-40, -40}, {-5, 500}, {0, 40}},          // a range below 0 is none
    };
    for (const Case& c : cases)
        EXPECT_EQ(Zoom::PanTo(c.Scroll, c.Pressed, c.Now, c.Maximum), c.Expected)
            << c.Now.X << "," << c.Now.Y;
}

// ---- Readout -------------------------------------------------------------------------------

TEST(CoreReadout, HexTextIsUpperCasePaddedNeverCut)
{
    struct TCase {
        uint32_t Value;
        int Digits;
        const char* Expected;
    };
    const TCase cases[] = {
        {0, 8, "00000000"}, {0x1234, 6, "001234"}, {0xABCDEF, 2, "ABCDEF"},
        {0xFFFFFFFF, 8, "FFFFFFFF"}, {0xff, 0, "FF"}, {7, -3, "7"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HexText(c.Value, c.Digits), c.Expected) << c.Value;
}

TEST(CoreReadout, TextNamesTheTileItsPlaceAddressAndSharers)
{
    // 25 tiles: tile t at 0x400 × t, except that tiles 13 to 22 point at tile 3's 0x0C00 (ten
    // sharers, more than are named), tile 1 at tile 5's image and tile 24 at −32.
    std::vector<int32_t> addresses;
    for (int32_t tile = 0; tile < 25; ++tile)
        addresses.push_back(tile == 3 || (tile >= 13 && tile <= 22) ? 0xC00 : 0x400 * tile);
    addresses[24] = -32;
    addresses[1] = 0x400 * 5;
    TTileTable table;
    table.Assign(addresses);

    struct TCase {
        int Tile, Shown;
        const char* Expected;
    };
    const TCase cases[] = {
        {-1, 20, "25 tiles in the file, 20 shown"},
        {-1, 25, ""},
        {7, 25, "Tile 7  \u00B7  row 0, column 7  \u00B7  address 0x00001C00  \u00B7  not shared"},
        {5, 25, "Tile 5  \u00B7  row 0, column 5  \u00B7  address 0x00001400  \u00B7  shared with 1"},
        {12, 20,
         "Tile 12  \u00B7  row 1, column 2  \u00B7  address 0x00003000  \u00B7  not shared  \u00B7  "
         "25 tiles in the file, 20 shown"},
        {3, 25,
         "Tile 3  \u00B7  row 0, column 3  \u00B7  address 0x00000C00  \u00B7  "
         "shared with 13, 14, 15, 16, 17, 18, 19, 20 and 2 more"},
        {24, 25, "Tile 24  \u00B7  row 2, column 4  \u00B7  address 0xFFFFFFE0  \u00B7  not shared"},
        {22, 20, "25 tiles in the file, 20 shown"}, // a tile not shown has no readout
        {25, 30, ""},                                // nor one beyond the table
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadoutText(table, c.Tile, c.Shown), c.Expected) << "tile " << c.Tile;

    // The pixel under the pointer and a rectangle's size come after the tile's number.
    TReadoutDetail detail;
    detail.PixelX = 31;
    detail.PixelY = 0;
    detail.Index = 200;
    detail.Colour = 0x00C0B0A0; // 0x00BBGGRR
    EXPECT_EQ(ReadoutText(table, 7, 25, detail),
              "Tile 7  \u00B7  pixel 31, 0  \u00B7  index 200 #A0B0C0  \u00B7  row 0, column 7  \u00B7  "
              "address 0x00001C00  \u00B7  not shared");
    detail = {};
    detail.Columns = 3;
    detail.Rows = 2;
    EXPECT_EQ(ReadoutText(table, 7, 25, detail),
              "Tile 7  \u00B7  3 \u00D7 2 tiles  \u00B7  row 0, column 7  \u00B7  address 0x00001C00  \u00B7  not shared");
    detail.Columns = detail.Rows = 1; // a single tile has no size to tell
    EXPECT_EQ(ReadoutText(table, 7, 25, detail), ReadoutText(table, 7, 25));

    // Fitted: whole pieces from the start, never part of one; nothing when the first does not fit.
    const std::string text = "Tile 7  \u00B7  address 0x00001C00  \u00B7  not shared";
    const auto characters = [](std::string_view part) { return static_cast<int>(part.size()); };
    const size_t first = std::string("Tile 7").size(), second = text.rfind("  \u00B7  ");
    EXPECT_EQ(FitReadoutText(text, int(text.size()), characters), text);
    EXPECT_EQ(FitReadoutText(text, int(text.size()) - 1, characters), text.substr(0, second));
    EXPECT_EQ(FitReadoutText(text, int(second), characters), text.substr(0, second));
    EXPECT_EQ(FitReadoutText(text, int(second) - 1, characters), text.substr(0, first));
    EXPECT_EQ(FitReadoutText(text, int(first), characters), "Tile 7");
    EXPECT_EQ(FitReadoutText(text, int(first) - 1, characters), "");

    // A new table forgets the old sharing.
    table.Assign({0x400, 0x400});
    EXPECT_EQ(table.SharingWith(1), std::vector<int>{0});
}

// Both windows hand the readout where they stand; the rest is decided here: the tile named,
// the rectangle's size at any column count, the zoom, and the pixel under the pointer, told
// only over the tile named, from the decoded sheet, a last partial row's tiles too.
TEST(CoreReadout, SheetReadoutTellsThePixelUnderThePointerOnlyOverTheTileNamed)
{
    using TilesetFormat::TileSide;
    constexpr int Tiles = 12; // one full row and two tiles of a partial one
    TTilesetOnShow tileset;
    TByteBlock images;
    images.Resize(size_t(Tiles) * TileSide * TileSide);
    std::vector<int32_t> addresses;
    for (int tile = 0; tile < Tiles; ++tile) {
        addresses.push_back(tile * TileSide * TileSide);
        for (int i = 0; i < TileSide * TileSide; ++i) // index: tile × 16 + row of the pixel / 2
            images.Data()[size_t(tile) * TileSide * TileSide + size_t(i)] = uint8_t(tile * 16 + i / TileSide / 2);
    }
    tileset.Indices.Keep(std::move(images), addresses, TilesetFormat::SheetWidth, TileSide);
    tileset.Palette[16 * 11 + 3] = {0x12, 0x34, 0x56};
    tileset.Palette[16 * 4 + 15] = {0xAB, 0xCD, 0xEF};
    TTileTable table;
    table.Assign(addresses);

    TReadoutPlace place;
    place.Hover = place.PointerTile = 11;
    place.PixelInPointerTile = {5, 7};
    EXPECT_TRUE(SheetReadoutText(&tileset, table, Tiles, place).starts_with("Tile 11  \u00B7  pixel 5, 7  \u00B7  index 179 #123456"))
        << SheetReadoutText(&tileset, table, Tiles, place);
    // A selected tile is named, and its pixel told only while the pointer is over it; at the
    // tile's edge a pixel rounded out of it is its last.
    place.Selected = 4;
    EXPECT_TRUE(SheetReadoutText(&tileset, table, Tiles, place).starts_with("Tile 4  \u00B7  row 0, "))
        << SheetReadoutText(&tileset, table, Tiles, place);
    place.PointerTile = 4;
    place.PixelInPointerTile = {TileSide, TileSide};
    EXPECT_TRUE(SheetReadoutText(&tileset, table, Tiles, place).starts_with("Tile 4  \u00B7  pixel 31, 31  \u00B7  index 79 #ABCDEF"))
        << SheetReadoutText(&tileset, table, Tiles, place);
    // A rectangle in four columns and the zoom; nothing about pixels without a tileset.
    place.Anchor = 9;
    place.Columns = 4;
    place.Level = Zoom::LevelAt(Zoom::StepOf({}) + 1);
    const std::string zoomed = SheetReadoutText(&tileset, table, Tiles, place);
    EXPECT_EQ(zoomed.substr(0, zoomed.find("  \u00B7  pixel")),
              "Zoom " + Zoom::Text(place.Level) + "  \u00B7  Tile 4  \u00B7  2 \u00D7 2 tiles");
    EXPECT_EQ(SheetReadoutText(nullptr, table, Tiles, place).find("pixel"), std::string::npos);
}

// ---- Recent files --------------------------------------------------------------------------

using TPaths = std::vector<std::string>;

TEST(CoreRecentList, PushedPutsThePathFirstOnceAndCutsToTen)
{
    TPaths ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("/t/" + std::to_string(i) + ".tnx");
    TPaths tenAfterNew = {"/t/new.tnx"};
    tenAfterNew.insert(tenAfterNew.end(), ten.begin(), ten.end() - 1);
    TPaths tenAfterLast = {ten[9]};
    tenAfterLast.insert(tenAfterLast.end(), ten.begin(), ten.end() - 1);
    struct TCase {
        TPaths List;
        std::string Path;
        TPaths Expected;
    };
    const TCase cases[] = {
        {{}, "/a.tnx", {"/a.tnx"}},
        {{"/a.tnx", "/b.tnx", "/c.tnx"}, "/b.tnx", {"/b.tnx", "/a.tnx", "/c.tnx"}},
        {{"/a.tnx", "/b.tnx"}, "/a.tnx", {"/a.tnx", "/b.tnx"}},
        {{"/a.tnx", "/A.tnx"}, "/A.tnx", {"/A.tnx", "/a.tnx"}}, // paths are compared exactly
        {ten, "/t/new.tnx", tenAfterNew},
        {ten, ten[9], tenAfterLast},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RecentList::Pushed(c.List, c.Path), c.Expected) << c.Path;
    EXPECT_EQ(RecentList::Removed({"/a", "/b", "/a", "/c"}, "/a"), (TPaths{"/b", "/c"}));
    EXPECT_EQ(RecentList::Removed({"/a"}, "/x"), (TPaths{"/a"}));
}

// What one viewer did since its last store, done again to the list another viewer stored
// meanwhile: neither wipes the other's entries.
TEST(CoreRecentList, ReplayedDoesAViewersChangesAgainOnTheStoredList)
{
    using TKind = RecentList::TChange::TKind;
    struct TCase {
        TPaths Stored;
        std::vector<RecentList::TChange> Changes;
        TPaths Expected;
    };
    const TCase cases[] = {
        {{"/b", "/a"}, {}, {"/b", "/a"}}, // nothing done: the stored list stays whole
        {{"/b", "/a"}, {{TKind::Pushed, "/c"}}, {"/c", "/b", "/a"}},
        {{"/b", "/a"}, {{TKind::Pushed, "/a"}, {TKind::Pushed, "/c"}}, {"/c", "/a", "/b"}},
        {{"/b", "/a"}, {{TKind::Removed, "/a"}}, {"/b"}},
        {{"/b", "/a"}, {{TKind::Cleared, ""}, {TKind::Pushed, "/c"}}, {"/c"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RecentList::Replayed(c.Stored, c.Changes), c.Expected);
}

TEST(CoreRecentList, EntryTextKeepsUtf8ReadableAndEscapesTheRest)
{
    struct TCase {
        std::string Path;
        std::string Text;
    };
    const TCase cases[] = {
        {"/home/ana/castle.tnx", "/home/ana/castle.tnx"},
        {"/home/ana/Ch\xC3\xA2teau \xE2\x82\xAC 100%.tnx", "/home/ana/Ch\xC3\xA2teau \xE2\x82\xAC 100%.tnx"},
        {"C:\\Sets\\\xF0\x9F\x8E\xAE.tnx", "C:\\Sets\\\xF0\x9F\x8E\xAE.tnx"},
        {"/home/ana/caf\xE9.tnx", "%/home/ana/caf%E9.tnx"},           // Latin-1, not UTF-8
        {"/a/100%\xFF", "%/a/100%25%FF"},                              // '%' escaped beside it
        {"%d.tnx", "%%25d.tnx"},                                        // a leading '%' escapes
        {"/a/line\nbreak\t.tnx", "%/a/line%0Abreak%09.tnx"},          // control bytes
        {std::string("/a/\0b", 5), "%/a/%00b"},
        {"/a/\xC0\xAF", "%/a/%C0%AF"},                                // an overlong '/'
        {"/a/\xED\xA0\x80", "%/a/%ED%A0%80"},                        // an encoded surrogate
        {"/a/\xE2\x82", "%/a/%E2%82"},                                // cut short
        {"", ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(RecentList::EntryText(c.Path), c.Text);
        EXPECT_EQ(RecentList::PathOfEntry(c.Text), c.Path) << c.Text;
    }
    // What only a hand edit can give does not read back.
    for (const char* text : {"%", "%/a/%", "%/a/%4", "%/a/%G0", "%%", "%/a/%-1"})
        EXPECT_EQ(RecentList::PathOfEntry(text), std::nullopt) << text;
    EXPECT_EQ(RecentList::PathOfEntry("%/a/%e9"), "/a/\xE9"); // lower-case digits read too
}

TEST(CoreRecentList, EveryByteStringComesBack)
{
    std::vector<std::string> paths;
    for (int a = 0; a < 256; ++a) {
        paths.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            paths.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> length(0, 40), byte(0, 255), pick(0, 7);
    const char* pieces[] = {"%", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xAE", "/", "25", "\xED\xB2\x80"};
    for (int i = 0; i < 20000; ++i) {
        std::string path;
        for (int n = length(random); n > 0; --n) {
            const int piece = pick(random);
            path += piece == 7 ? std::string(1, static_cast<char>(byte(random))) : pieces[piece];
        }
        paths.push_back(path);
    }
    for (const std::string& path : paths) {
        const std::string text = RecentList::EntryText(path);
        ASSERT_EQ(RecentList::PathOfEntry(text), path) << text;
    }
}

TEST(CoreRecentList, EntriesReadBackSkippingWhatCannotBeAListEntry)
{
    const TPaths list = {"/a.tnx", "/caf\xE9.tnx", "%x.tnx"};
    EXPECT_EQ(RecentList::ToEntries(list), (TPaths{"/a.tnx", "%/caf%E9.tnx", "%%25x.tnx"}));
    EXPECT_EQ(RecentList::FromEntries(RecentList::ToEntries(list)), list);

    // Place 2 missing, place 3 junk, place 4 a repeat of place 1, places beyond ten ignored.
    TPaths texts = {"/a.tnx", "", "%/b/%Z1", "/a.tnx", "%/c.tnx"};
    for (int place = 6; place <= 12; ++place)
        texts.push_back("/" + std::to_string(place));
    EXPECT_EQ(RecentList::FromEntries(texts), (TPaths{"/a.tnx", "/c.tnx", "/6", "/7", "/8", "/9", "/10"}));

    TPaths twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("/" + std::to_string(i));
    EXPECT_EQ(RecentList::ToEntries(twelve).size(), 10u);
    EXPECT_EQ(RecentList::EntryName(1), "1");
    EXPECT_EQ(RecentList::EntryName(10), "10");
}

TEST(CoreRecentList, MenuLabelShowsTheNameAsItIs)
{
    struct TCase {
        int Place;
        std::string Name;
        std::string Expected;
    };
    const TCase cases[] = {
        {1, "/sets/castle.tnx", "&1  /sets/castle.tnx"},
        {9, "/sets/a.tnx", "&9  /sets/a.tnx"},
        {10, "/sets/a.tnx", "1&0  /sets/a.tnx"},
        {2, "/sets/Tom & Jerry.tnx", "&2  /sets/Tom && Jerry.tnx"},
        {3, "/a\tb\nc\x7F\x1F.tnx", "&3  /a\u2409b\u240Ac\u2421\u241F.tnx"},
        {4, "/Ch\xC3\xA2teau.tnx", "&4  /Ch\xC3\xA2teau.tnx"},
        {5, "/x\u202Egpj.tnx", "&5  /x<U+202E>gpj.tnx"},
        {6, "/caf\xE9 & \u2066.tnx", "&6  /caf<E9> && <U+2066>.tnx"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RecentList::MenuLabel(c.Place, c.Name), c.Expected) << c.Name;
}

// ---- Text shown from files ------------------------------------------------------------------

// Every character that would act instead of show is made visible, in a window and on a
// terminal alike; everything else keeps its bytes.
TEST(CoreShownText, CharactersThatActAreShown)
{
    struct TCase {
        std::string Text;
        std::string OnOneLine;
        std::string OnTerminal;
    };
    const TCase cases[] = {
        {"castle.tnx", "castle.tnx", "castle.tnx"},
        {"Ch\xC3\xA2teau \xE6\x97\xA5\xF0\x9F\x99\x82 \\ <U+202E>", "Ch\xC3\xA2teau \xE6\x97\xA5\xF0\x9F\x99\x82 \\ <U+202E>",
         "Ch\xC3\xA2teau \xE6\x97\xA5\xF0\x9F\x99\x82 \\ <U+202E>"},
        {"a\rb\nc\td\x7F\x01", "a\u240Db\u240Ac\u2409d\u2421\u2401", "a\\x0Db\\x0Ac\\x09d\\x7F\\x01"},
        {"\x1B]2;owned\x07\x1B[2J", "\u241B]2;owned\u2407\u241B[2J", "\\x1B]2;owned\\x07\\x1B[2J"},
        {"x\u202Egpj.tnx", "x<U+202E>gpj.tnx", "x\\u202Egpj.tnx"},
        {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
         "<U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069><U+200E><U+200F><U+061C>",
         "\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C"},
        {"a\u2028b\u2029c\u0085d\u009B", "a<U+2028>b<U+2029>c<U+0085>d<U+009B>", "a\\u2028b\\u2029c\\u0085d\\u009B"},
        // Bytes outside UTF-8: a lone one, a cut sequence, an encoded surrogate, an overlong '/'.
        {"caf\xE9.tnx", "caf<E9>.tnx", "caf\\xE9.tnx"},
        {"a\xE2\x80", "a<E2><80>", "a\\xE2\\x80"},
        {"\xED\xA0\x80\xC0\xAF", "<ED><A0><80><C0><AF>", "\\xED\\xA0\\x80\\xC0\\xAF"},
        {std::string("a\0b", 3), "a\u2400b", "a\\x00b"},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ShownOnOneLine(c.Text), c.OnOneLine) << c.Text;
        EXPECT_EQ(EscapedForTerminal(c.Text), c.OnTerminal) << c.Text;
        // Shown once is shown for good: nothing in it acts any more.
        EXPECT_EQ(ShownOnOneLine(c.OnOneLine), c.OnOneLine) << c.Text;
        EXPECT_EQ(EscapedForTerminal(c.OnTerminal), c.OnTerminal) << c.Text;
    }
}

// ---- Folder order --------------------------------------------------------------------------

int Sign(int order)
{
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

TEST(CoreFolderOrder, NaturalCompareTakesNumbersByValueAndLettersWithoutCase)
{
    struct TCase {
        std::string A, B;
        int Expected;
    };
    const TCase cases[] = {
        {"set2.tnx", "set10.tnx", -1},
        {"set10.tnx", "set9.tnx", 1},
        {"a01", "a1", -1},   // equal numbers: the units decide, '0' before '1'
        {"x9", "x09", 1},
        {"0", "00", -1},
        {"file18446744073709551617", "file18446744073709551616", 1}, // longer than any integer
        {"file0000000000000000000002", "file3", -1},
        {"alpha", "Beta", -1}, // without case
        {"A", "a", -1},        // then by the units
        {"same", "same", 0},
        {"ab", "abc", -1},
        {"", "a", -1},
        {"10", "9a", 1},
        {"x2y3", "x2y10", -1}, // every run of digits by value
        {"set.tnx", "set1.tnx", -1},
        {"set9.tnx", "set09a.tnx", -1},
        {"007", "7a", -1},
        {"set02.tnx", "set2.tnx", -1}, // different names never tie
        {"\xC3\x89t\xC3\xA9.tnx", "\xC3\xA9T\xC3\x89.tnx", -1}, // "Été" and "éTÉ" fold alike; É (C9) before é (E9)
        {"\xCE\xA3\xCE\xB1", "\xCF\x83\xCE\x91", -1},             // Greek folds too: "Σα" and "σΑ"
        {"caf\xE9.tnx", "cafe.tnx", 1}, // a stray byte compares as U+DCE9, after the letters
        {"caf\xE9.tnx", "caf\xE9.tnx", 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Sign(NaturalCompare(std::string_view(c.A), std::string_view(c.B))), c.Expected) << c.A << " : " << c.B;
        EXPECT_EQ(Sign(NaturalCompare(std::string_view(c.B), std::string_view(c.A))), -c.Expected) << c.B << " : " << c.A;
    }
    EXPECT_EQ(Sign(NaturalCompare(u"Stra\u00DFe", u"STRA\u00DFE")), 1); // ß has no simple fold of its own: units decide
    EXPECT_EQ(Sign(NaturalCompare(u"\u212A", u"k")), 1);                  // the Kelvin sign folds to k, then units
    EXPECT_EQ(Sign(NaturalCompare(u"\u212Ab", u"ka")), 1);
}

class CoreFolder : public ::testing::Test {
protected:
    void Touch(const std::string& name) const { std::ofstream(Folder.Path() / name).put('x'); }
    std::string Step(const std::string& name, int step) const
    {
        const std::filesystem::path next = NeighbourTileset(Folder.Path() / name, step);
        return next.empty() ? std::string() : next.lexically_relative(Folder.Path()).string();
    }
    TTempDir Folder;
};

// Symbolic links and a name that is not UTF-8 are POSIX's: Linux only (the Windows viewer
// has no folder steps yet).
#ifndef _WIN32
TEST_F(CoreFolder, StepsThroughTheTilesetsInNaturalOrderWrapping)
{
    for (const char* name : {"set10.tnx", "set2.TNX", "set1.tnx", "caf\xE9.tnx", ".hidden.tnx", "notes.txt", "settnx"})
        Touch(name);
    std::filesystem::create_directory(Folder.Path() / "folder.tnx");
    std::filesystem::create_symlink("set1.tnx", Folder.Path() / "link.tnx");
    std::filesystem::create_symlink("missing.tnx", Folder.Path() / "broken.tnx");
    // caf\xE9.tnx, link.tnx, set1.tnx, set2.TNX, set10.tnx
    struct TCase {
        std::string From;
        int Step;
        std::string Expected;
    };
    const TCase cases[] = {
        {"set1.tnx", 1, "set2.TNX"},
        {"set2.TNX", 1, "set10.tnx"},
        {"set10.tnx", 1, "caf\xE9.tnx"}, // wraps, and a name that is not UTF-8 is visited
        {"caf\xE9.tnx", -1, "set10.tnx"},
        {"set1.tnx", -1, "link.tnx"},    // a link to a tileset is one
        {"set1.tnx", 7, "set10.tnx"},    // five tilesets: 7 steps are 2
        {"set1.tnx", -12, "caf\xE9.tnx"},
        {"set3.tnx", 1, "set10.tnx"},    // gone since it was opened: its place still counts
        {"set3.tnx", -1, "set2.TNX"},
        {".hidden.tnx", 1, "caf\xE9.tnx"}, // opened by hand: stepping goes on from its place, '.' first
        {"set1.tnx", 0, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Step(c.From, c.Step), c.Expected) << c.From << " " << c.Step;
}
#endif

TEST_F(CoreFolder, NoOtherTilesetGivesNothing)
{
    Touch("only.tnx");
    Touch("other.txt");
    EXPECT_EQ(Step("only.tnx", 1), "");
    EXPECT_EQ(Step("gone.tnx", 1), "only.tnx");
    EXPECT_TRUE(NeighbourTileset(Folder.Path() / "missing" / "a.tnx", 1).empty()); // a folder that is gone
}

// ---- Placement -----------------------------------------------------------------------------

// A 1920 × 1080 screen with a 40-pixel task bar at the bottom, and a 1280 × 1024 one right of it.
const std::vector<TRect> TwoScreens = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};

TEST(CorePlacement, KeepOnScreenPullsBackAndFits)
{
    struct TCase {
        const char* What;
        TRect Outer;
        bool Placed;
        size_t Screen;
        Placement::TKept Expected;
    };
    const TCase cases[] = {
        {"on screen", {100, 100, 800, 600}, true, 0, {{100, 100, 800, 600}, false, false}},
        {"too small", {10, 10, 100, 80}, true, 0, {{10, 10, 200, 150}, true, false}},
        {"one side too small", {10, 10, 100, 800}, true, 0, {{10, 10, 200, 800}, true, false}},
        {"far right: onto the nearest screen", {5000, 100, 800, 600}, true, 0, {{2400, 100, 800, 600}, false, true}},
        {"above the screens", {100, -500, 800, 600}, true, 0, {{100, 0, 800, 600}, false, true}},
        {"64 columns of its top on screen", {3136, 0, 800, 600}, true, 0, {{3136, 0, 800, 600}, false, false}},
        {"63 columns", {3137, 0, 800, 600}, true, 0, {{2400, 0, 800, 600}, false, true}},
        {"32 rows of its top on screen", {100, 1008, 800, 600}, true, 0, {{100, 1008, 800, 600}, false, false}},
        {"31 rows", {100, 1009, 800, 600}, true, 0, {{100, 440, 800, 600}, false, true}},
        {"narrower than the strip: all its width", {1880, 100, 200, 150}, true, 0, {{1880, 100, 200, 150}, false, false}},
        {"larger than a screen: not fitted when placed, its corner on it",
         {-100, -100, 3000, 2000}, true, 0, {{0, 0, 3000, 2000}, false, true}},
        {"at the end of the integers", {INT_MAX - 10, INT_MAX - 10, 800, 600}, true, 0, {{2400, 424, 800, 600}, false, true}},
        {"at the start of the integers", {INT_MIN, INT_MIN, 800, 600}, true, 0, {{0, 0, 800, 600}, false, true}},
        {"first start, larger than its screen", {0, 0, 2500, 1200}, false, 0, {{0, 0, 1920, 1040}, true, false}},
        {"first start on the second screen", {0, 0, 2500, 1200}, false, 1, {{0, 0, 1280, 1024}, true, false}},
        {"first start fits", {30, 40, 495, 540}, false, 0, {{30, 40, 495, 540}, false, false}},
        {"first start is never moved", {9000, 9000, 495, 540}, false, 0, {{9000, 9000, 495, 540}, false, false}},
        {"a screen index that is gone counts as the primary", {0, 0, 2500, 1200}, false, 7, {{0, 0, 1920, 1040}, true, false}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Placement::KeepOnScreen(c.Outer, c.Placed, TwoScreens, c.Screen), c.Expected) << c.What;

    // A first start on a screen smaller than the least size still gets the least size.
    EXPECT_EQ(Placement::KeepOnScreen({0, 0, 495, 540}, false, {{0, 0, 160, 120}}).Outer, (TRect{0, 0, 200, 150}));
    // With no screen known nothing is changed.
    EXPECT_EQ(Placement::KeepOnScreen({-9000, 0, 10, 10}, true, {}), (Placement::TKept{{-9000, 0, 10, 10}, false, false}));
}

TEST(CorePlacement, TheNearestScreenIsTheOneNearestTheCentrePixel)
{
    // The centre of a span is its lower middle pixel: 750 … 1249 has 999, 750 … 1251 has 1000.
    const std::vector<TRect> screens = {{0, 0, 1000, 800}, {1000, 0, 1000, 800}};
    EXPECT_EQ(Placement::KeepOnScreen({750, -2000, 500, 300}, true, screens).Outer, (TRect{500, 0, 500, 300}));
    EXPECT_EQ(Placement::KeepOnScreen({750, -2000, 502, 300}, true, screens).Outer, (TRect{1000, 0, 502, 300}));
    // Two screens at one distance: the first.
    const std::vector<TRect> stacked = {{0, 0, 1000, 800}, {0, 0, 1000, 800}};
    EXPECT_EQ(Placement::KeepOnScreen({5000, 5000, 300, 200}, true, stacked).Outer, (TRect{700, 600, 300, 200}));
}

TEST(CorePlacement, SizeIsBoundedByTheWholeDesktop)
{
    EXPECT_EQ(Placement::BoundedToDesktop({5000, 5000}, TwoScreens), (TSize{3200, 1040}));
    EXPECT_EQ(Placement::BoundedToDesktop({800, 600}, TwoScreens), (TSize{800, 600}));
    EXPECT_EQ(Placement::BoundedToDesktop({5000, 5000}, {}), (TSize{5000, 5000}));
}

// A tool window opens beside its owner and never off the screen: a maximised owner or one at
// the screen's right edge puts it inside the free area, where there is most room.
TEST(CorePlacement, AToolWindowOpensBesideItsOwnerOnTheScreen)
{
    const TRect area{0, 0, 1280, 1000};
    const TSize tool{300, 400};
    struct TCase {
        TRect Owner;
        TPoint Expected;
    };
    const TCase cases[] = {
        {{100, 50, 640, 480}, {740, 50}},    // at its right
        {{640, 50, 640, 480}, {340, 50}},    // no room at its right: at its left
        {{150, 50, 900, 480}, {980, 50}},    // room at neither side: inside, at the roomier right
        {{250, 50, 970, 480}, {0, 50}},      // …or the roomier left
        {{0, 0, 1280, 1000}, {980, 0}},      // maximised
        {{100, 800, 640, 480}, {740, 600}},  // its top moved up as far as the area needs
        {{100, -90, 640, 480}, {740, 0}},    // …or down
        {{3000, 50, 640, 480}, {0, 50}},     // an owner off this screen: the tool still on it
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Placement::BesideWindow(c.Owner, tool, area), c.Expected) << c.Owner.Left << "," << c.Owner.Top;
    // A tool larger than the area keeps its top-left corner in it.
    EXPECT_EQ(Placement::BesideWindow({100, 50, 640, 480}, {2000, 2000}, area), (TPoint{0, 0}));
}

TEST(CorePlacement, StoredValuesAndState)
{
    using namespace Placement;
    struct TStateCase {
        bool Minimised, Maximised;
        int32_t Stored;
    };
    for (const TStateCase& c : {TStateCase{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 1}})
        EXPECT_EQ(StoredState(c.Minimised, c.Maximised), c.Stored);
    const std::pair<int32_t, TState> states[] = {{0, Normal}, {1, Minimised}, {2, Maximised}, {3, Normal}, {-1, Normal}, {INT32_MIN, Normal}};
    for (const auto& [stored, state] : states)
        EXPECT_EQ(StateOf(stored), state) << stored;

    const TRect designed{0, 0, 511, 554};
    EXPECT_EQ(WithDefaults({}, designed), (TValues{511, 554, 0, 0, Normal}));
    EXPECT_EQ(WithDefaults({640, 480, std::nullopt, std::nullopt, std::nullopt}, designed), (TValues{640, 480, 0, 0, Normal}));
    EXPECT_EQ(WithDefaults({std::nullopt, std::nullopt, -20, 30, 2}, designed), (TValues{511, 554, -20, 30, Maximised}));
    EXPECT_EQ(ToStore({10, 20, 800, 600}, false, true), (TValues{800, 600, 10, 20, Maximised}));
    EXPECT_STREQ(Key, "Software\\Orlundsoft\\TarnixTileSetViewer\\");
}

// Reading stops at the first value that is no integer; the values before it apply, it and
// those after it count as missing, and the error names it.
TEST(CorePlacement, JunkStopsTheReadAtItsValueAndIsNamed)
{
    using namespace Placement;
    using TKind = TFound::TKind;
    struct TCase {
        const char* Name;
        std::vector<std::pair<const char*, TFound>> Held; // what the settings hold
        TStored Expected;
        const char* Error; // empty: none
        bool Any;
    };
    const TFound junk{TKind::Junk, 0};
    const TCase cases[] = {
        {"nothing stored", {}, {}, "", false},
        {"all five", {{"Width", {TKind::Integer, 640}}, {"Height", {TKind::Integer, 480}}, {"Left", {TKind::Integer, -5}},
                      {"Top", {TKind::Integer, 7}}, {"State", {TKind::Integer, 2}}},
         {640, 480, -5, 7, 2}, "", true},
        {"junk first", {{"Width", junk}, {"Height", {TKind::Integer, 480}}}, {}, "Invalid data type for \"Width\"", true},
        {"junk in the middle", {{"Width", {TKind::Integer, 640}}, {"Height", {TKind::Integer, 480}}, {"Left", junk},
                                {"Top", {TKind::Integer, 7}}, {"State", {TKind::Integer, 2}}},
         {640, 480, std::nullopt, std::nullopt, std::nullopt}, "Invalid data type for \"Left\"", true},
        {"junk state", {{"Top", {TKind::Integer, 7}}, {"State", junk}}, {std::nullopt, std::nullopt, std::nullopt, 7, std::nullopt},
         "Invalid data type for \"State\"", true},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> asked;
        const TRead read = ReadStored([&](std::string_view name) {
            asked.emplace_back(name);
            for (const auto& [held, found] : c.Held)
                if (name == held)
                    return found;
            return TFound{};
        });
        EXPECT_EQ(read.Stored.Width, c.Expected.Width) << c.Name;
        EXPECT_EQ(read.Stored.Height, c.Expected.Height) << c.Name;
        EXPECT_EQ(read.Stored.Left, c.Expected.Left) << c.Name;
        EXPECT_EQ(read.Stored.Top, c.Expected.Top) << c.Name;
        EXPECT_EQ(read.Stored.State, c.Expected.State) << c.Name;
        EXPECT_EQ(read.Any, c.Any) << c.Name;
        EXPECT_EQ(read.Error.substr(0, std::string(c.Error).size()), c.Error) << c.Name;
        EXPECT_EQ(read.Error.empty(), *c.Error == 0) << c.Name;
        // Nothing after the junk is even asked for.
        if (*c.Error) {
            EXPECT_NE(read.Error.find(asked.back()), std::string::npos) << c.Name;
        }
    }
}

// ---- Tiles under a point ---------------------------------------------------------------------

TEST(CoreTileGrid, TheTileAtASheetPixelIsOneThatIsShown)
{
    struct TCase {
        TPoint At;
        int PaintedHeight, Shown, Expected;
    };
    const TCase cases[] = {
        {{0, 0}, 64, 20, 0},       {{319, 0}, 64, 20, 9},    {{32, 32}, 64, 20, 11},  {{320, 0}, 64, 20, -1},
        {{-1, 0}, 64, 20, -1},     {{0, -1}, 64, 20, -1},    {{0, 64}, 64, 20, -1},   {{0, 0}, 0, 0, -1},
        {{64, 64}, 96, 23, 22},    {{96, 64}, 96, 23, -1}, // the partial row's band: three tiles
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TileGrid::TileAt(c.At, c.PaintedHeight, c.Shown), c.Expected) << c.At.X << "," << c.At.Y;
}

TEST(CoreTileGrid, AWholeRectangleKeepsToThePartialRowsColumns)
{
    struct TCase {
        int Anchor, Tile, Shown, Expected;
    };
    const TCase cases[] = {
        {0, 15, 20, 15},  // no partial row
        {0, 15, 23, 15},  // above the partial row
        {0, 25, 23, 15},  // from above, into the partial row past its tiles: the last full row
        {21, 8, 23, 2},   // from the partial row: its columns
        {0, 21, 23, 21},  // within the partial row's columns
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TileGrid::WholeRectangleCorner(c.Anchor, c.Tile, c.Shown), c.Expected) << c.Anchor << "→" << c.Tile;
}

TEST(CoreTileGrid, EveryPlaceRuleHoldsForAnyColumnCount)
{
    // Tiles 0 … shown − 1 laid out columns to a row; the last row may be partial.
    struct TCase {
        int Columns, Shown;
        int Tile;
        TileGrid::TCell Cell;
        TPoint Origin;
        int FullRows, Rows;
    };
    const TCase cases[] = {
        {10, 23, 13, {3, 1}, {96, 32}, 2, 3},    // the designed sheet
        {10, 20, 19, {9, 1}, {288, 32}, 2, 2},
        {1, 3, 2, {0, 2}, {0, 64}, 3, 3},        // one column
        {25, 300, 299, {24, 11}, {768, 352}, 12, 12},
        {102, 4090, 4089, {9, 40}, {288, 1280}, 40, 41},
        {7, 0, 0, {0, 0}, {0, 0}, 0, 0},         // nothing shown
    };
    for (const TCase& c : cases) {
        const std::string name = std::to_string(c.Columns) + " columns, tile " + std::to_string(c.Tile);
        EXPECT_EQ(TileGrid::CellOf(c.Tile, c.Columns), c.Cell) << name;
        EXPECT_EQ(TileGrid::TileOf(c.Cell, c.Columns), c.Tile) << name;
        EXPECT_EQ(TileGrid::Origin(c.Tile, c.Columns).X, c.Origin.X) << name;
        EXPECT_EQ(TileGrid::Origin(c.Tile, c.Columns).Y, c.Origin.Y) << name;
        EXPECT_EQ(TileGrid::FullRows(c.Shown, c.Columns), c.FullRows) << name;
        EXPECT_EQ(TileGrid::Rows(c.Shown, c.Columns), c.Rows) << name;
        EXPECT_EQ(TileGrid::TileOf({c.Columns, 0}, c.Columns), -1) << name;
        EXPECT_EQ(TileGrid::TileOf({-1, 0}, c.Columns), -1) << name;
        // Every pixel of the tile names it, and the pixels past the sheet's right edge none.
        const int painted = c.Rows * 32;
        if (c.Tile < c.Shown) {
            EXPECT_EQ(TileGrid::TileAt(c.Origin, painted, c.Shown, c.Columns), c.Tile) << name;
            EXPECT_EQ(TileGrid::TileAt({c.Origin.X + 31, c.Origin.Y + 31}, painted, c.Shown, c.Columns), c.Tile) << name;
        }
        EXPECT_EQ(TileGrid::TileAt({c.Columns * 32, 0}, painted, c.Shown, c.Columns), -1) << name;
    }
}

TEST(CoreTileGrid, RectanglesAndStepsFollowTheColumnCount)
{
    struct TCase {
        int Columns, Shown, Anchor, Tile;
        int Corner; // WholeRectangleCorner
        int Left, Top, Right, Bottom;
    };
    const TCase cases[] = {
        {10, 23, 21, 8, 2, 1, 0, 2, 2},    // the designed rule, from the partial row
        {25, 60, 20, 55, 30, 5, 0, 20, 1}, // from above into the partial row past its 10 tiles: row 1
        {25, 60, 51, 3, 3, 1, 0, 3, 2},    // from the partial row, within its columns
        {25, 60, 53, 24, 9, 3, 0, 9, 2},   // from the partial row, past its columns: its last
        {4, 9, 5, 2, 2, 1, 0, 2, 1},
        {4, 9, 8, 3, 0, 0, 0, 0, 2},       // a partial row of one tile keeps to column 0
    };
    for (const TCase& c : cases) {
        const std::string name = std::to_string(c.Columns) + ": " + std::to_string(c.Anchor) + "→" + std::to_string(c.Tile);
        const int corner = TileGrid::WholeRectangleCorner(c.Anchor, c.Tile, c.Shown, c.Columns);
        EXPECT_EQ(corner, c.Corner) << name;
        const TileGrid::TCellRect r = TileGrid::Rectangle(c.Anchor, corner, c.Columns);
        EXPECT_EQ(r.TopLeft, (TileGrid::TCell{c.Left, c.Top})) << name;
        EXPECT_EQ(r.BottomRight, (TileGrid::TCell{c.Right, c.Bottom})) << name;
        // Every tile of the rectangle is shown.
        EXPECT_LT(TileGrid::TileOf(r.BottomRight, c.Columns), c.Shown) << name;
    }
    // Arrow keys: never off the tiles shown, never wrapping into the next row.
    EXPECT_EQ(TileGrid::Stepped(24, 1, 0, 60, 25), 24);
    EXPECT_EQ(TileGrid::Stepped(24, 0, 1, 60, 25), 49);
    EXPECT_EQ(TileGrid::Stepped(49, 0, 1, 60, 25), 49); // row 2 has tiles 50 … 59 only
    EXPECT_EQ(TileGrid::Stepped(50, -1, 0, 60, 25), 50);
    EXPECT_EQ(TileGrid::Stepped(5, 0, -1, 60, 25), 5);
    EXPECT_EQ(TileGrid::Stepped(9, 1, 0, 23, 10), 9);
    EXPECT_EQ(TileGrid::Stepped(12, 0, 1, 23, 10), 22);
}

TEST(CoreTileGrid, ColumnsFillThePaneAndFitWholeShowsEveryTile)
{
    struct TCase {
        int Width, Height, Side, Tiles, Bar, Expected;
    };
    const TCase cases[] = {
        {820, 600, 32, 300, 15, 25},   // 12 rows fit: no bar
        {820, 600, 32, 4090, 15, 25},  // 164 rows do not: room for the bar (805 / 32)
        {810, 600, 32, 4090, 15, 24},
        {820, 600, 8, 4090, 15, 102},
        {820, 600, 32, 5, 15, 5},      // no more columns than tiles
        {20, 600, 32, 50, 15, 1},      // at least one
        {820, 600, 32, 0, 15, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TileGrid::ColumnsToFit(c.Width, c.Height, c.Side, c.Tiles, c.Bar), c.Expected)
            << c.Width << "×" << c.Height << " " << c.Tiles;

    struct TFitCase {
        int Width, Height, Tiles;
        Zoom::TLevel Level;
        int Columns;
    };
    const TFitCase fits[] = {
        {820, 600, 4090, {1, 4}, 102},   // 41 rows of 8 pixels
        {820, 600, 4096, {1, 4}, 102},
        {820, 600, 300, {1, 1}, 25},     // 12 rows of 32
        {820, 600, 20, {4, 1}, 6},       // 4 rows of 128
        {820, 600, 65536, {1, 8}, 201},  // fits at no level: the smallest, room for the bar
    };
    for (const TFitCase& c : fits) {
        const TileGrid::TFit fit = TileGrid::FitWhole(c.Width, c.Height, c.Tiles, 15);
        EXPECT_EQ(fit.Level, c.Level) << c.Tiles;
        EXPECT_EQ(fit.Columns, c.Columns) << c.Tiles;
    }
}

TEST(CoreTileGrid, ANewLayoutKeepsThePointAndTheTopRowsTile)
{
    struct TCase {
        TPoint At;
        Zoom::TLevel Level;
        int From, To;
        TPoint Expected;
    };
    const TCase cases[] = {
        {{100, 40}, {1, 1}, 10, 25, {420, 8}},     // tile 13 (pixel 4, 8 of it) to column 13, row 0
        {{70, 70}, {2, 1}, 10, 4, {198, 134}},     // 2×: tile 11 to column 3, row 2
        {{10, 10}, {1, 4}, 10, 3, {18, 26}},       // 1/4: tile 11 to column 2, row 3
        {{330, 5}, {1, 1}, 10, 4, {330, 5}},       // past the ten columns: no tile, no move
        {{-3, 5}, {1, 1}, 10, 4, {-3, 5}},
    };
    for (const TCase& c : cases) {
        const TPoint got = TileGrid::Relaid(c.At, c.Level, c.From, c.To);
        EXPECT_EQ(got.X, c.Expected.X) << c.At.X << "," << c.At.Y << " " << c.From << "→" << c.To;
        EXPECT_EQ(got.Y, c.Expected.Y) << c.At.X << "," << c.At.Y << " " << c.From << "→" << c.To;
    }
    // The view's top: row 7 of ten (tile 70) is row 2 of 25 columns; at 2× a row is 64 high.
    EXPECT_EQ(TileGrid::RelaidTop(7 * 64 + 10, {2, 1}, 10, 25), 2 * 64);
    EXPECT_EQ(TileGrid::RelaidTop(2 * 32, {1, 1}, 25, 10), 5 * 32);
    EXPECT_EQ(TileGrid::RelaidTop(-5, {1, 1}, 25, 10), 0);
}

// ---- Command line --------------------------------------------------------------------------

TEST(CoreCommandLine, OwnOptionsAreNeverFiles)
{
    struct TCase {
        TPaths Arguments;
        TPaths Files;
        std::string Screenshot;
        bool Help, Version, Error;
    };
    const TCase cases[] = {
        {{"viewer"}, {}, "", false, false, false},
        {{"viewer", "a.tnx", "b.tnx"}, {"a.tnx", "b.tnx"}, "", false, false, false},
        {{"viewer", "--screenshot", "out.png", "a.tnx"}, {"a.tnx"}, "out.png", false, false, false},
        {{"viewer", "a.tnx", "--screenshot", "out.png"}, {"a.tnx"}, "out.png", false, false, false},
        {{"viewer", "--screenshot", "--help"}, {}, "--help", false, false, false}, // the option's value, whatever it is
        {{"viewer", "--", "--screenshot", "x", "--help", "--"}, {"--screenshot", "x", "--help", "--"}, "", false, false, false},
        {{"viewer", "a.tnx", "--screenshot"}, {"a.tnx"}, "", false, false, true},
        {{"viewer", "--screenshot", "--version"}, {}, "--version", false, false, false},
        {{"viewer", "--help"}, {}, "", true, false, false},
        {{"viewer", "-h", "a.tnx"}, {"a.tnx"}, "", true, false, false},
        {{"viewer", "--version", "--help"}, {}, "", true, true, false},
        {{"viewer", "-help", "--Version", "-"}, {"-help", "--Version", "-"}, "", false, false, false},
        {{"viewer", "caf\xE9.tnx", ""}, {"caf\xE9.tnx", ""}, "", false, false, false}, // bytes as they came
    };
    for (const TCase& c : cases) {
        const TCommandLine parsed = ParseCommandLine(c.Arguments);
        std::string shown;
        for (const std::string& argument : c.Arguments)
            shown += argument + " ";
        EXPECT_EQ(parsed.Arguments, c.Files) << shown;
        EXPECT_EQ(parsed.ScreenshotPath, c.Screenshot) << shown;
        EXPECT_EQ(parsed.Help, c.Help) << shown;
        EXPECT_EQ(parsed.Version, c.Version) << shown;
        EXPECT_EQ(!parsed.Error.empty(), c.Error) << shown;
    }
    EXPECT_EQ(ParseCommandLine({"viewer", "--screenshot"}).Error, "--screenshot needs the path of the PNG file to write");
    EXPECT_TRUE(HelpText().starts_with("Usage: TileSetViewer [FILE.tnx]\n"));
    EXPECT_TRUE(HelpText().ends_with("(default ~/.config/...).\n"));
    // Each edition names only the options it has and where it keeps its settings.
    const std::string windows = HelpText(TEdition::Windows);
    EXPECT_TRUE(windows.starts_with("Usage: TileSetViewer [FILE.tnx]\n"));
    EXPECT_NE(windows.find("--register-file-type"), std::string::npos);
    EXPECT_EQ(windows.find("--screenshot"), std::string::npos);
    EXPECT_EQ(HelpText().find("--register-file-type"), std::string::npos);
    EXPECT_EQ(VersionText(), "TileSetViewer " TNX_TEST_VERSION "\n");
}

TEST(CoreCommandLine, ToolkitOptionsAreNotArguments)
{
    const std::pair<TPaths, TPaths> cases[] = {
        {{"viewer", "a.tnx"}, {"viewer", "a.tnx"}},
        {{"viewer", "-platform", "offscreen", "a.tnx"}, {"viewer", "a.tnx"}},
        {{"viewer", "--style", "fusion", "-reverse", "a.tnx", "b.tnx"}, {"viewer", "a.tnx", "b.tnx"}},
        {{"viewer", "--", "-style", "x"}, {"viewer", "--", "-style", "x"}},
        {{"viewer", "-platform"}, {"viewer", "-platform"}}, // no value: not the toolkit's
        {{"viewer", "-unknown", "a.tnx"}, {"viewer", "-unknown", "a.tnx"}},
        {{"viewer", "-style=fusion", "a.tnx"}, {"viewer", "a.tnx"}},
        {{"viewer", "--style=fusion", "-stylesheet=dark.qss", "a.tnx"}, {"viewer", "a.tnx"}},
        {{"viewer", "-stylish=x", "-platform=x", "a.tnx"}, {"viewer", "-stylish=x", "-platform=x", "a.tnx"}},
        {{"viewer", "--", "-style=fusion"}, {"viewer", "--", "-style=fusion"}},
        {{"-reverse", "-name", "x"}, {"-reverse"}}, // the program's name is never an option
        {{"viewer", "-display", "caf\xE9", "caf\xE9.tnx"}, {"viewer", "caf\xE9.tnx"}},
        {{"viewer", "---style", "x"}, {"viewer", "---style", "x"}},
    };
    for (const auto& [raw, expected] : cases) {
        std::string shown;
        for (const std::string& argument : raw)
            shown += argument + " ";
        EXPECT_EQ(ArgumentsWithoutToolkitOptions(raw), expected) << shown;
    }
}

TEST(CoreCommandLine, WindowsCommandLineSplitsAtBlanksOutsideQuotes)
{
    using TArgs = std::vector<std::u16string>;
    const std::pair<std::u16string, TArgs> cases[] = {
        {u"", {}},
        {u"   \t ", {}},
        {u"viewer.exe", {u"viewer.exe"}},
        {u"\"C:\\Program Files\\Tarnix\\viewer.exe\" D:\\Sets\\castle.tnx",
         {u"C:\\Program Files\\Tarnix\\viewer.exe", u"D:\\Sets\\castle.tnx"}},
        {u"v \"D:\\My Sets\\a b.tnx\"", {u"v", u"D:\\My Sets\\a b.tnx"}},
        {u"v D:\\My\" \"Sets\\x.tnx", {u"v", u"D:\\My Sets\\x.tnx"}}, // quotes may stand anywhere
        {u"v \"D:\\Sets\\\" next", {u"v", u"D:\\Sets\\", u"next"}},   // no escape: \" ends the quote
        {u"v a\\\\\"b c\"", {u"v", u"a\\\\b c"}},
        {u"v \"unclosed quote", {u"v", u"unclosed quote"}},
        {u"v \"\" x", {u"v", u"", u"x"}},                     // an empty argument
        {u"v\x01" u"a\x1F" u"b\x20" u"c\x21" u"d", {u"v", u"a", u"b", u"c!d"}}, // U+0001 to U+0020 separate
        {u"v \u00A0a \u3000b", {u"v", u"\u00A0a", u"\u3000b"}}, // other blanks do not
        {u"v \"a\x01" u"b\"", {u"v", u"a\x01" u"b"}},
        {std::u16string(u"v a\0b c", 7), {u"v", u"a"}},        // the line ends at U+0000
        {u"v Ch\u00E2teau.tnx \xD83C\xDFAE.tnx", {u"v", u"Ch\u00E2teau.tnx", u"\xD83C\xDFAE.tnx"}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(SplitWindowsCommandLine(line), expected) << std::string(line.begin(), line.end());
}

// The tools' command line: the C runtime's rules for quotes and backslashes, and which
// arguments hold a wildcard outside quotes (those the tool expands).
TEST(CoreCommandLine, AToolsCommandLineIsCutAsTheRuntimeCutsItAndKnowsItsWildcards)
{
    const std::pair<std::u16string_view, std::vector<TToolArgument>> cases[] = {
        {u"x.exe", {{u"x.exe"}}},
        {u"\"C:\\Program Files\\x.exe\"  a", {{u"C:\\Program Files\\x.exe"}, {u"a"}}},
        {u"C:\\t\\x.exe --output-dir out *.tnx", {{u"C:\\t\\x.exe"}, {u"--output-dir"}, {u"out"}, {u"*.tnx", true}}},
        {u"x \"*.tnx\" \"my sets\"\\?.tnx sets\\castle?.tnx",
         {{u"x"}, {u"*.tnx"}, {u"my sets\\?.tnx", true}, {u"sets\\castle?.tnx", true}}},
        {u"x a\\\\\"b c\" d", {{u"x"}, {u"a\\b c"}, {u"d"}}},      // 2n backslashes: n, and a quote
        {u"x a\\\\\\\"b c", {{u"x"}, {u"a\\\"b"}, {u"c"}}},        // 2n+1: n and a literal quote
        {u"x a\\b\\ \"\"", {{u"x"}, {u"a\\b\\"}, {u""}}},          // no quote after them: as they are
        {u"x \"a\"\"b c\"", {{u"x"}, {u"a\"b"}, {u"c"}}},            // "" in quotes: a quote, and out
        {u"x \"\"\"a\"\"\" b", {{u"x"}, {u"\"a\""}, {u"b"}}},
        {u"x\t\"a *\"? b", {{u"x"}, {u"a *?", true}, {u"b"}}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(SplitToolCommandLine(line), expected) << std::string(line.begin(), line.end());
}

// ---- Hand-off ------------------------------------------------------------------------------

TEST(CoreHandOff, AnExistingFileIsTakenExactlyElseTheTextIsTrimmed)
{
    struct TCase {
        std::u16string Received;
        bool Exists;
        std::u16string Expected;
    };
    const TCase cases[] = {
        {u"/sets/castle.tnx", true, u"/sets/castle.tnx"},
        {u"/sets/castle.tnx", false, u"/sets/castle.tnx"},     // gone by now: trimmed, which keeps it
        {u"/sets/castle.tnx.old", true, u"/sets/castle.tnx.old"}, // a real file whose name runs past a suffix
        {u"/sets/castle.tnx\x01junk", false, u"/sets/castle.tnx"},
        {u"/sets/castle.tnxjunk", false, u"/sets/castle.tnx"},
        {u"/sets/castle.tnxjunk", true, u"/sets/castle.tnxjunk"},
        {u"/sets/castle", false, u""},
        {u"", false, u""},
    };
    for (const TCase& c : cases) {
        std::vector<std::u16string> asked;
        const auto exists = [&](std::u16string_view path) {
            asked.emplace_back(path);
            return c.Exists;
        };
        EXPECT_EQ(HandOffPath(std::u16string_view(c.Received), exists), c.Expected);
        // Asked once, about the text exactly as it came.
        EXPECT_EQ(asked, std::vector<std::u16string>{c.Received});
    }
}

TEST(CoreHandOff, ARecordIsReadUpToItsFirstZeroUnit)
{
    TCopyDataStruct record = MakeCopyData(std::u16string(u"/sets/a.tnx\0/sets/b.tnx", 23));
    std::u16string asked;
    const auto exists = [&](std::u16string_view path) {
        asked = path;
        return true;
    };
    EXPECT_EQ(HandOffPath(record, exists), u"/sets/a.tnx");
    EXPECT_EQ(asked, u"/sets/a.tnx");
    record = MakeCopyData(u"/sets/c.tnx~~");
    record.cbData = 23; // an odd count: the half unit is not read
    EXPECT_EQ(HandOffPath(record, [](std::u16string_view) { return false; }), u"/sets/c.tnx");
}

// ---- Status bar ----------------------------------------------------------------------------

TEST(CoreStatusLayout, TheStatusTextFirstThenTheNoticeThenTheReadout)
{
    struct TCase {
        const char* What;
        int Room;
        TStatusWidths Widths;
        TStatusPlaces Expected; // status, readout, notice
    };
    const TCase cases[] = {
        {"all fit; the status text takes the rest", 1000, {400, 300, 200, 0}, {{0, 500}, {500, 300}, {800, 200}}},
        {"the readout is cut", 600, {400, 300, 150, 0}, {{0, 400}, {400, 50}, {450, 150}}},
        {"cut below the least: hidden", 600, {400, 300, 150, 80}, {{0, 450}, {450, 0}, {450, 150}}},
        {"the notice is cut, the readout hidden", 500, {400, 60, 300, 80}, {{0, 400}, {400, 0}, {400, 100}}},
        {"a notice cut below the least leaves its room to the readout", 460, {400, 50, 300, 80}, {{0, 410}, {410, 50}, {460, 0}}},
        {"the status text alone is too wide", 300, {400, 300, 200, 0}, {{0, 300}, {300, 0}, {300, 0}}},
        {"nothing beside the status text", 700, {400, 0, 0, 0}, {{0, 700}, {700, 0}, {700, 0}}},
        {"no status text yet", 700, {0, 300, 0, 0}, {{0, 400}, {400, 300}, {700, 0}}},
        {"no room", -5, {400, 300, 200, 0}, {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LayOutStatusBar(c.Room, c.Widths), c.Expected) << c.What;

    // Whatever the widths: the three lie side by side over the whole room, the status text
    // is cut only by the room, and the others never take more than they need.
    for (int room : {0, 90, 250, 700})
        for (int status : {0, 100, 300, 800})
            for (int readout : {0, 40, 200})
                for (int notice : {0, 40, 300})
                    for (int least : {0, 60}) {
                        const TStatusPlaces p = LayOutStatusBar(room, {status, readout, notice, least});
                        ASSERT_EQ(p.Status.X, 0);
                        ASSERT_EQ(p.Readout.X, p.Status.Width);
                        ASSERT_EQ(p.Notice.X, p.Readout.X + p.Readout.Width);
                        ASSERT_EQ(p.Notice.X + p.Notice.Width, room);
                        ASSERT_GE(p.Status.Width, std::min(status, room));
                        ASSERT_LE(p.Readout.Width, readout);
                        ASSERT_LE(p.Notice.Width, notice);
                    }
}

// One unit a character, as a fixed-width font measures.
int Characters(std::string_view text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

TEST(CoreStatusLayout, TheFileNameIsElidedInItsMiddleBeforeAnythingElse)
{
    const std::string text = "File: abcdefghij.tnx   //   Name: T"; // 35 characters
    struct TCase {
        int Width;
        std::string Expected;
    };
    const TCase cases[] = {
        {100, text},
        {35, text},
        {34, "File: abcdef\u2026ij.tnx   //   Name: T"},
        {25, "File: ab\u2026x   //   Name: T"},
        {23, "File: a\u2026   //   Name: T"},
        {22, "File: \u2026   //   Name: T"},
        {21, "File: \u2026   //   Name:\u2026"}, // then the end is cut
        {2, "F\u2026"},
        {1, "\u2026"},
        {0, ""},
        {-3, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FitStatusText(text, c.Width, Characters), c.Expected) << c.Width;

    // Characters are never split, and a longer name is cut as little as fits.
    const std::string wide = "File: \u00C9t\u00E9\u00C9t\u00E9.tnx   //   N";
    EXPECT_EQ(FitStatusText(wide, 20, Characters), "File: \u00C9t\u2026nx   //   N");
    EXPECT_EQ(FitStatusText(wide, 16, Characters), "File: \u2026   //   N");
    EXPECT_EQ(FitStatusText(wide, 15, Characters), "File: \u2026   //  \u2026");
    // Without a file name only the end is cut.
    EXPECT_EQ(FitStatusText("No tileset", 5, Characters), "No t\u2026");

    const std::string real = "File: a_rather_long_tileset_name_from_the_castle_levels.tnx   //   Name: Castle   //   "
                             "Version: 1.24   //   Tilecount: 4090";
    const std::string rest = real.substr(real.find("   //   Name"));
    const std::string figures = real.substr(real.find("   //   Version"));
    for (int width = Characters("File: \u2026   //   Name: \u2026" + figures); width < Characters(real); ++width) {
        const std::string fitted = FitStatusText(real, width, Characters);
        ASSERT_EQ(Characters(fitted), width); // cut no more than it must
        ASSERT_TRUE(fitted.starts_with("File: ")) << fitted;
        ASSERT_TRUE(fitted.ends_with(figures)) << fitted;
        // The title stays whole as long as the name keeps more of its characters.
        if (width >= Characters("File: a_r\u2026tnx" + rest)) {
            ASSERT_TRUE(fitted.ends_with(rest)) << fitted;
        }
    }
}

// A long title gives way before the figures too, and the two names share what room there is.
TEST(CoreStatusLayout, TheTitleGivesWayBeforeTheFigures)
{
    const std::string figures = "   //   Version: 1.24   //   Tilecount: 1000";
    const std::string text = "File: castle.tnx   //   Name: ABCDEFGHIJKLMNOPQRSTUVWXYZ012345" + figures;
    struct TCase {
        int Width;
        std::string Expected;
    };
    const TCase cases[] = {
        {Characters(text), text},
        {Characters(text) - 1, "File: castle.tnx   //   Name: ABCDEFGHIJKLMNO\u2026RSTUVWXYZ012345" + figures},
        // The title down to the name's length, then both alike.
        {Characters("File: castle.tnx   //   Name: ABCDE\u202612345" + figures),
         "File: castle.tnx   //   Name: ABCDE\u202612345" + figures},
        {Characters("File: cas\u2026tnx   //   Name: ABC\u2026345" + figures),
         "File: cas\u2026tnx   //   Name: ABC\u2026345" + figures},
        {Characters("File: \u2026   //   Name: \u2026" + figures), "File: \u2026   //   Name: \u2026" + figures},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FitStatusText(text, c.Width, Characters), c.Expected) << c.Width;

    // A title holding the separators of the figures gives way as a whole; the real figures stay.
    const std::string forged = "File: a.tnx   //   Name: x   //   Version: 9.99   //   Tilecount: 1" + figures;
    const std::string fitted = FitStatusText(forged, Characters(forged) - 10, Characters);
    EXPECT_TRUE(fitted.ends_with(figures)) << fitted;
    EXPECT_TRUE(fitted.starts_with("File: a.tnx   //   Name: x")) << fitted;
    EXPECT_NE(fitted.find("\u2026"), std::string::npos) << fitted;
}

TEST(CoreSheetMarks, ReducedBlocksAverageWhatTheyHaveRounded)
{
    // Two rows of five pixels at 1/2: two whole blocks and one cut short by the right edge.
    const uint32_t top[] = {0x000000, 0x0000FF, 0x101010, 0x101010, 0x030201};
    const uint32_t bottom[] = {0x000000, 0x000001, 0x101010, 0x101011, 0x050403};
    const uint32_t* rows[] = {top, bottom};
    uint32_t out[3] = {};
    SheetMarks::AverageBlocks(rows, 2, 5, 2, out);
    EXPECT_EQ(out[0], 0x000040u); // (255 + 1) / 4
    EXPECT_EQ(out[1], 0x101010u); // 16.25 rounds down
    EXPECT_EQ(out[2], 0x040302u); // the cut block: its two pixels alone
    // One row of a block (the sheet's last rows cut short).
    SheetMarks::AverageBlocks(rows, 1, 5, 2, out);
    EXPECT_EQ(out[0], 0x000080u);
}

TEST(CoreSheetMarks, GridLinesDarkenLightPixelsAndLightenDarkOnes)
{
    EXPECT_EQ(SheetMarks::GridLine(0xFFFFFF), 0x7F7F7Fu);
    EXPECT_EQ(SheetMarks::GridLine(0x000000), 0x808080u);
    EXPECT_EQ(SheetMarks::NumberShade(0xFFFFFF), 0x555555u);
}

TEST(CoreGoToTile, TypedNumbersAreTakenWholeOrRefusedAsTyped)
{
    struct TCase {
        const char* Typed;
        int Hidden;
        int Tile;
        const char* Refusal;
    } cases[] = {
        {"57", 0, 57, ""},
        {" 0\t", 0, 0, ""},
        {"299", 5, 299, ""},
        {"303", 5, -1, "Tile 303 is in the last partial row, which is hidden: turn on View > Show Last Partial Row "
                       "to go to it. The sheet shows tiles 0 to 299."},
        {"305", 5, -1, "There is no tile 305 on the sheet: its tiles are 0 to 299."},
        {"99999999999", 0, -1, "There is no tile 99999999999 on the sheet: its tiles are 0 to 299."},
        {"-1", 0, -1, "\u201C-1\u201D is no tile number: give a whole number from 0 to 299."},
        {"", 0, -1, "\u201C\u201D is no tile number: give a whole number from 0 to 299."},
    };
    for (const TCase& c : cases) {
        const GoToTile::TAnswer answer = GoToTile::Answer(c.Typed, 300, c.Hidden);
        EXPECT_EQ(answer.Tile, c.Tile) << c.Typed;
        EXPECT_EQ(answer.Refusal, c.Refusal) << c.Typed;
    }
    EXPECT_EQ(GoToTile::Prompt(300), "Tile number (0 to 299):");
}

TEST(CoreViewStore, ValuesComeBackInRangeAndJunkKeepsItsDefaultQuietly)
{
    const auto reading = [](std::map<std::string, Placement::TFound> stored) {
        return ViewStore::Read([stored](std::string_view name) {
            const auto it = stored.find(std::string(name));
            return it == stored.end() ? Placement::TFound{} : it->second;
        });
    };
    const Placement::TFound junk{Placement::TFound::Junk};
    const auto integer = [](int32_t v) { return Placement::TFound{Placement::TFound::Integer, v}; };
    EXPECT_EQ(reading({}), ViewStore::TView{});
    // Out of range: a zoom is clamped, a reduction other than 2, 4 or 8 is none, columns other
    // than 0 are the designed ten.
    ViewStore::TView view = reading({{"Zoom", integer(99)}, {"Reduce", integer(3)}, {"Grid", integer(7)}, {"Columns", integer(7)}});
    EXPECT_EQ(view.Level, (Zoom::TLevel{8, 1}));
    EXPECT_TRUE(view.Grid);
    EXPECT_EQ(view.Columns, TileGrid::DesignedColumns);
    view = reading({{"Zoom", integer(3)}, {"Reduce", integer(4)}, {"Columns", integer(0)}, {"Palette", integer(1)}});
    EXPECT_EQ(view.Level, (Zoom::TLevel{1, 4}));
    EXPECT_EQ(view.Columns, 0);
    EXPECT_TRUE(view.Palette);
    // Junk keeps its own default; the values round it apply.
    view = reading({{"Zoom", junk}, {"Grid", integer(1)}, {"TileNumbers", junk}, {"PartialRow", integer(1)}});
    EXPECT_EQ(view.Level, Zoom::TLevel{});
    EXPECT_TRUE(view.Grid);
    EXPECT_FALSE(view.TileNumbers);
    EXPECT_TRUE(view.PartialRow);
    // Stored: a designed view leaves Reduce, PartialRow and Columns out, to be removed.
    view = {};
    EXPECT_EQ(ViewStore::ToStore(view).size(), 4u);
    EXPECT_EQ(ViewStore::NotStored(view).size(), 3u);
    view.Level = {1, 2};
    view.PartialRow = true;
    view.Columns = 0;
    EXPECT_EQ(ViewStore::ToStore(view).size(), 7u);
    EXPECT_TRUE(ViewStore::NotStored(view).empty());
    // What is stored reads back as it was.
    std::map<std::string, Placement::TFound> stored;
    for (const auto& [name, value] : ViewStore::ToStore(view))
        stored[name] = integer(value);
    EXPECT_EQ(reading(stored), view);
}

} // namespace

// A name is refused from its text alone when it names a device or pipe: asking the system
// about it would already connect to it.
TEST(CoreOpenableName, DevicesAndPipesAreKnownByTheirForm)
{
    const struct {
        const char16_t* Path;
        bool Device;
        bool Network;
    } cases[] = {
        {u"C:\\tiles\\castle.tnx", false, false},
        {u"castle.tnx", false, false},
        {u"\\\\.\\pipe\\viewer", true, false},
        {u"//./pipe/viewer", true, false},
        {u"\\\\.\\C:\\castle.tnx", true, false},
        {u"\\\\?\\pipe\\viewer", true, false},
        {u"\\\\?\\GLOBALROOT\\Device\\Null", true, false},
        {u"\\??\\C:\\castle.tnx", true, false},
        {u"\\\\?\\C:\\tiles\\castle.tnx", false, false},
        {u"\\\\?\\C:\\tiles\\nul.tnx", false, false}, // taken as written there
        {u"\\\\?\\UNC\\server\\share\\castle.tnx", false, true},
        {u"\\\\?\\UNC\\server\\PIPE\\viewer", true, true},
        {u"\\\\server\\share\\castle.tnx", false, true},
        {u"\\\\server\\pipe\\viewer", true, true},
        {u"\\\\server\\MailSlot\\x", true, true},
        {u"C:\\tiles\\NUL", true, false},
        {u"nul.tnx", true, false},
        {u"C:con", true, false},
        {u"tiles\\COM1 .tnx", true, false},
        {u"LPT\u00B9", true, false},
        {u"CONOUT$", true, false},
        {u"console.tnx", false, false},
        {u"COM10.tnx", false, false},
        {u"tiles\\nul\\castle.tnx", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesDeviceOrPipe(c.Path), c.Device) << std::string(c.Path, c.Path + std::char_traits<char16_t>::length(c.Path));
        EXPECT_EQ(NamesNetworkPath(c.Path), c.Network) << std::string(c.Path, c.Path + std::char_traits<char16_t>::length(c.Path));
    }
}

// A drop takes a regular file named as a tileset (in any case) or starting as one; nothing else.
TEST(CoreOpenableName, ADropTakesTilesetsByNameOrFirstBytes)
{
    TTempDir dir;
    std::vector<uint8_t> header(TilesetFormat::HeaderSize, 0);
    std::copy_n(TilesetFormat::Magic, TilesetFormat::MagicLength, header.begin() + TilesetFormat::MagicOffset);
    dir.Write("tiles.dat", header);
    dir.Write("NOTES.TNX", {'n', 'o'}); // taken by its name; its open tells what it is
    dir.Write("notes.txt", {'n', 'o'});
    dir.Write("short.dat", std::vector<uint8_t>(header.begin(), header.begin() + TilesetFormat::HeaderSize - 1));
    std::filesystem::create_directory(dir.Path() / "folder.tnx");
    const struct {
        const char* Name;
        bool Taken;
    } cases[] = {
        {"tiles.dat", true}, {"NOTES.TNX", true}, {"notes.txt", false},
        {"short.dat", false}, {"folder.tnx", false}, {"missing.tnx", false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.Name);
        EXPECT_EQ(IsDroppedTileset(PathFromNative(path)), c.Taken) << c.Name;
    }
}

TEST(CoreHandOff, WaitComesFromTheVariableOnlyShorter)
{
    EXPECT_EQ(HandOffWaitMsFrom(nullptr), DefaultHandOffWaitMs);
    EXPECT_EQ(HandOffWaitMsFrom(""), DefaultHandOffWaitMs);
    EXPECT_EQ(HandOffWaitMsFrom("500"), 500);
    EXPECT_EQ(HandOffWaitMsFrom("0x200"), 512);
    EXPECT_EQ(HandOffWaitMsFrom("5"), 100);
    EXPECT_EQ(HandOffWaitMsFrom("60000"), DefaultHandOffWaitMs);
    EXPECT_EQ(HandOffWaitMsFrom("500ms"), DefaultHandOffWaitMs);
    EXPECT_EQ(NoAnswerText(10000), "the running viewer did not answer within 10 s");
    EXPECT_EQ(NoAnswerText(250), "the running viewer did not answer within 250 ms");
}
