#include "fuzz/fuzz_entries.h"

#include "cli/options.h"
#include "core/conversion_state.h"
#include "core/dither.h"
#include "core/quantiser.h"
#include "core/shade.h"
#include "export/asm_writer.h"
#include "export/data_names.h"
#include "export/export_command.h"
#include "export/layer_reader.h"
#include "export/layers.h"
#include "export/rle.h"
#include "pictures/bitmap.h"
#include "pictures/picture_loader.h"
#include "pictures/vcl_errors.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dithora {

namespace {

// A failed check is a crash for libFuzzer; the line says which one when a stored case is replayed.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) {
        Fail(what);
    }
}

// Reads every pixel byte through the row addresses, so a row that reaches past the pixel buffer is
// an AddressSanitizer report, and checks the layout the bitmap promises: rows StrideFor(Width)
// bytes apart, padding bytes 0.
void CheckLayout(const TBitmap& bitmap) {
    Check(bitmap.Width() >= 0 && bitmap.Height() >= 0, "negative picture size");
    Check(bitmap.Stride() == StrideFor(bitmap.Width()), "stride differs from StrideFor(Width)");
    Check(bitmap.Bits().size() == bitmap.Stride() * static_cast<std::size_t>(bitmap.Height()),
          "pixel buffer size differs from Stride x Height");
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width()) * 3;
    unsigned sum = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            sum += row[i];
        }
        for (std::size_t i = rowBytes; i < bitmap.Stride(); ++i) {
            Check(row[i] == 0, "row padding byte is not 0");
        }
    }
    // Keeps the reads from being optimised away.
    volatile unsigned sink = sum;
    static_cast<void>(sink);
}

// FNV-1a over every byte.
std::size_t Digest(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t b : bytes) {
        hash = (hash ^ b) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

// A picture every loaded file must differ from or replace completely: 3 x 2, all bytes 0x5A.
TBitmap MarkerPicture() {
    TBitmap marker(3, 2);
    for (int y = 0; y < marker.Height(); ++y) {
        std::fill_n(marker.ScanLine(y), 9, std::uint8_t{0x5A});
    }
    return marker;
}

// ---- pipeline -------------------------------------------------------------------------------------

// Settings taken from the first bytes of a pipeline input; missing bytes count as 0.
struct PipelineSettings {
    int Brightness = 0; // -255..255
    int Contrast = 100; // 80..200
    int ColorCount = 4; // 2, 4 or 8
    int AsmDialect = 0; // 0, 1 or 2: anything but 0 is 68k
    int RawWidth = 1;   // 1..256, for the raw-pixel picture only
    int RawHeight = 1;  // 1..160
};
constexpr std::size_t PipelineHeaderSize = 7;
// brightness (2 bytes), contrast, levels with mode and inversion, width, height
constexpr std::size_t DitherHeaderSize = 6;

// The settings both conversion targets start their header with: brightness from b[0] and b[1]
// (-255..255), contrast from b[2] (80..200), the level count from b[3] (2, 4 or 8; the dithering
// target takes its mode and inversion from b[3]'s higher values).
struct ConversionSettings {
    int Brightness;
    int Contrast;
    int ColorCount;
};

ConversionSettings ReadConversionSettings(const std::uint8_t* b) {
    static constexpr int Counts[] = {2, 4, 8};
    return {((b[0] << 8) | b[1]) % 511 - 255, 80 + b[2] % 121, Counts[b[3] % 3]};
}

PipelineSettings ReadSettings(std::span<const std::uint8_t> header) {
    std::uint8_t b[PipelineHeaderSize] = {};
    std::copy_n(header.begin(), std::min(header.size(), PipelineHeaderSize), b);
    PipelineSettings s;
    const ConversionSettings conversion = ReadConversionSettings(b);
    s.Brightness = conversion.Brightness;
    s.Contrast = conversion.Contrast;
    s.ColorCount = conversion.ColorCount;
    s.AsmDialect = b[4] % 3;
    s.RawWidth = 1 + b[5];
    s.RawHeight = 1 + b[6] % 160;
    return s;
}

// The raw-pixel picture: width x height, blue-green-red bytes taken from `bytes` over and over
// (all black when there are none).
TBitmap RawPicture(int width, int height, std::span<const std::uint8_t> bytes) {
    TBitmap picture(width, height);
    std::size_t k = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int i = 0; i < width * 3; ++i) {
            row[i] = bytes.empty() ? 0 : bytes[k++ % bytes.size()];
        }
    }
    return picture;
}

