/*
 * Turns a picture file into sprite data for a file or the clipboard. The sheet is loaded, checked
 * against the cell size, converted to gray levels and gathered with its plane layout into one data
 * object, from which one of three writers makes binary, C or assembler output. Problems with the
 * cell size or the sheet come back as text in place of the result.
 */
#include "ui/desktop_sprites.h"

#include "core/sprite_sheet.h"
#include "export/export_texts.h"
#include "export/sprite_export.h"
#include "export/sprite_layout.h"
#include "export/sprite_spelling.h"
#include "pictures/picture_loader.h"

namespace dithora {

std::variant<BuiltSprites, std::string> BuildSprites(const std::string& picturePath,
                                                     const ExportSettings& settings, TExportTarget target,
                                                     TAsmDialect dialect, const SheetSettings& conversion,
                                                     std::span<const std::uint8_t> codes) {
    const auto cells = ParseCellSize(settings.SpriteCells);
    if (!cells) {
        return "invalid sprite size '" + settings.SpriteCells + "'";
    }
    // One pixel more than a sheet may have shows a sheet too large, without loading all of it.
    constexpr int Keep = MaxSheetSide + 1;
    std::vector<std::uint8_t> alpha;
    // Fills alpha as well, which the conversion below reads for transparency.
    const TBitmap sheet = LoadPicture(picturePath, Keep, Keep, &alpha);
    if (auto problem = SheetProblem(sheet.Width(), sheet.Height(), cells->first, cells->second)) {
        return *problem;
    }
    SheetSettings sheetSettings = conversion;
    sheetSettings.CellWidth = cells->first;
    sheetSettings.CellHeight = cells->second;
    const ConvertedSheet converted =
        ConvertSheet(sheet, SheetTransparency{settings.Mask, alpha, std::nullopt}, sheetSettings);

    SpriteSheetData data;
    data.ColorCount = conversion.ColorCount;
    // A transparent code stands for the mask plane.
    const bool maskPlane = settings.Mask && !settings.TransparentCode;
    // An empty Planes text takes the default order for the level count. SpriteRefusal turns down
    // text that can't be parsed, so the empty list at the end is only a fallback.
    data.Layout.Planes = settings.Planes.empty() ? DefaultPlanes(conversion.ColorCount, maskPlane)
                                                 : ParsePlanes(settings.Planes).value_or(std::vector<int>{});
    data.Layout.TransparentCode = settings.TransparentCode;
    data.Layout.Codes = LayoutCodes(conversion.ColorCount, codes, settings.TransparentCode.has_value());
    data.Layout.Interleave = settings.RowInterleave ? PlaneInterleave::Row : PlaneInterleave::Plane;
    data.Layout.Polarity = settings.MaskOpaque ? MaskPolarity::Opaque : MaskPolarity::Transparent;
    data.Layout.Order = settings.Order;
    AppendSheet(data, converted);

    SpriteTextChoices choices;
    choices.Symbol = SymbolOf(settings, target, picturePath);
    choices.AsmDialect = dialect;
    choices.Uppercase = target == TargetClipboard;
    choices.FinalNewline = settings.FinalNewline;
    // TileMap is tested first and would win over Dedup; SpriteRefusal doesn't let both through.
    choices.Grouping = settings.TileMap ? SpriteGrouping::TileMap
                       : settings.Dedup ? SpriteGrouping::Dedup
                                        : SpriteGrouping::Every;
    BuiltSprites built;
    built.Count = data.Sprites.size();
    // The target is tested before CSource, so a C choice left set has no effect on a binary file.
    if (target == TargetBinaryFile) {
        built.Data = BuildSpriteBinary(data);
    } else if (settings.CSource) {
        built.Data = BuildSpriteC(data, choices);
    } else {
        built.Data = BuildSpriteAsm(data, choices);
    }
    return built;
}

std::string SpriteSuccessText(const std::string& path, std::size_t count) {
    // With no path the clipboard text is used and adding the empty path changes nothing. One
    // sprite ends the text in "(1 sprite)", three in "(3 sprites)".
    std::string text(path.empty() ? texts::ExportedToClipboard : texts::ExportedAt);
    text += path;
    text += " (" + std::to_string(count) + (count == 1 ? " sprite)" : " sprites)");
    return text;
}

} // namespace dithora
