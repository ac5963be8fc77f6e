#pragma once
// The gray shade a level index shows as, in the destination and preview views and in a picture
// unpacked from exported layers, and the shades dithering spreads the grays over.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace dithora {

// A screen shows 2 to 8 gray levels.
inline constexpr int MinColorCount = 2;
inline constexpr int MaxColorCount = 8;
constexpr bool IsColorCount(int colorCount) {
    return colorCount >= MinColorCount && colorCount <= MaxColorCount;
}

// The evenly spaced shades of a level count, steps of 255 / (colorCount - 1) (integer division):
// level 0 (white) is the lightest, (colorCount - 1) x step: 255 for 2, 4 and 6 levels, 254 for 3,
// 252 for 5, 7 and 8 levels; level colorCount - 1 is black.
constexpr std::uint8_t ShadeOfLevel(int level, int colorCount) {
    return static_cast<std::uint8_t>((colorCount - 1 - level) * (255 / (colorCount - 1)));
}

// The shade index (0 darkest) a gray 0..255 takes without dithering on the evenly spaced shades:
// the 256 grays cut into colorCount bands of 256 / colorCount grays, v x colorCount / 256. For 2, 4
// and 8 levels that is v / (256 / colorCount); for the others the bands are as even as whole grays
// allow (3 levels: 0..85, 86..170, 171..255).
constexpr int EvenShadeIndexOf(int v, int colorCount) {
    return v * colorCount / 256;
}

// The shades of one conversion as dithering sees them, by shade index q (0 darkest): the evenly
// spaced ones of a level count, or the shades a screen shows (TShades::OfScreen).
struct TShades {
    constexpr explicit TShades(int colorCount) : Count(colorCount), Even(true) {
        for (int q = 0; q < colorCount; ++q) {
            Of[static_cast<std::size_t>(q)] = ShadeOfLevel(colorCount - 1 - q, colorCount);
        }
    }
    // levelShades: 2..8 grays by level, white first, strictly decreasing (IsScreenShades).
    static TShades OfScreen(std::span<const std::uint8_t> levelShades);

    int Count;
    bool Even;                           // ShadeOfLevel's shades, chosen by EvenShadeIndexOf
    std::array<int, MaxColorCount> Of{}; // strictly increasing

    constexpr int Darkest() const { return Of[0]; }
    constexpr int Lightest() const { return Of[static_cast<std::size_t>(Count - 1)]; }
    constexpr int Shade(int q) const { return Of[static_cast<std::size_t>(q)]; }
    // The nearest shade to a gray, the lighter of two as near.
    int Nearest(int v) const;
    // The shade a gray takes without dithering: EvenShadeIndexOf for the even shades, the nearest
    // for a screen's own.
    int Plain(int v) const { return Even ? EvenShadeIndexOf(v, Count) : Nearest(v); }
    // The shade index at or below v (0 when v is below every shade), at most Count - 2, so that it and
    // the next one are the band a gray is dithered in.
    int BandBelow(int v) const;
    // The smallest distance between two neighbouring shades.
    int SmallestGap() const;
};

// "255,176,96,0": numbers (shades or codes) as the command line takes them.
std::string NumberListText(std::span<const std::uint8_t> values);

// Whether these shades (by level, white first) can be a screen's: 2..8 of them, strictly decreasing.
bool IsScreenShades(std::span<const std::uint8_t> levelShades);

} // namespace dithora
