#pragma once

// The view settings as the Windows viewer stores them beside the placement under the settings
// key: named 32-bit integers, read with the placement's one policy for junk, and brought into
// range as the Linux viewer brings its own (Zoom::Clamped, Zoom::FromStored).

#include "core/Placement.h"
#include "core/TileGrid.h"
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
inline constexpr char ColumnsName[] = "Columns";

struct TView {
    Zoom::TLevel Level;
    bool Grid = false;
    bool TileNumbers = false;
    bool PartialRow = false;
    // The designed ten tiles to a row, or 0: as many as fit the pane. Stored as the Linux
    // viewer stores it: read, anything but 0 is the designed ten.
    int Columns = TileGrid::DesignedColumns;
    bool operator==(const TView&) const = default;
};

struct TRead {
    TView View;
    std::string Error; // the first value that is junk, named; it and those after it keep their defaults
    bool Any = false;
};
TRead Read(const Placement::TValueReader& read);

// The values to store, in order. Reduce, PartialRow and Columns only when not the default, so that a
// designed view stores the designed values.
std::vector<std::pair<const char*, int32_t>> ToStore(const TView& view);
// The names whose values ToStore leaves out for view: to be removed from the key.
std::vector<const char*> NotStored(const TView& view);

} // namespace ViewStore
