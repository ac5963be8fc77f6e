#include "core/conversion_state.h"

#include "core/dither_kernels.h"
#include "core/quantiser.h"
#include "core/shade.h"
#include "core/vector_support.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dithora {

namespace {

constexpr std::int32_t DefaultWidth = 128;
constexpr std::int32_t DefaultHeight = 64;

UserMessage OutOfMemoryMessage() {
    return {"Out of memory! Cannot load image!", "Error!"};
}

void MakeDib24(TBitmap& bitmap) {
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
}

// Channel sums b + g + r run from 0 to 765.
constexpr int ChannelSumCount = 3 * 255 + 1;
// Multiplying a byte by this repeats it in all eight bytes of a word.
constexpr std::uint64_t RepeatByte = 0x0101010101010101ULL;

// A pixel's level and shade (gray value, brightness, contrast curve, level) depend on it only through
// b + g + r, so they are worked out once per conversion for each of the 766 sums; the pass over the
// pixels then only looks up and stores.
struct TLevelTables {
    std::array<std::uint8_t, ChannelSumCount> Level{};
    std::array<std::uint8_t, ChannelSumCount> Shade{};
};

// The level table as a staircase, where it is one (the levels only rise, or only fall, with the
// sum): Level[sum] is First plus (Rising) or minus the number of entries of Steps at or below sum.
// A rise of d levels at one sum is d equal entries; unused entries are ChannelSumCount, above every
// sum. Lets a processor compare 16 sums against the steps at once instead of looking each up.
struct TLevelSteps {
    bool Staircase = false;
    bool Rising = false;
    std::uint8_t First = 0;
    std::array<std::int16_t, 7> Steps{};
};

TLevelSteps StepsOf(const std::array<std::uint8_t, ChannelSumCount>& level) {
    TLevelSteps steps;
    steps.First = level[0];
    steps.Steps.fill(ChannelSumCount);
    int direction = 0; // +1 rising, -1 falling, 0 not known yet
    std::size_t count = 0;
    for (int sum = 1; sum < ChannelSumCount; ++sum) {
        const int change = level[static_cast<std::size_t>(sum)] - level[static_cast<std::size_t>(sum - 1)];
        if (change == 0) {
            continue;
        }
        const int sign = change > 0 ? 1 : -1;
        if (direction != 0 && sign != direction) {
            return {};
        }
        direction = sign;
        for (int i = 0; i < change * sign; ++i) {
            if (count == steps.Steps.size()) {
                return {};
            }
            steps.Steps[count++] = static_cast<std::int16_t>(sum);
        }
    }
    steps.Staircase = true;
    steps.Rising = direction > 0;
    return steps;
}

// brightness within MinBrightness..MaxBrightness; colorCount 2, 4 or 8. Inverted, level q becomes
// colorCount - 1 - q: white and black swap, in the levels and the shades alike. The sums 3g, 3g + 1
// and 3g + 2 share the gray g = sum / 3, so the tables are filled three entries a gray; 256 /
// colorCount is a power of two, so the division by it is a shift.
TLevelTables MakeLevelTables(int colorCount, int brightness, int contrast, bool inverted) {
    const auto curve = ContrastCurve(contrast);
    const int levelShift = std::countr_zero(static_cast<unsigned>(256 / colorCount));
    TLevelTables tables;
    for (int gray = 0; gray < 256; ++gray) {
        const int q = curve[static_cast<std::size_t>(gray + brightness - MinShiftedGray)] >> levelShift;
        const int level = inverted ? q : colorCount - 1 - q;
        const std::size_t sum = 3 * static_cast<std::size_t>(gray);
        // Only the sums up to 765 exist: the last gray has one.
        const std::size_t sums = gray < 255 ? 3 : 1;
        std::memset(tables.Level.data() + sum, level, sums);
        std::memset(tables.Shade.data() + sum, ShadeOfLevel(level, colorCount), sums);
    }
    return tables;
}

// Shades a row of levels: pixel x of to (3 bytes) and of the two preview rows (6 bytes each) all
// become the shade of levels[x]. Handles whole groups of pixels from the row's start and returns how
// many pixels it did; the caller shades the rest. shadeOfLevel holds the shade of each level 0..7.
using TShowRow = int (*)(const std::uint8_t* shadeOfLevel, const std::uint8_t* levels, int width,
                         std::uint8_t* to, std::uint8_t* previewTop, std::uint8_t* previewBottom);

// Levels a row of pixels for a staircase level table: handles whole groups of pixels from the row's
// start and returns how many pixels it did; the caller looks the rest up.
using TLevelRow = int (*)(const TLevelSteps& steps, const std::uint8_t* from, int width,
                          std::uint8_t* levels);

// The channel sums of a row of pixels into sums: handles whole groups of pixels from the row's start
// and returns how many pixels it did; the caller adds the rest up.
using TSumRow = int (*)(const std::uint8_t* from, int width, std::uint16_t* sums);

#if defined(__x86_64__) || defined(__i386__)

// 16 pixels a step: pshufb looks the 16 shades up in the 16-byte table at once (a level is below 8,
// so it is a valid index), then spreads each shade over its 3 destination bytes (48 in all) and its
// 6 preview bytes (96 a row), each 16-byte store a shuffle of the 16 shades.
__attribute__((target("ssse3"))) int ShowRowSsse3(const std::uint8_t* shadeOfLevel,
                                                  const std::uint8_t* levels, int width, std::uint8_t* to,
                                                  std::uint8_t* previewTop, std::uint8_t* previewBottom) {
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shadeOfLevel));
    // Byte i of the 48 destination bytes is pixel i / 3's.
    const __m128i to0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i to1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i to2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    // Byte i of the 96 bytes of a preview row is pixel i / 6's; the second 48 repeat the first 48 for
    // the pixels 8 further on.
    const __m128i preview0 = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2);
    const __m128i preview1 = _mm_setr_epi8(2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5);
    const __m128i preview2 = _mm_setr_epi8(5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7);
    const __m128i eight = _mm_set1_epi8(8);
    const __m128i preview3 = _mm_add_epi8(preview0, eight);
    const __m128i preview4 = _mm_add_epi8(preview1, eight);
    const __m128i preview5 = _mm_add_epi8(preview2, eight);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i shades =
            _mm_shuffle_epi8(table, _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x)));
        auto* t = reinterpret_cast<__m128i*>(to + 3 * x);
        _mm_storeu_si128(t, _mm_shuffle_epi8(shades, to0));
        _mm_storeu_si128(t + 1, _mm_shuffle_epi8(shades, to1));
        _mm_storeu_si128(t + 2, _mm_shuffle_epi8(shades, to2));
        const __m128i p[6] = {_mm_shuffle_epi8(shades, preview0), _mm_shuffle_epi8(shades, preview1),
                              _mm_shuffle_epi8(shades, preview2), _mm_shuffle_epi8(shades, preview3),
                              _mm_shuffle_epi8(shades, preview4), _mm_shuffle_epi8(shades, preview5)};
        auto* top = reinterpret_cast<__m128i*>(previewTop + 6 * x);
        auto* bottom = reinterpret_cast<__m128i*>(previewBottom + 6 * x);
        for (int i = 0; i < 6; ++i) {
            _mm_storeu_si128(top + i, p[i]);
            _mm_storeu_si128(bottom + i, p[i]);
        }
    }
    return x;
}

