#pragma once
// The dithering kernels, written once for two kinds of pixel access: an array of grays in and shade
// indices out (Dither), and the conversion's picture in and its levels and shades out, in the same
// pass (TConversionState::ConvertImage). A kernel reads a row's grays through Pixels::Gray(x) after
// Pixels::StartRow(y) and hands each chosen shade index (0 darkest) to Pixels::Put<Ahead>(x, q),
// Ahead being the direction of the row's walk (1 left to right, -1 right to left), every pixel of a
// row exactly once, in walking order; or, where the walk along the row only looks up, all of the
// row's at once to Pixels::PutRow(shades), shades[x] being pixel x's. Pixels::EndRow(y) follows the
// row.

#include "core/shade.h"
#include "core/vector_support.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace dithora::dither_kernels {

// The shades of one level count: shade q is q x Step, the lightest MaxShade (252 for 8 levels).
struct TShades {
    explicit TShades(int colorCount)
        : Count(colorCount), Step(ShadeOfLevel(colorCount - 2, colorCount)),
          MaxShade(ShadeOfLevel(0, colorCount)) {}
    int Count;
    int Step;
    int MaxShade;
};

// The recursive 8 x 8 Bayer matrix, indexed [x & 7][y & 7]: thresholds 0..63, each once.
constexpr std::array<std::array<int, 8>, 8> Bayer8 = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Between the shades q x Step and (q + 1) x Step around a gray v, the lighter one is taken where
// the remainder r = v - q x Step passes the threshold: r / Step > (t' + 1/2) / 64 for the matrix
// entry t and t' = clamp(t, 1, 62), so a flat gray gets the lighter shade at n = round(64 r / Step)
// of the 64 places, except that n = 1 becomes 0 and n = 63 becomes 64. A lone dot (or hole) in an
// 8 x 8 tile is the one pattern seen as a speck rather than a tint: blurred as the eye blurs a
// small screen (a Gaussian of one pixel), its texture is about twice the 1/64 step it corrects, so
// a gray that close to a shade shows the shade itself. Grays above the lightest shade take it.
template <class Pixels> void Ordered(Pixels pixels, int width, int height, const TShades& shades) {
    // For each gray v, its lower shade index q and 128 x r (r = how far v is above that shade), as
    // one entry 16 x (128 x r) + q: since q < 16, entry > 16 x t + 15 exactly when 128 x r > t, so
    // one load and one comparison a pixel choose between the two shades.
    std::array<int, 256> entry{};
    for (int v = 0; v < 256; ++v) {
        const int clamped = std::min(v, shades.MaxShade);
        const int q = std::min(clamped / shades.Step, shades.Count - 1);
        entry[static_cast<std::size_t>(v)] = 16 * 128 * (clamped - q * shades.Step) + q;
    }
    // 16 x (2t' + 1) x Step + 15, indexed [y & 7][x & 7]
    std::array<std::array<int, 8>, 8> threshold{};
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            threshold[y][x] = 16 * (2 * std::clamp(Bayer8[x][y], 1, 62) + 1) * shades.Step + 15;
        }
    }
    const auto choose = [&](int x, const std::array<int, 8>& row, std::size_t column) {
        const int e = entry[pixels.Gray(x)];
        pixels.template Put<1>(x, (e & 15) + (e > row[column] ? 1 : 0));
    };
    for (int y = 0; y < height; ++y) {
        const auto& row = threshold[static_cast<std::size_t>(y & 7)];
        pixels.StartRow(y);
        int x = 0;
        // Eight pixels a step, so each one's threshold is a fixed place in the row of thresholds.
        for (; x + 8 <= width; x += 8) {
            for (std::size_t column = 0; column < 8; ++column) {
                choose(x + static_cast<int>(column), row, column);
            }
        }
        for (; x < width; ++x) {
            choose(x, row, static_cast<std::size_t>(x & 7));
        }
        pixels.EndRow(y);
    }
}

// Error diffusion works in fixed point: values and errors in 1/16 gray units. A value is the
// pixel's gray plus the error diffused into it, clamped to 0..16 x MaxShade before its shade is
// chosen: a gray the shades can't show (253..255 with 8 levels) must not pile up an error that
// spills into its neighbours. The shade is the nearest one, ties to the lighter.
constexpr int Fraction = 16;