// What ConvertImage must leave behind: sizes of the invariant, levels below ColorCount, and each
// level's shade in the destination pixel (gray) and in its 2 x 2 preview block.
void CheckConversion(const TConversionState& state) {
    const int w = state.ImageWidth;
    const int h = state.ImageHeight;
    Check(w >= 1 && w <= MaxImageWidth && h >= 1 && h <= MaxImageHeight, "picture size out of range");
    Check(state.LevelData.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
          "LevelData size differs from ImageWidth x ImageHeight");
    Check(state.Source.Width() == w && state.Source.Height() == h,
          "source bitmap size differs from the state's");
    const TBitmap& destination = state.Destination;
    const TBitmap& preview = state.Preview;
    Check(destination.Width() == w && destination.Height() == h, "destination bitmap size");
    Check(preview.Width() == 2 * w && preview.Height() == 2 * h, "preview bitmap size");
    CheckLayout(state.Source);
    CheckLayout(destination);
    CheckLayout(preview);
    const int shadeStep = 255 / (state.ColorCount - 1);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* dest = destination.ScanLine(y);
        const std::uint8_t* top = preview.ScanLine(2 * y);
        const std::uint8_t* bottom = preview.ScanLine(2 * y + 1);
        for (int x = 0; x < w; ++x) {
            const int level = state.LevelData[static_cast<std::size_t>(y) * w + x];
            Check(level < state.ColorCount, "level index not below ColorCount");
            const int shade = (state.ColorCount - 1 - level) * shadeStep;
            for (int c = 0; c < 3; ++c) {
                Check(dest[3 * x + c] == shade, "destination pixel is not its level's shade");
                for (int dx = 0; dx < 2; ++dx) {
                    Check(top[3 * (2 * x + dx) + c] == shade && bottom[3 * (2 * x + dx) + c] == shade,
                          "preview block is not its level's shade");
                }
            }
        }
    }
}

int HexDigit(char c, bool upper) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char a = upper ? 'A' : 'a';
    if (c >= a && c <= a + 5) {
        return c - a + 10;
    }
    Fail("data byte is not two hexadecimal digits of the sink's case");
}

// The bytes an assembler text carries, layer by layer, after checking its shape: CR LF line ends,
// labels Layer1.. in order, data lines in the dialect with BytesPerLine bytes each (the last of a
// layer possibly fewer), and nothing else but empty lines and, when expected, the closing comment
// as the last line.
std::vector<std::vector<std::uint8_t>> ParseAsm(const std::string& text, bool clipboard, int dialect,
                                                int bytesPerLine, const std::string* closingComment) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            Check(i > 0 && text[i - 1] == '\r', "line feed without carriage return");
        } else if (text[i] == '\r') {
            Check(i + 1 < text.size() && text[i + 1] == '\n', "carriage return without line feed");
        }
    }
    Check(text.empty() || text.back() != '\n', "text ends with a line break");
    const std::string_view prefix = dialect == 0 ? " .db $" : " dc.b $";
    std::vector<std::vector<std::uint8_t>> layers;
    std::size_t lineCountInLayer = 0;
    bool lastLineShort = false;
    bool commentSeen = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line(text.data() + start, end - start);
        Check(!commentSeen, "a line follows the closing comment");
        if (line.empty()) {
            // Blank lines sit before labels (and, on the clipboard, after them).
        } else if (line.starts_with("Layer")) {
            const std::string label = "Layer" + std::to_string(layers.size() + 1) + ":";
            Check(line == label, "layer label out of order or malformed");
            layers.emplace_back();
            lineCountInLayer = 0;
            lastLineShort = false;
        } else if (line.starts_with(prefix)) {
            Check(!layers.empty(), "data line before the first label");
            Check(!lastLineShort, "a short data line is followed by another in the same layer");
            std::size_t pos = prefix.size();
            int count = 0;
            while (true) {
                Check(pos + 2 <= line.size(), "data line ends inside a byte");
                const int value = HexDigit(line[pos], clipboard) * 16 + HexDigit(line[pos + 1], clipboard);
                layers.back().push_back(static_cast<std::uint8_t>(value));
                ++count;
                pos += 2;
                if (pos == line.size()) {
                    break;
                }
                Check(line.substr(pos, 2) == ",$", "bytes not separated by ,$");
                pos += 2;
            }
            Check(count <= bytesPerLine, "data line longer than BytesPerLine");
            lastLineShort = count < bytesPerLine;
            ++lineCountInLayer;
        } else {
            Check(closingComment != nullptr && line == *closingComment, "unexpected line in assembler text");
            commentSeen = true;
        }
        start = end + 2;
    }
    Check((closingComment != nullptr) == commentSeen, "closing comment missing");
    return layers;
}

