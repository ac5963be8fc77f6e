#include "core/dither.h"

#include "core/binary_search.h"
#include "core/shade.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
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

void NoDither(std::span<const std::uint8_t> grays, const TShades& shades, std::span<std::uint8_t> out) {
    std::array<std::uint8_t, 256> plain{};
    for (int v = 0; v < 256; ++v) {
        plain[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(shades.Plain(v));
    }
    for (std::size_t i = 0; i < grays.size(); ++i) {
        out[i] = plain[grays[i]];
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

// Between the shades either side of a gray v, darker D and lighter L = D + w, the lighter one is
// taken where the remainder r = v - D passes the threshold: r / w > (t' + 1/2) / 64 for the matrix
// entry t and t' = clamp(t, 1, 62), so a flat gray gets the lighter shade at n = round(64 r / w)
// of the 64 places, except that n = 1 becomes 0 and n = 63 becomes 64. A lone dot (or hole) in an
// 8 x 8 tile is the one pattern seen as a speck rather than a tint: blurred as the eye blurs a
// small screen (a Gaussian of one pixel), its texture is about twice the 1/64 step it corrects, so
// a gray that close to a shade shows the shade itself. Grays beyond the darkest or lightest shade
// take it. In integers: lighter exactly when 128 x r > (2t' + 1) x w. As t' grows with t, that is
// t below a count of each gray, worked out once per conversion.
void Ordered(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
             std::span<std::uint8_t> out) {
    // For each gray, the shade index of its band's darker side, and how many of the 64 thresholds
    // give it the lighter one.
    std::array<std::uint8_t, 256> lower{};
    std::array<int, 256> lighterBelow{};
    for (int v = 0; v < 256; ++v) {
        const int shown = std::clamp(v, shades.Darkest(), shades.Lightest());
        const int q = shades.BandBelow(shown);
        const int band = shades.Shade(q + 1) - shades.Shade(q);
        const int above = 128 * (shown - shades.Shade(q));
        int count = 0;
        while (count < 64 && above > (2 * std::clamp(count, 1, 62) + 1) * band) {
            ++count;
        }
        lower[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(q);
        lighterBelow[static_cast<std::size_t>(v)] = count;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* grayRow = grays.data() + RowStart(y, width);
        std::uint8_t* outRow = out.data() + RowStart(y, width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t gray = grayRow[x];
            const bool lighter =
                Bayer8[static_cast<std::size_t>(x & 7)][static_cast<std::size_t>(y & 7)] < lighterBelow[gray];
            outRow[x] = static_cast<std::uint8_t>(lower[gray] + (lighter ? 1 : 0));
        }
    }
}

// Error diffusion works in fixed point: values and errors in 1/16 gray units. A value is the
// pixel's gray plus the error diffused into it, clamped to the shades' range (16 x the darkest to
// 16 x the lightest) before its shade is chosen: a gray the shades can't show (253..255 with 8
// levels) must not pile up an error that spills into its neighbours. The shade is the nearest one,
// ties to the lighter.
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
// before it in the row, so the choice and the share it passes on are looked up in a table rather
// than worked out with a search and products on every pixel.
struct TDiffused {
    std::int16_t Error;  // value - shade, within half the widest band of 0
    std::int16_t Seven;  // Floyd-Steinberg's 7/16 of the error, for the next pixel
    std::int16_t Eighth; // Atkinson's share: an eighth of the error, rounded toward zero
    std::uint8_t Shade;  // shade index, 0 darkest
};

// Half the widest band between two shades, in 1/16 gray units: no error is larger.
constexpr int HalfBand(const TShades& shades) {
    int widest = 0;
    for (int q = 1; q < shades.Count; ++q) {
        widest = std::max(widest, shades.Shade(q) - shades.Shade(q - 1));
    }
    return Fraction * widest / 2;
}

// The largest shares passed along a row.
constexpr int FloydSteinbergReach(const TShades& shades) {
    return -SevenSixteenths(-HalfBand(shades));
}
constexpr int AtkinsonReach(const TShades& shades) {
    return HalfBand(shades) / 8;
}

// The table of one set of shades, for a mode whose last-arriving share (the one from the pixel just
// before) is at most reach in magnitude. The rest of the value (the base) is clamped to
// bottom - reach..top + reach while the share is still on its way; adding the share then gives a
// value within bottom - 2 reach..top + 2 reach, whose entry (from lowest = bottom - 2 reach up) is
// that of the value clamped to bottom..top, the same as clamping base + share. So only the addition
// and the lookup wait for the share. Values rise with the entry, so the nearest shade only moves up,
// past each midpoint (ties to the lighter).
constexpr void FillDiffusion(const TShades& shades, int lowest, TDiffused* table, int count) {
    const int bottom = Fraction * shades.Darkest();
    const int top = Fraction * shades.Lightest();
    int shade = 0;
    for (int i = 0; i < count; ++i) {
        const int value = std::clamp(lowest + i, bottom, top);
        while (shade + 1 < shades.Count &&
               2 * value >= Fraction * (shades.Shade(shade) + shades.Shade(shade + 1))) {
            ++shade;
        }
        const int error = value - Fraction * shades.Shade(shade);
        table[i] = {static_cast<std::int16_t>(error), static_cast<std::int16_t>(SevenSixteenths(error)),
                    static_cast<std::int16_t>(error / 8), static_cast<std::uint8_t>(shade)};
    }
}

// The evenly spaced shades of a level count: the table made by the compiler.
template <int ColorCount, int (*ReachOf)(const TShades&)> struct TEvenDiffusion {
    static constexpr TShades Shades{ColorCount};
    static constexpr int Reach = ReachOf(Shades);
    static constexpr int Top = Fraction * Shades.Lightest();
    static constexpr int Lowest = -2 * Reach;
    static constexpr int Count = Top + 4 * Reach + 1;

    static constexpr std::array<TDiffused, Count> MakeTable() {
        std::array<TDiffused, Count> table{};
        FillDiffusion(Shades, Lowest, table.data(), Count);
        return table;
    }
    static constexpr std::array<TDiffused, Count> Table = MakeTable();

    // base + share clamped to 0..Top, chosen; |share| <= Reach.
    static const TDiffused& Of(int base, int share) {
        return Table[static_cast<std::size_t>(std::clamp(base, -Reach, Top + Reach) + share - Lowest)];
    }
};

// A screen's own shades: the table made once per conversion.
class TScreenDiffusion {
public:
    TScreenDiffusion(const TShades& shades, int reach)
        : reach_(reach), bottom_(Fraction * shades.Darkest()), top_(Fraction * shades.Lightest()),
          lowest_(bottom_ - 2 * reach), table_(static_cast<std::size_t>(top_ - bottom_ + 4 * reach + 1)) {
        FillDiffusion(shades, lowest_, table_.data(), static_cast<int>(table_.size()));
    }

    // base + share clamped to the shades' range, chosen; |share| <= reach.
    const TDiffused& Of(int base, int share) const {
        return table_[static_cast<std::size_t>(std::clamp(base, bottom_ - reach_, top_ + reach_) + share -
                                               lowest_)];
    }

private:
    int reach_;
    int bottom_;
    int top_;
    int lowest_;
    std::vector<TDiffused> table_;
};

// Floyd-Steinberg: 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below, where "ahead" is
// the direction of the row's walk; serpentine, rows go left to right and right to left in turn. The
// 7/16 of a row's last pixel is for the next pixel of the walk: in serpentine order that is the
// pixel below it, where the next row starts, so it goes there (with the 5/16 and the 1/16 of the
// pixel before, that pixel gets 13/16 of an error at most, less than an inner pixel's whole one); in
// plain order the walk jumps back to the far edge and the 7/16 is dropped. The other shares that
// fall off the picture's edges are dropped.
template <class Diffusion>
void FloydSteinberg(std::span<const std::uint8_t> grays, int width, int height, const Diffusion& diffusion,
                    bool serpentine, std::span<std::uint8_t> out) {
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
            const TDiffused& chosen = diffusion.Of(Fraction * grayRow[x] + fromAbove[x], carry);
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
template <class Diffusion>
void Atkinson(std::span<const std::uint8_t> grays, int width, int height, const Diffusion& diffusion,
              std::span<std::uint8_t> out) {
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
            const TDiffused& chosen =
                diffusion.Of(Fraction * grayRow[x] + fromAbove[x] + beforeThat, previous);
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

// Calls action with the table of these shades for a mode whose shares reach ReachOf: the compiler's
// for the evenly spaced shades of each level count, one made now for a screen's own.
template <int (*ReachOf)(const TShades&), class Action>
void WithDiffusion(const TShades& shades, Action&& action) {
    if (!shades.Even) {
        action(TScreenDiffusion(shades, ReachOf(shades)));
        return;
    }
    switch (shades.Count) {
    case 2:
        action(TEvenDiffusion<2, ReachOf>{});
        return;
    case 3:
        action(TEvenDiffusion<3, ReachOf>{});
        return;
    case 4:
        action(TEvenDiffusion<4, ReachOf>{});
        return;
    case 5:
        action(TEvenDiffusion<5, ReachOf>{});
        return;
    case 6:
        action(TEvenDiffusion<6, ReachOf>{});
        return;
    case 7:
        action(TEvenDiffusion<7, ReachOf>{});
        return;
    default:
        action(TEvenDiffusion<8, ReachOf>{});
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

void Dither(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
            TDitherMode mode, std::span<std::uint8_t> shadeIndices) {
    if (!IsColorCount(shades.Count)) {
        throw std::invalid_argument("Dither: the level count must be 2 to 8");
    }
    if (width <= 0 || height <= 0 ||
        grays.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
        shadeIndices.size() != grays.size()) {
        throw std::invalid_argument("Dither: the buffers don't match the picture size");
    }
    switch (mode) {
    case TDitherMode::None:
        NoDither(grays, shades, shadeIndices);
        return;
    case TDitherMode::Ordered:
        Ordered(grays, width, height, shades, shadeIndices);
        return;
    case TDitherMode::FloydSteinberg:
        WithDiffusion<FloydSteinbergReach>(shades, [&](const auto& diffusion) {
            FloydSteinberg(grays, width, height, diffusion, true, shadeIndices);
        });
        return;
    case TDitherMode::Atkinson:
        WithDiffusion<AtkinsonReach>(
            shades, [&](const auto& diffusion) { Atkinson(grays, width, height, diffusion, shadeIndices); });
        return;
    case TDitherMode::Dbs:
        // The search starts from error diffusion in plain order.
        WithDiffusion<FloydSteinbergReach>(shades, [&](const auto& diffusion) {
            FloydSteinberg(grays, width, height, diffusion, false, shadeIndices);
        });
        RefineByBinarySearch(grays, width, height, shades, shadeIndices);
        return;
    }
    throw std::invalid_argument("Dither: unknown mode");
}

void Dither(std::span<const std::uint8_t> grays, int width, int height, int colorCount, TDitherMode mode,
            std::span<std::uint8_t> shadeIndices) {
    if (!IsColorCount(colorCount)) {
        throw std::invalid_argument("Dither: colorCount must be 2 to 8");
    }
    Dither(grays, width, height, TShades(colorCount), mode, shadeIndices);
}

std::vector<std::uint8_t> Dither(std::span<const std::uint8_t> grays, int width, int height, int colorCount,
                                 TDitherMode mode) {
    std::vector<std::uint8_t> shadeIndices(grays.size());
    Dither(grays, width, height, colorCount, mode, shadeIndices);
    return shadeIndices;
}

std::vector<std::uint8_t> Dither(std::span<const std::uint8_t> grays, int width, int height,
                                 const TShades& shades, TDitherMode mode) {
    std::vector<std::uint8_t> shadeIndices(grays.size());
    Dither(grays, width, height, shades, mode, shadeIndices);
    return shadeIndices;
}

} // namespace dithora