// What a value before clamping (a "raw" value) leads to, looked up rather than worked out, since
// each pixel's lookup waits for the error of the pixel before it. A raw value is 16 x gray plus
// the errors diffused into it. Every error is within half a shade step (unit / 2, unit = 16 x Step)
// of zero, and a pixel's incoming shares add up to at most one whole error plus their rounding
// (under 6 for Floyd-Steinberg's four shares, 0 for Atkinson's exact eighths), so raw values lie
// within unit / 2 + Margin of 0..16 x 255.
constexpr int Margin = 16;

// The raw values of one level count, as constants so the tables below are made once, by the
// compiler.
template <int ColorCount> struct TRawRange {
    static constexpr int Step = ShadeOfLevel(ColorCount - 2, ColorCount);
    static constexpr int Unit = Fraction * Step;
    static constexpr int Top = Fraction * ShadeOfLevel(0, ColorCount);
    static constexpr int Lowest = -(Unit / 2) - Margin; // the raw value of entry 0
    static constexpr int Count = Fraction * 255 + Unit / 2 + Margin - Lowest + 1;

    static constexpr int Clamped(int raw) { return std::clamp(raw, 0, Top); }
    // The nearest shade of a clamped value, ties to the lighter.
    static constexpr int Nearest(int value) { return (value + Unit / 2) / Unit; }
};

// The carry from one pixel to the next (Floyd-Steinberg's 7/16, Atkinson's eighth) is kept as the
// byte distance it moves the next pixel's lookup, plus CarryBias so it is never negative: the next
// lookup is then one load whose address is the sum of two registers, unscaled, and the carry it
// loads is zero-extended, the quickest dependent load there is (measured on Zen 5: 4 cycles; a
// sign extension, a scaled index or an add before the load each cost one more).
constexpr int CarryBias = 8192;

// Entries of at most 16 bits: a carry's byte distance must fit with its bias.
constexpr std::uint16_t BiasedCarry(int bytes) {
    if (bytes + CarryBias < 0 || bytes + CarryBias > 0xffff) {
        throw "a carry's byte distance does not fit 16 bits";
    }
    return static_cast<std::uint16_t>(bytes + CarryBias);
}

// Floyd-Steinberg's shares of an error: each rounded down (arithmetic shifts) but the last, which
// takes the rest so the whole error is passed on. |error| <= unit / 2 <= 2040, so 7 x error and every
// share fit 16 bits.
constexpr int SevenSixteenths(int error) {
    return (7 * error) >> 4;
}
constexpr int ThreeSixteenths(int error) {
    return (3 * error) >> 4;
}
constexpr int FiveSixteenths(int error) {
    return (5 * error) >> 4;
}
constexpr int TheRestSixteenth(int error) {
    return error - SevenSixteenths(error) - ThreeSixteenths(error) - FiveSixteenths(error);
}

// Floyd-Steinberg's entries: what the walk along a row needs, the 7/16 for the next pixel, and the
// error with the shade index (0..7) in its low 4 bits, 16 x error + shade, from which the row's shares
// for the row below are worked out once the row is done.
struct TDiffusion {
    // 7/16, to the next pixel of the row, as a biased carry (BiasedCarry) in bytes of the table.
    std::uint16_t SevenInBytes;
    std::int16_t ErrorAndShade;
};

template <int ColorCount>
constexpr std::array<TDiffusion, TRawRange<ColorCount>::Count> MakeDiffusionTable() {
    using Range = TRawRange<ColorCount>;
    static_assert(16 * (Range::Unit / 2) + 15 <= 0x7fff, "16 x error + shade must fit 16 bits");
    std::array<TDiffusion, Range::Count> table{};
    for (int i = 0; i < Range::Count; ++i) {
        const int value = Range::Clamped(Range::Lowest + i);
        const int q = Range::Nearest(value);
        const int error = value - q * Range::Unit;
        table[static_cast<std::size_t>(i)] = {
            BiasedCarry(SevenSixteenths(error) * static_cast<int>(sizeof(TDiffusion))),
            static_cast<std::int16_t>(16 * error + q)};
    }
    return table;
}

