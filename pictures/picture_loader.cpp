#include "pictures/picture_loader.h"
#include "pictures/over_white.h"

#include "pictures/bmp_decoder.h"
#include "pictures/byte_source.h"
#include "pictures/over_white.h"
#include "pictures/picture_decoders.h"
#include "pictures/vcl_errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace dithora {

namespace {

enum class Format { Bmp, Png, Jpeg, Gif };

// The first bytes decide; anything unrecognised goes to the BMP decoder, which refuses it if need be.
Format Sniff(ByteSource& source) {
    std::array<std::uint8_t, 8> head{};
    const std::size_t got = source.Read(head.data(), head.size());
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

TBitmap Decode(ByteSource& source, int maxWidth, int maxHeight, std::vector<std::uint8_t>* alpha) {
    maxWidth = std::max(maxWidth, 0);
    maxHeight = std::max(maxHeight, 0);
    TBitmap bitmap;
    if (alpha != nullptr) {
        alpha->clear();
    }
    switch (Sniff(source)) {
    case Format::Png:
        bitmap = DecodePng(source, maxWidth, maxHeight, alpha);
        break;
    case Format::Jpeg:
        bitmap = DecodeJpeg(source, maxWidth, maxHeight);
        break;
    case Format::Gif:
        bitmap = DecodeGif(source, maxWidth, maxHeight, alpha);
        break;
    case Format::Bmp:
        bitmap.LoadFromSource(source, maxWidth, maxHeight);
        break;
    }
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    return bitmap;
}

} // namespace

TBitmap KeptBitmap(std::uint64_t width, std::uint64_t height, int maxWidth, int maxHeight) {
    const auto keptWidth =
        static_cast<int>(std::min<std::uint64_t>(width, static_cast<std::uint64_t>(maxWidth)));
    const auto keptHeight =
        static_cast<int>(std::min<std::uint64_t>(height, static_cast<std::uint64_t>(maxHeight)));
    if (StrideFor(keptWidth) * static_cast<std::uint64_t>(keptHeight) > MaxBmpPixelBytes) {
        throw EInvalidGraphic();
    }
    TBitmap kept(keptWidth, keptHeight);
    kept.SetFileSize(width, height);
    return kept;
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
            for (int c = 0; c < 3; ++c) {
                bgr[c] = OverWhite(bgra[c], alpha);
            }
        }
        bgra += 4;
        bgr += 3;
    }
}

TBitmap LoadPicture(const std::string& fileName, int maxWidth, int maxHeight) {
    return LoadPicture(fileName, maxWidth, maxHeight, nullptr);
}

TBitmap LoadPicture(const std::string& fileName, int maxWidth, int maxHeight,
                    std::vector<std::uint8_t>* alpha) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    // Opening a folder succeeds on some systems and only its reading fails; it is no file either way.
    if (fs::is_directory(status)) {
        throw EFOpenError(fileName);
    }
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_block_file(status)) {
        // A pipe, terminal or socket can be read only once, front to back.
        std::FILE* stream = std::fopen(fileName.c_str(), "rb");
        if (stream == nullptr) {
            throw EFOpenError(fileName);
        }
        try {
            TBitmap bitmap = LoadPictureFromStream(stream, maxWidth, maxHeight, alpha);
            std::fclose(stream);
            return bitmap;
        } catch (...) {
            std::fclose(stream);
            throw;
        }
    }
    FileSource source(fileName);
    return Decode(source, maxWidth, maxHeight, alpha);
}

TBitmap LoadPictureFromBytes(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight,
                             std::vector<std::uint8_t>* alpha) {
    MemorySource source(bytes);
    return Decode(source, maxWidth, maxHeight, alpha);
}

std::vector<PictureFrame> LoadPictureFramesFromBytes(std::span<const std::uint8_t> bytes, int maxWidth,
                                                     int maxHeight) {
    MemorySource source(bytes);
    if (Sniff(source) == Format::Gif) {
        return DecodeGifFrames(source, std::max(maxWidth, 0), std::max(maxHeight, 0));
    }
    std::vector<PictureFrame> frames(1);
    frames[0].Picture = Decode(source, maxWidth, maxHeight, &frames[0].Alpha);
    return frames;
}

std::vector<PictureFrame> LoadPictureFrames(const std::string& fileName, int maxWidth, int maxHeight) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    if (fs::is_directory(status)) {
        throw EFOpenError(fileName);
    }
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_block_file(status)) {
        // A pipe, terminal or socket: read once, front to back.
        std::FILE* stream = std::fopen(fileName.c_str(), "rb");
        if (stream == nullptr) {
            throw EFOpenError(fileName);
        }
        std::vector<std::uint8_t> bytes;
        try {
            bytes = ReadWholeStream(stream);
        } catch (...) {
            std::fclose(stream);
            throw;
        }
        std::fclose(stream);
        return LoadPictureFramesFromBytes(bytes, maxWidth, maxHeight);
    }
    FileSource probe(fileName);
    if (Sniff(probe) != Format::Gif) {
        std::vector<PictureFrame> frames(1);
        frames[0].Picture = LoadPicture(fileName, maxWidth, maxHeight, &frames[0].Alpha);
        return frames;
    }
    return DecodeGifFrames(probe, std::max(maxWidth, 0), std::max(maxHeight, 0));
}

TBitmap LoadPictureFromStream(std::FILE* stream, int maxWidth, int maxHeight,
                              std::vector<std::uint8_t>* alpha) {
    const std::vector<std::uint8_t> bytes = ReadWholeStream(stream);
    return LoadPictureFromBytes(bytes, maxWidth, maxHeight, alpha);
}

} // namespace dithora