std::vector<std::uint8_t> Bytes(const std::string& data) {
    return {data.begin(), data.end()};
}

void CheckExports(TConversionState& state, int dialect) {
    const std::vector<std::uint8_t> packed = PackLayers(state.LevelData, state.ColorCount);
    const int layerCount = LayerCountFor(state.ColorCount);
    const std::size_t layerSize = LayerSizeFor(state.ImageWidth, state.ImageHeight);
    Check(packed.size() == layerSize * static_cast<std::size_t>(layerCount),
          "PackLayers size differs from LayerSizeFor x LayerCountFor");
    for (std::size_t j = 0; j < layerSize; ++j) {
        Check(LayerByte(state.LevelData, 1, j) == packed[j], "LayerByte differs from PackLayers");
    }

    ExportChoices choices;
    // Any value but 0 is 68k: 2 as well, which no dialog offers.
    choices.AsmDialect = static_cast<TAsmDialect>(dialect);
    choices.BytesPerLine = std::max(1, state.ImageWidth / 8);
    for (const bool rle : {false, true}) {
        state.RleCompressed = rle;
        choices.ExportTarget = TargetBinaryFile;
        const ExportProduct binary = BuildExport(state, choices);
        const std::vector<std::uint8_t> binaryBytes = Bytes(binary.Data);
        Check(binary.RawSize == static_cast<std::int64_t>(packed.size()), "RawSize differs from the layers");
        std::vector<std::size_t> layerEnds;
        if (!rle) {
            Check(binaryBytes == packed, "plain binary export differs from PackLayers");
            for (int n = 1; n <= layerCount; ++n) {
                layerEnds.push_back(layerSize * static_cast<std::size_t>(n));
            }
        } else {
            const auto decoded = DecodeRle(binaryBytes);
            Check(decoded.has_value(), "the RLE export does not decode");
            Check(*decoded == packed, "decoded RLE export differs from PackLayers");
            Check(binary.EncodedSize == static_cast<std::int64_t>(binaryBytes.size()),
                  "EncodedSize differs from the binary RLE size");
            Check(binary.LayerEndOffsets.size() == static_cast<std::size_t>(layerCount),
                  "one layer end offset per layer");
            std::size_t begin = 0;
            for (int n = 0; n < layerCount; ++n) {
                const auto end = static_cast<std::size_t>(binary.LayerEndOffsets[n]);
                Check(binary.LayerEndOffsets[n] >= 0 && end >= begin && end <= binaryBytes.size(),
                      "layer end offsets out of order");
                // No run crosses a layer end, so each layer decodes on its own.
                const auto one = DecodeRle(std::span(binaryBytes).subspan(begin, end - begin));
                Check(one.has_value() && one->size() == layerSize &&
                          std::equal(one->begin(), one->end(), packed.begin() + n * layerSize),
                      "one layer's RLE stream does not decode to that layer");
                layerEnds.push_back(end);
                begin = end;
            }
            Check(begin == binaryBytes.size(), "last layer end offset differs from the encoded size");
            Check(binary.Percent == CompressionPercent(binary.EncodedSize, binary.RawSize),
                  "Percent differs from CompressionPercent");
        }
        const UserMessage binaryMessage = SuccessMessage(state, choices, binary, "/tmp/x.bin");
        Check(binaryMessage.Caption == "Completed..", "success caption");
        if (rle) {
            for (int n = 0; n < layerCount; ++n) {
                const std::string offsetLine = "\nByte offset at the end of Layer" + std::to_string(n + 1) +
                                               " = " + std::to_string(binary.LayerEndOffsets[n]);
                Check(binaryMessage.Text.find(offsetLine) != std::string::npos,
                      "binary RLE message lacks a layer offset");
            }
        }

        for (const TExportTarget target : {TargetTextFile, TargetClipboard}) {
            choices.ExportTarget = target;
            const ExportProduct text = BuildExport(state, choices);
            const bool clipboard = target == TargetClipboard;
            const std::string comment = "; Total compression: " + std::to_string(binary.RawSize) +
                                        " bytes compressed to " + std::to_string(binary.EncodedSize) + " (" +
                                        std::to_string(binary.Percent) + "% smaller)";
            const bool withComment = rle && !clipboard;
            const auto layers = ParseAsm(text.Data, clipboard, dialect, choices.BytesPerLine,
                                         withComment ? &comment : nullptr);
            Check(layers.size() == static_cast<std::size_t>(layerCount), "one label per layer");
            std::vector<std::uint8_t> all;
            for (int n = 0; n < layerCount; ++n) {
                all.insert(all.end(), layers[n].begin(), layers[n].end());
                Check(all.size() == layerEnds[n], "a text layer's byte count differs from the binary's");
            }
            Check(all == binaryBytes, "assembler text bytes differ from the binary export");
            Check(SuccessMessage(state, choices, text, "/tmp/x.asm").Caption == "Completed..",
                  "success caption");
        }
    }
    choices.ExportTarget = static_cast<TExportTarget>(3);
    Check(BuildExport(state, choices).Data.empty(), "an unknown target produced data");
}

