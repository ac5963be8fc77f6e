/*
 * Carries one picture from admission to its converted levels and views. AdmitPicture fixes the
 * size and the level buffer, ResizeResultBitmaps fits the result bitmaps to that size, and
 * ConvertImage fills the levels and draws both results from them; ConvertLevels stops at the
 * levels. A refused picture comes back as a UserMessage, while state that doesn't fit together
 * throws std::logic_error.
 */
#include "core/conversion_state.h"

#include "core/level_views.h"
#include "core/picture_levels.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace dithora {

namespace {

constexpr std::int32_t DefaultWidth = 128;
constexpr std::int32_t DefaultHeight = 64;

UserMessage OutOfMemoryMessage() {
    return {"Out of memory! Cannot load image!", "Error!"};
}

void MakeDib24(TBitmap& bitmap) {
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
}

} // namespace

std::string SizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The levels start as 128 x 64 = 8192 zeros, all white, so the size invariant holds before any
// picture is admitted.
TConversionState::TConversionState()
    : RleCompressed(false), ImageWidth(DefaultWidth), ImageHeight(DefaultHeight), ColorCount(4),
      LevelData(static_cast<std::size_t>(DefaultWidth) * DefaultHeight) {}

std::optional<UserMessage> TConversionState::AdmitPicture(TBitmap& candidate) {
    // The cut is made in the caller's bitmap, before anything can be refused: 300 x 200 becomes
    // 240 x 128 and needs 30720 levels.
    if (candidate.Width() > MaxImageWidth) {
        candidate.SetWidth(MaxImageWidth);
    }
    if (candidate.Height() > MaxImageHeight) {
        candidate.SetHeight(MaxImageHeight);
    }
    const int width = candidate.Width();
    const int height = candidate.Height();
    if (width <= 0 || height <= 0) {
        return OutOfMemoryMessage();
    }
    try {
        // A vector keeps its old contents when growing fails, so a refusal leaves LevelData intact.
        LevelData.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return OutOfMemoryMessage();
    }
    // No refusal follows, so size and Source change only once the buffer fits. The resize keeps
    // old level values, which stay stale until the next conversion.
    ImageWidth = width;
    ImageHeight = height;
    Source = std::move(candidate);
    MakeDib24(Source);
    return std::nullopt;
}

void TConversionState::ResizeResultBitmaps() {
    MakeDib24(Source);
    Destination.SetSize(ImageWidth, ImageHeight);
    MakeDib24(Destination);
    Preview.SetSize(2 * ImageWidth, 2 * ImageHeight);
    MakeDib24(Preview);
}

TShades TConversionState::Shades() const {
    if (!IsColorCount(ColorCount)) {
        throw std::logic_error("ColorCount must be 2 to 8");
    }
    if (ScreenShades.empty()) {
        return TShades(ColorCount);
    }
    if (ScreenShades.size() != static_cast<std::size_t>(ColorCount) || !IsScreenShades(ScreenShades)) {
        throw std::logic_error("ScreenShades must be ColorCount grays, white first, strictly decreasing");
    }
    return TShades::OfScreen(ScreenShades);
}

void TConversionState::ConvertImage(int brightness, int contrast) {
    const TShades shades = Shades();
    const int width = ImageWidth;
    const int height = ImageHeight;
    // The fields are public and can be set separately, so the sizes are compared on each call,
    // before anything is written. The level buffer must match exactly, but bitmaps may be larger:
    // 128 x 64 takes a preview of at least 256 x 128.
    if (width <= 0 || height <= 0 ||
        LevelData.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
        Source.Width() < width || Source.Height() < height || Destination.Width() < width ||
        Destination.Height() < height || Preview.Width() < 2 * width || Preview.Height() < 2 * height) {
        throw std::logic_error("ConvertImage: the bitmaps or the level buffer don't match the picture size");
    }
    ConvertPictureLevels(Source, width, height, {shades, DitherMode, Inverted, brightness, contrast},
                         LevelData);
    ShowLevels(LevelData, width, height, shades, Destination, Preview);
}

void TConversionState::ConvertLevels(int brightness, int contrast) {
    const TShades shades = Shades();
    const int width = ImageWidth;
    const int height = ImageHeight;
    // The result bitmaps are left out of this check because they aren't touched here; they may
    // still have another picture's size.
    if (width <= 0 || height <= 0 ||
        LevelData.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
        Source.Width() < width || Source.Height() < height) {
        throw std::logic_error(
            "ConvertLevels: the source picture or the level buffer don't match the picture size");
    }
    ConvertPictureLevels(Source, width, height, {shades, DitherMode, Inverted, brightness, contrast},
                         LevelData);
}

} // namespace dithora
