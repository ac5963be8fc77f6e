#include "export/layers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace dithora {

namespace {

// Eight consecutive level indices, pixel i in bits 8i .. 8i + 7 (pixel 0 in the lowest byte) whatever
// the machine's byte order.
std::uint64_t LoadGroup(const std::uint8_t* pixels) {
    std::uint64_t group;
    std::memcpy(&group, pixels, sizeof group);
    if constexpr (std::endian::native == std::endian::big) {
        group = __builtin_bswap64(group);
    }
    return group;
}

// Gathers bit m of each of the eight pixels of a group into one layer byte, pixel 0 in bit 7.
// After the mask, pixel i's bit sits at 8i; the multiplier's term 2^(63 - 9i) moves it to bit 63 - i.
// Every other product lands at a distinct bit outside 56..63, so there is no carry into the top byte.
std::uint8_t GatherBit(std::uint64_t group, int m) {
    constexpr std::uint64_t lowBits = 0x0101010101010101ULL;
    constexpr std::uint64_t gather = 0x8040201008040201ULL;
    return static_cast<std::uint8_t>((((group >> m) & lowBits) * gather) >> 56);
}

// The same with pixel 0 in bit 0: the multiplier's term 2^(56 - 7i) moves pixel i's bit to 56 + i,
// and again no two products share a bit.
std::uint8_t GatherBitLsbFirst(std::uint64_t group, int m) {
    constexpr std::uint64_t lowBits = 0x0101010101010101ULL;
    constexpr std::uint64_t gather = 0x0102040810204080ULL;
    return static_cast<std::uint8_t>((((group >> m) & lowBits) * gather) >> 56);
}

// The whole groups of eight pixels, for a layer count known at compile time so that the loop over
// layers unrolls.
template <int LayerCount>
void PackGroups(const std::uint8_t* pixels, std::size_t groups, std::uint8_t* out, std::size_t layerSize) {
    for (std::size_t j = 0; j < groups; ++j) {
        const std::uint64_t group = LoadGroup(pixels + 8 * j);
        for (int m = 0; m < LayerCount; ++m) {
            out[static_cast<std::size_t>(m) * layerSize + j] = GatherBit(group, m);
        }
    }
}

} // namespace

int LayerCountFor(int colorCount) {
    // The fewest bits that hold colorCount codes, 0 .. colorCount - 1: the bit width of the largest.
    if (colorCount < 2) {
        return 0;
    }
    return static_cast<int>(std::bit_width(static_cast<unsigned>(colorCount - 1)));
}

std::size_t LayerSizeFor(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return (pixels + 7) / 8;
}

std::uint8_t LayerByte(std::span<const std::uint8_t> levelData, int layer, std::size_t j) {
    const int m = layer - 1;
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t pixel = 8 * j + i;
        if (pixel >= levelData.size()) {
            break; // pixels past the picture are white: zero bits
        }
        byte = static_cast<std::uint8_t>(byte | (((levelData[pixel] >> m) & 1U) << (7 - i)));
    }
    return byte;
}

std::vector<std::uint8_t> PackLayers(std::span<const std::uint8_t> levelData, int colorCount) {
    const int layerCount = LayerCountFor(colorCount);
    const std::size_t layerSize = (levelData.size() + 7) / 8;
    std::vector<std::uint8_t> layers(layerSize * static_cast<std::size_t>(layerCount));
    if (layerCount == 0) {
        return layers;
    }
    const std::size_t wholeGroups = levelData.size() / 8;
    std::uint8_t* out = layers.data();
    switch (layerCount) {
    case 1:
        PackGroups<1>(levelData.data(), wholeGroups, out, layerSize);
        break;
    case 2:
        PackGroups<2>(levelData.data(), wholeGroups, out, layerSize);
        break;
    case 3:
        PackGroups<3>(levelData.data(), wholeGroups, out, layerSize);
        break;
    default:
        for (std::size_t j = 0; j < wholeGroups; ++j) {
            const std::uint64_t group = LoadGroup(levelData.data() + 8 * j);
            for (int m = 0; m < layerCount; ++m) {
                out[static_cast<std::size_t>(m) * layerSize + j] = GatherBit(group, m);
            }
        }
        break;
    }
    if (wholeGroups < layerSize) {
        // The last, partial group: completed with white (level 0) pixels.
        std::array<std::uint8_t, 8> tail{};
        std::memcpy(tail.data(), levelData.data() + 8 * wholeGroups, levelData.size() - 8 * wholeGroups);
        const std::uint64_t group = LoadGroup(tail.data());
        for (int m = 0; m < layerCount; ++m) {
            out[static_cast<std::size_t>(m) * layerSize + wholeGroups] = GatherBit(group, m);
        }
    }
    return layers;
}