// ---- unpack ---------------------------------------------------------------------------------------

// The largest input the unpack target reads. Its reference decodes the RLE stream without a limit (3
// bytes stand for up to 255), so the input's size is what bounds that decoding's memory: 85 times this.
// The largest export it is meant for, 240 x 128 in 8 levels as assembler text, is about 50 KiB.
constexpr std::size_t MaxUnpackInput = 64 * 1024;
// form with level count and layout, width, height, the rewriting text's sink, dialect and line length
constexpr std::size_t UnpackHeaderSize = 4;

// Whether `levels` is the level image a 24-bit picture in the destination view's shades shows,
// filling it in; false on a pixel that is no level's shade.
bool LevelsOfShades(const TBitmap& picture, int colorCount, std::vector<std::uint8_t>& levels) {
    levels.clear();
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* pixel = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, pixel += 3) {
            if (pixel[0] != pixel[1] || pixel[0] != pixel[2]) {
                return false;
            }
            int level = 0;
            while (level < colorCount && ShadeOfLevel(level, colorCount) != pixel[0]) {
                ++level;
            }
            if (level == colorCount) {
                return false;
            }
            levels.push_back(static_cast<std::uint8_t>(level));
        }
    }
    return true;
}

bool IsOneLineMessage(const std::string& message) {
    return !message.empty() && message.find('\n') == std::string::npos;
}

