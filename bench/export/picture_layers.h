#pragma once
// The packed layers of a committed bench photograph, converted as the program does it by default
// (brightness 0, contrast 100), for the compression benchmarks.

#include "core/conversion_state.h"
#include "export/layers.h"
#include "pictures/picture_loader.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dithora::bench {

inline constexpr const char* CompressionPictures[] = {"granite", "logo", "netscape", "rose", "wizard"};

inline std::vector<std::uint8_t> PictureLayers(const std::string& name, int colorCount, TDitherMode mode) {
    TConversionState conversion;
    conversion.ColorCount = colorCount;
    conversion.DitherMode = mode;
    TBitmap picture = LoadPicture(DITHORA_BENCH_PICTURES "/" + name + ".png");
    if (conversion.AdmitPicture(picture)) {
        throw std::runtime_error("picture refused: " + name);
    }
    conversion.ConvertLevels(0, 100);
    return PackLayers(conversion.LevelData, colorCount);
}

} // namespace dithora::bench
