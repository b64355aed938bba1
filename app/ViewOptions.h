#pragma once

#include "core/Zoom.h"

#include <QVariantMap>

// How the sheet is looked at: the zoom factor and where the zoomed sheet lies in the pane,
// and the view settings kept in their own group of the user's settings.

#include <QString>

class TRegistry;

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

    // From the open key of registry, as both editions read their view settings (core/ViewStore).
    static TViewSettings Read(const TRegistry& registry);
    // The group's values by name within it, as they are to be stored.
    QVariantMap Values() const;

    bool operator==(const TViewSettings&) const = default;
};
