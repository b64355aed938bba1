#pragma once

#include "core/Zoom.h"

#include <QVariantMap>

// How the sheet is looked at: the zoom factor and where the zoomed sheet lies in the pane,
// and the view settings kept in their own group of the user's settings.

#include <QString>

class TRegistry;
struct TRegistryResult;


// The view settings: the group "View" of the settings file, beside the window placement.
struct TViewSettings {
    static constexpr char Group[] = "View";

    int Zoom = 1;
    bool Grid = false;
    bool TileNumbers = false;
    bool Palette = false;
    // Written only when not the default, so that a designed view stores the designed values.
    int Reduce = 1;         // 2, 4 or 8: the sheet shown at 1/Reduce
    bool PartialRow = false; // the tiles of a last partial row drawn
    int Columns = 10;        // the designed ten tiles to a row, or 0: as many as fit the pane

    Zoom::TLevel Level() const { return Zoom::FromStored(Zoom, Reduce); }

    // From the open key of registry: a missing value, or one that is not a 32-bit integer,
    // keeps its default; a zoom outside 1 to 8 is brought into it, a reduction other than
    // 2, 4 or 8 is none; columns other than 0 are the designed ten.
    static TViewSettings Read(const TRegistry& registry);
    // Stops at the first value that cannot be stored, and names it.
    TRegistryResult Write(TRegistry& registry) const;
    // The group's values by name within it, as they are stored.
    QVariantMap Values() const;

    bool operator==(const TViewSettings&) const = default;
};