// 32 pixels a step, the same shuffles on 32-byte registers. vpshufb picks only within each 16-byte
// half, so each half gets the 16 shades it draws from: every 16 output bytes lie within the shades of
// pixels 0..15 or 16..31, except destination bytes 32..63, whose low half is pixels 10..15 and high
// half pixels 16..21, as the 32 shades lie. The last 16 pixels of a group of 32 go 16 at a time.
__attribute__((target("avx2"))) int ShowRowAvx2(const std::uint8_t* shadeOfLevel, const std::uint8_t* levels,
                                                int width, std::uint8_t* to, std::uint8_t* previewTop,
                                                std::uint8_t* previewBottom) {
    const __m256i table =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shadeOfLevel)));
    const __m256i to01 = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7,
                                          7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m256i to20 = _mm256_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15, 0,
                                          0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m256i to12 = _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11,
                                          12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const __m256i preview01 = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3,
                                               3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5);
    const __m256i preview23 = _mm256_setr_epi8(5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8,
                                               8, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10);
    const __m256i preview45 =
        _mm256_setr_epi8(10, 10, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 14,
                         14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i shades =
            _mm256_shuffle_epi8(table, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + x)));
        const __m256i first = _mm256_permute2x128_si256(shades, shades, 0x00);
        const __m256i second = _mm256_permute2x128_si256(shades, shades, 0x11);
        auto* t = reinterpret_cast<__m256i*>(to + 3 * x);
        _mm256_storeu_si256(t, _mm256_shuffle_epi8(first, to01));
        _mm256_storeu_si256(t + 1, _mm256_shuffle_epi8(shades, to20));
        _mm256_storeu_si256(t + 2, _mm256_shuffle_epi8(second, to12));
        const __m256i p[6] = {_mm256_shuffle_epi8(first, preview01),  _mm256_shuffle_epi8(first, preview23),
                              _mm256_shuffle_epi8(first, preview45),  _mm256_shuffle_epi8(second, preview01),
                              _mm256_shuffle_epi8(second, preview23), _mm256_shuffle_epi8(second, preview45)};
        auto* top = reinterpret_cast<__m256i*>(previewTop + 6 * x);
        auto* bottom = reinterpret_cast<__m256i*>(previewBottom + 6 * x);
        for (int i = 0; i < 6; ++i) {
            _mm256_storeu_si256(top + i, p[i]);
            _mm256_storeu_si256(bottom + i, p[i]);
        }
    }
    return x + ShowRowSsse3(shadeOfLevel, levels + x, width - x, to + 3 * x, previewTop + 6 * x,
                            previewBottom + 6 * x);
}

