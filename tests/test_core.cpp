// The viewer's rules without a toolkit (core/): zoom and scroll arithmetic, readout text,
// recent files, folder order, placement, command line, hand-off and the status bar.

#include "core/Zoom.h"

#include <gtest/gtest.h>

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

} // namespace
