#include "core/conversion_state.h"
#include "core/dither.h"
#include "core/quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace dithora {
namespace {

using TLevels = std::vector<std::uint8_t>;

// 8 x 4 grays rising by 32 to the right and 9 downwards: 0..224 on the top row, 27..251 at the bottom.
TLevels Ramp() {
    TLevels grays(32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            grays[static_cast<std::size_t>(y * 8 + x)] = static_cast<std::uint8_t>(x * 32 + y * 9);
        }
    }
    return grays;
}

struct TGoldenCase {
    TDitherMode Mode;
    int Levels;
    TLevels Expected; // shade indices, 0 darkest, rows top first
};

// Shade indices of the ramp, worked out for each mode and level count. The ordered cases follow from
// the matrix: at 2 levels the gray 64 (x = 2) is light where its threshold 12 is below 64 x 64 / 255
// - 1/2; for Floyd-Steinberg at 2 levels the first row carries 32 x 7/16 = 14 from x = 1, then
// 64 + 14 = 78 stays dark and passes 78 x 7/16 = 34.1 on, so 96 + 34.1 is past the middle: light.
// The first row ends at 224 - 39.6 = 184.4, light (error -70.6), and the walk turns: the pixel
// below gets 7/16 + 5/16 of that and 1/16 of the error -90.6 before it, 233 - 53.1 - 5.6 = 174.3,
// light (error -80.7); x = 6 then gets 7/16 of that, and 201 - 35.3 + 3/16 x -70.6 + 5/16 x -90.6
// + 1/16 x -62.9 = 120.3 is dark.
// The search may take a third shade for a gray within a step / 8 of a shade: 178 (x = 5 of the third
// row), 8 from 170 at 4 levels and 2 from 180 at 8, is shown as 255 and as 216 there.
const std::vector<TGoldenCase> GoldenCases = {
    {TDitherMode::None, 2, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1,
                            0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
    {TDitherMode::Ordered, 2, {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1,
                               0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1}},
    {TDitherMode::FloydSteinberg, 2, {0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1,
                                      0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1}},
    {TDitherMode::Atkinson, 2, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1,
                                0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 1}},
    {TDitherMode::Dbs, 2, {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1,
                           0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1}},
    {TDitherMode::None, 4, {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3,
                            0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3}},
    {TDitherMode::Ordered, 4, {0, 0, 1, 1, 2, 2, 3, 2, 0, 1, 1, 1, 2, 2, 2, 3,
                               1, 0, 1, 1, 2, 2, 3, 2, 0, 1, 1, 2, 2, 2, 2, 3}},
    {TDitherMode::FloydSteinberg, 4, {0, 0, 1, 1, 2, 2, 2, 3, 0, 1, 1, 1, 1, 2, 2, 3,
                                      0, 1, 1, 1, 2, 2, 3, 3, 0, 0, 1, 2, 2, 2, 2, 3}},
    {TDitherMode::Atkinson, 4, {0, 0, 1, 1, 1, 2, 2, 3, 0, 1, 1, 1, 2, 2, 2, 3,
                                0, 1, 1, 1, 2, 2, 3, 3, 0, 1, 1, 1, 2, 2, 3, 3}},
    {TDitherMode::Dbs, 4, {0, 0, 1, 1, 2, 2, 2, 3, 0, 1, 0, 2, 1, 1, 3, 2,
                           1, 0, 1, 2, 1, 3, 3, 3, 0, 1, 1, 1, 2, 2, 2, 3}},
    {TDitherMode::None, 8, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                            0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}},
    {TDitherMode::Ordered, 8, {0, 1, 2, 2, 4, 4, 6, 6, 0, 1, 2, 3, 4, 5, 5, 6,
                               1, 1, 3, 3, 4, 5, 6, 6, 1, 2, 2, 4, 4, 5, 6, 7}},
    {TDitherMode::FloydSteinberg, 8, {0, 1, 2, 3, 3, 5, 5, 6, 0, 1, 2, 3, 4, 4, 6, 7,
                                      1, 1, 2, 3, 4, 5, 6, 6, 0, 2, 3, 4, 4, 5, 6, 7}},
    {TDitherMode::Atkinson, 8, {0, 1, 2, 3, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 7,
                                1, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 3, 4, 5, 6, 7}},
    {TDitherMode::Dbs, 8, {0, 0, 2, 3, 3, 5, 5, 6, 1, 1, 2, 3, 4, 4, 6, 7,
                           0, 1, 3, 3, 3, 6, 6, 6, 1, 1, 3, 3, 5, 5, 6, 7}},
};

