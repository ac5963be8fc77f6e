#pragma once
// The preview window: the converted picture at double size, in a small tool window that the
// magnifier icon opens. Its constructor loads the start-up picture.

#include "platform/widgets/application.h"
#include "platform/widgets/form.h"
#include "platform/widgets/image.h"
#include "ui/startup_picture.h"

namespace dithora {

class TForm2 : public TForm {
public:
    explicit TForm2(TApplication& application);

    TImage* BigImagePreview;

private:
    void LoadStartupPicture();
};

extern TForm2* Form2;

} // namespace dithora