template <int ColorCount> inline constexpr auto DiffusionTable = MakeDiffusionTable<ColorCount>();

// Atkinson's entries: the eighth of the error passed to each of six neighbours, as a biased carry
// (BiasedCarry) in bytes of the table for the next pixels' lookups, and with the shade index in its
// low 4 bits, 16 x share + shade, for the rows below (|share| <= 255, so that fits 16 bits).
struct TAtkinsonEntry {
    std::uint16_t ShareInBytes;
    std::int16_t ShareAndShade;
};

template <int ColorCount>
constexpr std::array<TAtkinsonEntry, TRawRange<ColorCount>::Count> MakeAtkinsonTable() {
    using Range = TRawRange<ColorCount>;
    std::array<TAtkinsonEntry, Range::Count> table{};
    for (int i = 0; i < Range::Count; ++i) {
        const int value = Range::Clamped(Range::Lowest + i);
        const int q = Range::Nearest(value);
        const int share = (value - q * Range::Unit) / 8;
        table[static_cast<std::size_t>(i)] = {BiasedCarry(share * static_cast<int>(sizeof(TAtkinsonEntry))),
                                              static_cast<std::int16_t>(16 * share + q)};
    }
    return table;
}

template <int ColorCount> inline constexpr auto AtkinsonTable = MakeAtkinsonTable<ColorCount>();

// Calls action with the level count as a constant (std::integral_constant), so the kernels' tables
// and shade arithmetic are fixed at compile time. colorCount is 2, 4 or 8.
template <class Action> void WithColorCount(int colorCount, Action&& action) {
    switch (colorCount) {
    case 2:
        action(std::integral_constant<int, 2>{});
        return;
    case 4:
        action(std::integral_constant<int, 4>{});
        return;
    default:
        action(std::integral_constant<int, 8>{});
        return;
    }
}

// Holds a value as computed: the compiler may not fold later arithmetic into how it was made. The
// error diffusion's lookup address is the pixel's own part (known early) plus the carry from the
// pixel before (known late); kept apart, the carry's wait is the load alone. Only an optimisation:
// without GNU inline assembly it does nothing.
template <class T> inline void KeepInRegister(T& value) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
    asm("" : "+r"(value));
#else
    (void)value;
#endif
}

// The biased carry (BiasedCarry) stored at address from + carry, zero-extended, loaded with that sum
// as the load's own address. The address is an integer because a lookup's own part is the entry
// address less the bias, which may lie outside the table. The tables are never written, so the
// assembly needs no memory operand to stay ordered with stores.
inline std::uintptr_t LoadCarry(std::uintptr_t from, std::uintptr_t carry) {
#if defined(__GNUC__) && defined(__x86_64__)
    std::uintptr_t next;
    asm("movzwl (%1,%2), %k0" : "=r"(next) : "r"(from), "r"(carry));
    return next;
#else
    std::uint16_t next;
    std::memcpy(&next, reinterpret_cast<const void*>(from + carry), sizeof next);
    return next;
#endif
}

// The byte address of a table's entry of raw value 0, less CarryBias: a lookup's own part.
template <int ColorCount, class Entry, std::size_t Count>
std::uintptr_t LookupOrigin(const std::array<Entry, Count>& table) {
    return reinterpret_cast<std::uintptr_t>(table.data()) -
           static_cast<std::uintptr_t>(TRawRange<ColorCount>::Lowest * static_cast<int>(sizeof(Entry))) -
           CarryBias;
}

// The byte distance of raw value change raw in a table of Entry, as a lookup address part.
template <class Entry> std::uintptr_t EntryBytes(int raw) {
    return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(raw) *
                                       static_cast<std::intptr_t>(sizeof(Entry)));
}

// 16-bit lanes, as many as a vector holds, for the passes over a finished row below: written with
// the compiler's generic vectors, which become the vector instructions of the function they are
// inlined into (SSE2 in any x86-64 function, AVX2 in one compiled for it). Every value they hold
// fits 16 bits.
template <int Lanes> struct TLanes;
template <> struct TLanes<8> {
    typedef std::int16_t Shorts __attribute__((vector_size(16)));
    typedef std::uint8_t Bytes __attribute__((vector_size(8)));
};
template <> struct TLanes<16> {
    typedef std::int16_t Shorts __attribute__((vector_size(32)));
    typedef std::uint8_t Bytes __attribute__((vector_size(16)));
};

