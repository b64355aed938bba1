#include "PaletteView.h"

#include "core/Readout.h"
#include "tileset/TilesetFormat.h"

#include <algorithm>

namespace PaletteView {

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

std::string ExportTileName(std::string_view base, int tile, int anchor)
{
    using TilesetFormat::TilesPerRow;
    const std::string stem(base);
    if (anchor < 0 || anchor == tile)
        return stem + "-tile" + std::to_string(tile) + ".png";
    const int left = std::min(tile % TilesPerRow, anchor % TilesPerRow);
    const int right = std::max(tile % TilesPerRow, anchor % TilesPerRow);
    const int top = std::min(tile, anchor) / TilesPerRow, bottom = std::max(tile, anchor) / TilesPerRow;
    return stem + "-tiles-" + std::to_string(top * TilesPerRow + left) + "-" + std::to_string(bottom * TilesPerRow + right) +
           ".png";
}

} // namespace PaletteView
