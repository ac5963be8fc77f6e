/*
 * Parses a transparent colour strictly and assembles the sprite layout from the options, where a
 * transparent code takes the place of the mask plane.
 */
#include "cli/sprite_options.h"

#include <charconv>

namespace dithora::cli {

std::optional<std::uint32_t> ParseColour(std::string_view text) {
    if (text.size() != 6) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first character that isn't a hex digit without an error, so "12345G"
    // is caught only by the end check.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

SpriteLayout LayoutOf(const SpriteOptions& sprite, int colorCount, BitOrder order,
                      std::span<const std::uint8_t> codes) {
    SpriteLayout layout;
    // This affects the default planes alone; explicitly given planes are used unchanged.
    const bool maskPlane = sprite.Mask && !sprite.TransparentCode;
    layout.Planes = sprite.Planes.empty() ? DefaultPlanes(colorCount, maskPlane) : sprite.Planes;
    layout.TransparentCode = sprite.TransparentCode;
    layout.Codes = LayoutCodes(colorCount, codes, sprite.TransparentCode.has_value());
    layout.Interleave = sprite.Interleave;
    layout.Polarity = sprite.Polarity;
    layout.Order = order;
    return layout;
}

} // namespace dithora::cli
