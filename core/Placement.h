#pragma once

// Where the main window may be put: its smallest size, how much of its top must lie on a
// screen, how a stored placement that is off every screen comes back, how a first start is
// fitted to a small screen, and the five values the placement is stored as. Rectangles are the
// window's outer ones (its frame included) in the normal, restored state.

#include "core/AppIdentity.h"
#include "core/Geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Placement {

// The smallest outer size a window is restored to: room for the menu, a little of the pane and
// the status line.
inline constexpr TSize MinimumOuterSize{200, 150};
// How much of the top of a window (its title bar) must lie on a screen for it to be reached.
inline constexpr TSize ReachableTop{64, 32};

// What KeepOnScreen decided: the outer rectangle the window is to have, whether its size
// changed and whether it is to be moved (a window that is only resized keeps its position).
struct TKept {
    TRect Outer;
    bool Resized = false;
    bool Moved = false;
    bool operator==(const TKept&) const = default;
};

// Makes the window's normal outer rectangle one that can be seen and handled: a size below
// MinimumOuterSize grows to it; unless placed, a size larger than its screen's free area is
// fitted to that area (never below MinimumOuterSize); when placed (the position came from the
// stored values) and less than ReachableTop of its top lies on any screen, the window is moved
// wholly onto the screen whose free area lies nearest its centre (the first of equals), as far
// as its size allows, its top-left corner first.
// screens: the available areas (without task bars and docks) of the screens, the primary
// first; windowScreen: the index of the screen an unplaced window is on. With no screens the
// rectangle is kept as it is.
TKept KeepOnScreen(const TRect& outer, bool placed, const std::vector<TRect>& screens, size_t windowScreen = 0);

// size no larger than the bounding box of every screen's free area: a hand-edited or stale
// size far beyond the desktop would only give a window that cannot be handled, or one too
// big to draw. Each side on its own; with no screens size as it is.
TSize BoundedToDesktop(TSize size, const std::vector<TRect>& screens);

// Where a tool window of size tool first opens beside the window owner (outer rectangles) on
// the screen whose free area is area: at owner's right, else at its left, where it lies wholly
// in area; else inside area at the side with more room, over the owner's edge. Its top is the
// owner's, moved down or up as far as area needs.
TPoint BesideWindow(const TRect& owner, TSize tool, const TRect& area);

// The window state as stored.
enum TState : int32_t { Normal = 0, Minimised = 1, Maximised = 2 };

// The stored value of a window that is (or whose application is) minimised, maximised or
// neither; minimised counts first, so a window minimised from maximised stores Minimised.
int32_t StoredState(bool minimised, bool maximised);
// The state a stored value asks for: any value but 1 and 2, as one edited in by hand, is Normal.
TState StateOf(int32_t stored);

// The five values, each a 32-bit signed integer under the settings key, always written
// together and in this order: the normal outer rectangle's width, height, left and top, then
// the state.
inline constexpr const char* Key = SettingsKey;
inline constexpr char WidthName[] = "Width";
inline constexpr char HeightName[] = "Height";
inline constexpr char LeftName[] = "Left";
inline constexpr char TopName[] = "Top";
inline constexpr char StateName[] = "State";
inline constexpr std::array<const char*, 5> Names{WidthName, HeightName, LeftName, TopName, StateName};

// The values as read; a value that is missing is empty.
struct TStored {
    std::optional<int32_t> Width;
    std::optional<int32_t> Height;
    std::optional<int32_t> Left;
    std::optional<int32_t> Top;
    std::optional<int32_t> State;
};

struct TValues {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t State = Normal;
    bool operator==(const TValues&) const = default;
};

// One stored value as the settings hold it: missing, a 32-bit integer, or anything else (a
// string, a block of bytes, a 64-bit value: junk).
struct TFound {
    enum TKind { Missing, Integer, Junk } Kind = Missing;
    int32_t Value = 0;
};
using TValueReader = std::function<TFound(std::string_view name)>;

// The five values read in their order, the one policy for junk on every edition: reading
// stops at the first value that is junk; it and every value after it count as missing, so the
// values before it still apply, and Error names it for the box that reports it once the
// window is shown. The next end stores all five again, which heals the key.
struct TRead {
    TStored Stored;
    std::string Error; // empty when every value was missing or an integer
    bool Any = false;  // whether any value exists at all, junk included
};
TRead ReadStored(const TValueReader& read);
// The same policy for any values stored beside the placement (the view settings): the values
// of names in their order, a missing one empty, reading stopped at the first that is junk.
struct TReadList {
    std::vector<std::optional<int32_t>> Values; // one for each name
    std::string Error;
    bool Any = false;
};
TReadList ReadList(const std::vector<const char*>& names, const TValueReader& read);
// The report of a value that is junk, naming it.
std::string JunkText(std::string_view name);

// The values to apply at start: each missing one takes its default, the window's own value
// at that moment for the rectangle (its designed size, and where it is) and Normal for the
// state.
TValues WithDefaults(const TStored& stored, const TRect& current);
// The values to store at the end for the normal outer rectangle normal and the state.
TValues ToStore(const TRect& normal, bool minimised, bool maximised);

} // namespace Placement
