#pragma once

#include "core/Geometry.h"
#include "core/TileGrid.h"

// What both windows show of the palette and take from the sheet: the colour of a pixel
// while one palette index is highlighted, a swatch's description, and Export Tile's name.

#include "tileset/HackTileset.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace PaletteView {

// A pixel of another index than the highlighted one: a quarter of its colour over a dark
// grey, so every colour but the highlighted sinks back and a highlighted black still stands
// out. The byte order does not matter (each channel alike); the top byte is kept.
constexpr uint32_t Dimmed(uint32_t colour)
{
    return (colour & 0xFF000000u) | ((colour >> 2 & 0x3F3F3Fu) + 0x202020u);
}

// The palette indices tile's pixels use, which the palette panel marks (none for a tile
// outside 0 … indices.TileCount() - 1).
std::array<bool, 256> ColoursOfTile(const HackTileset::TIndexSheet& indices, int tile);

// The swatch grid both palette panels draw: Columns × Columns square swatches with a grid line
// between them, from a margin. A swatch's side (its grid line included) grows with the room
// the panel gives, never below the designed one.
struct TSwatchGrid {
    static constexpr int Columns = 16;
    int Margin = 4;
    int Side = 16;
    // The grid for the swatches' room of width × height.
    static TSwatchGrid For(int width, int height, int margin, int designedSide);
    // The grid's side, its outer lines included.
    int Extent() const { return Columns * Side + 1; }
    // Swatch index's colour, inside its grid lines.
    TRect Swatch(int index) const;
    // The swatch under point, or -1 (a grid line, the margin).
    int IndexAt(TPoint point) const;
};

// "#A0B0C0".
std::string ColourValue(uint8_t red, uint8_t green, uint8_t blue);

// 1204 as "1,204", whatever the locale: the same text on every machine.
std::string Grouped(uint64_t n);

// "Index 37  ·  #A0B0C0", and while counted "  ·  1,204 pixels" or "  ·  not used" (UTF-8).
std::string SwatchText(int index, uint8_t red, uint8_t green, uint8_t blue, bool counted, uint64_t pixels);

// Export Tile's default file name for tile alone (anchor -1 or tile) or the rectangle from
// anchor to tile: BASE-tile12.png, BASE-tiles-40012-40024.png (its top-left and bottom-right
// tiles, on a sheet of columns tiles a row).
std::string ExportTileName(std::string_view base, int tile, int anchor, int columns = TileGrid::DesignedColumns);

} // namespace PaletteView
