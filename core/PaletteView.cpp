/*
 * Works out the palette grid's geometry, the colours a tile uses, and the texts for a swatch and
 * an exported file. For picks the side length; Swatch and IndexAt derive drawing and hit-testing
 * from the same Margin and Side, so both must be asked of one grid. SwatchText builds on
 * ColourValue and Grouped.
 */
#include "PaletteView.h"

#include "core/Readout.h"
#include "tileset/TilesetFormat.h"

#include <algorithm>

namespace PaletteView {

TSwatchGrid TSwatchGrid::For(int width, int height, int margin, int designedSide)
{
    // The 1 taken off is the closing grid line: 300 × 400 with margin 4 gives 291 / 16 = 18, and
    // 16 × 18 + 1 + 8 = 297 fits.
    return {margin, std::max(designedSide, (std::min(width, height) - 2 * margin - 1) / Columns)};
}

TRect TSwatchGrid::Swatch(int index) const
{
    return {Margin + index % Columns * Side + 1, Margin + index / Columns * Side + 1, Side - 1, Side - 1};
}

int TSwatchGrid::IndexAt(TPoint point) const
{
    const int x = point.X - Margin, y = point.Y - Margin;
    // Tested before the division, which rounds toward zero and would put a point just left of the
    // grid into column 0.
    if (x < 0 || y < 0 || x >= Columns * Side || y >= Columns * Side)
        return -1;
    // Off the grid lines only.
    return x % Side == 0 || y % Side == 0 ? -1 : y / Side * Columns + x / Side;
}

std::array<bool, 256> ColoursOfTile(const HackTileset::TIndexSheet& indices, int tile)
{
    std::array<bool, 256> used{};
    if (tile < 0 || static_cast<size_t>(tile) >= indices.TileCount())
        return used;
    std::array<uint8_t, TilesetFormat::TilePixelCount> pixels;
    indices.ReadTile(static_cast<size_t>(tile), pixels.data());
    for (const uint8_t index : pixels)
        used[index] = true;
    return used;
}

std::string ColourValue(uint8_t red, uint8_t green, uint8_t blue)
{
    std::string text = "#";
    text += HexText(uint32_t(red) << 16 | uint32_t(green) << 8 | blue, 6);
    return text;
}

std::string Grouped(uint64_t n)
{
    std::string digits = std::to_string(n);
    // Signed, so that a short number ends the loop: "12" starts at -1. Going leftwards, 1234567
    // gets its commas at 4 and then 1.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), 1, ',');
    return digits;
}

std::string SwatchText(int index, uint8_t red, uint8_t green, uint8_t blue, bool counted, uint64_t pixels)
{
    const std::string dot = "  \u00B7  ";
    std::string text = "Index " + std::to_string(index) + dot + ColourValue(red, green, blue);
    if (!counted)
        return text;
    if (pixels == 0)
        return text + dot + "not used";
    return text + dot + Grouped(pixels) + (pixels == 1 ? " pixel" : " pixels");
}

std::string ExportTileName(std::string_view base, int tile, int anchor, int columns)
{
    const std::string stem(base);
    if (anchor < 0 || anchor == tile)
        return stem + "-tile" + std::to_string(tile) + ".png";
    columns = std::max(1, columns);
    // The name carries the rectangle's corners, not the two tiles given: 12 and 21 at 10 columns
    // give 11 and 22.
    const TileGrid::TCellRect rectangle = TileGrid::Rectangle(tile, anchor, columns);
    return stem + "-tiles-" + std::to_string(TileGrid::TileOf(rectangle.TopLeft, columns)) + "-" +
           std::to_string(TileGrid::TileOf(rectangle.BottomRight, columns)) + ".png";
}

} // namespace PaletteView
