#pragma once
// Placing a large picture on the 240 x 128 screen: a part of it (crop) and/or the whole of it scaled
// down to fit (area averaging), before the picture is admitted. Without either, admission keeps the
// top-left part.

#include "pictures/bitmap.h"

namespace dithora {

struct PictureRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The pixels of rect, which must lie inside the source (std::invalid_argument otherwise).
TBitmap CropPicture(const TBitmap& source, const PictureRect& rect);

// The size a width x height picture is scaled to so that it fits within maxWidth x maxHeight with its
// aspect ratio kept (the short side rounded to nearest, at least 1). A picture that already fits keeps
// its size: it is never scaled up.
struct PictureSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
PictureSize FittedSize(int width, int height, int maxWidth, int maxHeight);

// The source scaled to FittedSize by area averaging: each output pixel's channels are the mean of the
// source area it covers (partly covered source pixels counted by the part covered), rounded to
// nearest. The weights are whole numbers, so the result is exact and the same on every machine.
TBitmap FitPicture(const TBitmap& source, int maxWidth, int maxHeight);

} // namespace dithora
