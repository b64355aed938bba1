#pragma once

// The view settings both viewers store beside the placement, under names of their own (the
// Windows edition's registry values, the Linux edition's "View" group): which are written,
// their defaults, and how a stored value comes back. A value missing or edited into junk keeps
// its default, each on its own: a view preference is not worth a message, and the next store
// heals it.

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
inline constexpr char PaletteName[] = "Palette";
inline constexpr char ReduceName[] = "Reduce";
inline constexpr char PartialRowName[] = "PartialRow";
inline constexpr char ColumnsName[] = "Columns";

struct TView {
    Zoom::TLevel Level;
    bool Grid = false;
    bool TileNumbers = false;
    bool Palette = false; // the palette panel shown
    bool PartialRow = false;
    int Columns = TileGrid::DesignedColumns; // or 0: as many as fit the pane
    bool operator==(const TView&) const = default;
};

// The view stored: a zoom outside 1 to 8 brought into it, a reduction other than 2, 4 or 8 none,
// columns other than 0 the designed ten.
TView Read(const Placement::TValueReader& read);

// The values to store, in order: Reduce, PartialRow and Columns only when not the default, so
// that a designed view stores the designed values.
std::vector<std::pair<const char*, int32_t>> ToStore(const TView& view);
// The names whose values ToStore leaves out for view: to be removed.
std::vector<const char*> NotStored(const TView& view);

} // namespace ViewStore