TEST(DitherTest, GoldenLevelsOfARamp) {
    const TLevels grays = Ramp();
    for (const auto& golden : GoldenCases) {
        EXPECT_EQ(Dither(grays, 8, 4, golden.Levels, golden.Mode), golden.Expected)
            << DitherModeName(golden.Mode) << ", " << golden.Levels << " levels";
    }
}

// The level counts between the powers of two, on their evenly spaced shades q x (255 / (N - 1)):
// without dithering a gray takes q = v x N / 256 (3 levels: 64 is 0, 96 is 1, the 91 below 64 on
// the last row is 1); ordered at 3 levels, 64 (x = 2 of the first row) is 64 above the darkest shade
// in a band of 127 and its threshold 12 gives 128 x 64 > 25 x 127: light.
const std::vector<TGoldenCase> OtherCountCases = {
    {TDitherMode::None, 3, {0, 0, 0, 1, 1, 1, 2, 2, 0, 0, 0, 1, 1, 1, 2, 2,
                            0, 0, 0, 1, 1, 2, 2, 2, 0, 0, 1, 1, 1, 2, 2, 2}},
    {TDitherMode::Ordered, 3, {0, 0, 1, 0, 1, 1, 2, 1, 0, 1, 0, 1, 1, 2, 1, 2,
                               1, 0, 1, 1, 1, 1, 2, 2, 0, 1, 1, 1, 1, 2, 2, 2}},
    {TDitherMode::FloydSteinberg, 3, {0, 0, 1, 1, 1, 1, 2, 2, 0, 0, 0, 1, 1, 1, 2, 1,
                                      0, 1, 1, 1, 1, 1, 2, 2, 0, 0, 1, 1, 1, 1, 2, 2}},
    {TDitherMode::Atkinson, 3, {0, 0, 1, 1, 1, 1, 2, 2, 0, 0, 1, 1, 1, 1, 2, 2,
                                0, 0, 1, 1, 1, 1, 2, 2, 0, 1, 1, 1, 1, 1, 2, 2}},
    {TDitherMode::Dbs, 3, {0, 0, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 1, 2, 2, 2,
                           0, 1, 1, 2, 1, 1, 1, 2, 0, 1, 0, 1, 1, 2, 2, 2}},
    {TDitherMode::None, 5, {0, 0, 1, 1, 2, 3, 3, 4, 0, 0, 1, 2, 2, 3, 3, 4,
                            0, 0, 1, 2, 2, 3, 4, 4, 0, 1, 1, 2, 3, 3, 4, 4}},
    {TDitherMode::Ordered, 5, {0, 0, 1, 1, 2, 2, 3, 3, 0, 1, 1, 2, 2, 3, 3, 4,
                               1, 0, 2, 1, 3, 2, 4, 3, 0, 1, 1, 2, 2, 3, 3, 4}},
    {TDitherMode::FloydSteinberg, 5, {0, 1, 1, 1, 2, 3, 3, 4, 0, 0, 1, 2, 2, 3, 3, 3,
                                      1, 1, 1, 2, 2, 3, 3, 4, 0, 1, 2, 2, 2, 3, 4, 4}},
    {TDitherMode::Atkinson, 5, {0, 1, 1, 1, 2, 3, 3, 4, 0, 1, 1, 2, 2, 3, 3, 4,
                                0, 1, 1, 2, 2, 3, 3, 4, 0, 1, 1, 2, 3, 3, 3, 4}},
    {TDitherMode::Dbs, 5, {0, 1, 0, 2, 2, 3, 2, 4, 0, 1, 1, 2, 2, 2, 4, 3,
                           0, 1, 2, 2, 2, 3, 4, 4, 1, 0, 2, 1, 3, 3, 3, 4}},
    {TDitherMode::None, 6, {0, 0, 1, 2, 3, 3, 4, 5, 0, 0, 1, 2, 3, 3, 4, 5,
                            0, 1, 1, 2, 3, 4, 4, 5, 0, 1, 2, 2, 3, 4, 5, 5}},
    {TDitherMode::Ordered, 6, {0, 0, 2, 1, 3, 3, 4, 4, 0, 1, 1, 2, 3, 4, 4, 5,
                               1, 1, 2, 2, 3, 3, 5, 4, 0, 1, 2, 3, 3, 4, 4, 5}},
    {TDitherMode::FloydSteinberg, 6, {0, 1, 1, 2, 2, 3, 4, 4, 0, 1, 1, 2, 3, 3, 4, 5,
                                      0, 1, 2, 2, 3, 4, 4, 5, 1, 1, 2, 2, 3, 4, 4, 5}},
    {TDitherMode::Atkinson, 6, {0, 1, 1, 2, 3, 3, 4, 4, 0, 1, 1, 2, 3, 3, 4, 5,
                                0, 1, 2, 2, 3, 3, 4, 5, 1, 1, 2, 2, 3, 4, 4, 5}},
    {TDitherMode::Dbs, 6, {0, 1, 1, 2, 3, 3, 4, 4, 0, 1, 1, 2, 2, 4, 4, 5,
                           0, 1, 2, 3, 2, 3, 5, 4, 1, 1, 1, 3, 3, 4, 4, 5}},
    {TDitherMode::None, 7, {0, 0, 1, 2, 3, 4, 5, 6, 0, 1, 1, 2, 3, 4, 5, 6,
                            0, 1, 2, 3, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 5, 6}},
    {TDitherMode::Ordered, 7, {0, 1, 2, 2, 3, 4, 5, 5, 0, 1, 2, 3, 3, 4, 5, 6,
                               1, 1, 2, 2, 4, 4, 5, 5, 1, 2, 2, 3, 4, 5, 5, 6}},
    {TDitherMode::FloydSteinberg, 7, {0, 1, 1, 2, 3, 4, 5, 5, 0, 1, 2, 3, 3, 4, 4, 6,
                                      1, 1, 2, 3, 3, 5, 5, 6, 1, 1, 2, 3, 4, 4, 5, 6}},
    {TDitherMode::Atkinson, 7, {0, 1, 1, 2, 3, 4, 5, 5, 0, 1, 2, 3, 3, 4, 5, 5,
                                0, 1, 2, 3, 3, 4, 5, 6, 1, 1, 2, 3, 4, 5, 5, 6}},
    {TDitherMode::Dbs, 7, {0, 1, 2, 2, 3, 4, 4, 6, 0, 1, 1, 3, 3, 4, 5, 5,
                           1, 1, 2, 3, 4, 4, 5, 6, 0, 2, 2, 3, 3, 5, 5, 6}},
};