// The channel sums of 16 pixels (48 bytes from from), pixels 0..7 in sums[0] and 8..15 in sums[1]:
// each 4 pixels' 12 bytes are spread to 4 bytes a pixel (the fourth 0), and pmaddubsw and phaddw
// add each pixel's bytes into a 16-bit sum.
__attribute__((target("ssse3"))) inline void SumsOf16Ssse3(const std::uint8_t* from, __m128i sums[2]) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // The last 4 pixels are read from 4 bytes before them, so as not to read past the 16 pixels.
    const __m128i spreadLast = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i ones = _mm_set1_epi8(1);
    const auto load = [&](int offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + offset));
    };
    const __m128i pairs0 = _mm_maddubs_epi16(_mm_shuffle_epi8(load(0), spread), ones);
    const __m128i pairs1 = _mm_maddubs_epi16(_mm_shuffle_epi8(load(12), spread), ones);
    const __m128i pairs2 = _mm_maddubs_epi16(_mm_shuffle_epi8(load(24), spread), ones);
    const __m128i pairs3 = _mm_maddubs_epi16(_mm_shuffle_epi8(load(32), spreadLast), ones);
    sums[0] = _mm_hadd_epi16(pairs0, pairs1);
    sums[1] = _mm_hadd_epi16(pairs2, pairs3);
}

// The levels of a row's pixels, 16 a step, for a staircase level table: each step a pixel's sum has
// reached counts one level. Returns how many pixels it did; the caller looks the rest up.
__attribute__((target("ssse3"))) int LevelRowSsse3(const TLevelSteps& steps, const std::uint8_t* from,
                                                   int width, std::uint8_t* levels) {
    __m128i below[7]; // step - 1: a sum has reached the step when it is greater
    for (std::size_t i = 0; i < 7; ++i) {
        below[i] = _mm_set1_epi16(static_cast<std::int16_t>(steps.Steps[i] - 1));
    }
    const __m128i first = _mm_set1_epi8(static_cast<char>(steps.First));
    int x = 0;
    for (; x + 16 <= width; x += 16, from += 48) {
        __m128i sums[2];
        SumsOf16Ssse3(from, sums);
        // Each reached step adds -1 (all ones) to its pixel's count.
        __m128i reached0 = _mm_setzero_si128();
        __m128i reached1 = _mm_setzero_si128();
        for (std::size_t i = 0; i < 7; ++i) {
            reached0 = _mm_add_epi16(reached0, _mm_cmpgt_epi16(sums[0], below[i]));
            reached1 = _mm_add_epi16(reached1, _mm_cmpgt_epi16(sums[1], below[i]));
        }
        const __m128i reached = _mm_packs_epi16(reached0, reached1);
        const __m128i level = steps.Rising ? _mm_sub_epi8(first, reached) : _mm_add_epi8(first, reached);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + x), level);
    }
    return x;
}

