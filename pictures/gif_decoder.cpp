// GIF through giflib: the first frame only, placed on the logical screen. Pixels the frame doesn't
// cover and the frame's transparent colour are shown over white, like transparent PNG pixels.

#include "pictures/picture_decoders.h"
#include "pictures/placed_rows.h"
#include "pictures/vcl_errors.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace dithora {

namespace {

// The interlaced frames decoded: every line of the four passes is read, about 6 ns a pixel.
constexpr std::int64_t MaxInterlacedGifPixels = 100'000'000;

// No exception may cross giflib's C frames: a failed read is reported as a short one.
int GifRead(GifFileType* gif, GifByteType* to, int count) {
    auto* source = static_cast<ByteSource*>(gif->UserData);
    try {
        return static_cast<int>(source->Read(to, static_cast<std::size_t>(std::max(count, 0))));
    } catch (...) {
        return 0;
    }
}

struct GifReader {
    GifFileType* Gif = nullptr;
    GifReader() = default;
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;
    ~GifReader() {
        if (Gif != nullptr) {
            int ignored = 0;
            DGifCloseFile(Gif, &ignored);
        }
    }
};

void Check(int result) {
    if (result != GIF_OK) {
        throw EInvalidGraphic();
    }
}

// Skips extension blocks up to the first image; returns the transparent colour index the frame's
// graphic control extension names, or -1.
int SkipToFirstImage(GifFileType* gif) {
    int transparent = -1;
    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        Check(DGifGetRecordType(gif, &type));
        if (type == IMAGE_DESC_RECORD_TYPE) {
            return transparent;
        }
        if (type != EXTENSION_RECORD_TYPE) {
            throw EInvalidGraphic(); // the file ends without any image
        }
        int code = 0;
        GifByteType* block = nullptr;
        Check(DGifGetExtension(gif, &code, &block));
        // block[0] is the block's length; a graphic control block is flags, delay (2), index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
            transparent = (block[1] & 1) != 0 ? block[4] : -1;
        }
        while (block != nullptr) {
            Check(DGifGetExtensionNext(gif, &block));
        }
    }
}

// The rows of a frame in the order the file holds them: all of an interlaced frame's, whose passes
// reach every part of the picture, or the first `needed` of another.
std::vector<int> RowOrder(const GifImageDesc& frame, int needed) {
    std::vector<int> order;
    if (frame.Interlace) {
        constexpr std::array<int, 4> start{0, 4, 2, 1};
        constexpr std::array<int, 4> step{8, 8, 4, 2};
        for (std::size_t pass = 0; pass < start.size(); ++pass) {
            for (int row = start[pass]; row < frame.Height; row += step[pass]) {
                order.push_back(row);
            }
        }
    } else {
        for (int row = 0; row < needed; ++row) {
            order.push_back(row);
        }
    }
    return order;
}

} // namespace

void DecodeGifRows(ByteSource& source, PlacedRows& placed) {
    GifReader reader;
    int error = 0;
    reader.Gif = DGifOpen(&source, GifRead, &error);
    if (reader.Gif == nullptr) {
        throw EInvalidGraphic();
    }
    GifFileType* gif = reader.Gif;
    const int transparent = SkipToFirstImage(gif);
    Check(DGifGetImageDesc(gif));
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colors == nullptr || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) {
        throw EInvalidGraphic();
    }
    // Interlaced frames arrive in four passes, each over the whole frame, so every line is read
    // whatever part is taken; their cost is judged from the header.
    if (frame.Interlace && std::int64_t{frame.Width} * frame.Height > MaxInterlacedGifPixels) {
        throw EInterlacedGifLimit();
    }
    // A screen of 0 x 0 (written by some encoders) is taken to be the frame's size.
    const int screenWidth = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
    const int screenHeight = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
    const PlacedRegion region = placed.Begin(screenWidth, screenHeight);
    if (region.Width == 0 || region.Height == 0) {
        return;
    }
    const std::size_t rowBytes = std::size_t{3} * static_cast<std::size_t>(region.Width);
    std::vector<std::uint8_t> out(rowBytes, 0xFF);
    // Where it is asked for, each pixel's coverage: transparent until the frame covers it with a
    // colour of its own.
    std::vector<std::uint8_t> coverage(placed.WantsAlpha() ? static_cast<std::size_t>(region.Width) : 0, 0);
    std::uint8_t* const covered = coverage.empty() ? nullptr : coverage.data();
    // Rows of the region the frame doesn't reach are white.
    const int frameEnd = frame.Top + frame.Height;
    for (int y = region.Y; y < region.Y + region.Height; ++y) {
        if (y < frame.Top || y >= frameEnd) {
            placed.Row(y - region.Y, out.data(), covered);
        }
    }

    // Otherwise reading stops after the region's last row.
    const std::vector<int> order =
        RowOrder(frame, std::clamp(region.Y + region.Height - frame.Top, 0, frame.Height));
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // The region's columns the frame covers, in screen columns.
    const int firstX = std::max(region.X, frame.Left);
    const int lastX = std::min(region.X + region.Width, frame.Left + frame.Width); // exclusive
    for (const int row : order) {
        Check(DGifGetLine(gif, line.data(), frame.Width));
        const int y = frame.Top + row;
        if (y < region.Y || y >= region.Y + region.Height) {
            continue;
        }
        std::fill(out.begin(), out.end(), 0xFF);
        std::fill(coverage.begin(), coverage.end(), 0);
        for (int x = firstX; x < lastX; ++x) {
            const int index = line[static_cast<std::size_t>(x - frame.Left)];
            if (index == transparent) {
                continue; // stays white
            }
            if (covered != nullptr) {
                covered[x - region.X] = 0xFF;
            }
            std::uint8_t* p = out.data() + 3 * static_cast<std::size_t>(x - region.X);
            if (index < colors->ColorCount) {
                const GifColorType& c = colors->Colors[index];
                p[0] = c.Blue;
                p[1] = c.Green;
                p[2] = c.Red;
            } else {
                p[0] = p[1] = p[2] = 0; // an index beyond the colour table is black
            }
        }
        placed.Row(y - region.Y, out.data(), covered);
    }
}

} // namespace dithora