// A binary export, plain or RLE, read back by UnpackLayers: refused, with a one-line reason, exactly
// when the stream, decoded without a limit, is broken or holds another number of layer bytes, and
// always when the file is longer than LargestPackedSizeFor (the command line reads no further);
// accepted as a picture in the level shades whose levels packed again read back as the same picture
// (and give back the file's own bytes where the layout leaves no padding bits), plainly and through
// the RLE encoder.
void CheckUnpackBinary(std::span<const std::uint8_t> file, bool rle, int colorCount, int width, int height,
                       const DataLayout& layout) {
    const auto result = UnpackLayers(file, rle, colorCount, width, height, layout);
    const std::size_t layerSize = LayerSizeFor(width, height, layout);
    const std::size_t expected = layerSize * static_cast<std::size_t>(LayerCountFor(colorCount));
    Check(UnpackedSizeFor(colorCount, width, height, layout) == expected, "UnpackedSizeFor");
    const bool longerThanAnyExport =
        file.size() > LargestPackedSizeFor(rle, colorCount, width, height, layout);
    const std::optional<std::vector<std::uint8_t>> plain =
        rle ? DecodeRle(file)
            : std::optional<std::vector<std::uint8_t>>(std::in_place, file.begin(), file.end());
    const bool sound = plain.has_value() && plain->size() == expected;
    Check(!(sound && longerThanAnyExport), "a sound export is longer than LargestPackedSizeFor");
    if (const auto* reason = std::get_if<std::string>(&result)) {
        Check(!sound, "a sound export was refused");
        Check(IsOneLineMessage(*reason), "an unpack refusal is not one line");
        return;
    }
    Check(sound, "a broken stream or one of the wrong size was unpacked");
    const TBitmap& picture = std::get<TBitmap>(result);
    Check(picture.Width() == width && picture.Height() == height, "unpacked picture size");
    Check(picture.PixelFormat() == TPixelFormat::pf24bit, "an unpacked picture is not at 24 bits");
    CheckLayout(picture);
    std::vector<std::uint8_t> levels;
    Check(LevelsOfShades(picture, colorCount, levels), "an unpacked pixel is no level's shade");

    const std::vector<std::uint8_t> packed = PackLayers(levels, colorCount, width, layout);
    Check(packed.size() == expected, "the levels packed again differ in size");
    const bool paddingFree =
        layout.RowPad ? width % 8 == 0 : static_cast<std::size_t>(width) * height % 8 == 0;
    if (paddingFree) {
        Check(packed == *plain, "the levels packed again differ from the file's layer bytes");
    }
    for (std::size_t i = 0; i < packed.size(); ++i) {
        Check((packed[i] & ~(*plain)[i]) == 0, "the levels packed again set a bit the file does not");
    }
    const auto again = UnpackLayers(packed, false, colorCount, width, height, layout);
    Check(std::holds_alternative<TBitmap>(again) && std::get<TBitmap>(again) == picture,
          "the levels packed again unpack to another picture");
    const RleStream encoded = EncodeLayers(packed, layerSize);
    const auto fromRle = UnpackLayers(encoded.Bytes, true, colorCount, width, height, layout);
    Check(std::holds_alternative<TBitmap>(fromRle) && std::get<TBitmap>(fromRle) == picture,
          "the levels packed and RLE encoded unpack to another picture");
}

// Assembler text read back by ParseAsmLayers: the same both times, and what it accepts, written
// again by the export's own writer (equates, labels and data lines in the chosen sink, dialect and
// line length), reads back as the same layers and equates.
void CheckUnpackText(std::string_view text, std::uint8_t choice) {
    const std::string symbol = choice % 2 != 0 ? "logo" : "";
    const AsmSink sink = (choice / 2) % 2 != 0 ? AsmSink::Clipboard : AsmSink::File;
    const TAsmDialect dialect = (choice / 4) % 2 != 0 ? Dialect68k : DialectZ80;
    const int bytesPerLine = 1 + (choice / 8) % 32;

    std::vector<Equate> equates;
    const auto layers = ParseAsmLayers(text, symbol, &equates);
    std::vector<Equate> equatesAgain;
    Check(ParseAsmLayers(text, symbol, &equatesAgain) == layers && equatesAgain == equates,
          "reading the same text twice differs");
    if (!layers) {
        return;
    }
    Check(!symbol.empty() || equates.empty(), "equates read without a symbol");
    std::string rewritten;
    for (std::size_t i = 0; i < equates.size(); ++i) {
        if (i > 0) {
            rewritten += "\r\n";
        }
        rewritten += EquateLine(equates[i], dialect);
    }
    AsmText asmText(sink, dialect, bytesPerLine);
    asmText.Symbol = symbol;
    for (std::size_t n = 0; n < layers->size(); ++n) {
        BeginLayer(asmText, static_cast<int>(n + 1));
        if (sink == AsmSink::File) {
            WriteAsmBytes(asmText, (*layers)[n]);
        } else {
            AppendAsmBytes(asmText, (*layers)[n]);
        }
    }
    rewritten += asmText.Text;
    std::vector<Equate> equatesRewritten;
    Check(ParseAsmLayers(rewritten, symbol, &equatesRewritten) == layers,
          "the layers written again read back differently");
    Check(equatesRewritten == equates, "the equates written again read back differently");
}

