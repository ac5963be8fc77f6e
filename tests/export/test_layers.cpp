#include "export/layers.h"

#include <gtest/gtest.h>

#include <random>

namespace dithora {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LayerCount, IsTheBitsOfALevelIndex) {
    EXPECT_EQ(LayerCountFor(2), 1);
    EXPECT_EQ(LayerCountFor(4), 2);
    EXPECT_EQ(LayerCountFor(8), 3);
    // The fewest layers that hold the codes 0 .. N - 1.
    EXPECT_EQ(LayerCountFor(3), 2);
    EXPECT_EQ(LayerCountFor(5), 3);
    EXPECT_EQ(LayerCountFor(6), 3);
    EXPECT_EQ(LayerCountFor(7), 3);
}

TEST(LayerSize, IsThePixelCountOverEightRoundedUp) {
    struct Case {
        int Width, Height;
        std::size_t Size;
    };
    for (const Case c : {Case{128, 64, 1024}, Case{240, 128, 3840}, Case{20, 2, 5}, Case{3, 3, 2},
                         Case{9, 1, 2}, Case{8, 1, 1}, Case{7, 1, 1}, Case{1, 1, 1}, Case{100, 50, 625}}) {
        EXPECT_EQ(LayerSizeFor(c.Width, c.Height), c.Size) << c.Width << " x " << c.Height;
    }
}

TEST(PackLayers, RawSizesOfFullPictures) {
    EXPECT_EQ(PackLayers(Bytes(128 * 64, 0), 4).size(), 2048U);
    EXPECT_EQ(PackLayers(Bytes(240 * 128, 0), 8).size(), 11520U);
}

TEST(PackLayers, FirstPixelIsBitSevenAndLayerNCarriesBitNMinusOne) {
    // Levels 3 0 1 2 3 0 1 2 at 4 levels: bit 0 gives 1010 1010, bit 1 gives 1001 1001.
    EXPECT_EQ(PackLayers(Bytes{3, 0, 1, 2, 3, 0, 1, 2}, 4), (Bytes{0xAA, 0x99}));
    EXPECT_EQ(PackLayers(Bytes(8, 0), 8), (Bytes{0x00, 0x00, 0x00}));
    EXPECT_EQ(PackLayers(Bytes(8, 7), 8), (Bytes{0xFF, 0xFF, 0xFF}));
    // Level 5 = 101: dark in Layer1 and Layer3 only.
    EXPECT_EQ(PackLayers(Bytes{5, 0, 0, 0, 0, 0, 0, 5}, 8), (Bytes{0x81, 0x00, 0x81}));
}

TEST(PackLayers, BytesRunStraightThroughRowEnds) {
    // 20 x 2, 2 levels: byte 2 holds pixels 16..19 of row 0 and pixels 0..3 of row 1.
    Bytes levels(40, 0);
    levels[16] = 1;      // row 0, x 16 -> bit 7
    levels[18] = 1;      // row 0, x 18 -> bit 5
    levels[20 + 1] = 1;  // row 1, x 1  -> bit 2
    levels[20 + 3] = 1;  // row 1, x 3  -> bit 0
    levels[20 + 19] = 1; // row 1, x 19: last pixel, byte 4 bit 0
    EXPECT_EQ(PackLayers(levels, 2), (Bytes{0x00, 0x00, 0xA5, 0x00, 0x01}));
}

TEST(PackLayers, PartialLastByteIsCompletedWithWhite) {
    // 3 x 3 black at 8 levels: 9 pixels, two bytes a layer, the second holding one dark pixel.
    EXPECT_EQ(PackLayers(Bytes(9, 7), 8), (Bytes{0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80}));
    // 9 x 1 at 4 levels, levels 0 1 2 3 0 1 2 3 3.
    EXPECT_EQ(PackLayers(Bytes{0, 1, 2, 3, 0, 1, 2, 3, 3}, 4), (Bytes{0x55, 0x80, 0x33, 0x80}));
    // Fewer than 8 pixels: one byte a layer.
    EXPECT_EQ(PackLayers(Bytes{1, 0, 1}, 2), (Bytes{0xA0}));
    EXPECT_EQ(PackLayers(Bytes{1}, 2), (Bytes{0x80}));
}