// The channel sums of a row's pixels, 16 a step. Returns how many pixels it did; the caller adds
// the rest up.
__attribute__((target("ssse3"))) int SumRowSsse3(const std::uint8_t* from, int width, std::uint16_t* sums) {
    int x = 0;
    for (; x + 16 <= width; x += 16, from += 48) {
        __m128i both[2];
        SumsOf16Ssse3(from, both);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), both[0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x + 8), both[1]);
    }
    return x;
}

TLevelRow ChooseLevelRow() {
    return VectorSupport().Ssse3 ? LevelRowSsse3 : nullptr;
}

TSumRow ChooseSumRow() {
    return VectorSupport().Ssse3 ? SumRowSsse3 : nullptr;
}

TShowRow ChooseShowRow() {
    const TVectorSupport& support = VectorSupport();
    if (support.Avx2) {
        return ShowRowAvx2;
    }
    if (support.Ssse3) {
        return ShowRowSsse3;
    }
    return nullptr;
}

#else

TShowRow ChooseShowRow() {
    return nullptr;
}

TLevelRow ChooseLevelRow() {
    return nullptr;
}

TSumRow ChooseSumRow() {
    return nullptr;
}

#endif

// Chosen when first needed rather than while static objects are constructed, so a program that only
// converts levels (the command line) never examines the processor for them.
// Null where the processor has no faster way than the one-pass loop of ConvertPixels.
TShowRow ShowRow() {
    static const TShowRow chosen = ChooseShowRow();
    return chosen;
}
// Null where the processor has no faster way than looking each pixel's level up.
TLevelRow LevelRow() {
    static const TLevelRow chosen = ChooseLevelRow();
    return chosen;
}
// Null where the processor has no faster way than adding each pixel's bytes up where it is used.
TSumRow SumRow() {
    static const TSumRow chosen = ChooseSumRow();
    return chosen;
}

// The shade of each level 0..colorCount - 1, as ShowRow takes them.
std::array<std::uint8_t, 16> ShadesOfLevels(int colorCount) {
    std::array<std::uint8_t, 16> shadeOfLevel{};
    for (int level = 0; level < colorCount; ++level) {
        shadeOfLevel[static_cast<std::size_t>(level)] = ShadeOfLevel(level, colorCount);
    }
    return shadeOfLevel;
}

// Row y of the levels shown in the destination and both rows of its preview pair, through ShowRow,
// which must not be null.
void ShowLevelRow(const std::array<std::uint8_t, 16>& shadeOfLevel, const std::uint8_t* levels, int width,
                  TBitmap& destination, TBitmap& preview, int y) {
    std::uint8_t* to = destination.ScanLine(y);
    std::uint8_t* previewTop = preview.ScanLine(2 * y);
    std::uint8_t* previewBottom = preview.ScanLine(2 * y + 1);
    for (int x = ShowRow()(shadeOfLevel.data(), levels, width, to, previewTop, previewBottom); x < width;
         ++x) {
        const std::uint8_t shade = shadeOfLevel[levels[x]];
        std::memset(to + 3 * x, shade, 3);
        std::memset(previewTop + 6 * x, shade, 6);
        std::memset(previewBottom + 6 * x, shade, 6);
    }
}

// The pass over the pixels: width x height levels into levels, their shades into destination and,
// twice as large, into preview. The bitmaps are at least that large.
void ConvertPixels(const TLevelTables& tables, int colorCount, const TBitmap& source, int width, int height,
                   std::uint8_t* levels, TBitmap& destination, TBitmap& preview) {
    if (ShowRow() != nullptr) {
        // Each row's levels first, then shown from the level row while it is in the cache.
        const std::array<std::uint8_t, 16> shadeOfLevel = ShadesOfLevels(colorCount);
        const TLevelSteps steps = StepsOf(tables.Level);
        const TLevelRow levelRow = steps.Staircase ? LevelRow() : nullptr;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* from = source.ScanLine(y);
            for (int x = levelRow != nullptr ? levelRow(steps, from, width, levels) : 0; x < width; ++x) {
                const std::uint8_t* pixel = from + 3 * x;
                levels[x] = tables.Level[std::size_t{pixel[0]} + pixel[1] + pixel[2]];
            }
            ShowLevelRow(shadeOfLevel, levels, width, destination, preview, y);
            levels += width;
        }
        return;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = source.ScanLine(y);
        std::uint8_t* to = destination.ScanLine(y);
        std::uint8_t* previewTop = preview.ScanLine(2 * y);
        // A gray pixel is its shade in all three bytes, so one stored word of repeated shade bytes
        // writes a destination pixel (3 bytes) or two preview pixels (6 bytes). The word is wider
        // than the pixels; its spare bytes land on the next pixel, which is written after it, so
        // only the last pixel of a row is stored at its exact width.
        const int last = width - 1;
        for (int x = 0; x < last; ++x) {
            const std::size_t sum = std::size_t{from[0]} + from[1] + from[2];
            levels[x] = tables.Level[sum];
            const std::uint64_t shades = tables.Shade[sum] * RepeatByte;
            std::memcpy(to, &shades, 4);
            std::memcpy(previewTop, &shades, 8);
            from += 3;
            to += 3;
            previewTop += 6;
        }
        {
            const std::size_t sum = std::size_t{from[0]} + from[1] + from[2];
            levels[last] = tables.Level[sum];
            const std::uint64_t shades = tables.Shade[sum] * RepeatByte;
            std::memcpy(to, &shades, 3);
            std::memcpy(previewTop, &shades, 6);
        }
        // Row 2y + 1 of the preview repeats row 2y.
        std::memcpy(preview.ScanLine(2 * y + 1), preview.ScanLine(2 * y),
                    static_cast<std::size_t>(width) * 6);
        levels += width;
    }
}

