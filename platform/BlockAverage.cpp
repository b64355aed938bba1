/*
 * Averages each colour channel over blocks of pixels to make one reduced row, with a last block
 * that may be narrower.
 */
#include "BlockAverage.h"

#include <algorithm>

namespace BlockAverage {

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
        // At least 1, so empty input cannot divide by zero. Adding n / 2 rounds: 7 over 4 pixels
        // gives 9 / 4 = 2.
        const uint32_t n = static_cast<uint32_t>(std::max(1, rowCount * (end - first)));
        out[block] = (sum[0] + n / 2) / n | (sum[1] + n / 2) / n << 8 | (sum[2] + n / 2) / n << 16;
    }
}

} // namespace BlockAverage
