#pragma once
// Floor (a): the least a conversion to levels can do on this machine. It reads the three bytes of every
// pixel, looks the level of their sum up in a 766-entry table made beforehand, and stores one byte.
// Every conversion benchmark times itself against this, alternately, and prints the ratio.

#include "bench/support/alternated.h"
#include "core/quantiser.h"
#include "pictures/bitmap.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace dithora::bench {

// b + g + r runs from 0 to 765.
using TLevelTable = std::array<std::uint8_t, 766>;

// The levels the conversion gives each channel sum, worked out with the core's own contrast curve.
inline TLevelTable LevelTable(int colorCount, int brightness, int contrast) {
    const auto curve = ContrastCurve(contrast);
    TLevelTable table{};
    for (int sum = 0; sum < 766; ++sum) {
        const int q =
            curve[static_cast<std::size_t>(sum / 3 + brightness - MinShiftedGray)] / (256 / colorCount);
        table[static_cast<std::size_t>(sum)] = static_cast<std::uint8_t>(colorCount - 1 - q);
    }
    return table;
}

// Defined apart, with its loop aligned to a 64-byte fetch block: placed wherever the linker puts it
// in each benchmark, the same loop measured up to a quarter slower when it crossed a block boundary.
void FloorKernel(const TBitmap& source, const TLevelTable& table, std::span<std::uint8_t> levels);

// Floor (a) as the workload "floor" of an alternated run: source's levels into levels, which holds
// as many bytes as the source has pixels.
inline Workload FloorWorkload(const TBitmap& source, const TLevelTable& table,
                              std::vector<std::uint8_t>& levels) {
    return {"floor", [&source, &table, &levels] {
                FloorKernel(source, table, levels);
                benchmark::DoNotOptimize(levels.data());
                benchmark::ClobberMemory();
            }};
}

} // namespace dithora::bench
