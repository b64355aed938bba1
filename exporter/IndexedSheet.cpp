#include "IndexedSheet.h"

#include <cstring>

namespace TilesetExport {

using namespace TilesetFormat;

namespace {

// Copies the 1024 indices of tile i into out, rows of 32 stride bytes apart, as drawing
// reads them.
void CopyTile(size_t i, uint8_t* out, size_t stride)
{
    std::array<uint8_t, TilePixelCount> spare;
    const uint8_t* indices = HackTileset::TileIndices(i, spare);
    for (int y = 0; y < TileSide; ++y)
        std::memcpy(out + static_cast<size_t>(y) * stride, indices + y * TileSide, TileSide);
}

TIndexedImage Blank(int width, int height)
{
    TIndexedImage image;
    image.Width = width;
    image.Height = height;
    image.Indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    image.Palette = HackTileset::Palette;
    return image;
}

} // namespace

uint32_t TIndexedImage::Colour(int x, int y) const
{
    const HackTileset::TPaletteEntry& c = Palette[Row(y)[x]];
    return HackTileset::MakeColor(c.Red, c.Green, c.Blue);
}

TIndexedImage IndexedImageOf(const HackTileset::TIndexSheet& indices, const TPalette& palette)
{
    TIndexedImage image = Blank(indices.Width(), indices.Height());
    image.Palette = palette;
    for (int y = 0; y < indices.Height(); ++y)
        indices.ReadRow(y, 0, indices.Width(), image.Indices.data() + static_cast<size_t>(y) * static_cast<size_t>(indices.Width()));
    return image;
}

TIndexedImage CaptureTileIndices(size_t i)
{
    TIndexedImage tile = Blank(TileSide, TileSide);
    CopyTile(i, tile.Indices.data(), TileSide);
    return tile;
}

} // namespace TilesetExport
