#include "core/quantiser.h"

#include <algorithm>
#include <cstdlib>

namespace dithora {

namespace {

// The extended value nearest to 0.01 (exponent field 0x3FF8, so 1.xxx x 2^-7): slightly below 0.01.
constexpr TExtended OneHundredth{0xA3D70A3D70A3D70AULL, -70};

// trunc(round(v x k)) and trunc(round(v / k)). Rounding to nearest is symmetric about zero and so is
// truncation, so a negative v gives the negated result of its magnitude; the magnitudes stay below
// 2^31.
int SignedMultiplyTruncated(int v, TExtended k) {
    const auto result = static_cast<int>(TruncateToInteger(Multiply(k, static_cast<unsigned>(std::abs(v)))));
    return v < 0 ? -result : result;
}

int SignedDivideTruncated(int v, TExtended k) {
    const auto result = static_cast<int>(TruncateToInteger(Divide(static_cast<unsigned>(std::abs(v)), k)));
    return v < 0 ? -result : result;
}

int ClampContrast(int contrast) {
    return std::clamp(contrast, MinContrast, MaxContrast);
}

} // namespace

TExtended ContrastFactor(int contrast) {
    contrast = ClampContrast(contrast);
    return Multiply(OneHundredth, static_cast<unsigned>(contrast));
}

int ApplyContrast(int v, int contrast) {
    v = std::clamp(v, MinShiftedGray, MaxShiftedGray);
    const TExtended k = ContrastFactor(contrast);
    if (v > 127) {
        v = SignedMultiplyTruncated(v, k);
    }
    // Deliberately tests the multiplied value: a bright value pushed below 128 is divided as well.
    if (v < 128) {
        v = SignedDivideTruncated(v, k);
    }
    return std::clamp(v, 0, 255);
}

} // namespace dithora
