/*
 * Builds the layers that ZX0 streams are tested with, from pictures, photographs and made-up
 * bytes. MakeCases gathers them all: pictures go through ExportLayers, photographs are converted
 * and packed by PhotoLayers, and the made-up layers come from Random with fixed seeds, so they are
 * the same in every run. Zx0Cases builds the list once and hands out the same one afterwards. The
 * case names serve as test names, so they must be distinct and made of letters, digits and
 * underscores.
 */
#include "zx0_cases.h"

#include "core/conversion_state.h"
#include "export/layers.h"
#include "pictures/picture_loader.h"
#include "test_cases.h"

#include <random>

namespace dithora::test {
namespace {

constexpr std::size_t FullLayer = 240 * 128 / 8;

std::vector<std::uint8_t> Random(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

std::vector<std::uint8_t> PhotoLayers(const std::string& name, int colorCount, TDitherMode mode) {
    TConversionState conversion;
    conversion.ColorCount = colorCount;
    conversion.DitherMode = mode;
    TBitmap picture = LoadPicture(DITHORA_TEST_PICTURES "/" + name + ".png");
    EXPECT_FALSE(conversion.AdmitPicture(picture).has_value()) << name;
    conversion.ConvertLevels(0, 100);
    return PackLayers(conversion.LevelData, colorCount);
}

std::vector<TZx0Case> MakeCases() {
    std::vector<TZx0Case> cases;
    for (const TPicture& picture : DecoderPictures()) {
        const TExport exported = ExportLayers(picture);
        // A picture without layer bytes is left out, since LayerCount divides by the layer size.
        if (exported.LayerSize > 0) {
            cases.push_back({picture.Name, exported.LayerSize, exported.Layers});
        }
    }
    for (const char* name : {"wizard", "logo", "rose"}) {
        for (const int levels : {2, 4, 8}) {
            for (const TDitherMode mode : {TDitherMode::None, TDitherMode::FloydSteinberg}) {
                const std::string label = std::string(name) + "Levels" + std::to_string(levels) +
                                          (mode == TDitherMode::None ? "" : "FloydSteinberg");
                cases.push_back({label, FullLayer, PhotoLayers(name, levels, mode)});
            }
        }
    }

    // One copy from offset 1 over the whole layer but its first byte; and a 1000-byte block copied
    // again from 2840 bytes back.
    std::vector<std::uint8_t> longMatches(FullLayer, 0x00);
    const std::vector<std::uint8_t> block = Random(1000, 1);
    std::copy(block.begin(), block.end(), longMatches.begin() + 200);
    // The block lies at bytes 200 to 1199 and again at 2840 to 3839, so the second copy ends
    // exactly with the layer.
    std::copy(block.begin(), block.end(), longMatches.begin() + 3040 - 200);
    std::vector<std::uint8_t> zeros(FullLayer, 0x00);
    // The zeros go in front and become Layer1; the layer with the two blocks becomes Layer2.
    longMatches.insert(longMatches.begin(), zeros.begin(), zeros.end());
    cases.push_back({"LongMatches", FullLayer, longMatches});

    // A pattern whose copies are broken by one literal each: copies from the last offset.
    std::vector<std::uint8_t> repeated;
    const std::vector<std::uint8_t> pattern = Random(60, 2);
    for (int i = 0; repeated.size() < FullLayer; ++i) {
        repeated.insert(repeated.end(), pattern.begin(), pattern.end());
        // A round is 61 bytes, so every copy reaches back 61. The odd factor 31 gives each of the
        // 63 rounds another literal: 7, 38, 69 and so on.
        repeated.push_back(static_cast<std::uint8_t>(i * 31 + 7));
    }
    repeated.resize(FullLayer);
    cases.push_back({"RepeatedOffsets", FullLayer, repeated});

    // Random bytes: one literal block across the whole layer.
    cases.push_back({"LiteralsOnly", FullLayer, Random(FullLayer, 3)});

    // Copies from around the steps of the offset's high part (127 / 128 / 129, 255 / 256 / 257) and
    // from far back.
    std::vector<std::uint8_t> offsets = Random(FullLayer, 4);
    std::size_t at = 400;
    for (const std::size_t offset : {127, 128, 129, 255, 256, 257, 1000, 3000}) {
        // Moves forward where the offset would reach before the layer's start: 1000 is copied from
        // byte 0 to 1000, and 3000 from byte 0 to 3000. The smaller offsets are placed at 400, 500
        // and on to 900.
        at = std::max(at, offset);
        std::copy_n(offsets.begin() + static_cast<std::ptrdiff_t>(at - offset), 40,
                    offsets.begin() + static_cast<std::ptrdiff_t>(at));
        at += 100;
    }
    cases.push_back({"OffsetSteps", FullLayer, offsets});
    return cases;
}

} // namespace

const std::vector<TZx0Case>& Zx0Cases() {
    // Built at the first call and kept until the program ends, so references to the cases stay
    // valid.
    static const std::vector<TZx0Case> cases = MakeCases();
    return cases;
}

} // namespace dithora::test
