#pragma once
// TImage shows the bitmap of its picture at the bitmap's own size from the top-left corner, cut to
// the control's size; the rest of the control shows the parent's face colour.

#include "platform/bitmap.h"
#include "platform/widgets/controls.h"

#include <string>

namespace dithora {

class TImage : public TControl {
public:
    explicit TImage(TWinControl* parent);

    // The picture's bitmap. Its address stays the same for the control's life.
    TBitmap& Picture() { return picture_; }
    const TBitmap& Picture() const { return picture_; }
    // Replaces the picture with an image from the program's resources (e.g. "magnifier.xpm"),
    // transparent parts in the face colour. Throws EInvalidGraphic if there is no such image.
    void LoadPictureResource(const std::string& resourceName);

    TNotifyEvent OnClick;

private:
    friend class ImageWidget;
    TBitmap picture_;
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
