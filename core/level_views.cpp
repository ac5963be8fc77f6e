#include "core/level_views.h"

#include "core/shade.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace dithora {

void ShowLevels(std::span<const std::uint8_t> levels, int width, int height, const TShades& shades,
                TBitmap& destination, TBitmap& preview) {
    std::array<std::uint8_t, MaxColorCount> shadeOfLevel{};
    for (int level = 0; level < shades.Count; ++level) {
        shadeOfLevel[static_cast<std::size_t>(level)] =
            static_cast<std::uint8_t>(shades.Shade(shades.Count - 1 - level));
    }
    const auto rowWidth = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* levelRow = levels.data() + static_cast<std::size_t>(y) * rowWidth;
        std::uint8_t* to = destination.ScanLine(y);
        std::uint8_t* previewTop = preview.ScanLine(2 * y);
        for (std::size_t x = 0; x < rowWidth; ++x) {
            const std::uint8_t shade = shadeOfLevel[levelRow[x] & 7];
            // A gray pixel is its shade in blue, green and red.
            for (std::size_t byte = 0; byte < 3; ++byte) {
                to[3 * x + byte] = shade;
            }
            // Pixels 2x and 2x + 1 of the preview's row.
            for (std::size_t byte = 0; byte < 6; ++byte) {
                previewTop[6 * x + byte] = shade;
            }
        }
        // The preview's row 2y + 1 repeats row 2y.
        std::memcpy(preview.ScanLine(2 * y + 1), previewTop, 6 * rowWidth);
    }
}

} // namespace dithora
