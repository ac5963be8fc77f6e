#include "test_cases.h"

#include "export/layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace dithora::test {
namespace {

// A picture whose layers are exactly these bytes: pixel i takes bit 7 - i % 8 of byte i / 8 of
// every layer, layer n giving bit n of the level.
TPicture FromLayers(std::string name, int width, int height, int colorCount,
                    const std::vector<std::vector<std::uint8_t>>& layers) {
    TPicture picture{std::move(name), width, height, colorCount, {}};
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture.LevelData.resize(pixelCount);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        int level = 0;
        for (std::size_t n = 0; n < layers.size(); ++n) {
            const int bit = (layers[n].at(i / 8) >> (7 - i % 8)) & 1;
            level |= bit << n;
        }
        picture.LevelData[i] = static_cast<std::uint8_t>(level);
    }
    return picture;
}

TPicture FromFunction(std::string name, int width, int height, int colorCount, auto levelAt) {
    TPicture picture{std::move(name), width, height, colorCount, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.LevelData.push_back(static_cast<std::uint8_t>(levelAt(x, y)));
        }
    }
    return picture;
}

// A loop rather than insert(end, count, value): GCC 12 at -O2 inlines that into a memmove it then
// wrongly reports as out of bounds (-Warray-bounds).
void Append(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint8_t value) {
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(value);
    }
}

// 1920 bytes (160 x 96 / 8) that put the marker value in every position a run can take, and the
// run lengths around the 255 limit.
std::vector<std::uint8_t> MarkerLayer() {
    std::vector<std::uint8_t> bytes{0x12, RleMarker, 0x34}; // lone marker between literals
    Append(bytes, 2, RleMarker);                            // two markers: one run of 2
    bytes.push_back(0x56);
    Append(bytes, 300, RleMarker); // a run of 255 and one of 45
    for (int i = 0; i < 40; ++i) { // the doubling worst case
        bytes.push_back(RleMarker);
        bytes.push_back(0x00);
    }
    Append(bytes, 256, 0x00); // 255 and a lone literal
    bytes.push_back(0x77);
    Append(bytes, 257, 0x00);                           // 255 and two literals
    Append(bytes, 255, 0xFF);                           // exactly 255
    Append(bytes, 3, 0x12);                             // the shortest run of a literal value
    Append(bytes, 2, 0x12 + 1);                         // two equal literals
    Append(bytes, 510, 0xA5);                           // two full runs
    for (std::size_t j = 0; bytes.size() < 1920; ++j) { // counting bytes, markers among them
        bytes.push_back(static_cast<std::uint8_t>(j * 7));
    }
    bytes.resize(1920);
    bytes.back() = RleMarker; // the layer ends in a lone marker
    return bytes;
}

std::vector<TPicture> MakePictures() {
    std::vector<TPicture> pictures;
    pictures.push_back(FromFunction("White240x128Levels2", 240, 128, 2, [](int, int) { return 0; }));
    pictures.push_back(FromFunction("Black240x128Levels8", 240, 128, 8, [](int, int) { return 7; }));
    pictures.push_back(FromFunction("Bands128x64Levels4", 128, 64, 4, [](int x, int) { return x / 32; }));
    pictures.push_back(FromFunction("Rings240x128Levels8", 240, 128, 8, [](int x, int y) {
        const int dx = x - 120;
        const int dy = y - 64;
        return (dx * dx + dy * dy) / 400 % 8;
    }));
    pictures.push_back(
        FromFunction("Checker100x37Levels2", 100, 37, 2, [](int x, int y) { return (x + y) % 2; }));
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> level(0, 7);
    pictures.push_back(
        FromFunction("Noise200x100Levels8", 200, 100, 8, [&](int, int) { return level(random); }));
    pictures.push_back(
        FromFunction("Odd20x3Levels4", 20, 3, 4, [](int x, int y) { return (x * 3 + y) % 4; }));
    pictures.push_back(FromFunction("Tiny5x1Levels8", 5, 1, 8, [](int x, int) { return 7 - x; }));

    std::vector<std::uint8_t> allMarkers(1920, RleMarker);
    pictures.push_back(FromLayers("Markers160x96Levels4", 160, 96, 4, {MarkerLayer(), allMarkers}));
    std::vector<std::uint8_t> reversed = MarkerLayer();
    std::reverse(reversed.begin(), reversed.end());
    std::vector<std::uint8_t> zeros(1920, 0x00);
    pictures.push_back(FromLayers("Markers160x96Levels8", 160, 96, 8, {zeros, reversed, MarkerLayer()}));
    return pictures;
}

} // namespace

