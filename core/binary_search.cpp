#include "core/binary_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace dithora {

namespace {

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

// The fine filter is how a small screen is seen. The search settles the Floyd-Steinberg start
// with it, then one pass with a coarser filter moves the dots that the fine search left in a local
// minimum to where they fit over larger areas, and the fine filter settles the details again.
constexpr TEyeKernel CoarseEye{4, {340, 241, 85, 15, 1, 0}}; // sigma 1.2
constexpr TEyeKernel FineEye{3, {409, 248, 55, 5, 0, 0}};    // sigma 1.0
constexpr int FirstFinePasses = 2;
constexpr int CoarsePasses = 1;
constexpr int LastFinePasses = 3;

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
        : grays_(grays), width_(width), height_(height), shades_(shades), levels_(levels), low_(grays.size()),
          high_(grays.size()) {
        // Each pixel keeps to the shades less than a band and an eighth from its gray: the two either
        // side of it, and for a gray within an eighth of a band of a shade also the one beyond that
        // shade. Such a gray is that shade give or take the picture's own noise, so dots on either
        // side of the shade may show it. Farther shades stay out: a mid gray shown by a black or white
        // dot among its neighbours lowers the filtered error but looks wrong. The eighth is that of
        // the narrowest band. low and high: the shades at or below gray - tolerance and at or above
        // gray + tolerance, at least two.
        const int tolerance = shades.SmallestGap() / 8;
        for (std::size_t i = 0; i < grays.size(); ++i) {
            const int gray = grays[i];
            const int low = shades.BandBelow(std::max(gray - tolerance, 0));
            const int reach = std::min(gray + tolerance, 255);
            int high = shades.Count - 1;
            while (high > low + 1 && shades.Shade(high - 1) >= reach) {
                --high;
            }
            low_[i] = static_cast<std::uint8_t>(low);
            high_[i] = static_cast<std::uint8_t>(high);
            levels_[i] = static_cast<std::uint8_t>(std::clamp<int>(levels_[i], low, high));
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
    int Shade(int q) const { return shades_.Shade(q); }
    int Error(std::size_t i) const { return Shade(levels_[i]) - grays_[i]; }
    bool Allowed(std::size_t i, int q) const { return q >= low_[i] && q <= high_[i]; }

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

                for (const int newQi : {qi - 1, qi + 1}) {
                    if (!Allowed(i, newQi)) {
                        continue;
                    }
                    const std::int64_t d = Shade(newQi) - Shade(qi);
                    const std::int64_t gain = 2 * d * ci + d * d * mii;
                    if (gain < best) {
                        best = gain;
                        bestQi = newQi;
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
    std::vector<std::uint8_t> low_;  // the darkest shade index the pixel may take
    std::vector<std::uint8_t> high_; // the lightest
    std::vector<std::int64_t> correlation_;
};

} // namespace

void RefineByBinarySearch(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
                          std::span<std::uint8_t> shadeIndices) {
    TBinarySearch search(grays, width, height, shades, shadeIndices);
    search.Run(FineEye, FirstFinePasses);
    search.Run(CoarseEye, CoarsePasses);
    search.Run(FineEye, LastFinePasses);
}

} // namespace dithora
