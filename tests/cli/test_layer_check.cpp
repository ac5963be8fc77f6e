// The verification of written exports, in-process.

#include "cli/layer_check.h"
#include "cli_test_support.h"
#include "export/layers.h"

namespace dithora::test {
namespace {

using cli::CheckExport;
using cli::OutputFormat;

// Compares CheckExport's verdict with layer bytes known beforehand: an empty result means the
// export holds those bytes, a string names the problem. The first test runs one conversion through
// PackLayers for the expected bytes and through BuildExport for the data, then damages that data
// in two ways. The second uses hand-written assembler and C text of a 16 x 2 picture, where names,
// sizes and the final line break are checked through TextExpectations as well.
TEST(CheckExport, AcceptsTheExportAndCatchesAnyChangedByte) {
    // 240 x 128 in 8 levels: long runs, literals and runs of 0x91 in every layer.
    auto converted = ConvertLikeTheProgram(MixedPicture(240, 128), 8, 0, 100, false);
    // Packed once, outside the loops: RLE and the target change only how the bytes are written, so
    // the same three layers are expected from all six exports.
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
            // In text the last '$' starts a two-digit number, so + 2 lands on its low digit: $f0
            // becomes $f1, and $3c becomes $30. The digit stays valid hex, so only the value is
            // wrong.
            const std::size_t at = format == OutputFormat::Bin ? changed.size() / 2 : changed.rfind('$') + 2;
            changed[at] = format == OutputFormat::Bin ? static_cast<char>(changed[at] ^ 0x01)
                                                      : (changed[at] == '0' ? '1' : '0');
            EXPECT_TRUE(CheckExport(changed, format, rle, layers, 3).has_value()) << target << rle;
            // The last data byte missing.
            const std::size_t cut = format == OutputFormat::Bin ? data.size() - 1 : data.rfind(',');
            // In text the cut falls before the last comma, which drops a whole item such as ",$f0"
            // and leaves no half-written number behind.
            EXPECT_TRUE(CheckExport(data.substr(0, cut), format, rle, layers, 3).has_value())
                << target << rle;
        }
    }
}

TEST(CheckExport, ReadsNamedTextAndCSourceAndCatchesWrongNames) {
    // 16 x 2, 2 levels, one layer 00 ff 0f f0, with equates and a final line break.
    const std::vector<std::uint8_t> layers{0x00, 0xFF, 0x0F, 0xF0};
    const std::string text =
        "p_width .equ 16\r\np_height .equ 2\r\np_levels .equ 2\r\np_layer_size .equ 4\r\n"
        "\r\np_layer1:\r\n .db $00,$ff\r\n .db $0f,$f0\r\n";
    cli::TextExpectations expect;
    expect.Symbol = "p";
    expect.Equates = {{"p_width", 16}, {"p_height", 2}, {"p_levels", 2}, {"p_layer_size", 4}};
    expect.FinalNewline = true;
    EXPECT_EQ(CheckExport(text, OutputFormat::Asm, false, layers, 1, expect), std::nullopt);
    struct Case {
        std::string Text;
        std::string Problem;
    };
    // The first "16" in the text is the value of p_width, and "17" has the same length, so nothing
    // else moves.
    std::string wrongValue = text;
    wrongValue.replace(wrongValue.find("16"), 2, "17");
    // The layer bytes are right in all four cases. The last one lacks the equates too, yet the
    // unexpected label Layer1 decides the message.
    const Case cases[] = {
        {wrongValue, "verification failed: the equates differ from the picture's sizes"},
        {text.substr(text.find("p_height")),
         "verification failed: the equates differ from the picture's sizes"},
        {text.substr(0, text.size() - 2), "verification failed: the text does not end with a line break"},
        {"\r\n\r\nLayer1:\r\n .db $00,$ff\r\n .db $0f,$f0\r\n",
         "verification failed: the text is not assembler data as exported"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckExport(c.Text, OutputFormat::Asm, false, layers, 1, expect), c.Problem) << c.Text;
    }
    // Without a symbol, labels of another name are not layers.
    EXPECT_EQ(CheckExport(text, OutputFormat::Asm, false, layers, 1),
              "verification failed: the text is not assembler data as exported");
    // The C source is read back by its arrays.
    const std::string source = "#include <stdint.h>\n\nenum {\n    p_width = 16\n};\n\n"
                               "const uint8_t p_layer1[p_layer_size] = {\n    0x00, 0xff, 0x0f, 0xf0\n};\n";
    // The enum names only p_width of the four expected equates and the source still passes.
    EXPECT_EQ(CheckExport(source, OutputFormat::C, false, layers, 1, expect), std::nullopt);
    std::string changed = source;
    // Only the last array element reads 0xf0, so the mismatch is at index 3, counted from 0.
    changed.replace(changed.find("0xf0"), 4, "0xf1");
    EXPECT_EQ(CheckExport(changed, OutputFormat::C, false, layers, 1, expect),
              "verification failed: layer byte 3 differs from the converted picture");
}

} // namespace
} // namespace dithora::test