TEST(DitherTest, GoldenLevelsOfARampAtTheOtherLevelCounts) {
    const TLevels grays = Ramp();
    for (const auto& golden : OtherCountCases) {
        EXPECT_EQ(Dither(grays, 8, 4, golden.Levels, golden.Mode), golden.Expected)
            << DitherModeName(golden.Mode) << ", " << golden.Levels << " levels";
    }
}

// A screen whose light gray looks lighter than a third: shades 255, 176, 96 and 0. Without dithering
// a gray takes the nearest (128 is 96, below the midpoint 136; 224 is past 215.5: white); the
// dithering modes spread the grays over these four shades.
const std::vector<TGoldenCase> ScreenShadeCases = {
    {TDitherMode::None, 4, {0, 0, 1, 1, 1, 2, 2, 3, 0, 0, 1, 1, 2, 2, 2, 3,
                            0, 1, 1, 1, 2, 2, 2, 3, 0, 1, 1, 1, 2, 2, 3, 3}},
    {TDitherMode::Ordered, 4, {0, 0, 1, 1, 2, 1, 2, 2, 0, 1, 1, 1, 1, 2, 2, 3,
                               1, 0, 1, 1, 2, 2, 3, 2, 0, 1, 1, 2, 2, 2, 2, 3}},
    {TDitherMode::FloydSteinberg, 4, {0, 0, 1, 1, 1, 2, 2, 3, 0, 0, 1, 1, 2, 2, 3, 2,
                                      0, 1, 1, 1, 1, 2, 2, 3, 0, 1, 1, 1, 2, 2, 3, 3}},
    {TDitherMode::Atkinson, 4, {0, 0, 1, 1, 1, 2, 2, 3, 0, 0, 1, 1, 2, 2, 2, 3,
                                0, 1, 1, 1, 2, 2, 2, 3, 0, 1, 1, 1, 2, 2, 3, 3}},
    {TDitherMode::Dbs, 4, {0, 0, 1, 1, 1, 2, 3, 2, 0, 0, 1, 1, 2, 1, 2, 3,
                           1, 0, 1, 1, 2, 2, 3, 3, 0, 1, 1, 1, 2, 2, 2, 3}},
};

