/*
 * Darkens or lightens one packed colour with integer arithmetic on its channels.
 */
#include "SheetMarks.h"

#include <algorithm>
#include <vector>

namespace SheetMarks {

uint32_t GridLine(uint32_t shown)
{
    const uint32_t r = shown >> 16 & 0xFF, g = shown >> 8 & 0xFF, b = shown & 0xFF;
    // The mask drops the bit each channel shifts into the one below: 0x010000 halves to 0, not
    // 0x008000.
    const uint32_t half = shown >> 1 & 0x7F7F7Fu;
    return 2 * r + 5 * g + b >= 8 * 128 ? half : half + 0x808080u;
}

uint32_t NumberShade(uint32_t shown)
{
    const auto shade = [](uint32_t c) { return (c * 85 + 127) / 255; };
    return shade(shown >> 16 & 0xFF) << 16 | shade(shown >> 8 & 0xFF) << 8 | shade(shown & 0xFF);
}

} // namespace SheetMarks
