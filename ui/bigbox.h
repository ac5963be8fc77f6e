#pragma once
// The preview window: the converted picture at double size, in a small tool window that the
// magnifier icon opens. Its constructor loads the start-up picture.

#include "platform/widgets/application.h"
#include "platform/widgets/form.h"
#include "platform/widgets/image.h"

namespace dithora {

// The start-up picture, read from the current folder.
inline constexpr const char* StartupPictureName = "qorlogo.bmp";

class TForm2 : public TForm {
public:
    explicit TForm2(TApplication& application);

    TImage* BigImagePreview;

private:
    void LoadStartupPicture();
};

extern TForm2* Form2;

} // namespace dithora
