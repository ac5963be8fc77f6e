#pragma once
// The two views of a converted picture: each level's gray shade in the destination
// picture, and the same shade as a 2 x 2 block in the preview, twice as large.

#include "core/shade.h"
#include "pictures/bitmap.h"

#include <cstdint>
#include <span>

namespace dithora {

// levels holds width x height levels below shades.Count, rows top first; level l shows as shade
// index shades.Count - 1 - l. destination is at least width x height and preview at least 2 width x
// 2 height. Writes the pixels of that part alone, all three bytes of each.
void ShowLevels(std::span<const std::uint8_t> levels, int width, int height, const TShades& shades,
                TBitmap& destination, TBitmap& preview);

} // namespace dithora
