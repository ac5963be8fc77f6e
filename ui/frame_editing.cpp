/*
 * Computes a new frame rectangle from an old one and a drag offset or a count of wheel notches;
 * nothing is kept between calls. Each function clamps its result to the picture, so callers can
 * pass raw mouse distances. The picture must be at least 1 x 1, or the clamps get a lower limit
 * above their upper one.
 */
#include "ui/frame_editing.h"

#include <algorithm>
#include <cmath>

namespace dithora {

// The size is clamped first because the position's upper limit is derived from it. A frame 100
// wide at X 50 moved by 200 in a picture 240 wide stops at X 140.
PictureRect MovedFrame(const PictureRect& frame, int dx, int dy, int pictureWidth, int pictureHeight) {
    PictureRect moved = frame;
    moved.Width = std::clamp(frame.Width, 1, pictureWidth);
    moved.Height = std::clamp(frame.Height, 1, pictureHeight);
    moved.X = std::clamp(frame.X + dx, 0, pictureWidth - moved.Width);
    moved.Y = std::clamp(frame.Y + dy, 0, pictureHeight - moved.Height);
    return moved;
}

PictureRect CornerMovedFrame(const PictureRect& start, TFrameCorner corner, int dx, int dy, int pictureWidth,
                             int pictureHeight) {
    int left = start.X;
    int top = start.Y;
    int right = start.X + start.Width; // one past the last column
    int bottom = start.Y + start.Height;
    const bool leftSide = corner == TFrameCorner::TopLeft || corner == TFrameCorner::BottomLeft;
    const bool topSide = corner == TFrameCorner::TopLeft || corner == TFrameCorner::TopRight;
    if (leftSide) {
        // The limit right - 1 leaves one column: with left 10, width 20 and dx 50, left stops at
        // 29 and the width is 1. It needs a start frame that lies inside the picture, so that
        // right is at least 1.
        left = std::clamp(left + dx, 0, right - 1);
    } else {
        right = std::clamp(right + dx, left + 1, pictureWidth);
    }
    if (topSide) {
        top = std::clamp(top + dy, 0, bottom - 1);
    } else {
        bottom = std::clamp(bottom + dy, top + 1, pictureHeight);
    }
    return {left, top, right - left, bottom - top};
}

PictureRect WheelSizedFrame(const PictureRect& frame, int steps, int pictureWidth, int pictureHeight) {
    // Positive steps shrink and negative ones grow, since 0.9 to the power -1 is about 1.11.
    const double factor = std::pow(0.9, steps);
    double width = frame.Width * factor;
    double height = frame.Height * factor;
    // Too large for the picture: the largest of the same shape that fits.
    const double over = std::max(width / pictureWidth, height / pictureHeight);
    // Both sides are divided by the worse ratio, which keeps the shape. In a 240 x 128 picture,
    // 200 x 100 with -2 steps gives about 247 x 123, which becomes 240 x 120.
    if (over > 1) {
        width /= over;
        height /= over;
    }
    PictureRect sized;
    sized.Width = std::clamp(static_cast<int>(std::lround(width)), 1, pictureWidth);
    sized.Height = std::clamp(static_cast<int>(std::lround(height)), 1, pictureHeight);
    // A notch always changes the size by at least a pixel, while the picture leaves room.
    if (steps > 0 && sized.Width == frame.Width && sized.Height == frame.Height) {
        // Rounding can swallow a notch on small frames: 4 x 0.9 is 3.6, which rounds back to 4, so
        // 3 is forced here.
        sized.Width = std::max(1, frame.Width - 1);
        sized.Height = std::max(1, frame.Height - 1);
    } else if (steps < 0 && sized.Width == frame.Width && sized.Height == frame.Height) {
        sized.Width = std::min(pictureWidth, frame.Width + 1);
        sized.Height = std::min(pictureHeight, frame.Height + 1);
    }
    // The centre kept, in doubled units so that odd sizes stay exact.
    const int centreX2 = 2 * frame.X + frame.Width;
    const int centreY2 = 2 * frame.Y + frame.Height;
    sized.X = (centreX2 - sized.Width) / 2;
    sized.Y = (centreY2 - sized.Height) / 2;
    // Growing about the centre can push the frame over an edge; a move by zero brings it back
    // inside.
    return MovedFrame(sized, 0, 0, pictureWidth, pictureHeight);
}

} // namespace dithora
