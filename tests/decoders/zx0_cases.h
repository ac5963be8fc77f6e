#pragma once
// Layers for the ZX0 decoder tests: the decoder pictures, the committed photographs at 2, 4 and 8
// levels with and without dithering, and layers made for the stream's edge cases.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dithora::test {

struct TZx0Case {
    std::string Name;
    std::size_t LayerSize;
    // All layers, Layer1 first: what a decoder must produce.
    std::vector<std::uint8_t> Layers;

    int LayerCount() const { return static_cast<int>(Layers.size() / LayerSize); }
};

inline void PrintTo(const TZx0Case& c, std::ostream* out) {
    *out << c.Name;
}
inline std::string Zx0CaseName(const testing::TestParamInfo<TZx0Case>& param) {
    return param.param.Name;
}

const std::vector<TZx0Case>& Zx0Cases();

} // namespace dithora::test
