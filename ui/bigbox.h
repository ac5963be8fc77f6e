#pragma once
// The preview window: the converted picture at double size, in a small tool window that the
// magnifier icon opens. It is created second, so its constructor is where the main window loads the
// start-up picture: the preview view exists by then.

#include "platform/application.h"
#include "platform/form.h"
#include "platform/image.h"
#include "ui/startup_picture.h"

namespace dithora {

class TForm2 : public TForm {
public:
    explicit TForm2(TApplication& application);

    TImage* BigImagePreview;

    // Shows preview (the conversion's double-size picture, kept alive by its owner) at its own size
    // and fits the window to it.
    void ShowPreview(const TBitmap* preview);
    // Sizes the window to the preview view and its frame.
    void FitToPreview();
};

extern TForm2* Form2;

} // namespace dithora
