// The verification of written exports, in-process.

#include "cli/layer_check.h"
#include "cli_test_support.h"
#include "export/layers.h"

namespace dithora::test {
namespace {

using cli::CheckExport;
using cli::OutputFormat;

TEST(CheckExport, AcceptsTheExportAndCatchesAnyChangedByte) {
    // 240 x 128 in 8 levels: long runs, literals and runs of 0x91 in every layer.
    auto converted = ConvertLikeTheProgram(MixedPicture(240, 128), 8, 0, 100, false);
    const std::vector<std::uint8_t> layers = PackLayers(converted->State.LevelData, 8);
    for (const bool rle : {false, true}) {
        converted->State.RleCompressed = rle;
        for (const auto& [format, target] :
             std::vector<std::pair<OutputFormat, TExportTarget>>{{OutputFormat::Asm, TargetTextFile},
                                                                 {OutputFormat::Clip, TargetClipboard},
                                                                 {OutputFormat::Bin, TargetBinaryFile}}) {
            ExportChoices choices;
            choices.ExportTarget = target;
            choices.BytesPerLine = 30;
            const std::string data = BuildExport(converted->State, choices).Data;
            EXPECT_EQ(CheckExport(data, format, rle, layers, 3), std::nullopt) << target << rle;

            // A changed data byte (a hex digit in the text, a byte in the binary) must be caught.
            std::string changed = data;
            const std::size_t at = format == OutputFormat::Bin ? changed.size() / 2 : changed.rfind('$') + 2;
            changed[at] = format == OutputFormat::Bin ? static_cast<char>(changed[at] ^ 0x01)
                                                      : (changed[at] == '0' ? '1' : '0');
            EXPECT_TRUE(CheckExport(changed, format, rle, layers, 3).has_value()) << target << rle;
            // The last data byte missing.
            const std::size_t cut = format == OutputFormat::Bin ? data.size() - 1 : data.rfind(',');
            EXPECT_TRUE(CheckExport(data.substr(0, cut), format, rle, layers, 3).has_value())
                << target << rle;
        }
    }
}

} // namespace
} // namespace dithora::test
