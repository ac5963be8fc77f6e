/*
 * Turns a picture held in a file, in memory or in a stream into a bitmap, a placed picture, rows
 * sent to a sink, or a list of frames. File names first pass through StreamBytes, which decides
 * between reading in place and reading whole; either way the result is a ByteSource for Decode.
 * Decode tells the format by its first bytes, sets up a PlacedRows with the chooser and the
 * optional alpha buffer or sink, and lets the matching decoder push rows into it. The plain loads
 * are placed loads whose chooser is TopLeftPart, while the frames of a GIF bypass PlacedRows and
 * go to DecodeGifFrames. CompositeOverWhite and KeptBitmap are helpers offered to the decoders.
 */
#include "pictures/picture_loader.h"

#include "pictures/bmp_decoder.h"
#include "pictures/byte_source.h"
#include "pictures/over_white.h"
#include "pictures/picture_decoders.h"
#include "pictures/picture_rows.h"
#include "pictures/placed_picture.h"
#include "pictures/placed_rows.h"
#include "pictures/vcl_errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>

namespace dithora {

namespace {

enum class Format { Bmp, Png, Jpeg, Gif };

// The first bytes decide; anything unrecognised goes to the BMP decoder, which refuses it if need be.
Format Sniff(ByteSource& source) {
    // Zero-filled, and each test below also checks how many bytes were read, so a short or empty
    // source falls through to Bmp.
    std::array<std::uint8_t, 8> head{};
    const std::size_t got = source.Read(head.data(), head.size());
    // The decoders expect the source at the start of the file, and a caller may sniff once and
    // then have Decode sniff again.
    source.Seek(0);
    constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == head.size() && head == png) {
        return Format::Png;
    }
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return Format::Jpeg;
    }
    if (got >= 6 &&
        (std::memcmp(head.data(), "GIF87a", 6) == 0 || std::memcmp(head.data(), "GIF89a", 6) == 0)) {
        return Format::Gif;
    }
    return Format::Bmp;
}

// Gives the placed picture or the chooser's refusal as a string; other exceptions pass through to
// the caller. With a sink the rows go there, and the returned PlacedPicture is only an empty
// success value.
PlacedLoad Decode(ByteSource& source, const PlaceChooser& choose, std::vector<std::uint8_t>* alpha = nullptr,
                  PictureRowSink* sink = nullptr) {
    // PlacedRows holds a reference to the chooser, not a copy. A temporary TopLeftPart passed by a
    // caller lives until that full expression ends, which covers this whole call.
    PlacedRows rows(choose);
    if (alpha != nullptr) {
        // PlacedRows::Row sizes the buffer only when it finds it empty, so coverage left from an
        // earlier load would keep its old size and values. Clearing also leaves it empty for an
        // opaque picture.
        alpha->clear();
    }
    rows.KeepAlpha(alpha);
    rows.SendRowsTo(sink);
    try {
        switch (Sniff(source)) {
        case Format::Png:
            DecodePngRows(source, rows);
            break;
        case Format::Jpeg:
            DecodeJpegRows(source, rows);
            break;
        case Format::Gif:
            DecodeGifRows(source, rows);
            break;
        case Format::Bmp:
            DecodeBmpRows(source, rows);
            break;
        }
    } catch (const EPlacementRefused& refused) {
        // Begin throws this from inside a decoder, which unwinds the decoder before any row is
        // read; here it becomes an ordinary return value.
        return std::string(refused.what());
    }
    if (sink != nullptr) {
        // Result is not asked for: with a sink no copy was allocated, and Result would take that
        // for a scaled part without rows and average a black picture.
        return PlacedPicture{};
    }
    return PlacedPicture{rows.Result(), rows.SourceWidth(), rows.SourceHeight()};
}

// Only for loads made with TopLeftPart: on a load holding a refusal, std::get would throw
// std::bad_variant_access.
TBitmap Picture(PlacedLoad&& load) {
    // The top-left part is never refused.
    return std::move(std::get<PlacedPicture>(load).Picture);
}

} // namespace

