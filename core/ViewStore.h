#pragma once

// The view settings as the Windows viewer stores them beside the placement under the settings
// key: named 32-bit integers, read with the placement's one policy for junk, and brought into
// range as the Linux viewer brings its own (Zoom::Clamped, Zoom::FromStored).

#include "core/Placement.h"
#include "core/Zoom.h"

#include <string>
#include <utility>
#include <vector>

namespace ViewStore {

inline constexpr char ZoomName[] = "Zoom";
inline constexpr char GridName[] = "Grid";
inline constexpr char NumbersName[] = "TileNumbers";
inline constexpr char ReduceName[] = "Reduce";
inline constexpr char PartialRowName[] = "PartialRow";

struct TView {
    Zoom::TLevel Level;
    bool Grid = false;
    bool TileNumbers = false;
    bool PartialRow = false;
    bool operator==(const TView&) const = default;
};

struct TRead {
    TView View;
    std::string Error; // the first value that is junk, named; it and those after it keep their defaults
    bool Any = false;
};
TRead Read(const Placement::TValueReader& read);

// The values to store, in order. Reduce and PartialRow only when not the default, so that a
// designed view stores the designed values.
std::vector<std::pair<const char*, int32_t>> ToStore(const TView& view);
// The names whose values ToStore leaves out for view: to be removed from the key.
std::vector<const char*> NotStored(const TView& view);

} // namespace ViewStore
