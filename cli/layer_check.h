#pragma once
// Verifying a written export against the layers it was made from, with the export's own reader
// (export/layer_reader.h).

#include "cli/options.h"
#include "export/compression.h"
#include "export/data_names.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dithora::cli {

// What a text export holds besides its layers: the symbol of its labels (empty: "LayerN:"), the
// equates it must start with, and whether it ends with a line break.
struct TextExpectations {
    std::string Symbol;
    std::vector<Equate> Equates;
    bool FinalNewline = false;
};

// Checks an export as written against the packed layers (PackLayers: layerCount layers one after
// another). Nothing when it holds exactly those layers, otherwise what is wrong.
// A C source (OutputFormat::C) is read back by ParseCSourceLayers with expect.Symbol.
std::optional<std::string> CheckExport(std::string_view written, OutputFormat format,
                                       TCompression compression, std::span<const std::uint8_t> layers,
                                       int layerCount, const TextExpectations& expect = {});
std::optional<std::string> CheckExport(std::string_view written, OutputFormat format, bool rle,
                                       std::span<const std::uint8_t> layers, int layerCount,
                                       const TextExpectations& expect = {});

// The compression the options ask for.
TCompression CompressionOf(const Options& options);

} // namespace dithora::cli
