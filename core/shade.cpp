/*
 * Checks a screen's list of shades, turns it round and looks grays up in it. Levels run white
 * first but shade indices darkest first, so OfScreen reverses the list, and the lookups climb from
 * index 0.
 */
#include "core/shade.h"

#include <algorithm>
#include <stdexcept>

namespace dithora {

bool IsScreenShades(std::span<const std::uint8_t> levelShades) {
    if (!IsColorCount(static_cast<int>(levelShades.size()))) {
        return false;
    }
    for (std::size_t i = 1; i < levelShades.size(); ++i) {
        if (levelShades[i] >= levelShades[i - 1]) {
            return false;
        }
    }
    return true;
}

TShades TShades::OfScreen(std::span<const std::uint8_t> levelShades) {
    if (!IsScreenShades(levelShades)) {
        throw std::invalid_argument("screen shades: 2 to 8 grays, white first, strictly decreasing");
    }
    TShades shades(static_cast<int>(levelShades.size()));
    // The constructor has filled in even shades and set Even; both are replaced, so that Plain
    // goes by Nearest.
    shades.Even = false;
    for (int q = 0; q < shades.Count; ++q) {
        shades.Of[static_cast<std::size_t>(q)] = levelShades[static_cast<std::size_t>(shades.Count - 1 - q)];
    }
    return shades;
}

int TShades::Nearest(int v) const {
    int q = 0;
    // Doubling v avoids a halved midpoint: between 96 and 176, gray 136 gives 272 >= 272 and takes
    // 176.
    while (q + 1 < Count && 2 * v >= Shade(q) + Shade(q + 1)) {
        ++q;
    }
    return q;
}

int TShades::BandBelow(int v) const {
    int q = 0;
    // With shades 0, 96, 176, 255 a gray of 255 stops at index 2.
    while (q + 1 < Count - 1 && Shade(q + 1) <= v) {
        ++q;
    }
    return q;
}

std::string NumberListText(std::span<const std::uint8_t> values) {
    std::string text;
    for (const std::uint8_t value : values) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(value);
    }
    return text;
}

int TShades::SmallestGap() const {
    int gap = 255;
    for (int q = 1; q < Count; ++q) {
        gap = std::min(gap, Shade(q) - Shade(q - 1));
    }
    return gap;
}

} // namespace dithora
