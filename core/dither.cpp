#include "core/dither.h"

#include "core/shade.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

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

// The shades of one level count: shade q is q x Step, the lightest MaxShade (252 for 8 levels).
struct TShades {
    explicit TShades(int colorCount)
        : Count(colorCount), Step(ShadeOf(1, colorCount)), MaxShade(ShadeOf(colorCount - 1, colorCount)) {}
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

void NoDither(std::span<const std::uint8_t> grays, int colorCount, std::span<std::uint8_t> out) {
    const int levelStep = 256 / colorCount;
    for (std::size_t i = 0; i < grays.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(grays[i] / levelStep);
    }
}

// Between the shades q x Step and (q + 1) x Step around a gray v, the lighter one is taken where
// the remainder r = v - q x Step passes the threshold: r / Step > (t + 1/2) / 64 for the matrix
// entry t, so a flat gray gets the lighter shade at round(64 r / Step) of the 64 places. Grays
// above the lightest shade take it.
void Ordered(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
             std::span<std::uint8_t> out) {
    std::array<std::uint8_t, 256> base{};
    std::array<int, 256> scaledRest{}; // 128 x r
    for (int v = 0; v < 256; ++v) {
        const int clamped = std::min(v, shades.MaxShade);
        const int q = std::min(clamped / shades.Step, shades.Count - 1);
        base[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(q);
        scaledRest[static_cast<std::size_t>(v)] = 128 * (clamped - q * shades.Step);
    }
    std::array<std::array<int, 8>, 8> threshold{}; // (2t + 1) x Step, indexed [y & 7][x & 7]
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            threshold[y][x] = (2 * Bayer8[x][y] + 1) * shades.Step;
        }
    }
    for (int y = 0; y < height; ++y) {
        const auto& row = threshold[static_cast<std::size_t>(y & 7)];
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = grays[at + static_cast<std::size_t>(x)];
            const bool lighter = scaledRest[v] > row[static_cast<std::size_t>(x & 7)];
            out[at + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(base[v] + (lighter ? 1 : 0));
        }
    }
}

// Error diffusion works in fixed point: values and errors in 1/16 gray units. The nearest shade of
// such a value (ties to the lighter one) is looked up in a table over 0..16 x MaxShade, the range
// every value is clamped to before its shade is chosen: a gray the shades can't show (253..255
// with 8 levels) must not pile up an error that spills into its neighbours.
constexpr int Fraction = 16;

std::vector<std::uint8_t> NearestShadeTable(const TShades& shades) {
    std::vector<std::uint8_t> nearest(static_cast<std::size_t>(Fraction * shades.MaxShade + 1));
    const int unit = Fraction * shades.Step;
    for (int q = 0; q < shades.Count; ++q) {
        // Values from q x unit - unit / 2 (inclusive) to (q + 1) x unit - unit / 2 (exclusive).
        const int low = std::max(0, q * unit - unit / 2);
        const int high = std::min(Fraction * shades.MaxShade + 1, (q + 1) * unit - unit / 2);
        std::memset(nearest.data() + low, q, static_cast<std::size_t>(high - low));
    }
    return nearest;
}

// Floyd-Steinberg: 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below, where "ahead" is
// the direction of the row's walk. Each share is rounded down and the last takes what remains, so
// the whole error is passed on; what falls off the picture's edges is dropped.
void FloydSteinberg(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
                    bool serpentine, std::span<std::uint8_t> out) {
    const std::vector<std::uint8_t> nearest = NearestShadeTable(shades);
    const int top = Fraction * shades.MaxShade;
    const int unit = Fraction * shades.Step;
    // One spare entry either side takes the shares that fall off the row.
    std::vector<int> current(static_cast<std::size_t>(width) + 2);
    std::vector<int> below(static_cast<std::size_t>(width) + 2);
    for (int y = 0; y < height; ++y) {
        const bool backwards = serpentine && (y & 1) != 0;
        const int ahead = backwards ? -1 : 1;
        const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int k = 0; k < width; ++k) {
            const int x = backwards ? width - 1 - k : k;
            const auto here = static_cast<std::size_t>(x + 1);
            const auto front = static_cast<std::size_t>(x + 1 + ahead);
            const auto back = static_cast<std::size_t>(x + 1 - ahead);
            const int value =
                std::clamp(Fraction * grays[rowStart + static_cast<std::size_t>(x)] + current[here], 0, top);
            const std::uint8_t q = nearest[static_cast<std::size_t>(value)];
            out[rowStart + static_cast<std::size_t>(x)] = q;
            // Shares rounded down (arithmetic shifts); the last one takes the rest.
            const int error = value - q * unit;
            const int seven = (7 * error) >> 4;
            const int three = (3 * error) >> 4;
            const int five = (5 * error) >> 4;
            current[front] += seven;
            below[back] += three;
            below[here] += five;
            below[front] += error - seven - three - five;
        }
        std::swap(current, below);
        std::fill(below.begin(), below.end(), 0);
    }
}

