#pragma once

// A reduced view's pixel: the average of a block of sheet pixels. One rule for every window
// that shows a sheet below its actual size, in standard C++ so that each can call it.

#include <cstdint>

namespace BlockAverage {

// A reduction by divisor of one row of blocks: rows are the rowCount (1 … divisor) sheet rows
// the blocks cover, each width pixels; out gets (width + divisor − 1) / divisor averages,
// rounded to the nearest, a block cut short by the edge the average of the pixels it has.
// Colours are 32-bit values whose low three bytes are the channels, each channel alike.
void AverageBlocks(const uint32_t* const* rows, int rowCount, int width, int divisor, uint32_t* out);

} // namespace BlockAverage