// Limits of 320 x 1000 on an 800 x 600 picture give the region 0, 0, 320, 600 with an output of
// 320 x 600, so it counts as unscaled. Negative limits become 0, since PlacedRows::Begin rejects a
// region with a negative side. The limits are captured by value, so the chooser may outlive this
// call.
PlaceChooser TopLeftPart(int maxWidth, int maxHeight) {
    maxWidth = std::max(maxWidth, 0);
    maxHeight = std::max(maxHeight, 0);
    return [maxWidth, maxHeight](int width, int height) {
        const int w = std::min(width, maxWidth);
        const int h = std::min(height, maxHeight);
        return std::variant<PlacedRegion, std::string>(PlacedRegion{0, 0, w, h, w, h});
    };
}

void CompositeOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, int width) {
    for (int x = 0; x < width; ++x) {
        const unsigned alpha = bgra[3];
        // Opaque and clear pixels, most of a picture with transparency (sprites on a clear ground),
        // without the blend: OverWhite gives the colour itself and white for them.
        if (alpha == 255) {
            std::memcpy(bgr, bgra, 3);
        } else if (alpha == 0) {
            std::memset(bgr, 0xFF, 3);
        } else {
            // The first three bytes are blue, green and red on both sides, so each channel is
            // blended in place order with no swap.
            for (int c = 0; c < 3; ++c) {
                bgr[c] = OverWhite(bgra[c], alpha);
            }
        }
        bgra += 4;
        bgr += 3;
    }
}

// The minimum is taken in 64 bits before narrowing, so a claimed width of 4,000,000,000 with
// maxWidth 100 gives 100, and the result fits an int. The limits must not be negative: as unsigned
// 64-bit values they would become huge.
TBitmap KeptBitmap(std::uint64_t width, std::uint64_t height, int maxWidth, int maxHeight) {
    const auto keptWidth =
        static_cast<int>(std::min<std::uint64_t>(width, static_cast<std::uint64_t>(maxWidth)));
    const auto keptHeight =
        static_cast<int>(std::min<std::uint64_t>(height, static_cast<std::uint64_t>(maxHeight)));
    // Judged before the bitmap is allocated, and on the kept part only, so a huge picture passes
    // when its corner is small.
    if (StrideFor(keptWidth) * static_cast<std::uint64_t>(keptHeight) > MaxBmpPixelBytes) {
        throw EInvalidGraphic();
    }
    TBitmap kept(keptWidth, keptHeight);
    // The bitmap has the kept size; the full size claimed by the file is recorded beside it.
    kept.SetFileSize(width, height);
    return kept;
}

namespace {

// A pipe, terminal or socket can be read only once, front to back: its bytes, read whole. Nothing for a
// file that can be read in place; throws EFOpenError for a folder or what can't be opened.
std::optional<std::vector<std::uint8_t>> StreamBytes(const std::string& fileName) {
    namespace fs = std::filesystem;
    // With an error code, status reports failure in its result instead of throwing a filesystem
    // exception.
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    // Opening a folder succeeds on some systems and only its reading fails; it is no file either way.
    if (fs::is_directory(status)) {
        throw EFOpenError(fileName);
    }
    // A missing path also counts as nothing to stream: the caller then opens it through
    // FileSource, which is where that failure is met.
    if (!fs::exists(status) || fs::is_regular_file(status) || fs::is_block_file(status)) {
        return std::nullopt;
    }
    std::FILE* stream = std::fopen(fileName.c_str(), "rb");
    if (stream == nullptr) {
        throw EFOpenError(fileName);
    }
    std::vector<std::uint8_t> bytes;
    // The handle is a plain FILE pointer, so it has to be closed on both the throwing and the
    // normal path.
    try {
        bytes = ReadWholeStream(stream);
    } catch (...) {
        std::fclose(stream);
        throw;
    }
    std::fclose(stream);
    return bytes;
}

PlacedLoad LoadPlacedFile(const std::string& fileName, const PlaceChooser& choose,
                          std::vector<std::uint8_t>* alpha, PictureRowSink* sink = nullptr) {
    // This tests whether there was a stream, not whether it held bytes: an empty pipe gives an
    // empty vector, is decoded as an empty source, and is not opened a second time. The bytes stay
    // alive until Decode returns.
    if (const auto bytes = StreamBytes(fileName)) {
        MemorySource source(*bytes);
        return Decode(source, choose, alpha, sink);
    }
    FileSource source(fileName);
    return Decode(source, choose, alpha, sink);
}

} // namespace

