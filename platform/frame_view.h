#pragma once
// A picture with a frame drawn over it, that reports the mouse, the wheel and the arrow keys: for
// choosing a part of a picture by dragging. The picture is drawn from the top-left corner at Zoom
// times its own size, the rest of the control in the face colour; the frame is given in the picture's
// own pixels and drawn as a two-colour outline that shows on light and dark alike.

#include "pictures/bitmap.h"
#include "platform/controls.h"

#include <functional>

namespace dithora {

enum class TArrowKey { Left, Right, Up, Down };

class TFrameView : public TControl {
public:
    explicit TFrameView(TWinControl* parent);

    // Shows picture from now on; the caller keeps it alive while it is shown.
    void Show(const TBitmap* picture);
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }
    // The frame, in the picture's pixels: left, top, width, height.
    void SetFrame(int left, int top, int width, int height);
    int FrameLeft() const { return frame_[0]; }
    int FrameTop() const { return frame_[1]; }
    int FrameWidth() const { return frame_[2]; }
    int FrameHeight() const { return frame_[3]; }

    // Positions are in the control's pixels. The left button only.
    std::function<void(int x, int y)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove; // while the button is held
    std::function<void(int x, int y)> OnMouseUp;
    // steps: whole notches, positive turned away from the user.
    std::function<void(int steps, int x, int y)> OnWheel;
    std::function<void(TArrowKey key, bool shift)> OnArrowKey;

private:
    friend class FrameViewWidget;
    // Runs a handler with its arguments inside the application's guard.
    void FireWith(const std::function<void()>& call) const { Fire(call); }
    const TBitmap* picture_ = nullptr;
    int zoom_ = 1;
    int frame_[4] = {0, 0, 0, 0};
};

} // namespace dithora