TEST(DitherTest, GoldenLevelsOfARampOnAScreensOwnShades) {
    const TLevels grays = Ramp();
    const std::uint8_t screen[] = {255, 176, 96, 0};
    for (const auto& golden : ScreenShadeCases) {
        EXPECT_EQ(Dither(grays, 8, 4, TShades::OfScreen(screen), golden.Mode), golden.Expected)
            << DitherModeName(golden.Mode);
    }
}

TEST(DitherTest, ModeNamesRoundTrip) {
    const std::vector<std::string> names = {"none", "ordered", "floyd-steinberg", "atkinson", "dbs"};
    ASSERT_EQ(std::size(AllDitherModes), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(DitherModeName(AllDitherModes[i]), names[i]);
        EXPECT_EQ(DitherModeFromName(names[i]), AllDitherModes[i]);
    }
    EXPECT_EQ(DitherModeFromName("Ordered"), std::nullopt);
    EXPECT_EQ(DitherModeFromName("fs"), std::nullopt);
    EXPECT_EQ(DitherModeFromName(""), std::nullopt);
}

TEST(DitherTest, RefusesMismatchedSizesAndLevelCounts) {
    const TLevels grays(12, 100);
    TLevels out(12);
    EXPECT_THROW(Dither(grays, 4, 4, 4, TDitherMode::Ordered, out), std::invalid_argument);
    EXPECT_THROW(Dither(grays, 4, 3, 9, TDitherMode::Ordered, out), std::invalid_argument);
    TLevels shorter(11);
    EXPECT_THROW(Dither(grays, 4, 3, 4, TDitherMode::Dbs, shorter), std::invalid_argument);
    EXPECT_THROW(Dither(grays, 0, 0, 4, TDitherMode::None, out), std::invalid_argument);
}

TEST(DitherTest, NoneIsTheUndritheredLevelOfEveryGray) {
    TLevels grays(256);
    for (int v = 0; v < 256; ++v) {
        grays[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
    }
    for (const int levels : {2, 4, 8}) {
        const TLevels q = Dither(grays, 16, 16, levels, TDitherMode::None);
        for (int v = 0; v < 256; ++v) {
            EXPECT_EQ(q[static_cast<std::size_t>(v)], v / (256 / levels)) << v << " at " << levels;
        }
    }
}

// An eye model computed independently, in floating point: Gaussian blur with edges repeated, then the
// mean squared difference.
double EyeError(const TLevels& grays, const TLevels& q, int width, int height, int levels, double sigma) {
    const int radius = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> taps;
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        taps.push_back(std::exp(-k * k / (2 * sigma * sigma)));
        total += taps.back();
    }
    std::vector<double> difference(grays.size());
    for (std::size_t i = 0; i < grays.size(); ++i) {
        difference[i] = ShadeOf(q[i], levels) - grays[i];
    }
    std::vector<double> across(grays.size()), blurred(grays.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                sum += taps[static_cast<std::size_t>(k + radius)] *
                       difference[static_cast<std::size_t>(y * width + std::clamp(x + k, 0, width - 1))];
            }
            across[static_cast<std::size_t>(y * width + x)] = sum / total;
        }
    }
    double squares = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                sum += taps[static_cast<std::size_t>(k + radius)] *
                       across[static_cast<std::size_t>(std::clamp(y + k, 0, height - 1) * width + x)];
            }
            squares += (sum / total) * (sum / total);
        }
    }
    return std::sqrt(squares / static_cast<double>(grays.size()));
}

