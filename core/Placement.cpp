#include "Placement.h"

#include <algorithm>
#include <cstdint>

namespace Placement {

namespace {

// Coordinates of 64 bits, so that a rectangle stored near the ends of the 32-bit range adds
// up without overflow.
struct TSpan64 {
    int64_t Low;  // first pixel
    int64_t High; // last pixel
};

TSpan64 Columns(const TRect& rect)
{
    return {rect.Left, int64_t(rect.Left) + rect.Width - 1};
}

TSpan64 Rows(const TRect& rect)
{
    return {rect.Top, int64_t(rect.Top) + rect.Height - 1};
}

// How many pixels of a and b are common; 0 when none.
int64_t Overlap(TSpan64 a, TSpan64 b)
{
    const int64_t low = std::max(a.Low, b.Low);
    const int64_t high = std::min(a.High, b.High);
    return high < low ? 0 : high - low + 1;
}

bool TopIsReachable(const TRect& outer, const std::vector<TRect>& screens)
{
    const TRect top{outer.Left, outer.Top, outer.Width, std::min(outer.Height, ReachableTop.Height)};
    for (const TRect& area : screens) {
        const int64_t width = Overlap(Columns(top), Columns(area));
        const int64_t height = Overlap(Rows(top), Rows(area));
        // Rectangles that do not meet have nothing in common, whatever their sides.
        if (width > 0 && height > 0 && width >= std::min(ReachableTop.Width, outer.Width) &&
            height >= std::min(ReachableTop.Height, outer.Height))
            return true;
    }
    return false;
}

// The middle pixel of a span, the lower one of two, toward zero for negative coordinates.
int64_t Middle(TSpan64 span)
{
    return (span.Low + span.High) / 2;
}

// Distance² from point (x, y) to the nearest pixel of area. Each side is taken at most 2³¹ − 1,
// which no desktop reaches, so that the sum of squares cannot overflow.
int64_t Distance(int64_t x, int64_t y, const TRect& area)
{
    constexpr int64_t Far = INT32_MAX;
    const TSpan64 columns = Columns(area);
    const TSpan64 rows = Rows(area);
    const int64_t dx = std::min(Far, std::max({columns.Low - x, int64_t(0), x - columns.High}));
    const int64_t dy = std::min(Far, std::max({rows.Low - y, int64_t(0), y - rows.High}));
    return dx * dx + dy * dy;
}

// The screen whose free area lies closest to the rectangle's centre.
const TRect& NearestScreen(const TRect& outer, const std::vector<TRect>& screens)
{
    const int64_t x = Middle(Columns(outer));
    const int64_t y = Middle(Rows(outer));
    const TRect* nearest = &screens.front();
    int64_t best = -1;
    for (const TRect& area : screens) {
        const int64_t distance = Distance(x, y, area);
        if (best < 0 || distance < best) {
            best = distance;
            nearest = &area;
        }
    }
    return *nearest;
}

// The start of a span of length within [low, low + room), as close to start as it fits;
// the low end when it does not fit at all.
int Pulled(int start, int length, int low, int room)
{
    return static_cast<int>(std::max<int64_t>(low, std::min<int64_t>(start, int64_t(low) + room - length)));
}

TSize ExpandedTo(TSize size, TSize least)
{
    return {std::max(size.Width, least.Width), std::max(size.Height, least.Height)};
}

TSize BoundedTo(TSize size, TSize most)
{
    return {std::min(size.Width, most.Width), std::min(size.Height, most.Height)};
}

} // namespace

TKept KeepOnScreen(const TRect& outer, bool placed, const std::vector<TRect>& screens, size_t windowScreen)
{
    if (screens.empty())
        return {outer, false, false};
    const TRect& area = placed ? NearestScreen(outer, screens) : screens[windowScreen < screens.size() ? windowScreen : 0];
    TSize size = ExpandedTo(outer.Size(), MinimumOuterSize);
    if (!placed)
        size = BoundedTo(size, ExpandedTo(area.Size(), MinimumOuterSize));
    TKept kept{{outer.Left, outer.Top, size.Width, size.Height}, size != outer.Size(), false};
    if (placed && !TopIsReachable(kept.Outer, screens)) {
        kept.Outer.Left = Pulled(kept.Outer.Left, size.Width, area.Left, area.Width);
        kept.Outer.Top = Pulled(kept.Outer.Top, size.Height, area.Top, area.Height);
        kept.Moved = true;
    }
    return kept;
}

TSize BoundedToDesktop(TSize size, const std::vector<TRect>& screens)
{
    if (screens.empty())
        return size;
    int64_t left = screens.front().Left, top = screens.front().Top;
    int64_t right = int64_t(left) + screens.front().Width, bottom = int64_t(top) + screens.front().Height;
    for (const TRect& area : screens) {
        left = std::min<int64_t>(left, area.Left);
        top = std::min<int64_t>(top, area.Top);
        right = std::max(right, int64_t(area.Left) + area.Width);
        bottom = std::max(bottom, int64_t(area.Top) + area.Height);
    }
    return {static_cast<int>(std::min<int64_t>(size.Width, right - left)),
            static_cast<int>(std::min<int64_t>(size.Height, bottom - top))};
}

TPoint BesideWindow(const TRect& owner, TSize tool, const TRect& area)
{
    const int64_t areaRight = int64_t(area.Left) + area.Width, areaBottom = int64_t(area.Top) + area.Height;
    const int64_t right = int64_t(owner.Left) + owner.Width, left = int64_t(owner.Left) - tool.Width;
    int64_t x = 0;
    if (right + tool.Width <= areaRight && right >= area.Left)
        x = right;
    else if (left >= area.Left && left + tool.Width <= areaRight)
        x = left;
    else if (areaRight - right >= owner.Left - int64_t(area.Left))
        x = areaRight - tool.Width;
    else
        x = area.Left;
    x = std::max<int64_t>(std::min<int64_t>(x, areaRight - tool.Width), area.Left);
    const int64_t y = std::max<int64_t>(std::min<int64_t>(owner.Top, areaBottom - tool.Height), area.Top);
    return {static_cast<int>(x), static_cast<int>(y)};
}

int32_t StoredState(bool minimised, bool maximised)
{
    if (minimised)
        return Minimised;
    return maximised ? Maximised : Normal;
}

TState StateOf(int32_t stored)
{
    switch (stored) {
    case Minimised:
        return Minimised;
    case Maximised:
        return Maximised;
    default:
        return Normal;
    }
}

TRead ReadStored(const TValueReader& read)
{
    const TReadList list = ReadList({Names.begin(), Names.end()}, read);
    TRead result;
    result.Stored = {list.Values[0], list.Values[1], list.Values[2], list.Values[3], list.Values[4]};
    result.Error = list.Error;
    result.Any = list.Any;
    return result;
}

TReadList ReadList(const std::vector<const char*>& names, const TValueReader& read)
{
    TReadList result;
    result.Values.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const TFound found = read(names[i]);
        if (found.Kind == TFound::Missing)
            continue;
        result.Any = true;
        if (found.Kind == TFound::Junk) {
            result.Error = JunkText(names[i]);
            break;
        }
        result.Values[i] = found.Value;
    }
    return result;
}

std::string JunkText(std::string_view name)
{
    return "Invalid data type for \"" + std::string(name) + "\": not a 32-bit integer";
}

TValues WithDefaults(const TStored& stored, const TRect& current)
{
    return {stored.Width.value_or(current.Width), stored.Height.value_or(current.Height),
            stored.Left.value_or(current.Left), stored.Top.value_or(current.Top), stored.State.value_or(Normal)};
}

TValues ToStore(const TRect& normal, bool minimised, bool maximised)
{
    return {normal.Width, normal.Height, normal.Left, normal.Top, StoredState(minimised, maximised)};
}

} // namespace Placement
