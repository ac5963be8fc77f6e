#include "core/dither.h"

#include "core/binary_search.h"
#include "core/shade.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace dithora {

namespace {

struct TModeName {
    TDitherMode Mode;
    std::string_view Name;
};

constexpr TModeName ModeNames[] = {
    {TDitherMode::None, "none"},
    {TDitherMode::Ordered, "ordered"},
    {TDitherMode::FloydSteinberg, "floyd-steinberg"},
    {TDitherMode::Atkinson, "atkinson"},
    {TDitherMode::Dbs, "dbs"},
};

std::size_t RowStart(int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
}

void NoDither(std::span<const std::uint8_t> grays, int colorCount, std::span<std::uint8_t> out) {
    const int levelStep = 256 / colorCount;
    for (std::size_t i = 0; i < grays.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(grays[i] / levelStep);
    }
}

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
// In integers: lighter exactly when 128 x r > (2t' + 1) x Step.
void Ordered(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
             std::span<std::uint8_t> out) {
    // For each gray, the shade index at or below it and 128 x how far the gray lies above that shade.
    std::array<std::uint8_t, 256> lower{};
    std::array<int, 256> above{};
    for (int v = 0; v < 256; ++v) {
        const int shown = std::min(v, shades.MaxShade);
        const int q = std::min(shown / shades.Step, shades.Count - 1);
        lower[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(q);
        above[static_cast<std::size_t>(v)] = 128 * (shown - q * shades.Step);
    }
    for (int y = 0; y < height; ++y) {
        // (2t' + 1) x Step for the row's eight columns.
        std::array<int, 8> threshold{};
        for (std::size_t column = 0; column < 8; ++column) {
            threshold[column] =
                (2 * std::clamp(Bayer8[column][static_cast<std::size_t>(y & 7)], 1, 62) + 1) * shades.Step;
        }
        const std::uint8_t* grayRow = grays.data() + RowStart(y, width);
        std::uint8_t* outRow = out.data() + RowStart(y, width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t gray = grayRow[x];
            const bool lighter = above[gray] > threshold[static_cast<std::size_t>(x & 7)];
            outRow[x] = static_cast<std::uint8_t>(lower[gray] + (lighter ? 1 : 0));
        }
    }
}

// Error diffusion works in fixed point: values and errors in 1/16 gray units. A value is the
// pixel's gray plus the error diffused into it, clamped to 0..16 x MaxShade before its shade is
// chosen: a gray the shades can't show (253..255 with 8 levels) must not pile up an error that
// spills into its neighbours. The shade is the nearest one, ties to the lighter.
constexpr int Fraction = 16;

// Floyd-Steinberg's shares of an error: each rounded down (the shifts are arithmetic) but the last,
// which takes the rest so the whole error is passed on.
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

// What a value leads to, once clamped. Each pixel's choice waits for the share of the pixel just
// before it in the row, so the choice and the share it passes on are looked up, in a table the
// compiler makes, rather than worked out with a division and products on every pixel.
struct TDiffused {
    std::int16_t Error;  // value - shade, within half a step of 0
    std::int16_t Seven;  // Floyd-Steinberg's 7/16 of the error, for the next pixel
    std::int16_t Eighth; // Atkinson's share: an eighth of the error, rounded toward zero
    std::uint8_t Shade;  // shade index, 0 darkest
};

// The table of one level count, for a mode whose last-arriving share (the one from the pixel just
// before) is at most Reach in magnitude. The rest of the value (the base) is clamped to
// -Reach..Top + Reach while the share is still on its way; adding the share then gives a value
// within -2 Reach..Top + 2 Reach whose entry is that of the value clamped to 0..Top, the same as
// clamping base + share. So only the addition and the lookup wait for the share.
template <int ColorCount, int Reach> struct TDiffusion {
    static constexpr TShades Shades{ColorCount};
    static constexpr int Unit = Fraction * Shades.Step;
    static constexpr int Top = Fraction * Shades.MaxShade;
    static constexpr int Lowest = -2 * Reach;
    static constexpr int Count = Top + 4 * Reach + 1;

    static constexpr std::array<TDiffused, Count> MakeTable() {
        std::array<TDiffused, Count> table{};
        for (int i = 0; i < Count; ++i) {
            const int value = std::clamp(Lowest + i, 0, Top);
            const int shade = (value + Unit / 2) / Unit;
            const int error = value - shade * Unit;
            table[static_cast<std::size_t>(i)] = {
                static_cast<std::int16_t>(error), static_cast<std::int16_t>(SevenSixteenths(error)),
                static_cast<std::int16_t>(error / 8), static_cast<std::uint8_t>(shade)};
        }
        return table;
    }
    static constexpr std::array<TDiffused, Count> Table = MakeTable();

    // base + share clamped to 0..Top, chosen; |share| <= Reach.
    static const TDiffused& Of(int base, int share) {
        return Table[static_cast<std::size_t>(std::clamp(base, -Reach, Top + Reach) + share - Lowest)];
    }
};

// The largest shares passed along a row: errors are within half a step (Unit / 2) of 0.
template <int ColorCount> constexpr int HalfUnit = Fraction* TShades(ColorCount).Step / 2;
template <int ColorCount> constexpr int FloydSteinbergReach = -SevenSixteenths(-HalfUnit<ColorCount>);
template <int ColorCount> constexpr int AtkinsonReach = HalfUnit<ColorCount> / 8;

// Floyd-Steinberg: 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below, where "ahead" is
// the direction of the row's walk; serpentine, rows go left to right and right to left in turn. The
// 7/16 of a row's last pixel is for the next pixel of the walk: in serpentine order that is the
// pixel below it, where the next row starts, so it goes there (with the 5/16 and the 1/16 of the
// pixel before, that pixel gets 13/16 of an error at most, less than an inner pixel's whole one); in
// plain order the walk jumps back to the far edge and the 7/16 is dropped. The other shares that
// fall off the picture's edges are dropped.
template <int ColorCount>
void FloydSteinberg(std::span<const std::uint8_t> grays, int width, int height, bool serpentine,
                    std::span<std::uint8_t> out) {
    // What the pixels of the walked row and of the row below it have received from the rows above,
    // with a spare entry either side for the shares that fall off the sides.
    const std::size_t span = static_cast<std::size_t>(width) + 2;
    std::vector<int> here(span);
    std::vector<int> below(span);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* grayRow = grays.data() + RowStart(y, width);
        std::uint8_t* outRow = out.data() + RowStart(y, width);
        const int* fromAbove = here.data() + 1; // pixel x's at fromAbove[x]
        std::fill(below.begin(), below.end(), 0);
        int* toBelow = below.data() + 1;
        const int ahead = serpentine && y % 2 == 1 ? -1 : 1;
        int carry = 0; // the 7/16 of the pixel before in the walk
        int x = ahead > 0 ? 0 : width - 1;
        for (int k = 0; k < width; ++k, x += ahead) {
            const TDiffused& chosen = TDiffusion<ColorCount, FloydSteinbergReach<ColorCount>>::Of(
                Fraction * grayRow[x] + fromAbove[x], carry);
            outRow[x] = chosen.Shade;
            carry = chosen.Seven;
            toBelow[x - ahead] += ThreeSixteenths(chosen.Error);
            toBelow[x] += FiveSixteenths(chosen.Error);
            toBelow[x + ahead] += TheRestSixteenth(chosen.Error);
        }
        if (serpentine) {
            toBelow[x - ahead] += carry; // below the row's last pixel
        }
        std::swap(here, below);
    }
}

// Atkinson: an eighth of the error (rounded toward zero) to each of the next two pixels of the row,
// the three below and the one two rows below; the other quarter is dropped, which keeps flat areas
// clean at the cost of the extreme grays. Rows go left to right.
template <int ColorCount>
void Atkinson(std::span<const std::uint8_t> grays, int width, int height, std::span<std::uint8_t> out) {
    // What the pixels of this row and of the two below it have received from the rows above, with a
    // spare entry either side for the shares that fall off the sides.
    const std::size_t span = static_cast<std::size_t>(width) + 2;
    std::vector<int> here(span);
    std::vector<int> below(span);
    std::vector<int> twoBelow(span);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* grayRow = grays.data() + RowStart(y, width);
        std::uint8_t* outRow = out.data() + RowStart(y, width);
        const int* fromAbove = here.data() + 1; // pixel x's at fromAbove[x]
        int* toBelow = below.data() + 1;
        int* toTwoBelow = twoBelow.data() + 1;
        // The shares of the pixel before and of the one before it, both for this pixel.
        int previous = 0;
        int beforeThat = 0;
        for (int x = 0; x < width; ++x) {
            const TDiffused& chosen = TDiffusion<ColorCount, AtkinsonReach<ColorCount>>::Of(
                Fraction * grayRow[x] + fromAbove[x] + beforeThat, previous);
            outRow[x] = chosen.Shade;
            const int share = chosen.Eighth;
            toBelow[x - 1] += share;
            toBelow[x] += share;
            toBelow[x + 1] += share;
            toTwoBelow[x] += share;
            beforeThat = previous;
            previous = share;
        }
        std::swap(here, below);
        std::swap(below, twoBelow);
        std::fill(twoBelow.begin(), twoBelow.end(), 0);
    }
}