// Atkinson: an eighth of the error (rounded toward zero) to each of the next two pixels of the row,
// the three below and the one two rows below; the other quarter is dropped, which keeps flat areas
// clean at the cost of the extreme grays.
void Atkinson(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
              std::span<std::uint8_t> out) {
    const std::vector<std::uint8_t> nearest = NearestShadeTable(shades);
    const int top = Fraction * shades.MaxShade;
    const int unit = Fraction * shades.Step;
    // Two spare entries either side; three rows of pending error, used in turn.
    const std::size_t span = static_cast<std::size_t>(width) + 4;
    std::array<std::vector<int>, 3> rows{std::vector<int>(span), std::vector<int>(span),
                                         std::vector<int>(span)};
    for (int y = 0; y < height; ++y) {
        std::vector<int>& current = rows[static_cast<std::size_t>(y % 3)];
        std::vector<int>& next = rows[static_cast<std::size_t>((y + 1) % 3)];
        std::vector<int>& after = rows[static_cast<std::size_t>((y + 2) % 3)];
        const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const auto slot = static_cast<std::size_t>(x + 2);
            const int value =
                std::clamp(Fraction * grays[rowStart + static_cast<std::size_t>(x)] + current[slot], 0, top);
            const std::uint8_t q = nearest[static_cast<std::size_t>(value)];
            out[rowStart + static_cast<std::size_t>(x)] = q;
            const int share = (value - q * unit) / 8;
            current[slot + 1] += share;
            current[slot + 2] += share;
            next[slot - 1] += share;
            next[slot] += share;
            next[slot + 1] += share;
            after[slot] += share;
        }
        std::fill(current.begin(), current.end(), 0);
    }
}

// ---- Direct binary search ----
//
// The eye is modelled as a Gaussian blur with the edges repeated: the filtered error at pixel p is
// F[p] = sum over k of g(k) x e[clamp(p + k)], where e = shade - gray. The search lowers
// E = sum over p of F[p]^2. Written as F = A e, E = e' M e with M = A'A; a pixel i changed by d
// changes E by 2 d c[i] + d^2 M[i][i], with c = M e, and a pair i, j by
// 2 di c[i] + 2 dj c[j] + di^2 M[i][i] + dj^2 M[j][j] + 2 di dj M[i][j]. So each candidate costs a
// few products, and an accepted change adds d x M[k][i] to c[k] around it.
//
// The blur is separable and so is the edge clamp, so M[i][j] = X(ix, jx) x Y(iy, jy) for one-axis
// correlations X and Y. Near an edge they differ from the inside: there a pixel stands for the
// repeated ones beyond it, as in the error measure. All of it is integer: taps sum to about 1024,
// so a one-axis correlation is below 2^21, M below 2^42, c below 2^50 and every energy change
// below 2^59.

struct TEyeKernel {
    int Radius;
    std::array<int, 6> Taps; // g(0) .. g(Radius), rounded from the Gaussian to a sum of about 1024
};

// A coarser filter first lets the dots find their places over larger areas; the fine one, how a
// small screen is seen, then settles the details.
constexpr TEyeKernel CoarseEye{4, {340, 241, 85, 15, 1, 0}}; // sigma 1.2
constexpr TEyeKernel FineEye{3, {409, 248, 55, 5, 0, 0}};    // sigma 1.0
constexpr int CoarsePasses = 3;
constexpr int FinePasses = 3;

