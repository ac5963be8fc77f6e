#pragma once
// The state of the one conversion the program works on: picture size, gray levels, RLE flag and the
// per-pixel level buffer, plus references to the three bitmaps it reads and writes. The bitmaps
// belong to the windows' image controls; this object never owns them.

#include "core/dither.h"
#include "platform/bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dithora {

// The largest picture the target screens take; larger ones keep their top-left part.
inline constexpr int MaxImageWidth = 240;
inline constexpr int MaxImageHeight = 128;

// A failure the program reports itself, in a message box with this text and caption.
struct UserMessage {
    std::string Text;
    std::string Caption;
    friend bool operator==(const UserMessage&, const UserMessage&) = default;
};

// "W x H", the status bar's picture size text.
std::string SizeText(int width, int height);

class TConversionState {
public:
    TConversionState();

    bool RleCompressed;
    std::int32_t ImageWidth;
    std::int32_t ImageHeight;
    std::int32_t ColorCount;
    // One level index per pixel, rows top to bottom: 0 is white, ColorCount - 1 black.
    // Invariant: LevelData.size() == ImageWidth x ImageHeight.
    std::vector<std::uint8_t> LevelData;
    // How the grays are spread over the levels' shades; None is the conversion without dithering.
    TDitherMode DitherMode = TDitherMode::None;

    TBitmap* SourceBitmap = nullptr;
    TBitmap* DestinationBitmap = nullptr;
    TBitmap* PreviewBitmap = nullptr;

    // Admits a freshly loaded picture: cuts it to 240 x 128 (width first), sizes LevelData, records
    // the size and takes the picture over into *SourceBitmap. A picture without pixels, or one whose
    // level buffer can't be allocated, is refused with "Out of memory! Cannot load image!" / "Error!"
    // and then nothing here changes, *SourceBitmap included. Does not resize the result bitmaps nor
    // convert: the caller does that (ResizeResultBitmaps, ConvertImage) so that it can lay out its
    // views in between.
    std::optional<UserMessage> AdmitPicture(TBitmap& candidate);

    // The bitmap half of laying out the views: source switched to 24 bits, destination sized to
    // ImageWidth x ImageHeight, preview to twice that.
    void ResizeResultBitmaps();

    // One pass over the picture: writes every byte of LevelData and every pixel of the destination
    // and preview bitmaps. brightness in -255..255, contrast in 80..200 (percent).
    void ConvertImage(int brightness, int contrast);

    std::string StatusText() const { return SizeText(ImageWidth, ImageHeight); }

private:
    // ConvertImage with dithering: the grays of the whole picture first, then the levels Dither
    // chooses for them.
    void ConvertDithered(int brightness, std::span<const std::uint8_t> curve);
};

// A conversion that owns its three bitmaps, for callers without windows (the command line, the fuzz
// targets, tests). Not copyable: the state points into the object itself.
class TStandaloneConversion : public TConversionState {
public:
    TStandaloneConversion() {
        SourceBitmap = &Source;
        DestinationBitmap = &Destination;
        PreviewBitmap = &Preview;
    }
    TStandaloneConversion(const TStandaloneConversion&) = delete;
    TStandaloneConversion& operator=(const TStandaloneConversion&) = delete;

    TBitmap Source;
    TBitmap Destination;
    TBitmap Preview;
};

} // namespace dithora
