#pragma once
// A frame on a picture, moved and sized as the place dialog's mouse, wheel and keys ask, in the
// picture's own pixels. Every result lies inside the picture and is at least 1 x 1.

#include "core/picture_placement.h"

namespace dithora {

// The frame moved by dx, dy, stopped at the picture's edges.
PictureRect MovedFrame(const PictureRect& frame, int dx, int dy, int pictureWidth, int pictureHeight);

enum class TFrameCorner { TopLeft, TopRight, BottomLeft, BottomRight };

// start with one corner moved by dx, dy while the opposite corner stays; a corner dragged past the
// opposite one stops a pixel short of it, and at the picture's edges.
PictureRect CornerMovedFrame(const PictureRect& start, TFrameCorner corner, int dx, int dy, int pictureWidth,
                             int pictureHeight);

// The frame sized about its centre by the wheel: each notch turned away from the user takes a tenth
// off both sides (a closer look), each notch towards the user gives it back; the shape is kept as near
// as whole pixels allow, and a frame that would outgrow the picture is the largest of its shape that
// fits.
PictureRect WheelSizedFrame(const PictureRect& frame, int steps, int pictureWidth, int pictureHeight);

} // namespace dithora
