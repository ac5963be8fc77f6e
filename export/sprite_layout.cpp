/*
 * Converts a sprite between one level a pixel and packed bit planes, and checks and names the
 * planes of a layout. PackSprite turns levels into codes if the layout asks for them, then places
 * each plane with RowStart and a stride, and finally settles the pad bits and the mask's polarity.
 * UnpackSprite finds the same rows through RowStart and undoes the steps in reverse: bits to
 * codes, codes to transparency, codes to levels. Both rely on SpriteRowBytes for the row length,
 * so a change to the byte arrangement has to reach both directions.
 */
#include "export/sprite_layout.h"

#include "export/layers.h"

#include <algorithm>
#include <stdexcept>

namespace dithora {

namespace {

// Bit of pixel x in its row byte.
int BitOf(int x, BitOrder order) {
    // Pixel 10 is the third of its byte: bit 5 with the leftmost pixel in bit 7, otherwise bit 2.
    return order == BitOrder::MsbFirst ? 7 - x % 8 : x % 8;
}

// Where the row y of the plane at position p of the plane list starts.
std::size_t RowStart(std::size_t p, std::size_t y, std::size_t planeCount, std::size_t rowBytes,
                     std::size_t height, PlaneInterleave interleave) {
    // With 2-byte rows, height 16 and three planes, row 2 of the plane at position 1 starts at (16
    // + 2) x 2 = 36 in plane blocks, and at (2 x 3 + 1) x 2 = 14 when interleaved by row.
    return interleave == PlaneInterleave::Plane ? (p * height + y) * rowBytes
                                                : (y * planeCount + p) * rowBytes;
}

// The pad bits of each row's last byte.
std::uint8_t PadBits(std::size_t width, BitOrder order) {
    // A width of 12 uses four bits of its last byte, leaving 0x0F as padding, or 0xF0 in the other
    // bit order. The shift to the left works on an int, so the bits above the byte are masked off.
    // A multiple of 8 has no padding.
    return static_cast<std::uint8_t>(width % 8 == 0                ? 0
                                     : order == BitOrder::MsbFirst ? 0xFF >> (width % 8)
                                                                   : (0xFF << (width % 8)) & 0xFF);
}

} // namespace

bool HasTransparency(const SpriteLayout& layout) {
    // The optional is tested for presence, not value, so a transparent code of 0 counts too.
    return layout.TransparentCode ||
           std::find(layout.Planes.begin(), layout.Planes.end(), MaskPlane) != layout.Planes.end();
}

std::vector<int> DefaultPlanes(int colorCount, bool masked) {
    std::vector<int> planes;
    for (int n = 1; n <= LayerCountFor(colorCount); ++n) {
        planes.push_back(n);
    }
    if (masked) {
        planes.push_back(MaskPlane);
    }
    return planes;
}

std::vector<std::uint8_t> LayoutCodes(int colorCount, std::span<const std::uint8_t> codes,
                                      bool transparentCode) {
    std::vector<std::uint8_t> layoutCodes;
    // Given codes must cover each level, as they are indexed up to colorCount - 1. With none given
    // and a transparent code wanted, four levels yield 0, 1, 2, 3. PackSprite needs this list
    // spelt out, because it finds no code for any opaque pixel in an empty one.
    if (transparentCode || !codes.empty()) {
        for (int level = 0; level < colorCount; ++level) {
            layoutCodes.push_back(codes.empty() ? static_cast<std::uint8_t>(level)
                                                : codes[static_cast<std::size_t>(level)]);
        }
    }
    return layoutCodes;
}

std::optional<std::string> PlanesProblem(std::span<const int> planes, int colorCount, bool masked) {
    // Both lists are sorted copies, so order doesn't matter but a missing, repeated or extra plane
    // does: 2, 2, 0 fails against 0, 1, 2.
    std::vector<int> sorted(planes.begin(), planes.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected = DefaultPlanes(colorCount, masked);
    std::sort(expected.begin(), expected.end());
    if (sorted == expected) {
        return std::nullopt;
    }
    std::string names;
    for (const int plane : DefaultPlanes(colorCount, masked)) {
        if (!names.empty()) {
            names += ',';
        }
        names += plane == MaskPlane ? std::string("mask") : std::to_string(plane);
    }
    return "--planes must name each of the planes " + names + " once, in any order";
}

std::string PlaneName(int plane) {
    return plane == MaskPlane ? "mask" : "layer" + std::to_string(plane);
}

std::size_t SpriteRowBytes(int width) {
    // Adding 7 rounds up: width 12 gives 19 / 8 = 2 bytes. Widths of 0 or less are caught first,
    // since a negative one would wrap in the conversion.
    return width <= 0 ? 0 : (static_cast<std::size_t>(width) + 7) / 8;
}

std::size_t SpriteSize(int width, int height, const SpriteLayout& layout) {
    // A 16 x 16 sprite with two layers and a mask takes 2 x 16 x 3 = 96 bytes.
    return height <= 0 ? 0 : SpriteRowBytes(width) * static_cast<std::size_t>(height) * layout.Planes.size();
}

std::vector<std::uint8_t> PackSprite(std::span<const std::uint8_t> levels,
                                     std::span<const std::uint8_t> transparent, int width, int height,
                                     const SpriteLayout& layout) {
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    const auto h = static_cast<std::size_t>(std::max(height, 0));
    // Larger inputs are accepted and only the first w x h values count. An empty transparent means
    // there are no transparent pixels.
    if (levels.size() < w * h || (!transparent.empty() && transparent.size() < w * h)) {
        throw std::invalid_argument("the sprite's pixels are fewer than its size");
    }
    const std::size_t rowBytes = SpriteRowBytes(width);
    const std::size_t planeCount = layout.Planes.size();
    const std::uint8_t pad = PadBits(w, layout.Order);
    const bool coded = layout.TransparentCode || !layout.Codes.empty();
    // A transparent pixel takes the transparent code; under a mask plane it is 0 in every layer.
    const std::uint8_t clear = layout.TransparentCode.value_or(0);
    std::vector<std::uint8_t> codes;
    if (coded) {
        codes.resize(w * h);
        for (std::size_t i = 0; i < w * h; ++i) {
            // Transparency is tested before the level, so a transparent pixel may hold a level
            // that has no code. An opaque one without a code throws.
            if (!transparent.empty() && transparent[i] != 0) {
                codes[i] = clear;
            } else if (levels[i] < layout.Codes.size()) {
                codes[i] = layout.Codes[levels[i]];
            } else {
                throw std::invalid_argument("a sprite's level has no code");
            }
        }
    }
    const std::span<const std::uint8_t> layerSource = coded ? std::span<const std::uint8_t>(codes) : levels;
    // Each plane's rows are packed straight into their places: one block a plane, or a row of every
    // plane after another. The bytes start at zero, a mask's where there is no transparency.
    std::vector<std::uint8_t> bytes(rowBytes * h * planeCount);
    // The stride leads from one row of a plane to its next: with 2-byte rows and three planes, 2
    // bytes in plane blocks and 6 when interleaved by row.
    const std::size_t stride = layout.Interleave == PlaneInterleave::Plane ? rowBytes : rowBytes * planeCount;
    for (std::size_t p = 0; p < planeCount; ++p) {
        const int plane = layout.Planes[p];
        std::uint8_t* const out = bytes.data() + RowStart(p, 0, planeCount, rowBytes, h, layout.Interleave);
        if (plane != MaskPlane) {
            PackLayerRows(layerSource, width, height, plane, layout.Order, out, stride);
            // Coded, the pad bits hold the transparent code, so that drawing them leaves the screen
            // as it is.
            if (coded && pad != 0 && (clear >> (plane - 1) & 1) != 0) {
                for (std::size_t y = 0; y < h; ++y) {
                    out[y * stride + rowBytes - 1] |= pad;
                }
            }
            continue;
        }
        if (!transparent.empty()) {
            // The flags are packed as if they were layer 1, which holds bit 0 of a value, so they
            // need to be 0 or 1.
            PackLayerRows(transparent, width, height, 1, layout.Order, out, stride);
        }
        for (std::size_t y = 0; y < h; ++y) {
            std::uint8_t* const row = out + y * stride;
            // The pad bits of the row's last byte are transparent.
            if (pad != 0) {
                row[rowBytes - 1] |= pad;
            }
            // The inversion must follow the pad bits, so that they end up 0, transparent in this
            // polarity. An opaque row of width 12 ends in 0x0F before it and 0xF0 after. Without
            // transparency data, the mask still gets its pad bits and its inversion.
            if (layout.Polarity == MaskPolarity::Opaque) {
                for (std::size_t b = 0; b < rowBytes; ++b) {
                    row[b] = static_cast<std::uint8_t>(~row[b]);
                }
            }
        }
    }
    return bytes;
}

UnpackedSprite UnpackSprite(std::span<const std::uint8_t> bytes, int width, int height,
                            const SpriteLayout& layout) {
    if (bytes.size() < SpriteSize(width, height, layout)) {
        throw std::invalid_argument("the sprite's bytes are fewer than its size");
    }
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    const auto h = static_cast<std::size_t>(std::max(height, 0));
    const std::size_t rowBytes = SpriteRowBytes(width);
    const std::size_t planeCount = layout.Planes.size();
    UnpackedSprite sprite;
    sprite.Levels.assign(w * h, 0);
    const bool masked =
        std::find(layout.Planes.begin(), layout.Planes.end(), MaskPlane) != layout.Planes.end();
    // Transparent stays empty unless there is a mask or a transparent code, which is how a caller
    // tells that the sprite has no transparency.
    if (masked) {
        sprite.Transparent.assign(w * h, 0);
    }
    for (std::size_t p = 0; p < planeCount; ++p) {
        const int plane = layout.Planes[p];
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* row =
                bytes.data() + RowStart(p, y, planeCount, rowBytes, h, layout.Interleave);
            for (std::size_t x = 0; x < w; ++x) {
                const bool set = ((row[x / 8] >> BitOf(static_cast<int>(x), layout.Order)) & 1) != 0;
                if (plane == MaskPlane) {
                    // The comparison covers both polarities: a set bit means transparent under
                    // Transparent, and a clear bit does under Opaque.
                    sprite.Transparent[y * w + x] =
                        set == (layout.Polarity == MaskPolarity::Transparent) ? 1 : 0;
                } else if (set) {
                    // Each layer adds its own bit to the zeroed level, so the planes may come in
                    // any order. Layers 1 and 2 both set give 1 + 2 = 3.
                    sprite.Levels[y * w + x] =
                        static_cast<std::uint8_t>(sprite.Levels[y * w + x] | 1U << (plane - 1));
                }
            }
        }
    }
    // This has to run before the codes become levels, while Levels still holds the codes to
    // compare with.
    if (layout.TransparentCode) {
        // The layers held codes, the transparent code as transparency.
        sprite.Transparent.assign(w * h, 0);
        for (std::size_t i = 0; i < w * h; ++i) {
            sprite.Transparent[i] = sprite.Levels[i] == *layout.TransparentCode ? 1 : 0;
        }
    }
    if (!layout.Codes.empty()) {
        // Back from codes to levels. A code no level has, and a transparent pixel, read as level 0.
        for (std::size_t i = 0; i < w * h; ++i) {
            // A code's position in Codes is its level: with codes 0, 2, 3, 1, a stored 3 is found
            // at position 2 and becomes level 2. Without Codes the stored numbers already are the
            // levels.
            const auto at = std::find(layout.Codes.begin(), layout.Codes.end(), sprite.Levels[i]);
            const bool clear = !sprite.Transparent.empty() && sprite.Transparent[i] != 0;
            sprite.Levels[i] =
                at == layout.Codes.end() || clear ? 0 : static_cast<std::uint8_t>(at - layout.Codes.begin());
        }
    }
    return sprite;
}

} // namespace dithora