// Calls action with the level count as a compile-time constant.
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

} // namespace

std::string_view DitherModeName(TDitherMode mode) {
    for (const auto& entry : ModeNames) {
        if (entry.Mode == mode) {
            return entry.Name;
        }
    }
    return "none";
}

std::optional<TDitherMode> DitherModeFromName(std::string_view name) {
    for (const auto& entry : ModeNames) {
        if (entry.Name == name) {
            return entry.Mode;
        }
    }
    return std::nullopt;
}

int ShadeOf(int q, int colorCount) {
    // Shade index q is level colorCount - 1 - q: levels count darkness.
    return ShadeOfLevel(colorCount - 1 - q, colorCount);
}

void Dither(std::span<const std::uint8_t> grays, int width, int height, int colorCount, TDitherMode mode,
            std::span<std::uint8_t> shadeIndices) {
    if (colorCount != 2 && colorCount != 4 && colorCount != 8) {
        throw std::invalid_argument("Dither: colorCount must be 2, 4 or 8");
    }
    if (width <= 0 || height <= 0 ||
        grays.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
        shadeIndices.size() != grays.size()) {
        throw std::invalid_argument("Dither: the buffers don't match the picture size");
    }
    switch (mode) {
    case TDitherMode::None:
        NoDither(grays, colorCount, shadeIndices);
        return;
    case TDitherMode::Ordered:
        Ordered(grays, width, height, TShades(colorCount), shadeIndices);
        return;
    case TDitherMode::FloydSteinberg:
        WithColorCount(colorCount, [&](auto count) {
            FloydSteinberg<count()>(grays, width, height, true, shadeIndices);
        });
        return;
    case TDitherMode::Atkinson:
        WithColorCount(colorCount,
                       [&](auto count) { Atkinson<count()>(grays, width, height, shadeIndices); });
        return;
    case TDitherMode::Dbs:
        // The search starts from error diffusion in plain order.
        WithColorCount(colorCount, [&](auto count) {
            FloydSteinberg<count()>(grays, width, height, false, shadeIndices);
        });
        RefineByBinarySearch(grays, width, height, TShades(colorCount), shadeIndices);
        return;
    }
    throw std::invalid_argument("Dither: unknown mode");
}

std::vector<std::uint8_t> Dither(std::span<const std::uint8_t> grays, int width, int height, int colorCount,
                                 TDitherMode mode) {
    std::vector<std::uint8_t> shadeIndices(grays.size());
    Dither(grays, width, height, colorCount, mode, shadeIndices);
    return shadeIndices;
}

} // namespace dithora