// Every mode but None keeps a flat gray within the two shades around it. (The search may take a
// third shade for a gray within a step / 8 of a shade; of these grays, those are the shades
// themselves, shown flat with no error to mend, and 1 and 252, with no shade beyond.) The ordered
// matrix and error diffusion show its mean: the share of lighter pixels matches where the gray lies
// between the shades. The search shows what the eye model sees best, which near a shade is no dots
// at all (a sparse dot costs more filtered error than the flat miss it mends), so it is held to an
// eye error close to error diffusion's: at mid gray the serpentine walk's checkerboard is the best
// there is, and a local search from the plain walk's pattern ends a little above it.
TEST(DitherTest, FlatGraysKeepTheirMeanBetweenTheTwoShadesAroundThem) {
    constexpr int Width = 64, Height = 64;
    for (const int levels : {2, 3, 4, 5, 6, 7, 8}) {
        const int step = 255 / (levels - 1);
        for (const int gray : {0, 1, 20, 85, 100, 127, 128, 200, 240, 252}) {
            const TLevels grays(Width * Height, static_cast<std::uint8_t>(gray));
            const int low = std::min(gray / step, levels - 1);
            for (const auto mode : {TDitherMode::Ordered, TDitherMode::FloydSteinberg, TDitherMode::Atkinson,
                                    TDitherMode::Dbs}) {
                const TLevels q = Dither(grays, Width, Height, levels, mode);
                if (mode == TDitherMode::Dbs) {
                    const TLevels fs = Dither(grays, Width, Height, levels, TDitherMode::FloydSteinberg);
                    EXPECT_LE(EyeError(grays, q, Width, Height, levels, 1.0),
                              1.15 * EyeError(grays, fs, Width, Height, levels, 1.0))
                        << "gray " << gray << " at " << levels;
                }
                // The search may also take the shade beyond one that a gray lies within step / 8 of.
                const int nearShade = (gray + step / 2) / step * step;
                const bool mayReach = mode == TDitherMode::Dbs && std::abs(gray - nearShade) < step / 8;
                double sum = 0;
                for (const auto level : q) {
                    ASSERT_TRUE(level == low || level == low + 1 || (mayReach && std::abs(level - low) <= 2))
                        << DitherModeName(mode) << " gray " << gray << " at " << levels << " gave "
                        << int{level};
                    sum += ShadeOf(level, levels);
                }
                // The matrix has 64 places, so it keeps the mean within step / 128, or 3 step / 128
                // for a gray that close to a shade, which shows no lone dot; error diffusion loses
                // what falls off the last row and column; Atkinson drops a quarter of every error, so
                // it keeps the mean only roughly.
                const double tolerance = mode == TDitherMode::Ordered    ? 3 * step / 128.0 + 1e-9
                                         : mode == TDitherMode::Atkinson ? step / 4.0
                                                                         : step / 48.0;
                if (mode != TDitherMode::Dbs) {
                    EXPECT_NEAR(sum / (Width * Height), gray, tolerance)
                        << DitherModeName(mode) << " gray " << gray << " at " << levels;
                }
            }
        }
    }
}

// The ordered matrix places a flat gray's lighter pixels at exactly n = round(64 r / step) of every
// 8 x 8 tile's places, r being how far the gray lies above the darker shade, but for a lone dot or
// hole: n = 1 is 0 and n = 63 is 64. At 2 levels the grays 2..5 (n = 1) are black and 250..253
// (n = 63) white; at 8 levels no gray is that close to a shade.
TEST(DitherTest, OrderedPutsTheRightCountOfLighterPixelsInEveryTile) {
    for (const int levels : {2, 3, 4, 5, 6, 7, 8}) {
        const int step = 255 / (levels - 1);
        for (int gray = 0; gray < (levels - 1) * step; ++gray) {
            const TLevels q =
                Dither(TLevels(16 * 8, static_cast<std::uint8_t>(gray)), 16, 8, levels, TDitherMode::Ordered);
            const int low = gray / step;
            const int rest = gray - low * step;
            for (int tile = 0; tile < 2; ++tile) {
                int lighter = 0;
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        lighter += q[static_cast<std::size_t>(y * 16 + tile * 8 + x)] - low;
                    }
                }
                const int nearest = (128 * rest + step) / (2 * step);
                const int expected = nearest == 1 ? 0 : nearest == 63 ? 64 : nearest;
                EXPECT_EQ(lighter, expected) << "gray " << gray << " at " << levels;
            }
        }
    }
}