// ---- argument files -------------------------------------------------------------------------------

// The options ParseArguments accepted are in range, or its usage error is one line; the same both
// times.
void CheckParsed(const std::vector<std::string>& args) {
    const cli::ParseResult result = cli::ParseArguments(args);
    Check(cli::ParseArguments(args) == result, "parsing the same arguments twice differs");
    if (const auto* error = std::get_if<cli::UsageError>(&result)) {
        Check(IsOneLineMessage(error->Message), "a usage error of other than one line");
        return;
    }
    // Out-of-range numbers are usage errors, never clamped: whatever is accepted is in range.
    const cli::Options& options = std::get<cli::Options>(result);
    Check(options.Levels >= 2 && options.Levels <= 8, "accepted a level count outside 2 to 8");
    Check(options.Brightness >= -255 && options.Brightness <= 255, "accepted a brightness out of range");
    Check(options.Contrast >= 80 && options.Contrast <= 200, "accepted a contrast out of range");
    Check(options.Dialect == 0 || options.Dialect == 1, "accepted an unknown dialect");
    Check(!options.Width.has_value() || *options.Width > 0, "accepted a width below 1");
    Check(!options.Height.has_value() || *options.Height > 0, "accepted a height below 1");
    Check(!options.Symbol.has_value() || IsValidSymbol(*options.Symbol),
          "accepted a symbol that is no identifier");
    Check(!options.Crop.has_value() || (options.Crop->X >= 0 && options.Crop->Y >= 0 &&
                                        options.Crop->Width > 0 && options.Crop->Height > 0),
          "accepted a crop outside the picture's coordinates");
}

