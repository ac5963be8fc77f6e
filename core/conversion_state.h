#pragma once
// The state of the one conversion the program works on: picture size, gray levels, RLE flag, the
// per-pixel level buffer and the three pictures it reads and writes. It owns the pictures; windows
// only show them.

#include "core/dither.h"
#include "pictures/bitmap.h"

#include <cstdint>
#include <optional>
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
    // The export compresses each layer with ZX0 instead; RleCompressed is then not looked at.
    bool Zx0Compressed = false;
    std::int32_t ImageWidth;
    std::int32_t ImageHeight;
    // 2 to 8.
    std::int32_t ColorCount;
    // The gray each level shows on the target screen, white first, strictly decreasing
    // (IsScreenShades), ColorCount of them; empty for the evenly spaced shades (ShadeOfLevel). With
    // shades of its own a gray takes the nearest of them without dithering.
    std::vector<std::uint8_t> ScreenShades;
    // The bit code the layers hold for each level, ColorCount of them, distinct and fitting the
    // layers; empty for each level's own index.
    std::vector<std::uint8_t> LevelCodes;
    // One level index per pixel, rows top to bottom: 0 is white, ColorCount - 1 black.
    // Invariant: LevelData.size() == ImageWidth x ImageHeight.
    std::vector<std::uint8_t> LevelData;
    // How the grays are spread over the levels' shades; None is the conversion without dithering.
    TDitherMode DitherMode = TDitherMode::None;
    // The next ConvertImage swaps the levels end for end (q becomes ColorCount - 1 - q): white becomes
    // black in LevelData and in the destination and preview shades alike.
    bool Inverted = false;

    // The admitted picture, ImageWidth x ImageHeight once a picture is admitted.
    TBitmap Source;
    // The converted picture in gray shades, ImageWidth x ImageHeight after ResizeResultBitmaps.
    TBitmap Destination;
    // The converted picture at double size, 2 ImageWidth x 2 ImageHeight after ResizeResultBitmaps.
    TBitmap Preview;

    // Admits a freshly loaded picture: cuts it to 240 x 128 (width first), sizes LevelData, records
    // the size and takes the picture over into Source. A picture without pixels, or one whose level
    // buffer can't be allocated, is refused with "Out of memory! Cannot load image!" / "Error!" and
    // then nothing here changes, Source included. Does not resize the result bitmaps nor convert: the
    // caller does that (ResizeResultBitmaps, ConvertImage) so that it can lay out its views in
    // between.
    std::optional<UserMessage> AdmitPicture(TBitmap& candidate);

    // The bitmap half of laying out the views: source switched to 24 bits, destination sized to
    // ImageWidth x ImageHeight, preview to twice that.
    void ResizeResultBitmaps();

    // Converts the picture: writes every byte of LevelData, then every pixel of the destination and
    // preview bitmaps from it. brightness in -255..255, contrast in 80..200 (percent).
    void ConvertImage(int brightness, int contrast);
    // The same levels as ConvertImage, written to LevelData alone: what an export needs. Reads only
    // the source picture; the result pictures need not be sized.
    void ConvertLevels(int brightness, int contrast);

    std::string StatusText() const { return SizeText(ImageWidth, ImageHeight); }
    // The shades the levels show: ScreenShades, or the evenly spaced ones of ColorCount. Throws
    // std::logic_error when ColorCount is outside 2..8 or ScreenShades are not ColorCount screen
    // shades.
    TShades Shades() const;
};

} // namespace dithora