template <class Vector, class T> [[gnu::always_inline]] inline void LoadLanes(Vector& lanes, const T* at) {
    std::memcpy(&lanes, at, sizeof lanes);
}
template <class Vector, class T> [[gnu::always_inline]] inline void StoreLanes(T* at, const Vector& lanes) {
    std::memcpy(at, &lanes, sizeof lanes);
}

// The shade indices of a finished row's fields, 16 x error + shade (or share + shade) each.
template <int Lanes>
[[gnu::always_inline]] inline void StoreShades(std::uint8_t* at,
                                               const typename TLanes<Lanes>::Shorts& fields) {
    const typename TLanes<Lanes>::Shorts shades = fields & 15;
    StoreLanes(at, __builtin_convertvector(shades, typename TLanes<Lanes>::Bytes));
}

// A walked row's passing down: below[x] (x in 0..width - 1) becomes what pixel x of the row below
// receives from the row, 5/16 of the error above it, 3/16 of the one ahead of that and the rest of
// the one behind, "ahead" in the walk's direction Ahead; and shades[x] the shade index of pixel x.
// fields[x] is pixel x's 16 x error + shade, with fields[-1] and fields[width] 0 (no pixel there).
template <int Ahead, int Lanes>
[[gnu::always_inline]] inline void PassRowDownIn(const std::int16_t* fields, int width, std::int16_t* below,
                                                 std::uint8_t* shades) {
    using TShorts = typename TLanes<Lanes>::Shorts;
    int x = 0;
    for (; x + Lanes <= width; x += Lanes) {
        TShorts here;
        TShorts ahead;
        TShorts behind;
        LoadLanes(here, fields + x);
        LoadLanes(ahead, fields + x + Ahead);
        LoadLanes(behind, fields + x - Ahead);
        const TShorts error = here >> 4;
        ahead >>= 4;
        behind >>= 4;
        const TShorts theRest = behind - ((7 * behind) >> 4) - ((3 * behind) >> 4) - ((5 * behind) >> 4);
        const TShorts sum = ((5 * error) >> 4) + ((3 * ahead) >> 4) + theRest;
        StoreLanes(below + x, sum);
        StoreShades<Lanes>(shades + x, here);
    }
    for (; x < width; ++x) {
        below[x] = static_cast<std::int16_t>(FiveSixteenths(fields[x] >> 4) +
                                             ThreeSixteenths(fields[x + Ahead] >> 4) +
                                             TheRestSixteenth(fields[x - Ahead] >> 4));
        shades[x] = static_cast<std::uint8_t>(fields[x] & 15);
    }
}

template <int Ahead>
void PassRowDownNarrow(const std::int16_t* fields, int width, std::int16_t* below, std::uint8_t* shades) {
    PassRowDownIn<Ahead, 8>(fields, width, below, shades);
}

#if defined(__x86_64__)
template <int Ahead>
__attribute__((target("avx2"))) void PassRowDownAvx2(const std::int16_t* fields, int width,
                                                     std::int16_t* below, std::uint8_t* shades) {
    PassRowDownIn<Ahead, 16>(fields, width, below, shades);
}
#endif

template <int Ahead>
void PassRowDown(const std::int16_t* fields, int width, std::int16_t* below, std::uint8_t* shades) {
#if defined(__x86_64__)
    static const auto pass = VectorSupport().Avx2 ? PassRowDownAvx2<Ahead> : PassRowDownNarrow<Ahead>;
    pass(fields, width, below, shades);
#else
    PassRowDownNarrow<Ahead>(fields, width, below, shades);
#endif
}