// With 8 levels the lightest shade is 252: white (255) can't be shown. Clamped before the shade is
// chosen, its unshowable 3 is not passed on, so white rows hand the rows below them exactly what 252
// rows do (no error flows upwards into them). Unclamped, the 3 piles up and lightens the gray below.
TEST(DitherTest, ErrorDiffusionDoesNotSpillTheUnshowableWhite) {
    constexpr int Width = 40, Height = 12;
    for (const auto mode : {TDitherMode::FloydSteinberg, TDitherMode::Atkinson}) {
        TLevels white(Width * Height), shown(Width * Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const auto i = static_cast<std::size_t>(y * Width + x);
                // White on top, a light gray below.
                const bool inWhite = y < 4;
                white[i] = inWhite ? 255 : 240;
                shown[i] = inWhite ? 252 : 240;
            }
        }
        EXPECT_EQ(Dither(white, Width, Height, 8, mode), Dither(shown, Width, Height, 8, mode))
            << DitherModeName(mode);
    }
}

// Serpentine order: the second row walks right to left, so a single dark-ish pixel at its right end
// passes 7/16 of its error to its left neighbour, not past the edge.
TEST(DitherTest, FloydSteinbergWalksEveryOtherRowBackwards) {
    // Row 0 all white; row 1: 200 at the right end, 100 left of it. 2 levels: 200 is light (error
    // -55), so 100 - 55 x 7/16 = 75.9 stays dark. Walking forwards, 100 would be chosen first with
    // nothing diffused into it, and also be dark; the third pixel tells: forwards it would get
    // 100 x 7/16 from the dark 100.
    const TLevels grays = {255, 255, 255, 255, 150, 150, 100, 200};
    const TLevels q = Dither(grays, 4, 2, 2, TDitherMode::FloydSteinberg);
    // Backwards: 200 -> light (error -55, 7/16 = -24.1 to x = 2); x = 2: 100 - 24.1 -> dark (error
    // 75.9, 33.2 to x = 1); x = 1: 150 + 33.2 -> light (error -71.8, -31.4 to x = 0); x = 0: 118.6
    // -> dark.
    EXPECT_EQ(q, (TLevels{1, 1, 1, 1, 0, 1, 0, 1}));
}

