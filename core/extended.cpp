#include "core/extended.h"

#include <bit>
#include <stdexcept>

namespace dithora {

namespace {

int BitLength(TUint128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high != 0) {
        return 64 + std::bit_width(high);
    }
    return std::bit_width(static_cast<std::uint64_t>(value));
}

} // namespace

TExtended RoundToExtended(TUint128 value, int exponent, bool inexactBelow) {
    const int length = BitLength(value);
    if (length == 0) {
        return {0, 0};
    }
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
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return {significand, exponent};
}

TExtended ExtendedOf(std::uint64_t n) {
    return RoundToExtended(n, 0);
}

TExtended Multiply(TExtended x, std::uint64_t n) {
    return RoundToExtended(TUint128{x.Significand} * n, x.Exponent);
}

TExtended Divide(std::uint64_t n, TExtended divisor) {
    if (divisor.Significand == 0) {
        throw std::domain_error("extended division by zero");
    }
    if (n == 0) {
        return {0, 0};
    }
    // Place the dividend's top bit at bit 127: the quotient by a 64-bit significand whose top bit is
    // set then has 64 or 65 bits. Two more quotient bits from the remainder give at least 66, enough
    // to round, and the final remainder tells whether anything non-zero lies below them.
    const int shift = 128 - BitLength(n);
    const TUint128 dividend = TUint128{n} << shift;
    TUint128 quotient = dividend / divisor.Significand;
    TUint128 remainder = dividend % divisor.Significand; // < 2^64, so 4 x remainder fits
    remainder <<= 2;
    quotient = (quotient << 2) | (remainder / divisor.Significand);
    remainder %= divisor.Significand;
    return RoundToExtended(quotient, -shift - 2 - divisor.Exponent, remainder != 0);
}

TSignedExtended Subtract(std::uint64_t n, TExtended x) {
    if (x.Significand == 0) {
        return {false, ExtendedOf(n)};
    }
    // Both operands on the grid of x's last bit, or of units when x is coarser: then the difference
    // is exact before its one rounding.
    const int grid = x.Exponent < 0 ? -x.Exponent : 0;
    if (grid >= 128 || (n != 0 && BitLength(n) + grid > 128) || x.Exponent > 64) {
        throw std::domain_error("extended subtraction outside the 128-bit grid");
    }
    const TUint128 minuend = TUint128{n} << grid;
    const TUint128 subtrahend = TUint128{x.Significand} << (x.Exponent > 0 ? x.Exponent : 0);
    const bool negative = subtrahend > minuend;
    const TUint128 magnitude = negative ? subtrahend - minuend : minuend - subtrahend;
    return {negative, RoundToExtended(magnitude, -grid)};
}

std::uint64_t TruncateToInteger(TExtended x) {
    if (x.Significand == 0 || x.Exponent <= -64) {
        return 0;
    }
    if (x.Exponent > 0) {
        throw std::overflow_error("extended value beyond 64-bit integers");
    }
    return x.Exponent == 0 ? x.Significand : x.Significand >> -x.Exponent;
}

} // namespace dithora