const std::vector<TPicture>& DecoderPictures() {
    static const std::vector<TPicture> pictures = MakePictures();
    return pictures;
}

TExport ExportLayers(const TPicture& picture) {
    TExport result;
    result.LayerSize = LayerSizeFor(picture.Width, picture.Height);
    result.LayerCount = LayerCountFor(picture.ColorCount);
    result.Layers = PackLayers(picture.LevelData, picture.ColorCount);
    result.Stream = EncodeLayers(result.Layers, result.LayerSize);
    return result;
}

std::size_t LayerStart(const RleStream& stream, int layer) {
    return layer == 0
               ? 0
               : static_cast<std::size_t>(stream.LayerEndOffsets.at(static_cast<std::size_t>(layer - 1)));
}

namespace {

// The pictures must keep exercising every form of the stream, whatever the encoder's choices: a
// case that silently stopped producing, say, a run of 255 would leave that path of the decoders
// untested.
TEST(DecoderPictures, CoverEveryFormOfTheStream) {
    std::set<int> colorCounts;
    bool fullRun = false, loneMarker = false, markerRun = false, expandedLayer = false;
    bool partialByte = false;
    for (const TPicture& picture : DecoderPictures()) {
        const TExport exported = ExportLayers(picture);
        colorCounts.insert(picture.ColorCount);
        ASSERT_EQ(exported.Layers.size(), exported.LayerSize * static_cast<std::size_t>(exported.LayerCount))
            << picture.Name;
        ASSERT_EQ(exported.Stream.LayerEndOffsets.size(), static_cast<std::size_t>(exported.LayerCount))
            << picture.Name;
        ASSERT_EQ(static_cast<std::size_t>(exported.Stream.LayerEndOffsets.back()),
                  exported.Stream.Bytes.size())
            << picture.Name;
        partialByte = partialByte || picture.Width * picture.Height % 8 != 0;
        const std::vector<std::uint8_t>& bytes = exported.Stream.Bytes;
        for (int layer = 0; layer < exported.LayerCount; ++layer) {
            const std::size_t end =
                static_cast<std::size_t>(exported.Stream.LayerEndOffsets[static_cast<std::size_t>(layer)]);
            const std::size_t start = LayerStart(exported.Stream, layer);
            expandedLayer = expandedLayer || end - start > exported.LayerSize;
            for (std::size_t i = start; i < end;) {
                if (bytes[i] != RleMarker) {
                    ++i;
                    continue;
                }
                ASSERT_LE(i + 3, end) << picture.Name << ": a run crosses a layer end";
                fullRun = fullRun || bytes[i + 2] == 255;
                loneMarker = loneMarker || (bytes[i + 1] == RleMarker && bytes[i + 2] == 1);
                markerRun = markerRun || (bytes[i + 1] == RleMarker && bytes[i + 2] > 1);
                i += 3;
            }
        }
    }
    EXPECT_EQ(colorCounts, (std::set<int>{2, 4, 8}));
    EXPECT_TRUE(fullRun) << "no run of 255";
    EXPECT_TRUE(loneMarker) << "no lone 0x91";
    EXPECT_TRUE(markerRun) << "no run of 0x91";
    EXPECT_TRUE(expandedLayer) << "no layer that encodes larger than it is";
    EXPECT_TRUE(partialByte) << "no picture with a partial last byte";
}

} // namespace
} // namespace dithora::test
