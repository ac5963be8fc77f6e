#pragma once
// The preview window: the converted picture at double size, in a small tool window that the
// magnifier icon opens. It is created second, so its constructor is where the main window loads the
// start-up picture: the preview view exists by then.

#include "platform/application.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/menus.h"
#include "ui/startup_picture.h"

namespace dithora {

class TForm2 : public TForm {
public:
    explicit TForm2(TApplication& application);

    TImage* BigImagePreview;
    // The context menu: the preview at 2x (as designed), 3x or 4x; the keys 2, 3 and 4 choose too.
    TPopupMenu* PreviewMenu;
    TMenuItem* Size2x1;
    TMenuItem* Size3x1;
    TMenuItem* Size4x1;

    // Shows preview (the conversion's double-size picture, kept alive by its owner) at its own size
    // and fits the window to it; at another scale, the destination picture enlarged instead.
    void ShowPreview(const TBitmap* preview);
    // Sizes the window to the preview view and its frame.
    void FitToPreview();

    // 2, 3 or 4 pixels of the preview a side for each pixel of the picture; the choice lasts for
    // the run.
    int PreviewScale() const { return scale_; }
    void ChoosePreviewScale(int scale);

private:
    // Shows the picture of the chosen scale and sizes the view and the window to it.
    void ShowAtScale();

    const TBitmap* preview_ = nullptr;
    int scale_ = 2;
};

extern TForm2* Form2;

} // namespace dithora