// The pieces of `bytes` between `separator` bytes; an empty input is no piece.
std::vector<std::string> SplitAt(std::string_view bytes, char separator) {
    std::vector<std::string> pieces;
    if (bytes.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = bytes.find(separator, start);
        pieces.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

} // namespace

int FuzzLoader(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const TBitmap marker = MarkerPicture();
    TBitmap first = marker;
    try {
        first.LoadFromBytes(bytes, MaxImageWidth, MaxImageHeight);
    } catch (const Exception&) {
        Check(first == marker, "a refused file changed the bitmap");
        TBitmap again;
        try {
            again.LoadFromBytes(bytes, MaxImageWidth, MaxImageHeight);
        } catch (const Exception&) {
            return 0;
        }
        Fail("the same bytes were refused once and accepted once");
    }
    CheckLayout(first);
    Check(first.PixelFormat() == TPixelFormat::pf24bit, "a loaded picture is not at 24 bits");
    // A pixel the decoder forgets to write holds whatever the heap had there; a second decode would
    // then differ (and memcheck reports the branch on it). Only a digest of the first is kept, so a
    // huge picture is not held twice.
    const int width = first.Width();
    const int height = first.Height();
    const std::size_t digest = Digest(first.Bits());
    first = TBitmap();
    TBitmap second = marker;
    try {
        second.LoadFromBytes(bytes, MaxImageWidth, MaxImageHeight);
    } catch (const Exception&) {
        Fail("the same bytes were accepted once and refused once");
    }
    Check(second.Width() == width && second.Height() == height && Digest(second.Bits()) == digest,
          "two decodes of the same bytes differ");
    return 0;
}

int FuzzPicture(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    TBitmap first;
    try {
        first = LoadPictureFromBytes(bytes, MaxImageWidth, MaxImageHeight);
    } catch (const Exception&) {
        try {
            LoadPictureFromBytes(bytes, MaxImageWidth, MaxImageHeight);
        } catch (const Exception&) {
            return 0;
        }
        Fail("the same bytes were refused once and accepted once");
    }
    CheckLayout(first);
    TBitmap second;
    try {
        second = LoadPictureFromBytes(bytes, MaxImageWidth, MaxImageHeight);
    } catch (const Exception&) {
        Fail("the same bytes were accepted once and refused once");
    }
    Check(second == first, "two decodes of the same bytes differ");
    if (first.Width() == MaxImageWidth) {
        // Perhaps cut: a wider cut of the same file holds the same pixels on its left. It may be
        // refused where the narrower one was not (a damaged chunk the narrower cut stopped short of).
        TBitmap wider;
        try {
            wider = LoadPictureFromBytes(bytes, 4 * MaxImageWidth, MaxImageHeight);
        } catch (const Exception&) {
            return 0;
        }
        Check(wider.Height() == first.Height(), "a wider cut has other rows");
        for (int y = 0; y < first.Height(); ++y) {
            Check(std::equal(first.ScanLine(y), first.ScanLine(y) + 3 * MaxImageWidth, wider.ScanLine(y)),
                  "a wider cut has other pixels on its left");
        }
    }
    return 0;
}

int FuzzPipeline(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const PipelineSettings settings = ReadSettings(input);
    const std::span<const std::uint8_t> rest = input.subspan(std::min(size, PipelineHeaderSize));

    TConversionState state;
    state.Source.SetSize(128, 64);
    state.ColorCount = settings.ColorCount;

    TBitmap candidate;
    try {
        candidate.LoadFromBytes(rest, MaxImageWidth, MaxImageHeight);
    } catch (const Exception&) {
        candidate = RawPicture(settings.RawWidth, settings.RawHeight, rest);
    }
    const TBitmap sourceBefore = state.Source;
    const std::vector<std::uint8_t> levelsBefore = state.LevelData;
    if (state.AdmitPicture(candidate).has_value()) {
        // Refused: nothing of the previous picture may have changed; go on with it.
        Check(state.ImageWidth == 128 && state.ImageHeight == 64 && state.LevelData == levelsBefore &&
                  state.Source == sourceBefore,
              "a refused picture changed the conversion state");
    }
    state.ResizeResultBitmaps();
    state.ConvertImage(settings.Brightness, settings.Contrast);
    CheckConversion(state);
    CheckExports(state, settings.AsmDialect);
    return 0;
}

int FuzzDither(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    std::uint8_t b[DitherHeaderSize] = {};
    std::copy_n(input.begin(), std::min(size, DitherHeaderSize), b);
    const auto [brightness, contrast, colorCount] = ReadConversionSettings(b);
    const TDitherMode mode = AllDitherModes[(b[3] / 3) % std::size(AllDitherModes)];
    const bool inverted = (b[3] / 15) % 2 != 0;
    // The search's cost grows with the picture and every pixel may move several times: kept to small
    // pictures so a run stays quick under the sanitizers. The others get sizes past the cut.
    const bool search = mode == TDitherMode::Dbs;
    const int width = 1 + (search ? b[4] % 24 : b[4]);
    const int height = 1 + (search ? b[5] % 16 : b[5] % 160);
    TBitmap picture = RawPicture(width, height, input.subspan(std::min(size, DitherHeaderSize)));

    TConversionState state;
    state.ColorCount = colorCount;
    state.DitherMode = mode;
    state.Inverted = inverted;
    Check(!state.AdmitPicture(picture).has_value(), "a picture within the limits was refused");
    state.ResizeResultBitmaps();
    state.ConvertImage(brightness, contrast);
    CheckConversion(state);
    const std::vector<std::uint8_t> shown = state.LevelData;
    state.ConvertLevels(brightness, contrast);
    Check(state.LevelData == shown, "the levels alone differ from the levels the views show");

    // The same grays, worked out pixel by pixel with the exact arithmetic, through Dither itself: the
    // conversion's table of channel sums and its level flips must give exactly these shades.
    const int w = state.ImageWidth;
    const int h = state.ImageHeight;
    std::vector<std::uint8_t> grays(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* pixel = state.Source.ScanLine(y);
        for (int x = 0; x < w; ++x, pixel += 3) {
            grays[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(
                    ApplyContrast((pixel[0] + pixel[1] + pixel[2]) / 3 + brightness, contrast));
        }
    }
    const std::vector<std::uint8_t> shades = Dither(grays, w, h, colorCount, mode);
    const int step = ShadeOf(1, colorCount);
    for (std::size_t i = 0; i < shades.size(); ++i) {
        Check(shades[i] < colorCount, "a shade index not below the level count");
        const int level = inverted ? shades[i] : colorCount - 1 - shades[i];
        Check(shown[i] == level, "the conversion's level differs from the dithered gray's");
        if (search) {
            Check(std::abs(ShadeOf(shades[i], colorCount) - grays[i]) < step + step / 8,
                  "the search took a shade more than a step and an eighth from the gray");
        }
    }
    return 0;
}

int FuzzCliArgs(const std::uint8_t* data, std::size_t size) {
    // NUL separates arguments, as it does in a real argument vector; an empty input is no argument.
    CheckParsed(SplitAt(std::string_view(reinterpret_cast<const char*>(data), size), '\0'));
    return 0;
}

int FuzzUnpack(const std::uint8_t* data, std::size_t size) {
    if (size > MaxUnpackInput) {
        return 0;
    }
    const std::span<const std::uint8_t> input(data, size);
    std::uint8_t b[UnpackHeaderSize] = {};
    std::copy_n(input.begin(), std::min(size, UnpackHeaderSize), b);
    const std::span<const std::uint8_t> file = input.subspan(std::min(size, UnpackHeaderSize));
    static constexpr int Counts[] = {2, 4, 8};
    const int form = b[0] % 3; // plain binary, RLE binary, assembler text
    if (form == 2) {
        CheckUnpackText(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), b[3]);
        return 0;
    }
    const int colorCount = Counts[(b[0] / 3) % 3];
    DataLayout layout;
    layout.Order = (b[0] / 9) % 2 != 0 ? BitOrder::LsbFirst : BitOrder::MsbFirst;
    layout.RowPad = (b[0] / 18) % 2 != 0;
    // The sizes the command line takes for --unpack.
    const int width = 1 + b[1] % MaxImageWidth;
    const int height = 1 + b[2] % MaxImageHeight;
    CheckUnpackBinary(file, form == 1, colorCount, width, height, layout);
    return 0;
}

int FuzzArgumentFiles(const std::uint8_t* data, std::size_t size) {
    // The first piece is the command line, one argument a line; piece k after it is the argument
    // file named "k". Any other name can't be read.
    const std::vector<std::string> pieces =
        SplitAt(std::string_view(reinterpret_cast<const char*>(data), size), '\0');
    const std::vector<std::string> args =
        pieces.empty() ? std::vector<std::string>() : SplitAt(pieces[0], '\n');
    std::size_t served = 0;
    const cli::ArgumentFileReader readFile = [&](const std::string& name) -> std::optional<std::string> {
        std::size_t k = 0;
        std::from_chars(name.data(), name.data() + name.size(), k);
        if (k == 0 || k >= pieces.size() || name != std::to_string(k)) {
            return std::nullopt;
        }
        served += pieces[k].size();
        return pieces[k];
    };
    const auto expanded = cli::ExpandArgumentFiles(args, readFile);
    const std::size_t servedFirst = served;
    served = 0;
    Check(cli::ExpandArgumentFiles(args, readFile) == expanded, "expanding the same arguments twice differs");
    Check(served == servedFirst, "expanding the same arguments twice read other files");
    if (const auto* error = std::get_if<cli::UsageError>(&expanded)) {
        Check(IsOneLineMessage(error->Message), "an argument file error of other than one line");
        return 0;
    }
    // Files that each name the next ten times would expand to ten to the eighth arguments within the
    // nesting limit: the cap on what the files of one command line hold together is what bounds it.
    Check(served <= cli::MaxArgumentBytes, "argument files past the cap were expanded");
    const std::vector<std::string>& out = std::get<std::vector<std::string>>(expanded);
    const auto optionsEnd = std::find(args.begin(), args.end(), "--");
    if (std::none_of(args.begin(), optionsEnd, [](const std::string& arg) { return arg.starts_with('@'); })) {
        Check(out == args && served == 0, "arguments naming no file were changed");
    }
    for (const std::string& arg : out) {
        if (arg == "--") {
            break;
        }
        Check(!arg.starts_with('@'), "an argument file named before \"--\" was left unread");
    }
    for (const std::string& arg : out) {
        Check(arg.size() <= cli::MaxArgumentLineBytes ||
                  std::find(args.begin(), args.end(), arg) != args.end(),
              "a file gave an argument longer than its lines may be");
    }
    CheckParsed(out);
    return 0;
}

} // namespace dithora
