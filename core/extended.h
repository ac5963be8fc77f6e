#pragma once
// The 80-bit extended format's arithmetic, carried out exactly on integers: a 64-bit significand with
// an explicit integer bit, every result rounded to nearest, ties to even, as the x87 FPU rounds it.
// The gray-level quantiser and the RLE percentage are defined in this format; long double is it only
// on some compilers and machines, so neither uses floating point.

#include <cstdint>

namespace dithora {

// Operands up to 64 bits times 64 bits, and quotients placed in a 128-bit dividend.
__extension__ typedef unsigned __int128 TUint128;

// A non-negative value Significand x 2^Exponent. A non-zero value has the significand's top bit set
// (64 significant bits); zero is {0, 0}.
struct TExtended {
    std::uint64_t Significand;
    int Exponent;
    friend bool operator==(const TExtended&, const TExtended&) = default;
};

// A value of either sign: the x87 format keeps the sign apart from the magnitude, and rounding to
// nearest is symmetric about zero.
struct TSignedExtended {
    bool Negative;
    TExtended Magnitude;
};

// value x 2^exponent rounded to 64 significant bits. inexactBelow says that the true value lies
// strictly above value x 2^exponent by less than one unit of value's last bit (the remainder of a
// division); it can decide a tie only, and only when value has more than 64 bits.
TExtended RoundToExtended(TUint128 value, int exponent, bool inexactBelow = false);

// The integer n, exactly.
TExtended ExtendedOf(std::uint64_t n);

// round(x x n): the product is exact in 128 bits, then rounded.
TExtended Multiply(TExtended x, std::uint64_t n);

// round(n / divisor); divisor must not be zero (std::domain_error).
TExtended Divide(std::uint64_t n, TExtended divisor);

// round(n - x). The difference is formed exactly on the grid of x's last bit, which must hold n
// below 2^128 (x's exponent down to -64 for any n, further for smaller n); std::domain_error
// otherwise.
TSignedExtended Subtract(std::uint64_t n, TExtended x);

// The integer part (truncation toward zero) of a magnitude below 2^64; std::overflow_error above.
std::uint64_t TruncateToInteger(TExtended x);

} // namespace dithora
