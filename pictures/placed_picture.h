#pragma once
// Loading a picture straight into its place on the screen: the picture's size is read from its
// header, a chooser says which part of it is taken and the size that part becomes (or why it can't be
// placed), and only then is anything decoded: only the rows of that part, cut to its columns, and
// either copied (unscaled) or area-averaged row by row (pictures/area_average.h) as they arrive. No
// full-size picture is held, except where the format needs the whole image in some form before any
// row is final (a progressive JPEG's coefficients, an interlaced PNG), which is bounded
// (DecoderMemoryBound) and judged from the header. A JPEG scaled down is decoded at the smallest of
// libjpeg-turbo's scales (1/8 .. 8/8) that is at least twice the size it becomes, then averaged.

#include "pictures/bitmap.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <variant>

namespace dithora {

// The part of a source picture taken (X, Y, Width, Height, inside the picture) and the size it is
// scaled to (OutWidth x OutHeight, at least 1 and no larger than the part; equal to it: unscaled).
struct PlacedRegion {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    int OutWidth = 0;
    int OutHeight = 0;
    friend bool operator==(const PlacedRegion&, const PlacedRegion&) = default;
};

// Given the source's width and height, the region to take, or the reason the picture can't be placed.
using PlaceChooser = std::function<std::variant<PlacedRegion, std::string>(int width, int height)>;

// The chooser that keeps the top-left maxWidth x maxHeight part, unscaled.
PlaceChooser TopLeftPart(int maxWidth, int maxHeight);

struct PlacedPicture {
    TBitmap Picture; // OutWidth x OutHeight; 0 x 0 for an empty file
    int SourceWidth = 0;
    int SourceHeight = 0;
};

// The placed picture, or the chooser's reason. Throws as LoadPicture does for a file that can't be
// read, is damaged, or is over one of the loader's limits.
using PlacedLoad = std::variant<PlacedPicture, std::string>;
PlacedLoad LoadPlacedPicture(const std::string& fileName, const PlaceChooser& choose);
PlacedLoad LoadPlacedPictureFromBytes(std::span<const std::uint8_t> bytes, const PlaceChooser& choose);
PlacedLoad LoadPlacedPictureFromStream(std::FILE* stream, const PlaceChooser& choose);

// A picture already decoded elsewhere (a browser's canvas): width x height pixels of red, green, blue,
// alpha, rows `stride` bytes apart, shown over white and placed through the same cut and averaging.
PlacedLoad PlaceRgbaPicture(std::span<const std::uint8_t> rgba, int width, int height, std::size_t stride,
                            const PlaceChooser& choose);

} // namespace dithora
