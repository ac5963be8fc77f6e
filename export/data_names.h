#pragma once
// Names for the exported data, chosen by the user: each layer's label NAME_layerN and equates that
// give the picture's sizes (and, for RLE, where each layer's stream ends), so that a program refers to
// them instead of repeating the numbers by hand.

#include "export/export_target.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dithora {

// A name that every assembler and C compiler the data is meant for takes as an identifier: an ASCII
// letter or underscore, then letters, digits or underscores, at most MaxSymbolLength characters.
inline constexpr std::size_t MaxSymbolLength = 64;
bool IsValidSymbol(std::string_view symbol);
// Why a symbol is refused: "invalid symbol 'x': use a letter or _ followed by ...". symbol is shown
// as given; callers that may hold control characters spell them out first.
std::string InvalidSymbolText(std::string_view shownSymbol);

// A file's name (without folder and extension) made a valid symbol: every run of characters a
// symbol can't hold becomes one _, none at either end, a _ before a leading digit, cut to
// MaxSymbolLength. Empty when no letter or digit is left ("+++", "").
std::string SymbolFromName(std::string_view name);

struct Equate {
    std::string Name;
    std::int64_t Value = 0;
    friend bool operator==(const Equate&, const Equate&) = default;
};

// NAME_width, NAME_height, NAME_levels, NAME_layer_size (bytes of one unencoded layer), then for an
// RLE stream NAME_layer1_end ... : each layer's end offset from the start of the stream.
std::vector<Equate> DataEquates(std::string_view symbol, int width, int height, int colorCount,
                                std::size_t layerSize, std::span<const std::int32_t> rleLayerEnds);

// "NAME_layerN", or "LayerN" without a symbol.
std::string LayerLabelName(std::string_view symbol, int n);

// One equate line in the dialect's own form, without a line end: "NAME .equ 96" for the Z80,
// "NAME equ 96" for the 68k. GNU as takes both forms for both CPUs
// (for the 68k with --mri); the Z80 assemblers of the calculator world expect the first, the 68k ones
// the second.
std::string EquateLine(const Equate& equate, TAsmDialect asmDialect);

} // namespace dithora
