/*
 * Picks zoom levels and scroll positions and converts between sheet pixels and shown pixels, from
 * the arguments alone, with no state kept. StepOf and LevelAt map levels to steps 0 to 10 and
 * back, so that Stepped and FitWhole can walk reductions and factors as one scale. Shown, SheetAt
 * and ShownAt each multiply or divide depending on whether the level is a reduction.
 */
#include "Zoom.h"

#include <algorithm>
#include <cmath>

namespace Zoom {

int Clamped(int zoom)
{
    return std::clamp(zoom, Min, Max);
}

int FitWidth(int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int barExtent)
{
    for (int zoom = Max; zoom > Min; --zoom) {
        // The bar is decided anew for each factor, as a smaller one may do without it. For a frame
        // of 100 × 50, a sheet of 30 × 20 and a bar of 10, factor 4 needs 120 of 90 and factor 3
        // needs 90 of 90, so 3 is returned.
        const bool bar = static_cast<long long>(sheetHeight) * zoom > frameHeight;
        if (sheetWidth * zoom <= frameWidth - (bar ? barExtent : 0))
            return zoom;
    }
    return Min;
}

int ImageLeft(int frameWidth, int viewportWidth, int imageWidth, int zoom)
{
    // Each half is rounded by itself: 100 and 51 give 50 − 25 = 25, where halving the difference
    // would give 24.
    const int centred = frameWidth / 2 - imageWidth / 2;
    if (zoom <= 1)
        return centred;
    return std::max(0, std::min(centred, viewportWidth - imageWidth));
}

TPoint ScrollAboutAnchor(TPoint anchor, TPoint onImage, int oldZoom, int newZoom, TPoint imageAfter)
{
    // For example, pixel 9 at zoom 4 lies at 9.5 / 4 = 2.375; at zoom 2 that becomes floor(4.75) =
    // 4, still on sheet pixel 2.
    const double x = (onImage.X + 0.5) / oldZoom;
    const double y = (onImage.Y + 0.5) / oldZoom;
    return {imageAfter.X + static_cast<int>(std::floor(x * newZoom)) - anchor.X,
            imageAfter.Y + static_cast<int>(std::floor(y * newZoom)) - anchor.Y};
}

int StepOf(TLevel level)
{
    if (level.Divisor >= 8)
        return 0;
    if (level.Divisor >= 4)
        return 1;
    if (level.Divisor >= 2)
        return 2;
    // Steps 0 to 2 are the reductions, so factor 1 is step 3 and factor 8 is step 10.
    return 2 + Clamped(level.Factor);
}

TLevel LevelAt(int step)
{
    step = std::clamp(step, 0, StepCount - 1);
    // Shifting gives the divisors 8, 4 and 2 for steps 0, 1 and 2; step 3 is then factor 1, the
    // inverse of StepOf.
    if (step < 3)
        return {1, 8 >> step};
    return {step - 2, 1};
}

TLevel Stepped(TLevel level, int steps)
{
    return LevelAt(StepOf(level) + steps);
}

std::string Text(TLevel level)
{
    if (level.Divisor > 1)
        return "1/" + std::to_string(level.Divisor);
    return std::to_string(level.Factor) + "\u00D7";
}

TLevel FromStored(int factor, int divisor)
{
    if (divisor == 2 || divisor == 4 || divisor == 8)
        return {1, divisor};
    return {Clamped(factor), 1};
}

int CentredLeft(int viewportWidth, int imageWidth)
{
    return std::max(0, (viewportWidth - imageWidth) / 2);
}

int Shown(int length, TLevel level)
{
    // Rounds up so that the sheet's edge is not lost: 33 sheet pixels at 1/2 take 17 shown pixels.
    if (level.Divisor > 1)
        return (length + level.Divisor - 1) / level.Divisor;
    return length * level.Factor;
}

namespace {

int FloorDiv(int a, int b)
{
    // Plain division rounds towards zero, which would put −1 / 4 at 0, on the sheet; this gives
    // −((1 + 3) / 4) = −1. b must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

int SheetAt(int shown, TLevel level)
{
    if (level.Divisor > 1)
        return shown * level.Divisor;
    return FloorDiv(shown, level.Factor);
}

int ShownAt(int sheet, TLevel level)
{
    if (level.Divisor > 1)
        return FloorDiv(sheet, level.Divisor);
    return sheet * level.Factor;
}

TLevel FitWhole(int frameWidth, int frameHeight, int sheetWidth, int sheetHeight)
{
    // Goes from the largest level down, so the first that fits is the answer. Step 0 is left out
    // of the loop because it is returned whether it fits or not.
    for (int step = StepCount - 1; step > 0; --step) {
        const TLevel level = LevelAt(step);
        if (Shown(sheetWidth, level) <= frameWidth && Shown(sheetHeight, level) <= frameHeight)
            return level;
    }
    return LevelAt(0);
}

TPoint ScrollAboutAnchor(TPoint anchor, TPoint onImage, TLevel oldLevel, TLevel newLevel, TPoint imageAfter)
{
    // In sheet pixels, from the middle of the shown pixel.
    const double x = (onImage.X + 0.5) * oldLevel.Divisor / oldLevel.Factor;
    const double y = (onImage.Y + 0.5) * oldLevel.Divisor / oldLevel.Factor;
    const double scale = static_cast<double>(newLevel.Factor) / newLevel.Divisor;
    return {imageAfter.X + static_cast<int>(std::floor(x * scale)) - anchor.X,
            imageAfter.Y + static_cast<int>(std::floor(y * scale)) - anchor.Y};
}

bool GridShows(TLevel level)
{
    return level.Divisor == 1 && level.Factor >= GridFrom;
}

bool NumbersShow(TLevel level)
{
    return level.Divisor == 1 && level.Factor >= NumbersFrom;
}

std::string HiddenNotice(TLevel level, bool numbers)
{
    if (numbers ? NumbersShow(level) : GridShows(level))
        return {};
    const int from = numbers ? NumbersFrom : GridFrom;
    return std::string(numbers ? "Tile numbers show" : "The grid shows") + " from zoom " +
           Text({from, 1}) + " on (now " + Text(level) + ")";
}

// The inner max keeps the upper bound from falling below 0, since std::clamp needs its bounds in
// order; an axis with nothing to scroll stays at 0.
TPoint PanTo(TPoint scrollAtPress, TPoint pressed, TPoint now, TPoint maximum)
{
    // The sheet moves with the pointer: the view moves the other way.
    return {std::clamp(scrollAtPress.X - (now.X - pressed.X), 0, std::max(0, maximum.X)),
            std::clamp(scrollAtPress.Y - (now.Y - pressed.Y), 0, std::max(0, maximum.Y))};
}

} // namespace Zoom
