/*
 * Checks BuildExport and SuccessMessage against bytes and text worked out by hand for small or
 * regular pictures. The tests draw a picture, take a plain or RLE view of it, build a product for
 * a chosen target, dialect and bytes per line, and compare its text or bytes, sizes, percent and
 * layer end offsets. SuccessMessage needs the product of the same view and choices, because the
 * percent and offsets it prints come from there. Larger mixed pictures are checked by
 * cross-comparison instead: file text against clipboard text, and decoded RLE against plain bytes.
 */
#include "export_fixture.h"

#include "export/layers.h"
#include "export/rle.h"

#include <algorithm>
#include <cctype>

namespace dithora {
namespace {

using test::Choices;
using test::Flat;
using test::Mixed;
using test::Picture;

// Takes the bytes as a list because expected data holds zeros, and a string made from a plain
// literal would stop at the first one.
std::string Str(std::initializer_list<unsigned char> bytes) {
    return {bytes.begin(), bytes.end()};
}

// Counts matches that don't overlap, since each search resumes after the whole previous match. The
// searched text must not be empty, or the position would never advance.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

// The clipboard text that corresponds to a text file: uppercase digits, an empty line after each
// label, no closing comment. Written independently of the writer, from the two texts' description.
std::string ClipboardFromFile(std::string file) {
    // The cut starts at the empty line before the comment, so the result ends right after the last
    // data byte. Plain exports have no such comment and pass unchanged.
    if (const auto comment = file.find("\r\n\r\n; Total compression:"); comment != std::string::npos) {
        file.erase(comment);
    }
    std::string clipboard;
    for (std::size_t i = 0; i < file.size(); ++i) {
        clipboard += file[i];
        if (file[i] == '$') {
            // A dollar sign is always followed by two hex digits here; both are consumed, so $ff
            // becomes $FF while labels and directives keep their case. The cast to unsigned char
            // is needed because toupper is undefined for negative values.
            clipboard += static_cast<char>(std::toupper(static_cast<unsigned char>(file[++i])));
            clipboard += static_cast<char>(std::toupper(static_cast<unsigned char>(file[++i])));
        } else if (file[i] == ':') {
            // With the closing comment gone, a colon only ends a label. The file's own line break
            // follows this one, which makes the empty line.
            clipboard += "\r\n";
        }
    }
    return clipboard;
}

// 16 x 2, 2 levels, layer bytes 00 FF 0F F0.
Picture SixteenByTwo() {
    Picture picture = Flat(16, 2, 2, 0);
    // Row 0 has pixels 8 to 15 dark, giving 00 FF. Row 1, which starts at index 16, has pixels 4
    // to 11 dark, giving 0F F0.
    for (int x = 8; x < 16; ++x) {
        picture.Levels[static_cast<std::size_t>(x)] = 1;
    }
    for (int x = 4; x < 12; ++x) {
        picture.Levels[static_cast<std::size_t>(16 + x)] = 1;
    }
    return picture;
}

TEST(BuildExport, SixteenByTwoPlainText) {
    const Picture picture = SixteenByTwo();
    // Two bytes per line split the four bytes into two data lines, and the text stops after the
    // last byte with no line break.
    EXPECT_EQ(BuildExport(picture.View(false), Choices(TargetTextFile, DialectZ80, 2)).Data,
              "\r\n\r\nLayer1:\r\n .db $00,$ff\r\n .db $0f,$f0");
    EXPECT_EQ(BuildExport(picture.View(false), Choices(TargetClipboard, DialectZ80, 2)).Data,
              "\r\n\r\nLayer1:\r\n\r\n .db $00,$FF\r\n .db $0F,$F0");
    EXPECT_EQ(BuildExport(picture.View(false), Choices(TargetBinaryFile, DialectZ80, 2)).Data,
              Str({0x00, 0xFF, 0x0F, 0xF0}));
}

TEST(BuildExport, SixteenByTwoRleText) {
    // 00 FF 0F F0 has no run: four literals, 4 of 4 bytes, 0% smaller.
    const Picture picture = SixteenByTwo();
    EXPECT_EQ(BuildExport(picture.View(true), Choices(TargetTextFile, Dialect68k, 2)).Data,
              "\r\n\r\nLayer1:\r\n dc.b $00,$ff\r\n dc.b $0f,$f0"
              "\r\n\r\n; Total compression: 4 bytes compressed to 4 (0% smaller)");
}

TEST(BuildExport, PlainBinaryIsLayerOneThenLayerTwo) {
    // Level i % 4: bit 0 is 0101..., bit 1 is 0011...
    Picture picture = Flat(128, 64, 4, 0);
    // The width is a multiple of 4, so the pattern is the same in every row. Levels 0, 1, 2, 3
    // give low bits 0101 and high bits 0011, hence 0x55 in the first layer and 0x33 in the second.
    for (std::size_t i = 0; i < picture.Levels.size(); ++i) {
        picture.Levels[i] = static_cast<std::uint8_t>(i % 4);
    }
    const ExportProduct product = BuildExport(picture.View(false), Choices(TargetBinaryFile, DialectZ80, 16));
    // One bit per pixel makes 128 x 64 / 8 = 1024 bytes a layer, and the layers follow each other
    // with no header or gap.
    EXPECT_EQ(product.Data, std::string(1024, '\x55') + std::string(1024, '\x33'));
    EXPECT_EQ(product.RawSize, 2048);
}

TEST(BuildExport, DataLinesFollowBytesPerLine) {
    // 128 x 64 at 4 levels: two labels, each followed by 64 lines of 16 bytes.
    const std::string text =
        BuildExport(Mixed(128, 64, 4, 1).View(false), Choices(TargetTextFile, DialectZ80, 16)).Data;
    EXPECT_EQ(Count(text, "Layer"), 2U);
    EXPECT_EQ(Count(text, "\r\n .db $"), 128U);
    // A line of 16 bytes has 15 separators, so this also shows that no line ends in a comma or
    // falls short.
    EXPECT_EQ(Count(text, ",$"), 128U * 15U);
    EXPECT_EQ(text.find("\r\n\r\nLayer1:\r\n .db $"), 0U);
    EXPECT_NE(text.find("\r\n\r\nLayer2:\r\n .db $"), std::string::npos);
    EXPECT_EQ(Count(text, "\n"), Count(text, "\r\n")); // every line feed is CR LF
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");

    // 240 x 128 at 2 levels, 68k: 128 lines of 30 bytes.
    const std::string wide =
        BuildExport(Mixed(240, 128, 2, 2).View(false), Choices(TargetTextFile, Dialect68k, 30)).Data;
    // 240 x 128 / 8 = 3840 bytes, which at 30 a line is 128 lines, one for each pixel row.
    EXPECT_EQ(Count(wide, "\r\n dc.b $"), 128U);
    EXPECT_EQ(Count(wide, ",$"), 128U * 29U);
    EXPECT_EQ(Count(wide, ".db"), 0U);
}

TEST(BuildExport, AllWhiteRleBinary) {
    const Picture white = Flat(128, 64, 2, 0);
    const ExportChoices choices = Choices(TargetBinaryFile, DialectZ80, 16);
    const ExportProduct product = BuildExport(white.View(true), choices);
    // The layer is 1024 zero bytes. A run count is one byte, so the run is split into four of 255
    // (1020 bytes) and one of 4, each written as marker, value, count: 15 bytes in all.
    EXPECT_EQ(product.Data, Str({0x91, 0x00, 0xFF, 0x91, 0x00, 0xFF, 0x91, 0x00, 0xFF, 0x91, 0x00, 0xFF, 0x91,
                                 0x00, 0x04}));
    // 15 of 1024 bytes is a saving of 98.5%, and the fraction is dropped rather than rounded up to
    // 99.
    EXPECT_EQ(product.Percent, 98);
    EXPECT_EQ(product.LayerEndOffsets, (std::vector<std::int32_t>{15}));
    EXPECT_EQ(
        SuccessMessage(white.View(true), choices, product, "/pics/logo.bin"),
        (UserMessage{"The 98% smaller compressed RLE file has been successfully exported at /pics/logo.bin\n"
                     "Byte offset at the end of Layer1 = 15",
                     "Completed.."}));

    // The run count 255 is ff in the file and FF on the clipboard.
    EXPECT_NE(BuildExport(white.View(true), Choices(TargetTextFile, DialectZ80, 16)).Data.find("$91,$00,$ff"),
              std::string::npos);
    EXPECT_NE(
        BuildExport(white.View(true), Choices(TargetClipboard, DialectZ80, 16)).Data.find("$91,$00,$FF"),
        std::string::npos);
}

// The worst case for the encoder: the data contains the marker value 0x91 itself, which can't
// stand as a plain literal because a decoder would take it for the start of a run.
TEST(BuildExport, AlternatingMarkerIsMinusHundredPercent) {
    Picture picture = Flat(16, 8, 2, 0);
    // Bytes 0x91 0x00 alternate: pixels 1001 0001 then eight white.
    for (int row = 0; row < 8; ++row) {
        // Pixels 0, 3 and 7 set bits 7, 4 and 0 of the row's first byte: 0x80 + 0x10 + 0x01 =
        // 0x91. The second byte stays 0.
        for (const int x : {0, 3, 7}) {
            picture.Levels[static_cast<std::size_t>(row * 16 + x)] = 1;
        }
    }
    const ExportProduct product = BuildExport(picture.View(true), Choices(TargetBinaryFile, DialectZ80, 2));
    EXPECT_EQ(product.RawSize, 16);
    // Each pair of bytes 91 00 grows from 2 bytes to 4, so eight rows go from 16 to 32. The
    // percent is then (16 - 32) / 16, and a negative value must come through unclamped.
    EXPECT_EQ(product.EncodedSize, 32);
    EXPECT_EQ(product.Percent, -100);
}

TEST(BuildExport, FileAndClipboardTextDifferOnlyAsDescribed) {
    for (const bool rle : {false, true}) {
        for (const int dialect : {DialectZ80, Dialect68k}) {
            // 5000 pixels make 625 bytes a layer, which is 52 lines of 12 and one byte over, so
            // the plain text also covers a short last line in each of the three layers.
            const Picture picture = Mixed(100, 50, 8, 3);
            const std::string file =
                BuildExport(picture.View(rle), Choices(TargetTextFile, dialect, 12)).Data;
            const std::string clipboard =
                BuildExport(picture.View(rle), Choices(TargetClipboard, dialect, 12)).Data;
            EXPECT_EQ(clipboard, ClipboardFromFile(file)) << "rle " << rle << " dialect " << dialect;
            EXPECT_EQ(file.find("; Total compression") != std::string::npos, rle);
        }
    }
}

TEST(BuildExport, RleLayersEachStartWithALineStartAcrossExports) {
    // The encoded layers' lengths aren't multiples of the line length, so a count carried over from a
    // layer or from the previous export would show as a continuation after a label.
    const Picture picture = Mixed(100, 50, 8, 4);
    const ExportChoices choices = Choices(TargetTextFile, DialectZ80, 12);
    const ExportProduct first = BuildExport(picture.View(true), choices);
    // Guards the premise of the test: if the first layer filled its last line exactly, a count
    // carried over could go unnoticed.
    ASSERT_NE(first.LayerEndOffsets[0] % 12, 0);
    const ExportProduct second = BuildExport(picture.View(true), choices);
    // A plain export straight after RLE ones, to catch a position carried over from one mode to
    // the other.
    const std::string plainAfter = BuildExport(picture.View(false), choices).Data;
    EXPECT_EQ(second.Data, first.Data);
    for (const std::string* text : {&first.Data, &plainAfter}) {
        for (const char* label : {"Layer1:", "Layer2:", "Layer3:"}) {
            const auto at = text->find(label);
            ASSERT_NE(at, std::string::npos);
            // 7 is the length of a label with its colon, and 8 that of the line start up to the
            // dollar sign.
            EXPECT_EQ(text->compare(at + 7, 8, "\r\n .db $"), 0) << label;
        }
    }
}

TEST(BuildExport, PartialBytePicturesAgreeAcrossTargets) {
    // 3 x 3 and 9 x 1: 9 pixels, two bytes a layer; 3 x 1: one byte a layer.
    struct Case {
        Picture Input;
        std::string Binary;
    };
    // Pixels run on across rows, and the unused low bits of a layer's last byte are 0. Nine dark
    // pixels give FF 80; levels 0 1 2 3 0 1 2 3 3 have low bits 01010101 1, so 55 80, and high
    // bits 00110011 1, so 33 80; 101 gives A0.
    const Case cases[] = {
        {Flat(3, 3, 8, 7), Str({0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80})},
        {{9, 1, 4, {0, 1, 2, 3, 0, 1, 2, 3, 3}}, Str({0x55, 0x80, 0x33, 0x80})},
        {{3, 1, 2, {1, 0, 1}}, Str({0xA0})},
    };
    for (const Case& c : cases) {
        const ExportPicture plain = c.Input.View(false);
        const std::string binary = BuildExport(plain, Choices(TargetBinaryFile, DialectZ80, 0)).Data;
        EXPECT_EQ(binary, c.Binary);
        const std::string text = BuildExport(plain, Choices(TargetTextFile, DialectZ80, 0)).Data;
        // Each byte in the text has one dollar sign, so this count shows that none is lost or
        // added, here with 0 passed as the bytes per line.
        EXPECT_EQ(Count(text, "$"), binary.size());

        const ExportPicture rle = c.Input.View(true);
        const ExportProduct encoded = BuildExport(rle, Choices(TargetBinaryFile, DialectZ80, 0));
        EXPECT_EQ(encoded.RawSize, static_cast<std::int64_t>(binary.size()));
        // The stream of all layers is decoded in one go and must give back the plain binary export
        // exactly.
        EXPECT_EQ(DecodeRle(std::span(reinterpret_cast<const std::uint8_t*>(encoded.Data.data()),
                                      encoded.Data.size())),
                  std::vector<std::uint8_t>(binary.begin(), binary.end()));
        const std::string rleText = BuildExport(rle, Choices(TargetTextFile, DialectZ80, 0)).Data;
        EXPECT_NE(rleText.find("; Total compression: " + std::to_string(binary.size()) +
                               " bytes compressed to " + std::to_string(encoded.EncodedSize)),
                  std::string::npos);
    }
}

TEST(BuildExport, UnknownTargetGivesNothing) {
    // Neither value is one of the three targets. The result is an empty product, not an exception.
    for (const int target : {-1, 3}) {
        EXPECT_TRUE(BuildExport(Flat(8, 8, 2, 1).View(false), Choices(target, DialectZ80, 1)).Data.empty());
    }
}

TEST(BuildExport, ReadsTheConversionState) {
    TConversionState state;
    state.ImageWidth = 16;
    state.ImageHeight = 2;
    state.ColorCount = 2;
    state.RleCompressed = false;
    // The same picture as in the plain text test, so the state overload must give the same four
    // bytes as a view does.
    state.LevelData = SixteenByTwo().Levels;
    EXPECT_EQ(BuildExport(state, Choices(TargetBinaryFile, DialectZ80, 2)).Data,
              Str({0x00, 0xFF, 0x0F, 0xF0}));
    // 16 x 2 needs 32 levels, so 31 is one too few.
    state.LevelData.resize(31); // broken invariant: refused, never read past the buffer
    EXPECT_THROW(static_cast<void>(BuildExport(state, Choices(TargetBinaryFile, DialectZ80, 2))),
                 std::logic_error);
}

TEST(SuccessMessage, Texts) {
    const Picture picture = Mixed(100, 50, 8, 5);
    struct Case {
        int Target;
        bool Rle;
        std::string Text;
    };
    // Supplies the percent and offsets for all the expected texts below. One binary export is
    // enough because both are measured on the encoded bytes, so they are the same for text and
    // clipboard.
    const ExportProduct rle = BuildExport(picture.View(true), Choices(TargetBinaryFile, DialectZ80, 12));
    const std::string p = std::to_string(rle.Percent);
    // Layer offsets are listed only for the RLE binary file. The clipboard texts name no path,
    // although one is passed in every case.
    const Case cases[] = {
        {TargetTextFile, false, "The file has been successfully exported at /a/b.asm"},
        {TargetBinaryFile, false, "The file has been successfully exported at /a/b.asm"},
        {TargetClipboard, false,
         "The file has been successfully exported to the clipboard. Just press Ctrl-V to paste the text data "
         "to your "
         "location of choice."},
        {TargetTextFile, true,
         "The " + p + "% smaller compressed RLE file has been successfully exported at /a/b.asm"},
        {TargetClipboard, true,
         "The " + p +
             "% smaller compressed RLE file has been successfully exported to the clipboard. Simply press "
             "Ctrl-V to "
             "paste the text data to your location of choice."},
        {TargetBinaryFile, true,
         "The " + p + "% smaller compressed RLE file has been successfully exported at /a/b.asm" +
             "\nByte offset at the end of Layer1 = " + std::to_string(rle.LayerEndOffsets[0]) +
             "\nByte offset at the end of Layer2 = " + std::to_string(rle.LayerEndOffsets[1]) +
             "\nByte offset at the end of Layer3 = " + std::to_string(rle.LayerEndOffsets[2])},
    };
    for (const Case& c : cases) {
        const ExportProduct product = BuildExport(picture.View(c.Rle), Choices(c.Target, DialectZ80, 12));
        EXPECT_EQ(SuccessMessage(picture.View(c.Rle), Choices(c.Target, DialectZ80, 12), product, "/a/b.asm"),
                  (UserMessage{c.Text, "Completed.."}))
            << c.Target << " " << c.Rle;
    }
    // The offsets grow and the last is the encoded size.
    EXPECT_LT(rle.LayerEndOffsets[0], rle.LayerEndOffsets[1]);
    EXPECT_EQ(rle.LayerEndOffsets[2], rle.EncodedSize);
}

} // namespace
} // namespace dithora
