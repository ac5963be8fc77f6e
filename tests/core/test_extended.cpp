// The exact 80-bit arithmetic on its own: rounding at the 64-bit boundary, and on x86, where long
// double is the format itself, agreement with the FPU on seeded random operands.
#include "core/extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <stdexcept>

namespace dithora {
namespace {

// The smallest normalised significand. A value is Significand x 2^Exponent, so {Top, -63} is 1 and
// {Top, 1} is 2^64.
constexpr std::uint64_t Top = std::uint64_t{1} << 63;

TEST(RoundToExtended, NearestTiesToEvenWithCarryAndStickyBits) {
    struct Case {
        const char* What;
        TUint128 Value;
        bool InexactBelow;
        TExtended Expected;
    };
    const TUint128 one = TUint128{1} << 64; // 2^64: one bit too many, so bit 0 is the one dropped
    // 5 is 101 in binary, so it moves up 61 places and the exponent drops to match. 2^65 - 1 is 65
    // ones: dropping the last leaves a tie on an odd significand, which rounds up to 2^64 and is
    // stored as Top with exponent 2.
    const Case cases[] = {
        {"zero", 0, false, {0, 0}},
        {"small values are normalised", 5, false, {0xA000000000000000ULL, -61}},
        {"tie rounds to even (down)", one | 1, false, {Top, 1}},
        {"tie rounds to even (up)", one | 3, false, {Top + 2, 1}},
        {"a remainder below breaks the tie upward", one | 1, true, {Top + 1, 1}},
        {"carry out of 64 bits", (TUint128{1} << 65) - 1, false, {Top, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToExtended(c.Value, 0, c.InexactBelow), c.Expected) << c.What;
    }
}

TEST(ExtendedArithmetic, EdgesAndRefusals) {
    EXPECT_EQ(ExtendedOf(1), (TExtended{Top, -63}));
    EXPECT_EQ(Divide(0, ExtendedOf(3)), (TExtended{0, 0}));
    EXPECT_THROW(static_cast<void>(Divide(1, TExtended{0, 0})), std::domain_error);
    // 1 - 3 is -2: the sign has its own flag, so the magnitude truncates to 2.
    const TSignedExtended negative = Subtract(1, ExtendedOf(3));
    EXPECT_TRUE(negative.Negative);
    EXPECT_EQ(TruncateToInteger(negative.Magnitude), 2u);
    EXPECT_EQ(TruncateToInteger(Divide(7, ExtendedOf(2))), 3u);
    // 2^63 x 2^-200 is below one and gives 0, while {Top, 1} on the next line needs a 65th bit and
    // must throw, not wrap.
    EXPECT_EQ(TruncateToInteger(TExtended{Top, -200}), 0u);
    EXPECT_THROW(static_cast<void>(TruncateToInteger(TExtended{Top, 1})), std::overflow_error);
    EXPECT_THROW(static_cast<void>(Subtract(1, TExtended{Top, -200})), std::domain_error);
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
long double AsLongDouble(TExtended x) {
    // A 64-bit significand fits a long double exactly and ldexp only moves the exponent, so no
    // rounding here can hide a difference.
    return std::ldexp(static_cast<long double>(x.Significand), x.Exponent);
}

TEST(ExtendedArithmetic, AgreesWithX87LongDouble) {
    std::mt19937_64 random(80);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = random() >> (random() % 64);
        // The random shifts give operands of many bit lengths. They can also leave 0, which Divide
        // refuses as a divisor.
        const std::uint64_t b = std::max<std::uint64_t>(1, random() >> (random() % 64));
        const std::uint64_t n = random() >> (random() % 60);
        const volatile long double quotient = static_cast<long double>(a) / static_cast<long double>(b);
        const TExtended q = Divide(a, ExtendedOf(b));
        ASSERT_EQ(AsLongDouble(q), quotient) << a << " / " << b;
        // The product starts from the rounded quotient on both sides, so each step is checked on
        // equal operands.
        const volatile long double product = quotient * static_cast<long double>(n % 1000);
        const TExtended p = Multiply(q, n % 1000);
        ASSERT_EQ(AsLongDouble(p), product) << a << " / " << b << " x " << n % 1000;
        // Subtract throws for a tiny non-zero operand such as {Top, -200}, so such products are
        // left out here.
        if (p.Significand == 0 || p.Exponent >= -64) {
            const volatile long double difference = static_cast<long double>(n) - product;
            const TSignedExtended d = Subtract(n, p);
            ASSERT_EQ(d.Negative ? -AsLongDouble(d.Magnitude) : AsLongDouble(d.Magnitude), difference)
                << n << " - " << a << " / " << b << " x " << n % 1000;
        }
    }
}
#endif

} // namespace
} // namespace dithora
