/*
 * Checks the assembly text written for layers of bytes, for the file and for the clipboard. The
 * two helpers start each layer with BeginLayer and then add its bytes one at a time, and the tests
 * compare the whole text, line breaks included. The last test takes the functions for single bytes
 * as the measure for those that add many at once.
 */
#include "export/asm_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace dithora {
namespace {

// Layers are numbered from 1 in the order given. The dialect is a plain number, so a test can also
// pass one that has no name, such as 7.
std::string FileText(int dialect, int bytesPerLine,
                     std::initializer_list<std::initializer_list<std::uint8_t>> layers) {
    AsmText text(AsmSink::File, AsmDialectOf(dialect), bytesPerLine);
    int n = 0;
    for (const auto& layer : layers) {
        BeginLayer(text, ++n);
        for (const std::uint8_t b : layer) {
            WriteAsmByte(text, b);
        }
    }
    return text.Text;
}

std::string ClipboardText(int dialect, int bytesPerLine,
                          std::initializer_list<std::initializer_list<std::uint8_t>> layers) {
    AsmText text(AsmSink::Clipboard, AsmDialectOf(dialect), bytesPerLine);
    int n = 0;
    for (const auto& layer : layers) {
        BeginLayer(text, ++n);
        for (const std::uint8_t b : layer) {
            AppendAsmByte(text, b);
        }
    }
    return text.Text;
}

TEST(AsmWriter, FileSinkLinesAndLabels) {
    // Line breaks stand before a line, not after it, so the text ends right behind its last byte.
    // The file has lower-case hex digits.
    EXPECT_EQ(FileText(0, 2, {{0x00, 0xFF, 0x0F, 0xF0}}), "\r\n\r\nLayer1:\r\n .db $00,$ff\r\n .db $0f,$f0");
    EXPECT_EQ(FileText(1, 2, {{0x00, 0xFF, 0x0F, 0xF0}}),
              "\r\n\r\nLayer1:\r\n dc.b $00,$ff\r\n dc.b $0f,$f0");
    // Any dialect other than 0 is 68k.
    EXPECT_EQ(FileText(7, 3, {{0xAB}}), "\r\n\r\nLayer1:\r\n dc.b $ab");
}

TEST(AsmWriter, ClipboardSinkLinesAndLabels) {
    // The clipboard text differs from the file's in two ways: an empty line follows the label, and
    // the hex digits are upper-case.
    EXPECT_EQ(ClipboardText(0, 2, {{0x00, 0xFF, 0x0F, 0xF0}}),
              "\r\n\r\nLayer1:\r\n\r\n .db $00,$FF\r\n .db $0F,$F0");
    EXPECT_EQ(ClipboardText(1, 2, {{0x9A, 0xBC, 0xDE}}), "\r\n\r\nLayer1:\r\n\r\n dc.b $9A,$BC\r\n dc.b $DE");
}

// The count of bytes in the line has to start again with each layer. If it went on from 3 at two a
// line, 0x04 would count as the second byte of a line and get a comma in place of its directive.
TEST(AsmWriter, EveryLayerStartsAFreshLine) {
    // Three bytes at two a line leave the count odd; the next layer still begins with a line start.
    EXPECT_EQ(FileText(0, 2, {{0x01, 0x02, 0x03}, {0x04, 0x05}, {0x06}}),
              "\r\n\r\nLayer1:\r\n .db $01,$02\r\n .db $03"
              "\r\n\r\nLayer2:\r\n .db $04,$05"
              "\r\n\r\nLayer3:\r\n .db $06");
    EXPECT_EQ(ClipboardText(1, 2, {{0x01, 0x02, 0x03}, {0x04}}),
              "\r\n\r\nLayer1:\r\n\r\n dc.b $01,$02\r\n dc.b $03"
              "\r\n\r\nLayer2:\r\n\r\n dc.b $04");
}

TEST(AsmWriter, BytesPerLineBelowOneIsOne) {
    // A picture narrower than 8 pixels has a destination width / 8 of 0.
    for (const int bytesPerLine : {0, -3}) {
        EXPECT_EQ(FileText(0, bytesPerLine, {{0x10, 0x20}}), "\r\n\r\nLayer1:\r\n .db $10\r\n .db $20");
    }
}

TEST(AsmWriter, ClosingComment) {
    AsmText text(AsmSink::File, DialectZ80, 16);
    // The percentage is printed as it is passed, not worked out from the sizes: 6912 is exactly
    // 40% less than 11520, and the text still says 39. A negative one keeps its sign.
    WriteClosingComment(text, 11520, 6912, 39);
    EXPECT_EQ(text.Text, "\r\n\r\n; Total compression: 11520 bytes compressed to 6912 (39% smaller)");
    AsmText negative(AsmSink::File, Dialect68k, 16);
    WriteClosingComment(negative, 1024, 2048, -100);
    EXPECT_EQ(negative.Text, "\r\n\r\n; Total compression: 1024 bytes compressed to 2048 (-100% smaller)");
}

TEST(AsmWriter, ManyBytesAtOnceEqualOneAtATime) {
    std::mt19937 random(30);
    for (const AsmSink sink : {AsmSink::File, AsmSink::Clipboard}) {
        for (const int dialect : {0, 1}) {
            for (const int bytesPerLine : {1, 2, 3, 12, 30}) {
                AsmText single(sink, AsmDialectOf(dialect), bytesPerLine);
                AsmText bulk(sink, AsmDialectOf(dialect), bytesPerLine);
                for (int layer = 1; layer <= 3; ++layer) {
                    BeginLayer(single, layer);
                    BeginLayer(bulk, layer);
                    // Several chunks a layer, so chunks also start in the middle of a line.
                    for (int chunk = 0; chunk < 4; ++chunk) {
                        // A chunk has 0 to 49 bytes, so an empty one can come up too, which must
                        // leave the text and the count as they were.
                        std::vector<std::uint8_t> bytes(random() % 50);
                        for (auto& b : bytes) {
                            b = static_cast<std::uint8_t>(random());
                        }
                        // Both texts get the same bytes, drawn once before either is written.
                        for (const std::uint8_t b : bytes) {
                            sink == AsmSink::File ? WriteAsmByte(single, b) : AppendAsmByte(single, b);
                        }
                        sink == AsmSink::File ? WriteAsmBytes(bulk, bytes) : AppendAsmBytes(bulk, bytes);
                        ASSERT_EQ(bulk.Text, single.Text) << dialect << " " << bytesPerLine;
                        // The count is compared as well as the text, because a wrong count shows
                        // in the text only when the next byte is added.
                        ASSERT_EQ(bulk.LineByteCount, single.LineByteCount);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace dithora
