#pragma once
// A picture held at 24 bits per pixel. Row 0 is the top row. Each pixel is three bytes in the order
// blue, green, red; each row starts on a 4-byte boundary (Stride() bytes apart, padding bytes are 0),
// which is both the device-independent bitmap layout and what QImage::Format_BGR888 can wrap in place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dithora {

class ByteSource;

enum class TPixelFormat { pfDevice, pf24bit };
enum class TBitmapHandleType { bmDDB, bmDIB };

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height);
    // Copies and moves give the target, and a moved-from source, a new ChangeStamp.
    TBitmap(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(const TBitmap& other);
    TBitmap& operator=(TBitmap&& other) noexcept;
    ~TBitmap() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Resizing keeps the top-left part of the picture; pixels that become new are black.
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    void SetSize(int width, int height);

    // The size of the picture in the file it was loaded from, of which a loader keeps only the
    // top-left part; the bitmap's own size for one that was not loaded. Kept through resizes.
    int FileWidth() const { return fileWidth_ > 0 ? fileWidth_ : width_; }
    int FileHeight() const { return fileHeight_ > 0 ? fileHeight_ : height_; }
    // Sizes beyond int are recorded as the largest int.
    void SetFileSize(std::uint64_t width, std::uint64_t height);

    // The pixels are always stored in the 24-bit device-independent layout, so switching either
    // property to it keeps every pixel as it is; the properties only record what was asked for.
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }
    TBitmapHandleType HandleType() const { return handleType_; }
    void SetHandleType(TBitmapHandleType type) { handleType_ = type; }

    // Bytes from the start of one row to the next: 3 x Width rounded up to a multiple of 4.
    std::size_t Stride() const { return stride_; }
    // Pixel row by index from the top; row must be in [0, Height()). Handing out a writable row counts
    // as a change.
    std::uint8_t* ScanLine(int row) {
        ++changeStamp_;
        return pixels_.data() + static_cast<std::size_t>(row) * stride_;
    }
    const std::uint8_t* ScanLine(int row) const {
        return pixels_.data() + static_cast<std::size_t>(row) * stride_;
    }
    // All rows, Stride() x Height() bytes; empty for a picture without pixels.
    std::span<const std::uint8_t> Bits() const { return pixels_; }

    // Replaces the picture with the BMP file's (read as BMP whatever its name). Throws EFOpenError,
    // EReadError or EInvalidGraphic and then leaves this bitmap unchanged. An empty file gives 0 x 0.
    void LoadFromFile(const std::string& fileName);
    // The same decoder on bytes already in memory.
    void LoadFromBytes(std::span<const std::uint8_t> bytes);
    // As above, but keeping only the top-left maxWidth x maxHeight part: the same pixels as loading the
    // whole picture and then cutting it, while a file that claims a huge picture costs no more than
    // the part kept. Sizes that can't be real are refused all the same.
    void LoadFromFile(const std::string& fileName, int maxWidth, int maxHeight);
    void LoadFromBytes(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight);
    // The same decoder reading from a source it may seek in (see pictures/byte_source.h).
    void LoadFromSource(ByteSource& source, int maxWidth, int maxHeight);

    // A number that grows whenever the size or the pixels may have changed (a writable row handed out,
    // a resize, a load, an assignment), so a view can keep a copy of the pixels in another layout and
    // make it again only when this differs from the stamp it was made at. Not part of the picture:
    // equal pictures may have different stamps.
    std::uint64_t ChangeStamp() const { return changeStamp_; }

    friend bool operator==(const TBitmap& a, const TBitmap& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
    }

private:
    // A moved-from bitmap is an empty picture.
    void MovedFrom() noexcept;
    // Everything but the pixels from other, as a change.
    void TakeShape(const TBitmap& other) noexcept;

    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
    TBitmapHandleType handleType_ = TBitmapHandleType::bmDDB;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t changeStamp_ = 0;
    int fileWidth_ = 0; // 0: the bitmap's own
    int fileHeight_ = 0;
};

// Bytes a row of the given width takes in the 24-bit layout.
constexpr std::size_t StrideFor(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

} // namespace dithora
