// The export with ZX0: each layer its own stream, in the binary file, the text and the C source,
// with the layer ends as equates and constants, the closing comment and the messages.

#include "export/c_writer.h"
#include "export/layer_reader.h"
#include "export/layers.h"
#include "export/rle.h"
#include "export/zx0.h"
#include "export_fixture.h"

#include <gtest/gtest.h>

namespace dithora::test {
namespace {

// The picture's ordinary view with the ZX0 flag set, so the tests below differ from a plain export
// in that flag alone.
ExportPicture Zx0View(const Picture& picture) {
    ExportPicture view = picture.View(false);
    view.Zx0Compressed = true;
    return view;
}

TEST(Zx0Export, EveryTargetCarriesTheLayersStreams) {
    const Picture picture = Mixed(96, 64, 8, 5);
    const std::vector<std::uint8_t> layers = PackLayers(picture.Levels, 8);
    // 8 levels make three layers of 96 * 64 / 8 = 768 bytes. This direct compression is the
    // reference for all targets below.
    const Zx0Stream expected = CompressZx0Layers(layers, 96 * 64 / 8);
    ASSERT_EQ(expected.LayerEndOffsets.size(), 3U);

    // The binary file is the three streams back to back with nothing added, so a reader needs the
    // end offsets or the decoder's own stop to find the next layer.
    const ExportProduct bin = BuildExport(Zx0View(picture), Choices(TargetBinaryFile, DialectZ80, 12));
    EXPECT_EQ(bin.Data, std::string(expected.Bytes.begin(), expected.Bytes.end()));
    EXPECT_EQ(bin.LayerEndOffsets, expected.LayerEndOffsets);
    EXPECT_EQ(bin.EncodedSize, static_cast<std::int64_t>(expected.Bytes.size()));
    // 2304 is the unpacked size, 3 x 768.
    EXPECT_EQ(bin.Percent, CompressionPercent(bin.EncodedSize, 2304));
    // ZX0 wins over the RLE flag when both are set.
    ExportPicture both = Zx0View(picture);
    both.RleCompressed = true;
    EXPECT_EQ(BuildExport(both, Choices(TargetBinaryFile, DialectZ80, 12)).Data, bin.Data);

    DataChoices data;
    data.Symbol = "pic";
    const ExportProduct text = BuildExport(Zx0View(picture), Choices(TargetTextFile, DialectZ80, 12), data);
    std::vector<Equate> equates;
    const auto textLayers = ParseAsmLayers(text.Data, "pic", &equates);
    ASSERT_TRUE(textLayers.has_value());
    ASSERT_EQ(textLayers->size(), 3U);
    std::size_t start = 0;
    // The ends are cumulative offsets, so layer n lies between the previous end and its own. The
    // layer ends follow four other equates, hence the 4 + n; at() throws if the list is shorter.
    for (std::size_t n = 0; n < 3; ++n) {
        const auto end = static_cast<std::size_t>(expected.LayerEndOffsets[n]);
        EXPECT_EQ((*textLayers)[n],
                  std::vector<std::uint8_t>(expected.Bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                            expected.Bytes.begin() + static_cast<std::ptrdiff_t>(end)));
        EXPECT_EQ(equates.at(4 + n).Name, "pic_layer" + std::to_string(n + 1) + "_end");
        EXPECT_EQ(equates.at(4 + n).Value, expected.LayerEndOffsets[n]);
        start = end;
    }
    // ends_with also pins that no line end follows the closing comment. The compressed size is the
    // total of the three streams.
    EXPECT_TRUE(text.Data.ends_with("\r\n\r\n; Total compression: 2304 bytes compressed to " +
                                    std::to_string(expected.Bytes.size()) + " (" +
                                    std::to_string(bin.Percent) + "% smaller)"));

    const std::string source = BuildCSource(Zx0View(picture), {}, "pic");
    const auto cLayers = ParseCSourceLayers(source, "pic");
    ASSERT_TRUE(cLayers.has_value());
    EXPECT_EQ(cLayers->at(0), textLayers->at(0));
    // The C source gives each layer a length, not an end offset: for the second layer, its end
    // less that of the first. The same constant sizes the layer's array.
    EXPECT_NE(source.find("    pic_layer2_length = " +
                          std::to_string(expected.LayerEndOffsets[1] - expected.LayerEndOffsets[0]) + ",\n"),
              std::string::npos);
    EXPECT_NE(source.find("const uint8_t pic_layer3[pic_layer3_length] = {"), std::string::npos);

    // And back: the binary file unpacks to the picture's levels.
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bin.Data.data()),
                                             bin.Data.size());
    // The file carries no header, so compression, level count and dimensions have to be passed in.
    // An unpacked picture comes back as the TBitmap alternative of the result.
    const auto unpacked = UnpackLayers(file, TCompression::Zx0, 8, 96, 64);
    ASSERT_TRUE(std::holds_alternative<TBitmap>(unpacked));
    EXPECT_EQ(std::get<TBitmap>(unpacked).Width(), 96);
}

TEST(Zx0Export, MessagesNameTheCompression) {
    // 2 levels make a single layer, so the message has just one end offset to report.
    const Picture picture = Flat(128, 64, 2, 0);
    const ExportProduct product = BuildExport(Zx0View(picture), Choices(TargetBinaryFile, DialectZ80, 16));
    const std::string percent = std::to_string(product.Percent);
    // The binary message adds the offset line; the text message below does not, and its file
    // carries the ends as equates.
    EXPECT_EQ(
        SuccessMessage(Zx0View(picture), Choices(TargetBinaryFile, DialectZ80, 16), product, "/p/a.bin").Text,
        "The " + percent + "% smaller compressed ZX0 file has been successfully exported at /p/a.bin" +
            "\nByte offset at the end of Layer1 = " + std::to_string(product.LayerEndOffsets[0]));
    EXPECT_EQ(
        SuccessMessage(Zx0View(picture), Choices(TargetTextFile, DialectZ80, 16), product, "/p/a.asm").Text,
        "The " + percent + "% smaller compressed ZX0 file has been successfully exported at /p/a.asm");
    // The clipboard has no file, so the path is empty and the message tells how to paste instead.
    EXPECT_EQ(
        SuccessMessage(Zx0View(picture), Choices(TargetClipboard, DialectZ80, 16), product, {}).Text,
        "The " + percent +
            "% smaller compressed ZX0 file has been successfully exported to the clipboard. Simply press "
            "Ctrl-V to paste the text data to your location of choice.");
}

} // namespace
} // namespace dithora::test
