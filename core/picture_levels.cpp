/*
 * Reduces a picture to levels by table lookup on each pixel's byte sum. Without dithering, the
 * table gives the level itself and one pass over the pixels finishes the work. With dithering, the
 * same pass stores grays in a temporary buffer, which then goes through the ditherer and a final
 * remap from shade index to level.
 */
#include "core/picture_levels.h"

#include "core/quantiser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace dithora {

namespace {

std::size_t ChannelSum(const std::uint8_t* row, int x) {
    const std::uint8_t* pixel = row + 3 * static_cast<std::size_t>(x);
    // At most 3 x 255 = 765, the last index of a TSumTable, so lookups need no bounds check.
    return std::size_t{pixel[0]} + pixel[1] + pixel[2];
}

// Shade index q (0 darkest) is level Count - 1 - q, as levels count darkness.
std::uint8_t LevelOfShade(int q, const TLevelChoices& choices) {
    // With 4 shades, q = 3 (lightest) gives level 0, or 3 when inverted.
    return static_cast<std::uint8_t>(choices.Inverted ? q : choices.Shades.Count - 1 - q);
}

} // namespace

// Worked out once per conversion, so the pass over the pixels only adds and looks up.
TSumTable GrayOfSums(int brightness, int contrast) {
    const auto curve = ContrastCurve(contrast);
    // Must precede the indexing below: a brightness under MinShiftedGray could make the offset
    // negative, which the cast turns into a huge index.
    brightness = std::clamp(brightness, MinBrightness, MaxBrightness);
    TSumTable grayOf{};
    for (std::size_t sum = 0; sum < grayOf.size(); ++sum) {
        grayOf[sum] = curve[sum / 3 + static_cast<std::size_t>(brightness - MinShiftedGray)];
    }
    return grayOf;
}

TSumTable PlainLevelOfSums(const TLevelChoices& choices) {
    const TSumTable grayOf = GrayOfSums(choices.Brightness, choices.Contrast);
    TSumTable levelOf{};
    for (std::size_t sum = 0; sum < levelOf.size(); ++sum) {
        levelOf[sum] = LevelOfShade(choices.Shades.Plain(grayOf[sum]), choices);
    }
    return levelOf;
}

void LevelsOfGrays(std::span<const std::uint8_t> grays, int width, int height, const TLevelChoices& choices,
                   std::span<std::uint8_t> levels) {
    Dither(grays, width, height, choices.Shades, choices.Mode, levels);
    // Dither leaves shade indices here; they become levels in place, inversion included.
    for (std::uint8_t& level : levels) {
        level = LevelOfShade(level, choices);
    }
}

void ConvertPictureLevels(const TBitmap& source, int width, int height, const TLevelChoices& choices,
                          std::span<std::uint8_t> levels) {
    const auto rowStart = [width](int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    };
    const bool plain = choices.Mode == TDitherMode::None;
    // Without dithering each pixel's level straight from its sum; dithered, its gray first.
    const TSumTable valueOf =
        plain ? PlainLevelOfSums(choices) : GrayOfSums(choices.Brightness, choices.Contrast);
    // Sized from levels, so levels must hold width x height bytes in either mode.
    std::vector<std::uint8_t> grays(plain ? 0 : levels.size());
    std::uint8_t* out = plain ? levels.data() : grays.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = source.ScanLine(y);
        std::uint8_t* valueRow = out + rowStart(y);
        for (int x = 0; x < width; ++x) {
            valueRow[x] = valueOf[ChannelSum(row, x)];
        }
    }
    if (!plain) {
        LevelsOfGrays(grays, width, height, choices, levels);
    }
}

} // namespace dithora
