#pragma once

// The readout: what the status bar says about one tile (its number, place, image address and
// the tiles sharing that image), and the tile table it reads. Text in UTF-8.

#include <cstdint>
#include <string>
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

// The readout for tile (-1: none) of a sheet that shows shownTiles of table's tiles: its
// number, row and column, image address and the tiles sharing it; then, when the last,
// partial row is not shown, how many tiles the file holds and how many are shown. The pieces
// are joined by "  ·  ". Empty when there is nothing to say.
std::string ReadoutText(const TTileTable& table, int tile, int shownTiles);
