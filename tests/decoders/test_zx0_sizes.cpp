// The compressor's stream sizes, layer by layer, on the photographs at every level count with and
// without dithering and on made-up layers (random bytes of a few values, flat, patterned). The
// sizes were recorded from a parse checked against the exhaustive search on small inputs; a parse
// that is no longer the shortest, or one that is wrong, moves them.
#include "core/conversion_state.h"
#include "export/layers.h"
#include "export/zx0.h"
#include "pictures/picture_loader.h"
#include "zx0_cases.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

namespace dithora::test {
namespace {

// A layer holds one bit per pixel, so a 240 x 128 picture takes 30720 / 8 = 3840 bytes. The cases
// are built to this size and the test cuts them apart at it.
constexpr std::size_t FullLayer = 240 * 128 / 8;

// Each byte is drawn from 0 to values - 1, so 2 gives bytes of 0 and 1 and 256 gives the whole
// byte range. values must be at least 1, since 0 - 1 wraps to the largest unsigned number. The
// engine's sequence is fixed by the standard, but the distribution's mapping is left to the
// library, so the recorded sizes hold for a library that maps alike.
std::vector<std::uint8_t> RandomValues(std::size_t count, unsigned values, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> value(0, values - 1);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(value(random));
    }
    return bytes;
}

// The key of each case is also its key in RecordedSizes, so a changed name or label needs the same
// change there. A second case under a name already taken would replace the first.
std::map<std::string, std::vector<std::uint8_t>> SizeCases() {
    std::map<std::string, std::vector<std::uint8_t>> cases;
    for (const char* name : {"granite", "logo", "netscape", "rose", "wizard"}) {
        for (const int levels : {2, 4, 8}) {
            for (const TDitherMode mode : {TDitherMode::None, TDitherMode::FloydSteinberg}) {
                TConversionState conversion;
                conversion.ColorCount = levels;
                conversion.DitherMode = mode;
                TBitmap picture = LoadPicture(DITHORA_TEST_PICTURES "/" + std::string(name) + ".png");
                // A refused picture is reported with its name, but the expectation does not stop
                // the function, so the remaining cases are still built.
                EXPECT_FALSE(conversion.AdmitPicture(picture).has_value()) << name;
                conversion.ConvertLevels(0, 100);
                cases[std::string(name) + (mode == TDitherMode::None ? " plain " : " dithered ") +
                      std::to_string(levels)] = PackLayers(conversion.LevelData, levels);
            }
        }
    }
    for (const TZx0Case& c : Zx0Cases()) {
        // Cases with another layer size are left out, because the test splits every case at
        // FullLayer.
        if (c.LayerSize == FullLayer) {
            cases[c.Name] = c.Layers;
        }
    }
    // The seed goes up by one for each random case: 1 to 5 for the five value counts, then 6 for
    // the runs. Adding or moving a case here shifts the seeds after it, and with them the recorded
    // sizes.
    std::uint32_t seed = 1;
    for (const unsigned values : {2U, 3U, 4U, 16U, 256U}) {
        cases["random " + std::to_string(values) + " values"] = RandomValues(FullLayer, values, seed++);
    }
    cases["flat"] = std::vector<std::uint8_t>(FullLayer, 0xFF);
    // Runs of two values whose lengths vary, and a short pattern with one byte changed every so often.
    std::vector<std::uint8_t> runs;
    std::mt19937 random(seed++);
    // The value flips between 0x00 and 0xFF, and each run is 1 to 40 bytes long. The last run can
    // go up to 39 bytes past the layer, which the resize then cuts off.
    for (std::uint8_t value = 0; runs.size() < FullLayer; value ^= 0xFF) {
        runs.insert(runs.end(), 1 + random() % 40, value);
    }
    runs.resize(FullLayer);
    cases["runs"] = runs;
    std::vector<std::uint8_t> pattern(FullLayer);
    for (std::size_t i = 0; i < FullLayer; ++i) {
        // The pattern repeats 0x55, 0xAA, 0x54, the last being 0x154 cut to a byte. Since 97 is
        // not a multiple of 3, the changed byte falls on another place in the pattern each time:
        // 0, then 1 at byte 97, then 2 at byte 194. The changed bytes come from the generator that
        // made the runs, so a different number of runs changes them too.
        pattern[i] =
            i % 97 == 0 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(0x55 << (i % 3));
    }
    cases["pattern"] = pattern;
    return cases;
}

// One size per layer, Layer1 first. Random bytes over the full range come to 3846, which is the
// 3840 bytes themselves and 6 more, while a layer of one repeated byte comes to 7.
const std::map<std::string, std::vector<std::size_t>> RecordedSizes = {
    {"Black240x128Levels8", {7, 7, 7}},
    {"LiteralsOnly", {3846}},
    {"LongMatches", {7, 1017}},
    {"OffsetSteps", {3562}},
    {"RepeatedOffsets", {235}},
    {"Rings240x128Levels8", {940, 955, 825}},
    {"White240x128Levels2", {7}},
    {"flat", {7}},
    {"granite dithered 2", {3151}},
    {"granite dithered 4", {2016, 7}},
    {"granite dithered 8", {2442, 282, 7}},
    {"granite plain 2", {7}},
    {"granite plain 4", {7, 7}},
    {"granite plain 8", {65, 7, 7}},
    {"logo dithered 2", {1280}},
    {"logo dithered 4", {1359, 941}},
    {"logo dithered 8", {1383, 1260, 892}},
    {"logo plain 2", {878}},
    {"logo plain 4", {1044, 878}},
    {"logo plain 8", {1236, 1044, 878}},
    {"logoLevels2", {878}},
    {"logoLevels2FloydSteinberg", {1280}},
    {"logoLevels4", {1044, 878}},
    {"logoLevels4FloydSteinberg", {1359, 941}},
    {"logoLevels8", {1236, 1044, 878}},
    {"logoLevels8FloydSteinberg", {1383, 1260, 892}},
    {"netscape dithered 2", {3385}},
    {"netscape dithered 4", {3333, 1582}},
    {"netscape dithered 8", {3217, 2116, 882}},
    {"netscape plain 2", {48}},
    {"netscape plain 4", {131, 48}},
    {"netscape plain 8", {176, 131, 48}},
    {"pattern", {130}},
    {"random 16 values", {2639}},
    {"random 2 values", {801}},
    {"random 256 values", {3846}},
    {"random 3 values", {1181}},
    {"random 4 values", {1451}},
    {"rose dithered 2", {3350}},
    {"rose dithered 4", {3013, 2127}},
    {"rose dithered 8", {3698, 1892, 1112}},
    {"rose plain 2", {668}},
    {"rose plain 4", {1061, 668}},
    {"rose plain 8", {1852, 1061, 668}},
    {"roseLevels2", {668}},
    {"roseLevels2FloydSteinberg", {3350}},
    {"roseLevels4", {1061, 668}},
    {"roseLevels4FloydSteinberg", {3013, 2127}},
    {"roseLevels8", {1852, 1061, 668}},
    {"roseLevels8FloydSteinberg", {3698, 1892, 1112}},
    {"runs", {248}},
    {"wizard dithered 2", {2349}},
    {"wizard dithered 4", {2458, 1089}},
    {"wizard dithered 8", {2546, 1964, 927}},
    {"wizard plain 2", {847}},
    {"wizard plain 4", {1700, 847}},
    {"wizard plain 8", {2088, 1700, 847}},
    {"wizardLevels2", {847}},
    {"wizardLevels2FloydSteinberg", {2349}},
    {"wizardLevels4", {1700, 847}},
    {"wizardLevels4FloydSteinberg", {2458, 1089}},
    {"wizardLevels8", {2088, 1700, 847}},
    {"wizardLevels8FloydSteinberg", {2546, 1964, 927}},
};

TEST(Zx0Sizes, EveryLayerKeepsItsRecordedSize) {
    std::ostringstream table;
    // Differences are gathered over all cases and checked once at the end, so a single run shows
    // every changed size.
    for (const auto& [name, layers] : SizeCases()) {
        std::vector<std::size_t> sizes;
        for (std::size_t start = 0; start + FullLayer <= layers.size(); start += FullLayer) {
            // Each layer is compressed by itself, so no copy can reach back into the layer before
            // it. Three layers of 11520 bytes in all are cut at 0, 3840 and 7680.
            sizes.push_back(CompressZx0(std::span(layers).subspan(start, FullLayer)).size());
        }
        const auto recorded = RecordedSizes.find(name);
        if (recorded == RecordedSizes.end() || recorded->second != sizes) {
            // The line is written in the form of a RecordedSizes entry, whether the case has no
            // entry or other sizes.
            table << "    {\"" << name << "\", {";
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                table << (i > 0 ? ", " : "") << sizes[i];
            }
            table << "}},\n";
        }
    }
    EXPECT_EQ(table.str(), "") << "layers whose sizes differ from the recorded ones, or have none:\n"
                               << table.str();
}

} // namespace
} // namespace dithora::test
