#pragma once
// Verifying a written export against the layers it was made from, with the export's own reader
// (export/layer_reader.h).

#include "cli/options.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dithora::cli {

// Checks an export as written against the packed layers (PackLayers: layerCount layers one after
// another). Nothing when it holds exactly those layers, otherwise what is wrong.
std::optional<std::string> CheckExport(std::string_view written, OutputFormat format, bool rle,
                                       std::span<const std::uint8_t> layers, int layerCount);

} // namespace dithora::cli
