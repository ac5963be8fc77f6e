#include "core/quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace dithora {
namespace {

struct TContrastCase {
    int Contrast;
    int Results[8]; // for v = 0, 64, 127, 128, 150, 160, 192, 255
};

constexpr int Grays[8] = {0, 64, 127, 128, 150, 160, 192, 255};

constexpr TContrastCase ContrastCases[] = {
    {80, {0, 80, 158, 127, 148, 158, 153, 203}},  {90, {0, 71, 141, 127, 135, 144, 172, 229}},
    {100, {0, 64, 127, 128, 150, 160, 192, 255}}, {110, {0, 58, 115, 140, 165, 176, 211, 255}},
    {150, {0, 42, 84, 192, 225, 240, 255, 255}},  {200, {0, 32, 63, 255, 255, 255, 255, 255}},
};

TEST(ApplyContrast, MatchesTheReferenceTable) {
    for (const TContrastCase& row : ContrastCases) {
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(ApplyContrast(Grays[i], row.Contrast), row.Results[i])
                << "contrast " << row.Contrast << ", v " << Grays[i];
        }
    }
}

TEST(ApplyContrast, ContrastHundredKeepsEveryGrayAndClampsTheRest) {
    for (int v = MinShiftedGray; v <= MaxShiftedGray; ++v) {
        EXPECT_EQ(ApplyContrast(v, 100), std::clamp(v, 0, 255)) << "v " << v;
    }
}

TEST(ApplyContrast, EdgeCases) {
    // Below 100 the curve folds back: 127 is divided up to 158, while 128 x k = 102.39.. truncates to
    // 102, which is below 128 and so divided as well: 102 / k = 127.5.. -> 127.
    EXPECT_EQ(ApplyContrast(127, 80), 158);
    EXPECT_EQ(ApplyContrast(128, 80), 127);
    // k at contrast 80 lies just below 0.8, so 150 x k truncates to 119 and 119 / k to 148, not 150.
    EXPECT_EQ(ApplyContrast(150, 80), 148);
    EXPECT_EQ(ApplyContrast(255, 80), 203);
    // Brightness -255 on white: 0 stays 0; large negative values clamp to 0.
    EXPECT_EQ(ApplyContrast(0, 80), 0);
    EXPECT_EQ(ApplyContrast(-255, 80), 0);
    EXPECT_EQ(ApplyContrast(-1, 200), 0);
    // Brightness 255 on white: 510 clamps to 255 at every contrast, even the lowest.
    EXPECT_EQ(ApplyContrast(510, 80), 255);
}

// The exact factor: 0.01 held below its true value makes k exact only where contrast x 0.01's
// rounding error cancels.
TEST(ContrastFactor, IsExactlyHundredthOnlyForFiveContrasts) {
    __extension__ typedef unsigned __int128 TUint128;
    int exact = 0, below = 0, above = 0;
    for (int c = MinContrast; c <= MaxContrast; ++c) {
        const TExtended k = ContrastFactor(c);
        ASSERT_EQ(k.Significand >> 63, 1u) << "normalised, contrast " << c;
        ASSERT_LT(k.Exponent, 0);
        // k = c / 100  <=>  Significand x 100 = c x 2^-Exponent
        const TUint128 lhs = TUint128{k.Significand} * 100;
        const TUint128 rhs = TUint128{static_cast<unsigned>(c)} << -k.Exponent;
        if (lhs == rhs) {
            ++exact;
            EXPECT_TRUE(c == 100 || c == 125 || c == 150 || c == 175 || c == 200) << "contrast " << c;
        } else if (lhs < rhs) {
            ++below;
        } else {
            ++above;
        }
    }
    EXPECT_EQ(exact, 5);
    EXPECT_EQ(below, 94);
    EXPECT_EQ(above, 22);
    const TExtended k80 = ContrastFactor(80);
    const TUint128 lhs80 = TUint128{k80.Significand} * 100;
    EXPECT_LT(lhs80, TUint128{80} << -k80.Exponent) << "k at 80 is below 0.8";
}

TEST(ContrastCurve, HoldsApplyContrastForEveryInput) {
    for (int c = MinContrast; c <= MaxContrast; c += 7) {
        const auto curve = ContrastCurve(c);
        for (int v = MinShiftedGray; v <= MaxShiftedGray; ++v) {
            ASSERT_EQ(curve[static_cast<std::size_t>(v - MinShiftedGray)], ApplyContrast(v, c))
                << "contrast " << c << ", v " << v;
        }
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// Here long double is the x87 80-bit format, so the hardware gives the reference for the integer
// emulation: every contrast against every input.
int LongDoubleReference(int v, int contrast) {
    volatile long double hundredth = 0.01L; // volatile: computed at run time by the FPU
    const long double k = static_cast<long double>(contrast) * hundredth;
    if (v > 127) {
        v = static_cast<int>(static_cast<long double>(v) * k);
    }
    if (v < 128) {
        v = static_cast<int>(static_cast<long double>(v) / k);
    }
    return std::clamp(v, 0, 255);
}

TEST(ApplyContrast, AgreesWithX87ExtendedPrecisionEverywhere) {
    int mismatches = 0;
    for (int c = MinContrast; c <= MaxContrast; ++c) {
        for (int v = MinShiftedGray; v <= MaxShiftedGray; ++v) {
            const int expected = LongDoubleReference(v, c);
            if (ApplyContrast(v, c) != expected && ++mismatches <= 10) {
                ADD_FAILURE() << "contrast " << c << ", v " << v << ": " << ApplyContrast(v, c)
                              << ", x87 gives " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ContrastFactor, AgreesWithX87ExtendedPrecision) {
    volatile long double hundredth = 0.01L;
    EXPECT_EQ(std::ldexp(static_cast<long double>(0xA3D70A3D70A3D70AULL), -70), hundredth);
    for (int c = MinContrast; c <= MaxContrast; ++c) {
        const long double k = static_cast<long double>(c) * hundredth;
        const TExtended emulated = ContrastFactor(c);
        EXPECT_EQ(std::ldexp(static_cast<long double>(emulated.Significand), emulated.Exponent), k)
            << "contrast " << c;
    }
}
#endif

} // namespace
} // namespace dithora