// Floyd-Steinberg: 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below, where "ahead" is
// the direction of the row's walk. Each share is rounded down and the last takes what remains, so
// the whole error is passed on. The 7/16 of a row's last pixel is for the next pixel of the walk:
// in serpentine order that is the pixel below it, where the next row starts, so it goes there
// (with the 5/16 and the 1/16 of the pixel before, that pixel gets 13/16 of an error at most, less
// than an inner pixel's whole one); in plain order the walk jumps back to the far edge and the 7/16
// is dropped. The other shares that fall off the picture's edges are dropped.
template <int ColorCount, class Pixels> class TFloydSteinberg {
public:
    TFloydSteinberg(Pixels& pixels, int width, int height)
        : pixels_(pixels), width_(width), height_(height), above_(static_cast<std::size_t>(width)),
          below_(static_cast<std::size_t>(width)), fields_(static_cast<std::size_t>(width) + 2),
          shades_(static_cast<std::size_t>(width)) {}

    void Run(bool serpentine) {
        for (int y = 0; y < height_; ++y) {
            pixels_.StartRow(y);
            // A copy of the row's pixel access in a local, so the stores it makes are not taken
            // to change the pointers it holds.
            Pixels pixels = pixels_;
            if (serpentine && (y & 1) != 0) {
                Row<-1>(pixels, true);
            } else {
                Row<1>(pixels, serpentine);
            }
            pixels.PutRow(shades_.data());
            pixels.EndRow(y);
            std::swap(above_, below_);
        }
    }

private:
    // One row walked in direction Ahead (1 left to right, -1 right to left). above_[x] holds what
    // the row above passed down to pixel x; below_ receives what this row passes down, and shades_
    // the row's shade indices. turns: whether the walk goes on below the row's last pixel
    // (serpentine order).
    template <int Ahead> void Row(Pixels& pixels, bool turns) {
        const int width = width_;
        const std::int16_t* above = above_.data();
        std::int16_t* fields = fields_.data() + 1; // fields[-1] and fields[width] stay 0
        const std::uintptr_t origin = LookupOrigin<ColorCount>(DiffusionTable<ColorCount>);
        // The 7/16 of the pixel before, a biased carry. The walk only looks up: each lookup waits
        // for the one before, and everything else is left to PassRowDown, many pixels a step.
        std::uintptr_t carry = BiasedCarry(0);
        int x = Ahead > 0 ? 0 : width - 1;
        for (int k = 0; k < width; ++k, x += Ahead) {
            // Where to look from is known before the carry comes.
            std::uintptr_t from = origin + EntryBytes<TDiffusion>(Fraction * pixels.Gray(x) + above[x]);
            KeepInRegister(from);
            const std::uintptr_t next = LoadCarry(from, carry);
            fields[x] = reinterpret_cast<const TDiffusion*>(from + carry)->ErrorAndShade;
            carry = next;
        }
        std::int16_t* below = below_.data();
        PassRowDown<Ahead>(fields, width, below, shades_.data());
        // The 7/16 of the row's last pixel (x - Ahead) goes on below it when the walk turns there.
        if (turns) {
            const int last = x - Ahead;
            below[last] = static_cast<std::int16_t>(below[last] + SevenSixteenths(fields[last] >> 4));
        }
    }

    Pixels& pixels_;
    int width_;
    int height_;
    std::vector<std::int16_t> above_;
    std::vector<std::int16_t> below_;
    std::vector<std::int16_t> fields_;
    std::vector<std::uint8_t> shades_;
};

template <int ColorCount, class Pixels>
void FloydSteinberg(Pixels& pixels, int width, int height, bool serpentine) {
    if (width <= 0 || height <= 0) {
        return; // no pixel to walk
    }
    TFloydSteinberg<ColorCount, Pixels>(pixels, width, height).Run(serpentine);
}