TEST(PackLayers, AgreesWithLayerByteOnRandomPictures) {
    // The packer gathers eight pixels at once; LayerByte follows the per-bit definition. Exact-size
    // buffers let the sanitizer catch any read past the last pixel.
    std::mt19937 random(20261216);
    for (const int colors : {2, 4, 8}) {
        for (std::size_t pixels : {1U, 2U, 7U, 8U, 9U, 15U, 16U, 17U, 63U, 100U, 5000U, 30720U}) {
            Bytes levels(pixels);
            std::uniform_int_distribution<int> level(0, colors - 1);
            for (auto& l : levels) {
                l = static_cast<std::uint8_t>(level(random));
            }
            const Bytes packed = PackLayers(levels, colors);
            const std::size_t layerSize = (pixels + 7) / 8;
            ASSERT_EQ(packed.size(), layerSize * static_cast<std::size_t>(LayerCountFor(colors)));
            for (int n = 1; n <= LayerCountFor(colors); ++n) {
                for (std::size_t j = 0; j < layerSize; ++j) {
                    ASSERT_EQ(packed[static_cast<std::size_t>(n - 1) * layerSize + j],
                              LayerByte(levels, n, j))
                        << colors << " levels, " << pixels << " pixels, layer " << n << " byte " << j;
                }
            }
        }
    }
}

TEST(LayerSize, RowPadGivesWholeBytesARow) {
    struct Case {
        int Width, Height;
        std::size_t Straight, Padded;
    };
    for (const Case c : {Case{128, 64, 1024, 1024}, Case{100, 50, 625, 650}, Case{10, 2, 3, 4},
                         Case{1, 1, 1, 1}, Case{9, 3, 4, 6}, Case{240, 128, 3840, 3840}, Case{7, 5, 5, 5}}) {
        EXPECT_EQ(LayerSizeFor(c.Width, c.Height, DataLayout{}), c.Straight) << c.Width << " x " << c.Height;
        EXPECT_EQ(LayerSizeFor(c.Width, c.Height, DataLayout{BitOrder::LsbFirst, false}), c.Straight);
        EXPECT_EQ(LayerSizeFor(c.Width, c.Height, DataLayout{BitOrder::MsbFirst, true}), c.Padded);
    }
}

TEST(PackLayers, LayoutsPlaceEachPixel) {
    // 10 x 2 at 4 levels, row 0: 3 1 0 0 0 0 0 0 2 1, row 1: 1 0 ... 0 2.
    Bytes levels(20, 0);
    levels[0] = 3, levels[1] = 1, levels[8] = 2, levels[9] = 1, levels[10] = 1, levels[19] = 2;
    struct Case {
        DataLayout Layout;
        Bytes Packed; // Layer1 then Layer2
    };
    const Case cases[] = {
        // Pixels 0..7 | 8..15 | 16..19: Layer1 bits of 3 1 . . . . . . | . 1 1 . . . . . | . . . .
        {{BitOrder::MsbFirst, false}, {0xC0, 0x60, 0x00, 0x80, 0x80, 0x10}},
        {{BitOrder::LsbFirst, false}, {0x03, 0x06, 0x00, 0x01, 0x01, 0x08}},
        // Rows on their own bytes: row 0 = 3 1 0 0 0 0 0 0 | 2 1, row 1 = 1 0 0 0 0 0 0 0 | 0 2.
        {{BitOrder::MsbFirst, true}, {0xC0, 0x40, 0x80, 0x00, 0x80, 0x80, 0x00, 0x40}},
        {{BitOrder::LsbFirst, true}, {0x03, 0x02, 0x01, 0x00, 0x01, 0x01, 0x00, 0x02}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackLayers(levels, 4, 10, c.Layout), c.Packed)
            << (c.Layout.Order == BitOrder::LsbFirst ? "lsb" : "msb") << (c.Layout.RowPad ? " row pad" : "");
    }
}

