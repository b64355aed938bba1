#pragma once

// How the sheet's shown pixels are made beyond the zoom's arithmetic: the average a reduction
// shows for a block of sheet pixels, and the colour of a pixel under a grid line. Colours are
// 32-bit values whose low three bytes are the channels; both rules treat the channels alike
// except the grid's brightness test, which takes 0x00RRGGBB.

#include "platform/BlockAverage.h"

#include <cstdint>

namespace SheetMarks {

// A reduction's averages: the platform's one rule, which the Qt image control uses too.
using BlockAverage::AverageBlocks;

// A shown pixel (0x00RRGGBB) under a grid line: half the colour, toward black on a light pixel
// and toward white on a dark one, so the line shows on every tile.
uint32_t GridLine(uint32_t shown);
// Whether shown position v (from the sheet's edge) lies on a grid line of tiles pitch shown
// pixels apart whose far edge is last.
inline bool OnGridLine(int v, int pitch, int last) { return v % pitch == 0 || v == last; }

// A shown pixel (0x00RRGGBB) behind a tile number: black at 170 of 255 over it.
uint32_t NumberShade(uint32_t shown);

} // namespace SheetMarks