// X(i, j) for one axis of the given length, for |i - j| up to twice the kernel's radius.
class TAxisCorrelation {
public:
    TAxisCorrelation(int length, const TEyeKernel& kernel)
        : reach_(2 * kernel.Radius), stride_(2 * reach_ + 1),
          table_(static_cast<std::size_t>(length) * static_cast<std::size_t>(stride_)) {
        const int radius = kernel.Radius;
        const int footprint = 2 * radius + 1;
        // weight[i][p - i + radius]: how much pixel i counts in the blurred value at p.
        std::vector<std::int64_t> weight(static_cast<std::size_t>(length) *
                                         static_cast<std::size_t>(footprint));
        for (int p = 0; p < length; ++p) {
            for (int k = -radius; k <= radius; ++k) {
                const int i = std::clamp(p + k, 0, length - 1);
                weight[static_cast<std::size_t>(i * footprint + p - i + radius)] +=
                    kernel.Taps[static_cast<std::size_t>(k < 0 ? -k : k)];
            }
        }
        for (int i = 0; i < length; ++i) {
            for (int j = std::max(0, i - reach_); j <= std::min(length - 1, i + reach_); ++j) {
                std::int64_t sum = 0;
                for (int p = std::max({0, i - radius, j - radius});
                     p <= std::min({length - 1, i + radius, j + radius}); ++p) {
                    sum += weight[static_cast<std::size_t>(i * footprint + p - i + radius)] *
                           weight[static_cast<std::size_t>(j * footprint + p - j + radius)];
                }
                table_[static_cast<std::size_t>(i * stride_ + j - i + reach_)] = sum;
            }
        }
    }

    int Reach() const { return reach_; }
    std::int64_t At(int i, int j) const {
        return table_[static_cast<std::size_t>(i * stride_ + j - i + reach_)];
    }
    // The row of X(i, .), indexed by j - i + Reach().
    const std::int64_t* Row(int i) const { return table_.data() + static_cast<std::size_t>(i) * stride_; }

private:
    int reach_;
    int stride_;
    std::vector<std::int64_t> table_;
};

class TBinarySearch {
public:
    TBinarySearch(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
                  std::span<std::uint8_t> levels)
        : grays_(grays), width_(width), height_(height), shades_(shades), levels_(levels),
          low_(grays.size()) {
        // Each pixel keeps to the two shades around its gray: a mid gray shown by a black or white
        // dot among its neighbours lowers the filtered error but looks wrong.
        for (std::size_t i = 0; i < grays.size(); ++i) {
            const int low = std::min(grays[i] / shades.Step, shades.Count - 2);
            low_[i] = static_cast<std::uint8_t>(low);
            levels_[i] = static_cast<std::uint8_t>(std::clamp<int>(levels_[i], low, low + 1));
        }
    }

    void Run(const TEyeKernel& kernel, int passCap) {
        const TAxisCorrelation across(width_, kernel);
        const TAxisCorrelation down(height_, kernel);
        Correlate(across, down);
        for (int pass = 0; pass < passCap; ++pass) {
            if (!Pass(across, down)) {
                break;
            }
        }
    }

private:
    int Shade(int q) const { return q * shades_.Step; }
    int Error(std::size_t i) const { return Shade(levels_[i]) - grays_[i]; }
    bool Allowed(std::size_t i, int q) const { return q == low_[i] || q == low_[i] + 1; }