// The gray of each channel sum: its mean, moved by the brightness, through the contrast curve.
std::array<std::uint8_t, ChannelSumCount> GrayOfSums(int brightness, std::span<const std::uint8_t> curve) {
    std::array<std::uint8_t, ChannelSumCount> grayOf{};
    for (int sum = 0; sum < ChannelSumCount; ++sum) {
        grayOf[static_cast<std::size_t>(sum)] =
            curve[static_cast<std::size_t>(sum / 3 + brightness - MinShiftedGray)];
    }
    return grayOf;
}

// The dithering kernels' pixels for the levels alone: grays from the source's channel sums, and each
// chosen shade index q written at once as its level into the level buffer (its darkness,
// ColorCount - 1 - q, or q itself when inverted). Summed: each row's channel sums are added up when
// the row starts, many pixels a step (SumRow, which must not be null), into sums (width entries),
// so the kernel's walk, which waits on each pixel's error, reads one sum instead of three bytes.
template <int ColorCount, bool Summed = false> class TLevelPixels {
public:
    TLevelPixels(const std::array<std::uint8_t, ChannelSumCount>& grayOf, bool inverted,
                 const TBitmap& source, std::uint8_t* levels, int width, std::uint16_t* sums = nullptr)
        : grayOf_(grayOf), flip_(inverted ? 0 : ColorCount - 1), source_(source), levels_(levels),
          width_(width), sums_(sums), sumRow_(Summed ? SumRow() : nullptr) {}

    void StartRow(int y) {
        from_ = source_.ScanLine(y);
        levelRow_ = levels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        if constexpr (Summed) {
            for (int x = sumRow_(from_, width_, sums_); x < width_; ++x) {
                sums_[x] = static_cast<std::uint16_t>(SumAt(x));
            }
        }
    }
    std::uint8_t Gray(int x) const {
        if constexpr (Summed) {
            return grayOf_[sums_[x]];
        } else {
            return grayOf_[SumAt(x)];
        }
    }
    template <int Ahead> void Put(int x, int q) { PutLevel(x, q); }
    void PutRow(const std::uint8_t* shades) {
        for (int x = 0; x < width_; ++x) {
            levelRow_[x] = static_cast<std::uint8_t>(shades[x] ^ flip_);
        }
    }
    void EndRow(int) {}

protected:
    // Stores and returns the level of shade index q at pixel x of the row.
    int PutLevel(int x, int q) {
        // ColorCount - 1 is all ones in binary, so ColorCount - 1 - q is q ^ (ColorCount - 1).
        const int level = q ^ flip_;
        levelRow_[x] = static_cast<std::uint8_t>(level);
        return level;
    }
    int Width() const { return width_; }
    const std::uint8_t* LevelRow() const { return levelRow_; }

private:
    std::size_t SumAt(int x) const {
        const std::uint8_t* pixel = from_ + 3 * x;
        return std::size_t{pixel[0]} + pixel[1] + pixel[2];
    }

    const std::array<std::uint8_t, ChannelSumCount>& grayOf_;
    int flip_; // what a shade index is xor-ed with to give its level
    const TBitmap& source_;
    std::uint8_t* levels_;
    int width_;
    std::uint16_t* sums_;
    TSumRow sumRow_;
    const std::uint8_t* from_ = nullptr;
    std::uint8_t* levelRow_ = nullptr;
};