// The 7/16 of a row's last pixel goes to the pixel below, where the serpentine walk goes on, with
// its 5/16. 2 levels, each case's first row chosen first: a dark 100 (error 100) hands 75 to the
// pixel below, so a 60 there is light (135); with the 5/16 alone (91.25) it would be dark.
TEST(DitherTest, FloydSteinbergPassesARowsLastShareDownWhereTheWalkTurns) {
    struct TCase {
        int Width;
        TLevels Grays;
        TLevels Expected;
    };
    const std::vector<TCase> cases = {
        // One column: every pixel is a row's first and last.
        {1, {100, 60}, {0, 1}},
        // Row 0 ends at the dark 100; row 1 starts under it, walking left: 60 + 75 -> light (error
        // -120); x = 1: 255 + 3/16 x 100 + 7/16 x -120 = 221.25 -> light; x = 0 -> light.
        {3, {255, 255, 100, 255, 255, 60}, {1, 1, 0, 1, 1, 1}},
        // Row 1 walks left and ends at the dark 100 at x = 0; row 2 starts under it, walking right:
        // 60 + 75 -> light (error -120); x = 1: 60 + 3/16 x 100 + 7/16 x -120 = 26.25 -> dark.
        {2, {255, 255, 100, 255, 60, 60}, {1, 1, 0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        const int height = static_cast<int>(c.Grays.size()) / c.Width;
        EXPECT_EQ(Dither(c.Grays, c.Width, height, 2, TDitherMode::FloydSteinberg), c.Expected)
            << c.Width << " x " << height;
    }
}

// A photo-like fixture: a soft diagonal gradient with a bright disc and a dark band.
TLevels PhotoLike(int width, int height) {
    TLevels grays(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v = 30 + (x * 150) / width + (y * 60) / height;
            const int dx = x - width / 3, dy = y - height / 2;
            if (dx * dx + dy * dy < (height / 3) * (height / 3)) {
                v += 50;
            }
            if (x > 2 * width / 3 && x < 2 * width / 3 + 6) {
                v -= 90;
            }
            grays[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    }
    return grays;
}

TEST(DitherTest, DirectBinarySearchLowersTheEyeErrorBelowErrorDiffusion) {
    constexpr int Width = 96, Height = 48;
    const TLevels grays = PhotoLike(Width, Height);
    for (const int levels : {2, 3, 4, 5, 6, 7, 8}) {
        const TLevels fs = Dither(grays, Width, Height, levels, TDitherMode::FloydSteinberg);
        const TLevels dbs = Dither(grays, Width, Height, levels, TDitherMode::Dbs);
        for (const double sigma : {1.0, 1.5}) {
            EXPECT_LT(EyeError(grays, dbs, Width, Height, levels, sigma),
                      0.95 * EyeError(grays, fs, Width, Height, levels, sigma))
                << levels << " levels, sigma " << sigma;
        }
        // Every shade the search takes is less than a step and an eighth from its pixel's gray.
        const int step = 255 / (levels - 1);
        for (std::size_t i = 0; i < grays.size(); ++i) {
            ASSERT_LT(std::abs(ShadeOf(dbs[i], levels) - grays[i]), step + step / 8)
                << "pixel " << i << " at " << levels;
        }
    }
}

// Pictures of one row or one column and single pixels: the edge tables fold the whole kernel onto the
// few pixels there are.
TEST(DitherTest, EveryModeHandlesThinPictures) {
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {240, 1}, {1, 128}};
    for (const auto& [width, height] : sizes) {
        const TLevels grays = PhotoLike(width, height);
        for (const auto mode : AllDitherModes) {
            for (const int levels : {2, 3, 4, 5, 6, 7, 8}) {
                const TLevels q = Dither(grays, width, height, levels, mode);
                ASSERT_EQ(q.size(), grays.size());
                for (const auto level : q) {
                    ASSERT_LT(level, levels) << DitherModeName(mode) << " " << width << " x " << height;
                }
            }
        }
    }
}

// FNV-1a over the levels of every mode on a full-size picture at every level count. The same value
// in the Release and the sanitizer builds (both run this test) shows the arithmetic is exact.
TEST(DitherTest, FullSizeResultsAreTheSameInEveryBuild) {
    const TLevels grays = PhotoLike(240, 128);
    std::uint64_t hash = 14695981039346656037ULL;
    for (const auto mode : AllDitherModes) {
        for (const int levels : {2, 4, 8}) {
            for (const auto level : Dither(grays, 240, 128, levels, mode)) {
                hash = (hash ^ level) * 1099511628211ULL;
            }
        }
    }
    EXPECT_EQ(hash, 7167488877393508748ULL);
}

// The conversion with a dither mode: LevelData counts darkness (colorCount - 1 - shade index), the
// destination and the preview show the shade, and the grays are those the exact arithmetic gives.
TEST(DitherTest, ConversionStoresTheDitheredLevelsAndShades) {
    TConversionState conversion;
    TBitmap picture(50, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            std::uint8_t* pixel = picture.ScanLine(y) + 3 * x;
            pixel[0] = static_cast<std::uint8_t>(x * 5);
            pixel[1] = static_cast<std::uint8_t>(y * 8);
            pixel[2] = static_cast<std::uint8_t>(x * 3 + y);
        }
    }
    ASSERT_FALSE(conversion.AdmitPicture(picture));
    conversion.ResizeResultBitmaps();
    for (const auto mode : AllDitherModes) {
        for (const int levels : {2, 3, 4, 5, 6, 7, 8}) {
            conversion.ColorCount = levels;
            conversion.DitherMode = mode;
            conversion.ConvertImage(-20, 130);
            TLevels grays;
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 50; ++x) {
                    const std::uint8_t* pixel = conversion.Source.ScanLine(y) + 3 * x;
                    grays.push_back(static_cast<std::uint8_t>(
                        ApplyContrast((pixel[0] + pixel[1] + pixel[2]) / 3 - 20, 130)));
                }
            }
            const TLevels q = Dither(grays, 50, 30, levels, mode);
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 50; ++x) {
                    const auto i = static_cast<std::size_t>(y * 50 + x);
                    ASSERT_EQ(conversion.LevelData[i], levels - 1 - q[i]) << DitherModeName(mode);
                    const int shade = ShadeOf(q[i], levels);
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(conversion.Destination.ScanLine(y)[3 * x + c], shade);
                        for (int d = 0; d < 4; ++d) {
                            ASSERT_EQ(conversion.Preview.ScanLine(2 * y + d / 2)[3 * (2 * x + d % 2) + c],
                                      shade);
                        }
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace dithora
