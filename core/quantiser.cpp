#include "core/quantiser.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace dithora {

namespace {

// Products of a 64-bit significand with a small integer need up to 95 bits, and the division below
// works on a 128-bit dividend, so the emulation runs on 128-bit unsigned integers.
__extension__ typedef unsigned __int128 TUint128;

// The extended value nearest to 0.01 (exponent field 0x3FF8, so 1.xxx x 2^-7): slightly below 0.01.
constexpr TExtended OneHundredth{0xA3D70A3D70A3D70AULL, -70};

int BitLength(TUint128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high != 0) {
        return 128 - std::countl_zero(high);
    }
    return 64 - std::countl_zero(static_cast<std::uint64_t>(value));
}

// Rounds value x 2^exponent to 64 significant bits, to nearest, ties to even. inexactBelow says that
// the true value lies strictly above value x 2^exponent by less than one unit of value's last bit
// (the remainder of a division); it only matters when value has more than 64 bits. value must be
// non-zero.
TExtended RoundToExtended(TUint128 value, int exponent, bool inexactBelow = false) {
    const int length = BitLength(value);
    if (length <= 64) {
        const int shift = 64 - length;
        return {static_cast<std::uint64_t>(value << shift), exponent - shift};
    }
    const int shift = length - 64;
    auto significand = static_cast<std::uint64_t>(value >> shift);
    const TUint128 dropped = value & ((TUint128{1} << shift) - 1);
    const TUint128 half = TUint128{1} << (shift - 1);
    const bool roundUp = dropped > half || (dropped == half && (inexactBelow || (significand & 1) != 0));
    exponent += shift;
    if (roundUp) {
        ++significand;
        if (significand == 0) { // carried out of 64 bits: 2^64 is 2^63 x 2
            significand = 1ULL << 63;
            ++exponent;
        }
    }
    return {significand, exponent};
}

// Truncates toward zero; the callers only hold magnitudes below 2^31.
int TruncateMagnitude(TExtended value) {
    if (value.Exponent >= 0) {
        return static_cast<int>(value.Significand << value.Exponent);
    }
    if (value.Exponent <= -64) {
        return 0;
    }
    return static_cast<int>(value.Significand >> -value.Exponent);
}

// trunc(round(v x k)) for a magnitude v.
int MultiplyTruncated(unsigned magnitude, TExtended k) {
    if (magnitude == 0) {
        return 0;
    }
    return TruncateMagnitude(RoundToExtended(TUint128{magnitude} * k.Significand, k.Exponent));
}

// trunc(round(v / k)) for a magnitude v.
int DivideTruncated(unsigned magnitude, TExtended k) {
    if (magnitude == 0) {
        return 0;
    }
    // Place the dividend's top bit at bit 127: the quotient by a 64-bit significand then has 64 or
    // 65 bits. Two more quotient bits from the remainder give at least 66, enough to round, and the
    // final remainder tells whether anything non-zero lies below them.
    const int shift = 128 - BitLength(magnitude);
    const TUint128 dividend = TUint128{magnitude} << shift;
    TUint128 quotient = dividend / k.Significand;
    TUint128 remainder = dividend % k.Significand; // < 2^64, so 4 x remainder fits
    remainder <<= 2;
    quotient = (quotient << 2) | (remainder / k.Significand);
    remainder %= k.Significand;
    return TruncateMagnitude(RoundToExtended(quotient, -shift - 2 - k.Exponent, remainder != 0));
}

// Rounding to nearest is symmetric about zero and so is truncation, so a negative operand gives the
// negated result of its magnitude.
int SignedMultiplyTruncated(int v, TExtended k) {
    const int result = MultiplyTruncated(static_cast<unsigned>(std::abs(v)), k);
    return v < 0 ? -result : result;
}

int SignedDivideTruncated(int v, TExtended k) {
    const int result = DivideTruncated(static_cast<unsigned>(std::abs(v)), k);
    return v < 0 ? -result : result;
}

int ClampContrast(int contrast) {
    return std::clamp(contrast, MinContrast, MaxContrast);
}

} // namespace

TExtended ContrastFactor(int contrast) {
    contrast = ClampContrast(contrast);
    return RoundToExtended(TUint128{static_cast<unsigned>(contrast)} * OneHundredth.Significand,
                           OneHundredth.Exponent);
}

int ApplyContrast(int v, int contrast) {
    v = std::clamp(v, MinShiftedGray, MaxShiftedGray);
    const TExtended k = ContrastFactor(contrast);
    if (v > 127) {
        v = SignedMultiplyTruncated(v, k);
    }
    // Deliberately tests the value step 3 left: a bright value pushed below 128 is divided as well.
    if (v < 128) {
        v = SignedDivideTruncated(v, k);
    }
    return std::clamp(v, 0, 255);
}

} // namespace dithora