// The dithering kernels' pixels for the conversion: as TLevelPixels, and each level's shade written
// at once into the destination and the top row of the preview pair; the bottom row is copied when
// the row ends. As in ConvertPixels, one stored word of repeated shade bytes writes a destination
// pixel (3 bytes) or two preview pixels (6 bytes): walking right, the word starts at the pixel and
// its spare bytes land on the next one, written later; walking left, it ends at the pixel's end and
// its spare bytes land on the one before, written later. The row's last pixel in walking order is
// stored at its exact width.
template <int ColorCount> class TPicturePixels : public TLevelPixels<ColorCount> {
public:
    TPicturePixels(const std::array<std::uint8_t, ChannelSumCount>& grayOf, bool inverted,
                   const TBitmap& source, std::uint8_t* levels, int width, TBitmap& destination,
                   TBitmap& preview)
        : TLevelPixels<ColorCount>(grayOf, inverted, source, levels, width), destination_(destination),
          preview_(preview) {}

    void StartRow(int y) {
        TLevelPixels<ColorCount>::StartRow(y);
        to_ = destination_.ScanLine(y);
        previewTop_ = preview_.ScanLine(2 * y);
    }
    template <int Ahead> void Put(int x, int q) {
        const std::uint64_t shades = ShadeOfLevel(this->PutLevel(x, q), ColorCount) * RepeatByte;
        if (Ahead > 0 ? x < this->Width() - 1 : x > 0) {
            // Walking left, the word ends where the pixel ends: 1 byte before a destination pixel,
            // 2 before a preview pair.
            std::memcpy(to_ + 3 * x - (Ahead > 0 ? 0 : 1), &shades, 4);
            std::memcpy(previewTop_ + 6 * x - (Ahead > 0 ? 0 : 2), &shades, 8);
        } else {
            std::memcpy(to_ + 3 * x, &shades, 3);
            std::memcpy(previewTop_ + 6 * x, &shades, 6);
        }
    }
    void PutRow(const std::uint8_t* shades) {
        for (int x = 0; x < this->Width(); ++x) {
            Put<1>(x, shades[x]);
        }
    }
    void EndRow(int y) {
        std::memcpy(preview_.ScanLine(2 * y + 1), previewTop_, static_cast<std::size_t>(this->Width()) * 6);
    }

private:
    TBitmap& destination_;
    TBitmap& preview_;
    std::uint8_t* to_ = nullptr;
    std::uint8_t* previewTop_ = nullptr;
};

// The dithering kernels' pixels for the conversion where ShowRow and SumRow are there: as
// TLevelPixels (summed), and each row's levels shown in the destination and the preview once the
// row is complete. The kernel's loop,
// which waits on each pixel's error, then stores one byte a pixel; the shades are stored many pixels
// a step afterwards.
template <int ColorCount> class TShownLevelPixels : public TLevelPixels<ColorCount, true> {
public:
    TShownLevelPixels(const std::array<std::uint8_t, ChannelSumCount>& grayOf, bool inverted,
                      const TBitmap& source, std::uint8_t* levels, int width, std::uint16_t* sums,
                      TBitmap& destination, TBitmap& preview)
        : TLevelPixels<ColorCount, true>(grayOf, inverted, source, levels, width, sums),
          shadeOfLevel_(ShadesOfLevels(ColorCount)), destination_(destination), preview_(preview) {}

    void EndRow(int y) {
        ShowLevelRow(shadeOfLevel_, this->LevelRow(), this->Width(), destination_, preview_, y);
    }

private:
    std::array<std::uint8_t, 16> shadeOfLevel_;
    TBitmap& destination_;
    TBitmap& preview_;
};

// Runs the Ordered, Floyd-Steinberg or Atkinson kernel of mode with the given pixel access.
template <int ColorCount, class Pixels>
void RunKernel(TDitherMode mode, Pixels& pixels, int width, int height) {
    switch (mode) {
    case TDitherMode::Ordered:
        dither_kernels::Ordered(pixels, width, height, dither_kernels::TShades(ColorCount));
        break;
    case TDitherMode::FloydSteinberg:
        dither_kernels::FloydSteinberg<ColorCount>(pixels, width, height, true);
        break;
    default:
        dither_kernels::Atkinson<ColorCount>(pixels, width, height);
        break;
    }
}