namespace {

template <BitOrder Order>
void PackRows(const std::uint8_t* levels, std::size_t width, std::size_t height, int m, std::uint8_t* out,
              std::size_t stride) {
    const auto gather = [m](const std::uint8_t* pixels) {
        const std::uint64_t group = LoadGroup(pixels);
        return Order == BitOrder::MsbFirst ? GatherBit(group, m) : GatherBitLsbFirst(group, m);
    };
    const std::size_t wholeGroups = width / 8;
    const std::size_t rest = width - 8 * wholeGroups;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = levels + y * width;
        std::uint8_t* to = out + y * stride;
        for (std::size_t j = 0; j < wholeGroups; ++j) {
            to[j] = gather(row + 8 * j);
        }
        if (rest != 0) {
            // The last, partial group: completed with level 0 pixels, which give zero bits.
            std::array<std::uint8_t, 8> tail{};
            std::memcpy(tail.data(), row + 8 * wholeGroups, rest);
            to[wholeGroups] = gather(tail.data());
        }
    }
}

} // namespace

void PackLayerRows(std::span<const std::uint8_t> levels, int width, int height, int layer, BitOrder order,
                   std::uint8_t* out, std::size_t stride) {
    auto w = static_cast<std::size_t>(std::max(width, 0));
    auto h = static_cast<std::size_t>(std::max(height, 0));
    if (levels.size() < w * h) {
        throw std::invalid_argument("the pixels are fewer than the rows need");
    }
    if (w % 8 == 0 && stride == w / 8) {
        // Rows of whole bytes laid end to end: one run of pixels.
        w *= h;
        h = 1;
    }
    if (order == BitOrder::MsbFirst) {
        PackRows<BitOrder::MsbFirst>(levels.data(), w, h, layer - 1, out, stride);
    } else {
        PackRows<BitOrder::LsbFirst>(levels.data(), w, h, layer - 1, out, stride);
    }
}

std::size_t LayerSizeFor(int width, int height, const DataLayout& layout) {
    if (!layout.RowPad) {
        return LayerSizeFor(width, height);
    }
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return (static_cast<std::size_t>(width) + 7) / 8 * static_cast<std::size_t>(height);
}

namespace {

// Where pixel (x, y) lands: the byte within its layer, and the bit in that byte.
struct BitPlace {
    std::size_t Byte;
    int Bit;
};

BitPlace PlaceOf(std::size_t x, std::size_t y, std::size_t width, const DataLayout& layout) {
    std::size_t byte = 0;
    std::size_t column = 0; // the pixel's place among the byte's eight, 0 first
    if (layout.RowPad) {
        byte = y * ((width + 7) / 8) + x / 8;
        column = x % 8;
    } else {
        const std::size_t pixel = y * width + x;
        byte = pixel / 8;
        column = pixel % 8;
    }
    const int bit =
        layout.Order == BitOrder::MsbFirst ? 7 - static_cast<int>(column) : static_cast<int>(column);
    return {byte, bit};
}

} // namespace

std::vector<std::uint8_t> PackLayers(std::span<const std::uint8_t> levelData, int colorCount, int width,
                                     const DataLayout& layout) {
    if (layout.IsDefault() || width <= 0) {
        return PackLayers(levelData, colorCount);
    }
    const auto w = static_cast<std::size_t>(width);
    const std::size_t height = levelData.size() / w;
    const int layerCount = LayerCountFor(colorCount);
    const std::size_t layerSize = LayerSizeFor(width, static_cast<int>(height), layout);
    std::vector<std::uint8_t> layers(layerSize * static_cast<std::size_t>(layerCount));
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t level = levelData[y * w + x];
            const BitPlace place = PlaceOf(x, y, w, layout);
            for (int m = 0; m < layerCount; ++m) {
                layers[static_cast<std::size_t>(m) * layerSize + place.Byte] |=
                    static_cast<std::uint8_t>(((level >> m) & 1U) << place.Bit);
            }
        }
    }
    return layers;
}

std::vector<std::uint8_t> UnpackLevels(std::span<const std::uint8_t> layers, int colorCount, int width,
                                       int height, const DataLayout& layout) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const int layerCount = LayerCountFor(colorCount);
    const std::size_t layerSize = LayerSizeFor(width, height, layout);
    if (layers.size() < layerSize * static_cast<std::size_t>(layerCount)) {
        throw std::invalid_argument("the layers are shorter than the picture needs");
    }
    std::vector<std::uint8_t> levels(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const BitPlace place = PlaceOf(x, y, w, layout);
            int level = 0;
            for (int m = 0; m < layerCount; ++m) {
                level |= ((layers[static_cast<std::size_t>(m) * layerSize + place.Byte] >> place.Bit) & 1)
                         << m;
            }
            levels[y * w + x] = static_cast<std::uint8_t>(level);
        }
    }
    return levels;
}

} // namespace dithora
