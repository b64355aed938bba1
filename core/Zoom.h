#pragma once

// The zoom factor of the sheet, where the zoomed sheet lies in its pane and where the pane
// scrolls to when the factor changes: arithmetic only, so that every front-end zooms alike.

#include "core/Geometry.h"

#include <string>

namespace Zoom {

inline constexpr int Min = 1;
inline constexpr int Max = 8;

int Clamped(int zoom);

// The largest factor whose sheet (sheetWidth × sheetHeight at factor 1) fits the width of
// a frame of frameWidth × frameHeight, leaving room for a vertical scroll bar of barExtent
// whenever the sheet at that factor is taller than the frame; at least Min.
int FitWidth(int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int barExtent);

// The image's left in its frame. At factor 1 the frame's width div 2 − the image's width
// div 2 (negative for a frame narrower than the image); above it the same centring, but kept
// inside the viewport when the image fits and at 0 when it does not, so that every column of
// a zoomed sheet can be scrolled to.
int ImageLeft(int frameWidth, int viewportWidth, int imageWidth, int zoom);

// The image's left in a viewport whose columns follow its width: centred, at 0 when wider.
int CentredLeft(int viewportWidth, int imageWidth);

// The scroll values (horizontal, vertical) that keep the sheet pixel under anchor where it is
// when the factor goes from oldZoom to newZoom (both at least 1):
// - anchor: the point the zoom is about, in the viewport (the pane's visible part);
// - onImage: that point on the image before the zoom, in the image's own pixels at oldZoom
//   (anchor + the scroll values − the image's place in the scrolled content);
// - imageAfter: the image's top-left in the scrolled content after the zoom (its left from
//   ImageLeft).
// The sheet position is taken at the middle of its pixel, so that zooming in and out again
// comes back to the same pixel. The values are not clamped: the caller's scroll bars bring
// them into their ranges.
TPoint ScrollAboutAnchor(TPoint anchor, TPoint onImage, int oldZoom, int newZoom, TPoint imageAfter);

// A zoom level: a whole factor 1 … 8 (Divisor 1), or a reduction 1/2, 1/4, 1/8 (Factor 1).
// Reduced, each shown pixel is the average of Divisor × Divisor sheet pixels, so that a tile
// stays recognisable at 1/2 and 1/4 and becomes little more than its average colour at 1/8.
struct TLevel {
    int Factor = 1;
    int Divisor = 1;
    bool operator==(const TLevel&) const = default;
};

inline constexpr int MaxDivisor = 8;
// The steps from the smallest to the largest: 1/8, 1/4, 1/2, 1, 2, … 8.
inline constexpr int StepCount = 3 + Max;
int StepOf(TLevel level);
TLevel LevelAt(int step); // step clamped to 0 … StepCount - 1
// The level step steps away from level, held within the steps.
TLevel Stepped(TLevel level, int steps);
// A level as the user sees it: "1/4", "1×", "3×".
std::string Text(TLevel level);
// A stored factor and divisor brought to a level: a divisor of 2, 4 or 8 is that reduction;
// anything else is the factor, clamped.
TLevel FromStored(int factor, int divisor);

// A length of the sheet (sheet pixels) at level, in shown pixels: a partly covered last
// pixel of a reduction counts.
int Shown(int length, TLevel level);
// The sheet pixel a shown pixel position lies on (floor, also left of or above the sheet).
int SheetAt(int shown, TLevel level);
// The first shown pixel of sheet pixel position sheet (its block's, reduced).
int ShownAt(int sheet, TLevel level);

// The largest level whose whole sheet (sheetWidth × sheetHeight at factor 1) fits a frame of
// frameWidth × frameHeight without a scroll bar; at least the smallest reduction.
TLevel FitWhole(int frameWidth, int frameHeight, int sheetWidth, int sheetHeight);

// ScrollAboutAnchor for any two levels: onImage is in shown pixels of oldLevel.
TPoint ScrollAboutAnchor(TPoint anchor, TPoint onImage, TLevel oldLevel, TLevel newLevel, TPoint imageAfter);

// Grid lines show from factor GridFrom and tile numbers from NumbersFrom; below, why not.
inline constexpr int GridFrom = 2;
inline constexpr int NumbersFrom = 4;
bool GridShows(TLevel level);
bool NumbersShow(TLevel level);
// The notice for a grid (numbers false) or tile numbers (true) turned on where they cannot
// show; empty where they show.
std::string HiddenNotice(TLevel level, bool numbers);

// Dragging the sheet: the scroll values (horizontal, vertical) that keep the sheet under the
// pointer as it moves from pressed to now, starting from the scroll values at the press,
// held within 0 … maximum on each axis.
TPoint PanTo(TPoint scrollAtPress, TPoint pressed, TPoint now, TPoint maximum);

} // namespace Zoom