bool HasKernel(TDitherMode mode) {
    return mode == TDitherMode::Ordered || mode == TDitherMode::FloydSteinberg ||
           mode == TDitherMode::Atkinson;
}

} // namespace

std::string SizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

TConversionState::TConversionState()
    : RleCompressed(false), ImageWidth(DefaultWidth), ImageHeight(DefaultHeight), ColorCount(4),
      LevelData(static_cast<std::size_t>(DefaultWidth) * DefaultHeight) {}

std::optional<UserMessage> TConversionState::AdmitPicture(TBitmap& candidate) {
    if (candidate.Width() > MaxImageWidth) {
        candidate.SetWidth(MaxImageWidth);
    }
    if (candidate.Height() > MaxImageHeight) {
        candidate.SetHeight(MaxImageHeight);
    }
    const int width = candidate.Width();
    const int height = candidate.Height();
    if (width <= 0 || height <= 0) {
        return OutOfMemoryMessage();
    }
    try {
        // A vector keeps its old contents when growing fails, so a refusal leaves LevelData intact.
        LevelData.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return OutOfMemoryMessage();
    }
    ImageWidth = width;
    ImageHeight = height;
    Source = std::move(candidate);
    MakeDib24(Source);
    return std::nullopt;
}

void TConversionState::ResizeResultBitmaps() {
    MakeDib24(Source);
    Destination.SetSize(ImageWidth, ImageHeight);
    MakeDib24(Destination);
    Preview.SetSize(2 * ImageWidth, 2 * ImageHeight);
    MakeDib24(Preview);
}

void TConversionState::ConvertImage(int brightness, int contrast) {
    if (ColorCount != 2 && ColorCount != 4 && ColorCount != 8) {
        throw std::logic_error("ConvertImage: ColorCount must be 2, 4 or 8");
    }
    const int width = ImageWidth;
    const int height = ImageHeight;
    if (width <= 0 || height <= 0 ||
        LevelData.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
        Source.Width() < width || Source.Height() < height || Destination.Width() < width ||
        Destination.Height() < height || Preview.Width() < 2 * width || Preview.Height() < 2 * height) {
        throw std::logic_error("ConvertImage: the bitmaps or the level buffer don't match the picture size");
    }
    // The scroll bars hold their positions within these ranges.
    brightness = std::clamp(brightness, MinBrightness, MaxBrightness);
    if (DitherMode != TDitherMode::None) {
        ConvertDithered(brightness, ContrastCurve(contrast));
        return;
    }
    ConvertPixels(MakeLevelTables(ColorCount, brightness, contrast, Inverted), ColorCount, Source, width,
                  height, LevelData.data(), Destination, Preview);
}

void TConversionState::ConvertDithered(int brightness, std::span<const std::uint8_t> curve) {
    if (HasKernel(DitherMode) && (ShowRow() == nullptr || SumRow() == nullptr)) {
        // No vector rows: one pass, each pixel's gray read, its shade chosen and written where the
        // views show it.
        const std::array<std::uint8_t, ChannelSumCount> grayOf = GrayOfSums(brightness, curve);
        dither_kernels::WithColorCount(ColorCount, [&](auto count) {
            TPicturePixels<count()> pixels(grayOf, Inverted, Source, LevelData.data(), ImageWidth,
                                           Destination, Preview);
            RunKernel<count()>(DitherMode, pixels, ImageWidth, ImageHeight);
        });
        return;
    }
    if (DitherMode == TDitherMode::Ordered) {
        // Each row's levels shown once the row is done, while they are in the cache.
        const std::array<std::uint8_t, ChannelSumCount> grayOf = GrayOfSums(brightness, curve);
        dither_kernels::WithColorCount(ColorCount, [&](auto count) {
            std::vector<std::uint16_t> sums(static_cast<std::size_t>(ImageWidth));
            TShownLevelPixels<count()> pixels(grayOf, Inverted, Source, LevelData.data(), ImageWidth,
                                              sums.data(), Destination, Preview);
            RunKernel<count()>(DitherMode, pixels, ImageWidth, ImageHeight);
        });
        return;
    }
    // Error diffusion and the search: the whole picture's levels first, then shown many pixels a
    // step. (Shown a row at a time between the rows, the views' 460 KB would push the diffusion's
    // table out of the first-level cache, and each pixel's lookup waits for it; the search works on
    // all the grays at once.)
    DitherLevels(brightness, curve);
    const std::uint8_t* levels = LevelData.data();
    if (ShowRow() != nullptr) {
        const std::array<std::uint8_t, 16> shadeOfLevel = ShadesOfLevels(ColorCount);
        for (int y = 0; y < ImageHeight; ++y) {
            ShowLevelRow(shadeOfLevel,
                         levels + static_cast<std::size_t>(y) * static_cast<std::size_t>(ImageWidth),
                         ImageWidth, Destination, Preview, y);
        }
        return;
    }
    for (int y = 0; y < ImageHeight; ++y) {
        std::uint8_t* destination = Destination.ScanLine(y);
        std::uint8_t* previewTop = Preview.ScanLine(2 * y);
        for (int x = 0; x < ImageWidth; ++x) {
            const std::uint8_t shade = ShadeOfLevel(levels[x], ColorCount);
            std::memset(destination + 3 * x, shade, 3);
            std::memset(previewTop + 6 * x, shade, 6);
        }
        std::memcpy(Preview.ScanLine(2 * y + 1), previewTop, static_cast<std::size_t>(ImageWidth) * 6);
        levels += ImageWidth;
    }
}

