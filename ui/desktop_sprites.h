#pragma once
// The desktop's sprite export: the picture file read again whole, as a sheet with its transparency,
// cut into the cells the export options give and written as dithora-convert --sprite writes it.

#include "core/sprite_sheet.h"
#include "export/export_target.h"
#include "ui/export_options.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace dithora {

struct BuiltSprites {
    std::string Data; // the file's or the clipboard's text, or the binary file's bytes
    std::size_t Count = 0;
};

// The sprites, or why the sheet can't be cut (its size against the cells'). settings must pass
// SpriteRefusal; conversion holds the main window's levels, dithering, inversion, brightness and
// contrast (its cell size is the settings'), codes the bit code of each level (empty: each level its
// own). Throws what the picture loader throws.
std::variant<BuiltSprites, std::string> BuildSprites(const std::string& picturePath,
                                                     const ExportSettings& settings, TExportTarget target,
                                                     TAsmDialect dialect, const SheetSettings& conversion,
                                                     std::span<const std::uint8_t> codes);

// "The file has been successfully exported at PATH (3 sprites)"; path empty for the clipboard.
std::string SpriteSuccessText(const std::string& path, std::size_t count);

} // namespace dithora
