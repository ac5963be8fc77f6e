#include "core/picture_levels.h"

#include "core/quantiser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace dithora {

namespace {

// b + g + r runs from 0 to 765.
constexpr int ChannelSumCount = 3 * 255 + 1;
using TSumTable = std::array<std::uint8_t, ChannelSumCount>;

std::size_t ChannelSum(const std::uint8_t* row, int x) {
    const std::uint8_t* pixel = row + 3 * static_cast<std::size_t>(x);
    return std::size_t{pixel[0]} + pixel[1] + pixel[2];
}

// A pixel's gray depends on it only through b + g + r: the mean (integer division), moved by the
// brightness, through the contrast curve. Worked out once per conversion for each of the 766 sums,
// so the pass over the pixels only adds and looks up.
TSumTable GrayOfSums(int brightness, int contrast) {
    const auto curve = ContrastCurve(contrast);
    TSumTable grayOf{};
    for (int sum = 0; sum < ChannelSumCount; ++sum) {
        grayOf[static_cast<std::size_t>(sum)] =
            curve[static_cast<std::size_t>(sum / 3 + brightness - MinShiftedGray)];
    }
    return grayOf;
}

} // namespace

void ConvertPictureLevels(const TBitmap& source, int width, int height, const TLevelChoices& choices,
                          std::span<std::uint8_t> levels) {
    const TSumTable grayOf =
        GrayOfSums(std::clamp(choices.Brightness, MinBrightness, MaxBrightness), choices.Contrast);
    // Shade index q (0 darkest) is level Count - 1 - q, as levels count darkness.
    const int darkest = choices.Shades.Count - 1;
    const auto levelOf = [&](int q) { return static_cast<std::uint8_t>(choices.Inverted ? q : darkest - q); };
    const auto rowStart = [width](int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    };

    if (choices.Mode == TDitherMode::None) {
        // Without dithering the level too depends on the pixel only through its channel sum.
        TSumTable levelOfSum{};
        for (std::size_t sum = 0; sum < levelOfSum.size(); ++sum) {
            levelOfSum[sum] = levelOf(choices.Shades.Plain(grayOf[sum]));
        }
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = source.ScanLine(y);
            std::uint8_t* levelRow = levels.data() + rowStart(y);
            for (int x = 0; x < width; ++x) {
                levelRow[x] = levelOfSum[ChannelSum(row, x)];
            }
        }
        return;
    }

    std::vector<std::uint8_t> grays(levels.size());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = source.ScanLine(y);
        std::uint8_t* grayRow = grays.data() + rowStart(y);
        for (int x = 0; x < width; ++x) {
            grayRow[x] = grayOf[ChannelSum(row, x)];
        }
    }
    Dither(grays, width, height, choices.Shades, choices.Mode, levels);
    for (std::uint8_t& level : levels) {
        level = levelOf(level);
    }
}

} // namespace dithora