void TConversionState::DitherLevels(int brightness, std::span<const std::uint8_t> curve) {
    const int width = ImageWidth;
    const int height = ImageHeight;
    const std::array<std::uint8_t, ChannelSumCount> grayOf = GrayOfSums(brightness, curve);
    if (HasKernel(DitherMode)) {
        // Each pixel's gray read and its level chosen and stored in one pass.
        dither_kernels::WithColorCount(ColorCount, [&](auto count) {
            if (SumRow() != nullptr) {
                std::vector<std::uint16_t> sums(static_cast<std::size_t>(width));
                TLevelPixels<count(), true> pixels(grayOf, Inverted, Source, LevelData.data(), width,
                                                   sums.data());
                RunKernel<count()>(DitherMode, pixels, width, height);
            } else {
                TLevelPixels<count()> pixels(grayOf, Inverted, Source, LevelData.data(), width);
                RunKernel<count()>(DitherMode, pixels, width, height);
            }
        });
        return;
    }
    std::vector<std::uint8_t> grays(LevelData.size());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = Source.ScanLine(y);
        std::uint8_t* gray = grays.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x, source += 3) {
            gray[x] = grayOf[std::size_t{source[0]} + source[1] + source[2]];
        }
    }
    // Dither writes shade indices (0 darkest) into LevelData; levels count darkness. Inverted, the
    // dithered levels swap end for end, as without dithering: a shade index is then the level itself.
    Dither(grays, width, height, ColorCount, DitherMode, LevelData);
    if (!Inverted) {
        const auto darkest = static_cast<std::uint8_t>(ColorCount - 1);
        for (std::uint8_t& level : LevelData) {
            level = static_cast<std::uint8_t>(darkest - level);
        }
    }
}

void TConversionState::ConvertLevels(int brightness, int contrast) {
    if (ColorCount != 2 && ColorCount != 4 && ColorCount != 8) {
        throw std::logic_error("ConvertLevels: ColorCount must be 2, 4 or 8");
    }
    const int width = ImageWidth;
    const int height = ImageHeight;
    if (width <= 0 || height <= 0 ||
        LevelData.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
        Source.Width() < width || Source.Height() < height) {
        throw std::logic_error(
            "ConvertLevels: the source picture or the level buffer don't match the picture size");
    }
    brightness = std::clamp(brightness, MinBrightness, MaxBrightness);
    const auto curve = ContrastCurve(contrast);
    if (DitherMode != TDitherMode::None) {
        DitherLevels(brightness, curve);
        return;
    }

    // As in ConvertImage, a table of the level of each channel sum, looked up a pixel at a time.
    const TLevelTables tables = MakeLevelTables(ColorCount, brightness, contrast, Inverted);
    const std::array<std::uint8_t, ChannelSumCount>& levelOf = tables.Level;
    std::uint8_t* levels = LevelData.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = Source.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            levels[x] = levelOf[std::size_t{source[3 * x]} + source[3 * x + 1] + source[3 * x + 2]];
        }
        levels += width;
    }
}

} // namespace dithora
