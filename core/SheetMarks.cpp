#include "SheetMarks.h"

#include <algorithm>
#include <vector>

namespace SheetMarks {

void AverageBlocks(const uint32_t* const* rows, int rowCount, int width, int divisor, uint32_t* out)
{
    const int blocks = (width + divisor - 1) / divisor;
    for (int block = 0; block < blocks; ++block) {
        uint32_t sum[3] = {0, 0, 0};
        const int first = block * divisor, end = std::min(width, first + divisor);
        for (int row = 0; row < rowCount; ++row)
            for (int x = first; x < end; ++x) {
                const uint32_t c = rows[row][x];
                sum[0] += c & 0xFFu;
                sum[1] += c >> 8 & 0xFFu;
                sum[2] += c >> 16 & 0xFFu;
            }
        const uint32_t n = static_cast<uint32_t>(std::max(1, rowCount * (end - first)));
        out[block] = (sum[0] + n / 2) / n | (sum[1] + n / 2) / n << 8 | (sum[2] + n / 2) / n << 16;
    }
}

uint32_t GridLine(uint32_t shown)
{
    const uint32_t r = shown >> 16 & 0xFF, g = shown >> 8 & 0xFF, b = shown & 0xFF;
    const uint32_t half = shown >> 1 & 0x7F7F7Fu;
    return 2 * r + 5 * g + b >= 8 * 128 ? half : half + 0x808080u;
}

uint32_t NumberShade(uint32_t shown)
{
    const auto shade = [](uint32_t c) { return (c * 85 + 127) / 255; };
    return shade(shown >> 16 & 0xFF) << 16 | shade(shown >> 8 & 0xFF) << 8 | shade(shown & 0xFF);
}

} // namespace SheetMarks
