/*
 * Fetches each source row through ScanLine but writes the looked-up levels without gaps, so pixel
 * (x, y) lands at y * width + x in levels.
 */
#include "bench/core/floor_kernel.h"

namespace dithora::bench {

void FloorKernel(const TBitmap& source, const TLevelTable& table, std::span<std::uint8_t> levels) {
    const int width = source.Width();
    std::uint8_t* out = levels.data();
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* in = source.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            out[x] = table[std::size_t{in[3 * x]} + in[3 * x + 1] + in[3 * x + 2]];
        }
        out += width;
    }
}

} // namespace dithora::bench
