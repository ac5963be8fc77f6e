#pragma once
// The command line's sprite options as a value: the picture is a sheet of cells, converted and
// written as sprites (core/sprite_sheet.h, export/sprite_layout.h, export/sprite_export.h).

#include "core/sprite_sheet.h"
#include "export/sprite_export.h"
#include "export/sprite_layout.h"
#include "export/sprite_spelling.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dithora::cli {

struct SpriteOptions {
    int CellWidth = 0; // --sprite WxH
    int CellHeight = 0;
    SpriteOrder Order = SpriteOrder::Rows;
    bool Mask = false;
    MaskPolarity Polarity = MaskPolarity::Transparent;
    std::optional<std::uint32_t> TransparentColour; // 0xRRGGBB
    // With --mask: transparent pixels get this code in the layers instead of a mask plane.
    std::optional<std::uint8_t> TransparentCode;
    std::vector<int> Planes; // empty: the layers in their order, the mask last
    PlaneInterleave Interleave = PlaneInterleave::Plane;
    SpriteGrouping Grouping = SpriteGrouping::Every;
    // Every frame of an animated GIF is a sheet (without a cell size, one sprite of its own size).
    bool Frames = false;
    // Several inputs into one output under one table.
    bool Join = false;
    friend bool operator==(const SpriteOptions&, const SpriteOptions&) = default;
};

// "RRGGBB", six hex digits.
std::optional<std::uint32_t> ParseColour(std::string_view text);

// The layout the sprites are written in: the planes given or the default ones, with the bit order;
// with a transparent code, codes gives each level's (empty: its own number).
SpriteLayout LayoutOf(const SpriteOptions& sprite, int colorCount, BitOrder order,
                      std::span<const std::uint8_t> codes = {});

} // namespace dithora::cli
