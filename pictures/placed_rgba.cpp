// Pixels a browser decoded, placed through the same cut and averaging as a file's rows. Apart from the
// decoders, so that the web page's module takes this without any codec library.
#include "pictures/over_white.h"
#include "pictures/placed_picture.h"
#include "pictures/placed_rows.h"

#include <stdexcept>
#include <vector>

namespace dithora {

// Takes the role of a decoder: it asks for the region through Begin, then feeds that region's rows
// top to bottom. Coverage is not passed on, only the colours over white.
PlacedLoad PlaceRgbaPicture(std::span<const std::uint8_t> rgba, int width, int height, std::size_t stride,
                            const PlaceChooser& choose) {
    // An empty picture is a 0 x 0 result and the chooser is not asked. This also keeps height - 1
    // below from going negative.
    if (width <= 0 || height <= 0) {
        return PlacedPicture{};
    }
    // The last row needs no padding after it: 10 x 3 pixels with a stride of 64 need 2 * 64 + 40 =
    // 168 bytes, not 192.
    if (stride < std::size_t{4} * static_cast<std::size_t>(width) ||
        rgba.size() < stride * static_cast<std::size_t>(height - 1) +
                          std::size_t{4} * static_cast<std::size_t>(width)) {
        throw std::invalid_argument("PlaceRgbaPicture: fewer bytes than the picture's size needs");
    }
    PlacedRows rows(choose);
    try {
        // Begin has checked that the region lies inside the picture, which keeps the reads below
        // within rgba.
        const PlacedRegion region = rows.Begin(width, height);
        std::vector<std::uint8_t> bgr(std::size_t{3} * static_cast<std::size_t>(region.Width));
        for (int y = 0; y < region.Height; ++y) {
            const std::uint8_t* from = rgba.data() + static_cast<std::size_t>(region.Y + y) * stride +
                                       std::size_t{4} * static_cast<std::size_t>(region.X);
            for (int x = 0; x < region.Width; ++x) {
                const std::uint8_t* p = from + std::size_t{4} * static_cast<std::size_t>(x);
                std::uint8_t* to = bgr.data() + std::size_t{3} * static_cast<std::size_t>(x);
                // The source is red first and the bitmap blue first, so the outer channels swap.
                to[0] = OverWhite(p[2], p[3]);
                to[1] = OverWhite(p[1], p[3]);
                to[2] = OverWhite(p[0], p[3]);
            }
            rows.Row(y, bgr.data());
        }
    } catch (const EPlacementRefused& refused) {
        return std::string(refused.what());
    }
    return PlacedPicture{rows.Result(), width, height};
}

} // namespace dithora