PlacedLoad LoadPlacedPicture(const std::string& fileName, const PlaceChooser& choose) {
    return LoadPlacedFile(fileName, choose, nullptr);
}

PlacedLoad LoadPlacedPictureFromBytes(std::span<const std::uint8_t> bytes, const PlaceChooser& choose) {
    MemorySource source(bytes);
    return Decode(source, choose);
}

// The whole stream is in memory before the format is looked at, because Sniff has to seek back.
// The stream is not closed here.
PlacedLoad LoadPlacedPictureFromStream(std::FILE* stream, const PlaceChooser& choose) {
    const std::vector<std::uint8_t> bytes = ReadWholeStream(stream);
    return LoadPlacedPictureFromBytes(bytes, choose);
}

TBitmap LoadPicture(const std::string& fileName, int maxWidth, int maxHeight) {
    return LoadPicture(fileName, maxWidth, maxHeight, nullptr);
}

TBitmap LoadPicture(const std::string& fileName, int maxWidth, int maxHeight,
                    std::vector<std::uint8_t>* alpha) {
    return Picture(LoadPlacedFile(fileName, TopLeftPart(maxWidth, maxHeight), alpha));
}

TBitmap LoadPictureFromBytes(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight,
                             std::vector<std::uint8_t>* alpha) {
    MemorySource source(bytes);
    return Picture(Decode(source, TopLeftPart(maxWidth, maxHeight), alpha));
}

// The returned value can be dropped: TopLeftPart gives no refusal, and failures arrive as
// exceptions.
void ReadPictureRows(const std::string& fileName, int maxWidth, int maxHeight, PictureRowSink& sink) {
    LoadPlacedFile(fileName, TopLeftPart(maxWidth, maxHeight), nullptr, &sink);
}

void ReadPictureRowsFromBytes(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight,
                              PictureRowSink& sink) {
    MemorySource source(bytes);
    Decode(source, TopLeftPart(maxWidth, maxHeight), nullptr, &sink);
}

TBitmap LoadPictureFromStream(std::FILE* stream, int maxWidth, int maxHeight,
                              std::vector<std::uint8_t>* alpha) {
    const std::vector<std::uint8_t> bytes = ReadWholeStream(stream);
    return LoadPictureFromBytes(bytes, maxWidth, maxHeight, alpha);
}

// Sniff rewinds the source, so either path starts at the first byte. The GIF path does not go
// through TopLeftPart, so negative limits are raised to 0 here.
std::vector<PictureFrame> LoadPictureFramesFromBytes(std::span<const std::uint8_t> bytes, int maxWidth,
                                                     int maxHeight) {
    MemorySource source(bytes);
    if (Sniff(source) == Format::Gif) {
        return DecodeGifFrames(source, std::max(maxWidth, 0), std::max(maxHeight, 0));
    }
    std::vector<PictureFrame> frames(1);
    // The single frame already exists, so its Alpha can be filled directly while its Picture is
    // being decoded.
    frames[0].Picture = Picture(Decode(source, TopLeftPart(maxWidth, maxHeight), &frames[0].Alpha));
    return frames;
}

std::vector<PictureFrame> LoadPictureFrames(const std::string& fileName, int maxWidth, int maxHeight) {
    if (const auto bytes = StreamBytes(fileName)) {
        return LoadPictureFramesFromBytes(*bytes, maxWidth, maxHeight);
    }
    // One open source serves both the sniffing and the decoding, so the file is not opened twice.
    FileSource probe(fileName);
    if (Sniff(probe) != Format::Gif) {
        std::vector<PictureFrame> frames(1);
        frames[0].Picture = Picture(Decode(probe, TopLeftPart(maxWidth, maxHeight), &frames[0].Alpha));
        return frames;
    }
    return DecodeGifFrames(probe, std::max(maxWidth, 0), std::max(maxHeight, 0));
}

} // namespace dithora