TEST(PackLayers, EveryLayoutUnpacksToTheSameLevels) {
    // Seeded random pictures of awkward widths, every layout: the default layout through the fast
    // packer, the others through the per-pixel one; UnpackLevels inverts both.
    std::mt19937 random(20261217);
    for (const int colors : {2, 4, 8}) {
        for (const auto& [width, height] :
             {std::pair{1, 1}, {7, 3}, {8, 2}, {9, 5}, {17, 4}, {100, 50}, {240, 128}}) {
            Bytes levels(static_cast<std::size_t>(width * height));
            std::uniform_int_distribution<int> level(0, colors - 1);
            for (auto& l : levels) {
                l = static_cast<std::uint8_t>(level(random));
            }
            for (const BitOrder order : {BitOrder::MsbFirst, BitOrder::LsbFirst}) {
                for (const bool rowPad : {false, true}) {
                    const DataLayout layout{order, rowPad};
                    const Bytes packed = PackLayers(levels, colors, width, layout);
                    ASSERT_EQ(packed.size(), LayerSizeFor(width, height, layout) *
                                                 static_cast<std::size_t>(LayerCountFor(colors)));
                    EXPECT_EQ(UnpackLevels(packed, colors, width, height, layout), levels)
                        << colors << " levels, " << width << " x " << height << (rowPad ? " row pad" : "")
                        << (order == BitOrder::LsbFirst ? " lsb" : " msb");
                    if (layout.IsDefault()) {
                        EXPECT_EQ(packed, PackLayers(levels, colors));
                    }
                }
            }
        }
    }
    EXPECT_THROW(UnpackLevels(Bytes(3), 2, 10, 2, DataLayout{BitOrder::MsbFirst, true}),
                 std::invalid_argument);
}

TEST(PackLayerRows, AgreesWithThePerPixelPackerAndWritesOnlyItsBytes) {
    // Seeded random pictures of every width up to 20, each layer, both bit orders: the rows of the
    // per-pixel packer's row-padded layer, each at its own place, the rows end to end or with a gap,
    // and nothing written between or after them.
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> level(0, 7);
    constexpr std::size_t Height = 3;
    for (std::size_t width = 1; width <= 20; ++width) {
        Bytes levels(width * Height);
        for (auto& l : levels) {
            l = static_cast<std::uint8_t>(level(random));
        }
        const std::size_t rowBytes = (width + 7) / 8;
        const std::size_t layerSize = rowBytes * Height;
        for (const BitOrder order : {BitOrder::MsbFirst, BitOrder::LsbFirst}) {
            const Bytes layers = PackLayers(levels, 8, static_cast<int>(width), DataLayout{order, true});
            for (int layer = 1; layer <= 3; ++layer) {
                for (const std::size_t gap : {0, 2}) {
                    Bytes out((rowBytes + gap) * Height + 2, 0xEE);
                    PackLayerRows(levels, static_cast<int>(width), static_cast<int>(Height), layer, order,
                                  out.data(), rowBytes + gap);
                    Bytes expected;
                    for (std::size_t y = 0; y < Height; ++y) {
                        const auto row = layers.begin() +
                                         static_cast<std::ptrdiff_t>(
                                             layerSize * static_cast<std::size_t>(layer - 1) + rowBytes * y);
                        expected.insert(expected.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
                        expected.insert(expected.end(), gap, 0xEE);
                    }
                    expected.insert(expected.end(), 2, 0xEE);
                    EXPECT_EQ(out, expected) << width << " pixels wide, layer " << layer << ", gap " << gap
                                             << (order == BitOrder::LsbFirst ? " lsb" : " msb");
                }
            }
        }
    }
    EXPECT_THROW(PackLayerRows(Bytes(5), 3, 2, 1, BitOrder::MsbFirst, Bytes(2).data(), 1),
                 std::invalid_argument);
}

} // namespace
} // namespace dithora