    // c = M e, one axis after the other.
    void Correlate(const TAxisCorrelation& across, const TAxisCorrelation& down) {
        const std::size_t count = grays_.size();
        std::vector<std::int64_t> rows(count);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                std::int64_t sum = 0;
                for (int j = std::max(0, x - across.Reach()); j <= std::min(width_ - 1, x + across.Reach());
                     ++j) {
                    sum += across.At(x, j) * Error(Index(j, y));
                }
                rows[Index(x, y)] = sum;
            }
        }
        correlation_.assign(count, 0);
        for (int y = 0; y < height_; ++y) {
            for (int j = std::max(0, y - down.Reach()); j <= std::min(height_ - 1, y + down.Reach()); ++j) {
                const std::int64_t factor = down.At(y, j);
                for (int x = 0; x < width_; ++x) {
                    correlation_[Index(x, y)] += factor * rows[Index(x, j)];
                }
            }
        }
    }

    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }

    // e[i] changed by delta: c[k] += delta x M[k][i] around it.
    void Spread(int x, int y, int delta, const TAxisCorrelation& across, const TAxisCorrelation& down) {
        const int reachX = across.Reach();
        const int reachY = down.Reach();
        const int x0 = std::max(0, x - reachX);
        const int x1 = std::min(width_ - 1, x + reachX);
        const std::int64_t* row = across.Row(x) + reachX - x; // indexed by the neighbour's x
        for (int ky = std::max(0, y - reachY); ky <= std::min(height_ - 1, y + reachY); ++ky) {
            const std::int64_t factor = delta * down.At(y, ky);
            std::int64_t* target = correlation_.data() + Index(0, ky);
            for (int kx = x0; kx <= x1; ++kx) {
                target[kx] += factor * row[kx];
            }
        }
    }

    // One pass in reading order; whether anything changed.
    bool Pass(const TAxisCorrelation& across, const TAxisCorrelation& down) {
        struct TNeighbour {
            int Dx, Dy;
        };
        static constexpr TNeighbour Neighbours[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        bool changed = false;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = Index(x, y);
                const int qi = levels_[i];
                const std::int64_t ci = correlation_[i];
                const std::int64_t mii = across.At(x, x) * down.At(y, y);

                // The best change found so far: its energy change (negative to be worth it), the
                // new level here, and the neighbour with its new level.
                std::int64_t best = 0;
                int bestQi = qi;
                int bestJx = -1, bestJy = -1, bestQj = 0;

                const int flipped = qi == low_[i] ? qi + 1 : qi - 1;
                {
                    const std::int64_t d = Shade(flipped) - Shade(qi);
                    const std::int64_t gain = 2 * d * ci + d * d * mii;
                    if (gain < best) {
                        best = gain;
                        bestQi = flipped;
                    }
                }
                for (const auto& n : Neighbours) {
                    const int jx = x + n.Dx;
                    const int jy = y + n.Dy;
                    if (jx < 0 || jx >= width_ || jy < 0 || jy >= height_) {
                        continue;
                    }
                    const std::size_t j = Index(jx, jy);
                    const int qj = levels_[j];
                    const std::int64_t cj = correlation_[j];
                    const std::int64_t mjj = across.At(jx, jx) * down.At(jy, jy);
                    const std::int64_t mij = across.At(x, jx) * down.At(y, jy);
                    // Exchanging the two levels, or moving one level from one pixel to the other.
                    const std::array<std::pair<int, int>, 3> options = {
                        {{qj, qi}, {qi + 1, qj - 1}, {qi - 1, qj + 1}}};
                    for (const auto& [newQi, newQj] : options) {
                        if (newQi == qi || !Allowed(i, newQi) || !Allowed(j, newQj)) {
                            continue;
                        }
                        const std::int64_t di = Shade(newQi) - Shade(qi);
                        const std::int64_t dj = Shade(newQj) - Shade(qj);
                        const std::int64_t gain =
                            2 * (di * ci + dj * cj) + di * di * mii + dj * dj * mjj + 2 * di * dj * mij;
                        if (gain < best) {
                            best = gain;
                            bestQi = newQi;
                            bestJx = jx;
                            bestJy = jy;
                            bestQj = newQj;
                        }
                    }
                }
                if (best < 0) {
                    Spread(x, y, Shade(bestQi) - Shade(qi), across, down);
                    levels_[i] = static_cast<std::uint8_t>(bestQi);
                    if (bestJx >= 0) {
                        const std::size_t j = Index(bestJx, bestJy);
                        Spread(bestJx, bestJy, Shade(bestQj) - Shade(levels_[j]), across, down);
                        levels_[j] = static_cast<std::uint8_t>(bestQj);
                    }
                    changed = true;
                }
            }
        }
        return changed;
    }

    std::span<const std::uint8_t> grays_;
    int width_;
    int height_;
    TShades shades_;
    std::span<std::uint8_t> levels_;
    std::vector<std::uint8_t> low_;
    std::vector<std::int64_t> correlation_;
};

void BinarySearch(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
                  std::span<std::uint8_t> out) {
    FloydSteinberg(grays, width, height, shades, false, out);
    TBinarySearch search(grays, width, height, shades, out);
    search.Run(CoarseEye, CoarsePasses);
    search.Run(FineEye, FinePasses);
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
    const TShades shades(colorCount);
    switch (mode) {
    case TDitherMode::None:
        NoDither(grays, colorCount, shadeIndices);
        return;
    case TDitherMode::Ordered:
        Ordered(grays, width, height, shades, shadeIndices);
        return;
    case TDitherMode::FloydSteinberg:
        FloydSteinberg(grays, width, height, shades, true, shadeIndices);
        return;
    case TDitherMode::Atkinson:
        Atkinson(grays, width, height, shades, shadeIndices);
        return;
    case TDitherMode::Dbs:
        BinarySearch(grays, width, height, shades, shadeIndices);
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
