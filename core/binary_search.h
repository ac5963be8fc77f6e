#pragma once
// Direct binary search: moves the shade indices of a dithered picture, one pixel or one pair of
// neighbours at a time, while that lowers the squared error the eye sees (a Gaussian blur of shade
// minus gray, edges repeated). Integer arithmetic only.

#include "core/shade.h"

#include <cstdint>
#include <span>

namespace dithora {

// grays and shadeIndices hold width x height values, rows top first; shadeIndices holds the start
// (0 darkest .. shades.Count - 1 lightest) and receives the result. Each pixel keeps to the shades
// less than a step and an eighth from its gray.
void RefineByBinarySearch(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
                          std::span<std::uint8_t> shadeIndices);

} // namespace dithora