// What a row of Atkinson's passes on, once the row is done: fromAbove[x] (x in 0..width - 1)
// becomes the shares the pixel below pixel x gets from this row and the one above it, and shades[x]
// the shade index of pixel x. fields and fieldsAbove hold the two rows' 16 x share + shade, each
// with entries -1 and width 0 (no pixel there).
template <int Lanes>
[[gnu::always_inline]] inline void PassAtkinsonRowDownIn(const std::int16_t* fields,
                                                         const std::int16_t* fieldsAbove, int width,
                                                         std::int16_t* fromAbove, std::uint8_t* shades) {
    using TShorts = typename TLanes<Lanes>::Shorts;
    int x = 0;
    for (; x + Lanes <= width; x += Lanes) {
        TShorts behind;
        TShorts here;
        TShorts ahead;
        TShorts above;
        LoadLanes(behind, fields + x - 1);
        LoadLanes(here, fields + x);
        LoadLanes(ahead, fields + x + 1);
        LoadLanes(above, fieldsAbove + x);
        StoreLanes(fromAbove + x, (behind >> 4) + (here >> 4) + (ahead >> 4) + (above >> 4));
        StoreShades<Lanes>(shades + x, here);
    }
    for (; x < width; ++x) {
        fromAbove[x] = static_cast<std::int16_t>((fields[x - 1] >> 4) + (fields[x] >> 4) +
                                                 (fields[x + 1] >> 4) + (fieldsAbove[x] >> 4));
        shades[x] = static_cast<std::uint8_t>(fields[x] & 15);
    }
}

inline void PassAtkinsonRowDownNarrow(const std::int16_t* fields, const std::int16_t* fieldsAbove, int width,
                                      std::int16_t* fromAbove, std::uint8_t* shades) {
    PassAtkinsonRowDownIn<8>(fields, fieldsAbove, width, fromAbove, shades);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline void PassAtkinsonRowDownAvx2(const std::int16_t* fields,
                                                                    const std::int16_t* fieldsAbove,
                                                                    int width, std::int16_t* fromAbove,
                                                                    std::uint8_t* shades) {
    PassAtkinsonRowDownIn<16>(fields, fieldsAbove, width, fromAbove, shades);
}
#endif

inline void PassAtkinsonRowDown(const std::int16_t* fields, const std::int16_t* fieldsAbove, int width,
                                std::int16_t* fromAbove, std::uint8_t* shades) {
#if defined(__x86_64__)
    static const auto pass = VectorSupport().Avx2 ? PassAtkinsonRowDownAvx2 : PassAtkinsonRowDownNarrow;
    pass(fields, fieldsAbove, width, fromAbove, shades);
#else
    PassAtkinsonRowDownNarrow(fields, fieldsAbove, width, fromAbove, shades);
#endif
}

// Atkinson: an eighth of the error (rounded toward zero) to each of the next two pixels of the row,
// the three below and the one two rows below; the other quarter is dropped, which keeps flat areas
// clean at the cost of the extreme grays.
template <int ColorCount, class Pixels> void Atkinson(Pixels pixels, int width, int height) {
    using Entry = TAtkinsonEntry;
    // Two biased carries are added into a lookup address: the share of the pixel before and that of
    // the one before it.
    const std::uintptr_t origin = LookupOrigin<ColorCount>(AtkinsonTable<ColorCount>) - CarryBias;
    // The last two rows' 16 x share + shade, one entry spare either side (always 0) for the
    // neighbours off the picture.
    const std::size_t span = static_cast<std::size_t>(width) + 2;
    std::vector<std::int16_t> rowFields(span), fieldsAbove(span);
    std::vector<std::int16_t> fromAbove(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> shades(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        pixels.StartRow(y);
        const std::int16_t* up = fromAbove.data();
        std::int16_t* fields = rowFields.data() + 1;
        std::uintptr_t previous = BiasedCarry(0); // the share of the pixel before
        std::uintptr_t beforeThat = BiasedCarry(0);
        // The walk only looks up; each lookup waits for the one before.
        for (int x = 0; x < width; ++x) {
            // Where to look from is known before the share before comes.
            std::uintptr_t from = origin + EntryBytes<Entry>(Fraction * pixels.Gray(x) + up[x]) + beforeThat;
            KeepInRegister(from);
            const std::uintptr_t next = LoadCarry(from, previous);
            fields[x] = reinterpret_cast<const Entry*>(from + previous)->ShareAndShade;
            beforeThat = previous;
            previous = next;
        }
        PassAtkinsonRowDown(fields, fieldsAbove.data() + 1, width, fromAbove.data(), shades.data());
        pixels.PutRow(shades.data());
        pixels.EndRow(y);
        std::swap(rowFields, fieldsAbove);
    }
}

} // namespace dithora::dither_kernels
