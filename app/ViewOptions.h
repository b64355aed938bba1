#pragma once

#include <QVariantMap>

// How the sheet is looked at: the zoom factor and where the zoomed sheet lies in the pane,
// and the view settings kept in their own group of the user's settings.

#include <QString>

class TRegistry;

namespace Zoom {

inline constexpr int Min = 1;
inline constexpr int Max = 8;

int Clamped(int zoom);

// The largest factor whose sheet (sheetWidth × sheetHeight at factor 1) fits the width of
// a frame of frameWidth × frameHeight, leaving room for a vertical scroll bar of barExtent
// whenever the sheet at that factor is taller than the frame; at least Min.
int FitWidth(int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int barExtent);

// Image1's left in its frame. At factor 1 the frame's width div 2 − the image's width div 2
// (negative for a frame narrower than the image); above it the same centring, but kept
// inside the viewport when the image fits and at 0 when it does not, so that every column
// of a zoomed sheet can be scrolled to.
int ImageLeft(int frameWidth, int viewportWidth, int imageWidth, int zoom);

} // namespace Zoom

// The view settings: the group "View" of the settings file, beside the window placement.
struct TViewSettings {
    static constexpr char Group[] = "View";

    int Zoom = 1;
    bool Grid = false;
    bool TileNumbers = false;
    bool Palette = false;

    // From the open key of registry: a missing value, or one that is not a 32-bit integer,
    // keeps its default; a zoom outside 1 to 8 is brought into it.
    static TViewSettings Read(const TRegistry& registry);
    // Raises ERegistryException naming the value that cannot be stored.
    void Write(TRegistry& registry) const;
    // The group's values by name within it, as they are stored.
    QVariantMap Values() const;

    bool operator==(const TViewSettings&) const = default;
};
