#pragma once

// The readout: what the status bar says about one tile (its number, place, image address and
// the tiles sharing that image), and the tile table it reads. Text in UTF-8.

#include "core/Geometry.h"
#include "core/Zoom.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The image address of every tile of the file on show, shown or not, and which tiles share
// one address (the table may point several tiles at one image).
class TTileTable {
public:
    void Assign(std::vector<int32_t> addresses);
    int Count() const { return static_cast<int>(FAddresses.size()); }
    // tile must lie in 0 … Count() - 1.
    int32_t Address(int tile) const { return FAddresses[static_cast<size_t>(tile)]; }
    // The other tiles with tile's address, ascending; tile must lie in 0 … Count() - 1.
    std::vector<int> SharingWith(int tile) const;

private:
    std::vector<int32_t> FAddresses;
    // (address, tile) sorted, built on the first question so that an open never waits on it.
    mutable std::vector<std::pair<int32_t, int>> FByAddress;
};

// value in upper-case hexadecimal, at least digits long (zeros in front; never cut).
std::string HexText(uint32_t value, int digits);

// What the readout tells beyond the tile itself: the pixel under the pointer in it, and the
// size of a selected rectangle of tiles.
struct TReadoutDetail {
    int PixelX = -1;     // in the tile, 0 … 31; -1: no pixel (the pointer is not over the tile)
    int PixelY = -1;
    int Index = 0;       // the pixel's palette index
    uint32_t Colour = 0; // its colour, 0x00BBGGRR
    int Columns = 0;     // a rectangle of Columns × Rows tiles; 0 (or 1 × 1): none
    int Rows = 0;
    std::string Zoom;    // the zoom level ("1/4", "3×"), said first; empty: at actual size
    int SheetColumns = 10; // the tiles to a row of the sheet, whose row and column are told
};

// The readout for tile (-1: none) of a sheet that shows shownTiles of table's tiles: the
// zoom level when it is not actual size ("Zoom 1/4"), the tile's number, the size of a selected rectangle ("3 × 2 tiles"), the pixel under the pointer
// ("pixel 5, 17") with its palette index and colour ("index 37 #A0B0C0"), the tile's row and
// column, image address and the tiles sharing it; then, when the last, partial row is not
// shown, how many tiles the file holds and how many are shown. The pieces are joined by
// "  ·  ". Empty when there is nothing to say.
std::string ReadoutText(const TTileTable& table, int tile, int shownTiles, const TReadoutDetail& detail = {});

struct TTilesetOnShow;

// Where a window stands, in tiles and tile pixels: each window turns its own geometry into
// this, and the readout is assembled from it once for both.
struct TReadoutPlace {
    int Selected = -1;     // the selected tile; -1: none
    int Anchor = -1;       // the other corner of a selected rectangle; -1: none
    int Hover = -1;        // the tile named while none is selected; -1: none
    int PointerTile = -1;  // the tile under the pointer; -1: the pointer is not over one
    TPoint PixelInPointerTile;  // the pixel of PointerTile under the pointer, 0 … 31 each way
    int Columns = 10;      // the tiles to a row of the sheet as shown
    Zoom::TLevel Level;
};

// The readout of tileset (null: none on show), of which the window shows shownTiles: the
// selected tile (else the hovered one), the zoom level, the size of a selected rectangle, and
// the pixel under the pointer with its index and colour while the pointer is over the tile named.
std::string SheetReadoutText(const TTilesetOnShow* tileset, const TTileTable& table, int shownTiles,
                             const TReadoutPlace& place);

// How wide a text is when drawn, in the front-end's units.
using TReadoutMeasure = std::function<int(std::string_view text)>;

// The readout fitted into width as measure counts it: its leading pieces that fit whole, the
// rest left out, so that a number is never cut; empty when not even the first piece fits.
std::string FitReadoutText(std::string_view text, int width, const TReadoutMeasure& measure);