namespace dithora {

namespace {

// What a graphic control extension says of the next frame.
struct FrameControl {
    int Transparent = -1;
    int Disposal = 0; // 0, 1: left in place; 2: its area cleared; 3: the canvas restored to before it
};

// The kept canvas, blue, green, red, alpha a pixel, as a picture over white and its coverage.
PictureFrame FrameOf(const std::vector<std::uint8_t>& canvas, int width, int height) {
    PictureFrame out;
    out.Picture = TBitmap(width, height);
    out.Picture.SetPixelFormat(TPixelFormat::pf24bit);
    out.Picture.SetHandleType(TBitmapHandleType::bmDIB);
    out.Alpha.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row =
            canvas.data() + std::size_t{4} * static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        CompositeOverWhite(row, out.Picture.ScanLine(y), width);
        for (int x = 0; x < width; ++x) {
            out.Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)] = row[4 * x + 3];
        }
    }
    return out;
}

} // namespace

std::vector<PictureFrame> DecodeGifFrames(ByteSource& source, int maxWidth, int maxHeight) {
    GifReader reader;
    int error = 0;
    reader.Gif = DGifOpen(&source, GifRead, &error);
    if (reader.Gif == nullptr) {
        throw EInvalidGraphic();
    }
    GifFileType* gif = reader.Gif;
    const int screenWidth = gif->SWidth;
    const int screenHeight = gif->SHeight;
    // The canvas is the logical screen, kept to its top-left part like a single frame's picture.
    const TBitmap kept =
        KeptBitmap(static_cast<std::uint64_t>(std::max(screenWidth, 0)),
                   static_cast<std::uint64_t>(std::max(screenHeight, 0)), maxWidth, maxHeight);
    const int width = kept.Width();
    const int height = kept.Height();
    if (width <= 0 || height <= 0) {
        throw EInvalidGraphic();
    }
    const std::size_t canvasBytes =
        std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> canvas(canvasBytes, 0); // transparent until a frame paints it
    std::vector<std::uint8_t> saved;
    std::vector<PictureFrame> frames;
    FrameControl control;
    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        Check(DGifGetRecordType(gif, &type));
        if (type == TERMINATE_RECORD_TYPE) {
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            Check(DGifGetExtension(gif, &code, &block));
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                control.Transparent = (block[1] & 1) != 0 ? block[4] : -1;
                control.Disposal = (block[1] >> 2) & 7;
            }
            while (block != nullptr) {
                Check(DGifGetExtensionNext(gif, &block));
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) {
            throw EInvalidGraphic();
        }
        Check(DGifGetImageDesc(gif));
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
        if (colors == nullptr || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) {
            throw EInvalidGraphic();
        }
        if ((frames.size() + 1) * canvasBytes > MaxGifFramesBytes) {
            throw ELimitExceeded("GIF frames need more than " + std::to_string(MaxGifFramesBytes >> 20) +
                                 " MiB of memory");
        }
        if (control.Disposal == 3) {
            saved = canvas;
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        const int lastX = std::min(width, frame.Left + frame.Width); // exclusive
        for (const int row : RowOrder(frame, frame.Height)) {
            Check(DGifGetLine(gif, line.data(), frame.Width));
            const int y = frame.Top + row;
            if (y >= height) {
                continue;
            }
            std::uint8_t* out = canvas.data() + std::size_t{4} * static_cast<std::size_t>(y) *
                                                    static_cast<std::size_t>(width);
            for (int x = frame.Left; x < lastX; ++x) {
                const int index = line[static_cast<std::size_t>(x - frame.Left)];
                if (index == control.Transparent) {
                    continue; // the canvas shows through
                }
                std::uint8_t* p = out + 4 * x;
                if (index < colors->ColorCount) {
                    const GifColorType& c = colors->Colors[index];
                    p[0] = c.Blue;
                    p[1] = c.Green;
                    p[2] = c.Red;
                } else {
                    p[0] = p[1] = p[2] = 0; // an index beyond the colour table is black
                }
                p[3] = 0xFF;
            }
        }
        frames.push_back(FrameOf(canvas, width, height));
        if (control.Disposal == 2) {
            // Back to the background: decoders today show it transparent rather than in the
            // background colour.
            const int lastY = std::min(height, frame.Top + frame.Height);
            for (int y = frame.Top; y < lastY; ++y) {
                for (int x = frame.Left; x < lastX; ++x) {
                    std::memset(canvas.data() + std::size_t{4} * (static_cast<std::size_t>(y) *
                                                                      static_cast<std::size_t>(width) +
                                                                  static_cast<std::size_t>(x)),
                                0, 4);
                }
            }
        } else if (control.Disposal == 3) {
            canvas = saved;
        }
        control = FrameControl{};
    }
    if (frames.empty()) {
        throw EInvalidGraphic();
    }
    return frames;
}

} // namespace dithora
