// Reading exports back: the verification of written exports and the reverse conversion, in-process.

#include "cli/layer_check.h"
#include "cli_test_support.h"
#include "export/layers.h"

namespace dithora::test {
namespace {

using cli::CheckExport;
using cli::OutputFormat;

TEST(ParseAsmLayers, ReadsBothSinksAndBothDialects) {
    const auto file =
        cli::ParseAsmLayers("\r\n\r\nLayer1:\r\n .db $00,$ff\r\n .db $0f\r\n\r\nLayer2:\r\n .db $91");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, (std::vector<std::vector<std::uint8_t>>{{0x00, 0xFF, 0x0F}, {0x91}}));
    const auto clip =
        cli::ParseAsmLayers("\r\n\r\nLayer1:\r\n\r\n dc.b $0A,$FF\r\n dc.b $F0\r\n\r\n; comment");
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(*clip, (std::vector<std::vector<std::uint8_t>>{{0x0A, 0xFF, 0xF0}}));
    for (const char* bad : {"\nLayer2:\n .db $00", "\n .db $00", "\nLayer1:\n .db $0g",
                            "\nLayer1:\n .db $00,", "\nLayer1:\n .db 00", "\nLayer1:\n ld a,b"}) {
        EXPECT_FALSE(cli::ParseAsmLayers(bad).has_value()) << bad;
    }
}

TEST(CheckExport, AcceptsTheExportAndCatchesAnyChangedByte) {
    // 240 x 128 in 8 levels: long runs, literals and runs of 0x91 in every layer.
    auto converted = ConvertLikeTheProgram(MixedPicture(240, 128), 8, 0, 100, false);
    const std::vector<std::uint8_t> layers = PackLayers(converted->State.LevelData, 8);
    for (const bool rle : {false, true}) {
        converted->State.RleCompressed = rle;
        for (const auto& [format, target] :
             std::vector<std::pair<OutputFormat, int>>{{OutputFormat::Asm, TargetTextFile},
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

TEST(UnpackLayers, ShowsEachLevelInTheDestinationShade) {
    // One byte a layer: levels 3, 0, 1, 2, 3, 0, 1, 2 in 4 levels pack to 0xAA and 0x99.
    const std::vector<std::uint8_t> file{0xAA, 0x99};
    const auto unpacked = cli::UnpackLayers(file, false, 4, 8, 1);
    ASSERT_TRUE(std::holds_alternative<TBitmap>(unpacked));
    const TBitmap& picture = std::get<TBitmap>(unpacked);
    const int shades[] = {0, 255, 170, 85, 0, 255, 170, 85};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(picture.ScanLine(0)[3 * x], shades[x]) << x;
        EXPECT_EQ(picture.ScanLine(0)[3 * x + 2], shades[x]) << x;
    }
    // 8 levels: the lightest shade is 252, black 0.
    const auto eight = cli::UnpackLayers(std::vector<std::uint8_t>{0x7F, 0x7F, 0x7F}, false, 8, 2, 1);
    ASSERT_TRUE(std::holds_alternative<TBitmap>(eight));
    EXPECT_EQ(std::get<TBitmap>(eight).ScanLine(0)[0], 252);
    EXPECT_EQ(std::get<TBitmap>(eight).ScanLine(0)[3], 0);
}

TEST(UnpackLayers, RefusesDataOfTheWrongSizeOrABrokenStream) {
    const auto shortFile = cli::UnpackLayers(std::vector<std::uint8_t>(2047), false, 4, 128, 64);
    ASSERT_TRUE(std::holds_alternative<std::string>(shortFile));
    EXPECT_EQ(std::get<std::string>(shortFile),
              "the file holds 2047 bytes of layers, but a 128 x 64 picture in 4 levels has 2048");
    const auto cutRun = cli::UnpackLayers(std::vector<std::uint8_t>{0x91, 0x00}, true, 2, 8, 1);
    ASSERT_TRUE(std::holds_alternative<std::string>(cutRun));
    EXPECT_EQ(std::get<std::string>(cutRun), "the file is not a valid RLE stream");
}

} // namespace
} // namespace dithora::test
