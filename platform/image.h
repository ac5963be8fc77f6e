#pragma once
// TImage shows a bitmap at the bitmap's own size from the top-left corner, cut to the control's size;
// the rest of the control shows the parent's face colour. The bitmap is one it is given to show (the
// conversion's pictures, owned by the conversion) or one loaded from the program's resources.

#include "pictures/bitmap.h"
#include "platform/controls.h"

#include <string>

namespace dithora {

class TImage : public TControl {
public:
    explicit TImage(TWinControl* parent);

    // Shows picture from now on, repainting; the caller keeps it alive while it is shown and repaints
    // the control when it changes the pixels. nullptr shows the control's own picture again.
    void Show(const TBitmap* picture);
    // The bitmap shown: the one given to Show, else the control's own (empty until a resource is
    // loaded).
    const TBitmap& Picture() const { return *shown_; }
    // Makes an image from the program's resources (e.g. "magnifier.xpm") the control's own picture
    // and shows it, transparent parts in the face colour. Throws EInvalidGraphic if there is no such
    // image.
    void LoadPictureResource(const std::string& resourceName);
    // Each pixel of the picture drawn as a zoom x zoom square (1, the default: at its own size). The
    // control's size is the caller's to set.
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }

    TNotifyEvent OnClick;

private:
    friend class ImageWidget;
    TBitmap picture_;
    int zoom_ = 1;
    const TBitmap* shown_ = &picture_;
};

// A rectangle outline: clear brush, a one-pixel black pen.
class TShape : public TControl {
public:
    explicit TShape(TWinControl* parent);
};

// A bevel drawn as its bottom line only: a shadow line with a highlight line under it.
class TBevel : public TControl {
public:
    explicit TBevel(TWinControl* parent);
};

} // namespace dithora
