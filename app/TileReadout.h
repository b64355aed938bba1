#pragma once

// The readout: what the second status panel says about a tile, and the tile table it reads.

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// The image address of every tile of the file on show, shown or not, and which tiles share
// one address (the table may point several tiles at one image).
class TTileTable {
public:
    void Assign(std::vector<int32_t> addresses);
    int Count() const { return static_cast<int>(FAddresses.size()); }
    int32_t Address(int tile) const { return FAddresses[static_cast<size_t>(tile)]; }
    // The other tiles with tile's address, ascending.
    std::vector<int> SharingWith(int tile) const;

private:
    std::vector<int32_t> FAddresses;
    // (address, tile) sorted, built on the first question so that an open never waits on it.
    mutable std::vector<std::pair<int32_t, int>> FByAddress;
};

// value in upper-case hexadecimal, at least digits long.
QString HexText(uint32_t value, int digits);

// The readout for tile (-1: none) of a sheet that shows shownTiles of table's tiles: its
// number, row and column, image address and the tiles sharing it; then, when the last,
// partial row is not shown, how many tiles the file holds and how many are shown. Empty
// when there is nothing to say.
QString ReadoutText(const TTileTable& table, int tile, int shownTiles);
