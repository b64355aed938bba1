#pragma once

// Go to Tile: what a typed tile number comes to, the same on every edition. The number is
// read whole as typed, so that one no tile can have is refused as it was typed.

#include <string>
#include <string_view>

namespace GoToTile {

// The prompt for a sheet that shows shown tiles (at least 1).
std::string Prompt(int shown);

struct TAnswer {
    int Tile = -1;       // the tile to go to; -1 when refused
    std::string Refusal; // UTF-8; empty when Tile is set
};
// typed (UTF-8, surrounding white space ignored) for a sheet that shows shown tiles, with
// hiddenPartial tiles of a last partial row that is not shown after them.
TAnswer Answer(std::string_view typed, int shown, int hiddenPartial);

} // namespace GoToTile
