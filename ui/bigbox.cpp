#include "ui/bigbox.h"

#include "platform/vcl_errors.h"
#include "ui/mainwin.h"

namespace dithora {

TForm2* Form2 = nullptr;

namespace {
// The size the main window's layout is drawn for at start-up.
constexpr int StartupWidth = 128;
constexpr int StartupHeight = 64;
} // namespace

TForm2::TForm2(TApplication& application) : TForm(application) {
    Name = "Form2";
    SetCaption("Enlarged Image Preview");
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetPosition(TPosition::poDesigned);
    SetLeft(31);
    SetTop(260);
    SetClientSize(261, 132);
    SetIcon("dithora.xpm");

    BigImagePreview = new TImage(this);
    BigImagePreview->Name = "BigImagePreview";
    BigImagePreview->SetBounds(0, 0, 256, 128);

    LoadStartupPicture();
}

void TForm2::LoadStartupPicture() {
    // A missing or broken file throws here and ends the start-up.
    TBitmap picture;
    picture.LoadFromFile(FindStartupPicture(Application().ExeName()), MaxImageWidth, MaxImageHeight);
    const bool designedSize = picture.Width() == StartupWidth && picture.Height() == StartupHeight;
    // Admitted like an opened picture, so one of another size is cut and measured instead of read
    // past its rows. There is no earlier picture to fall back on, so a refusal ends the start-up.
    if (const auto refusal = Form1->AdmitPicture(picture)) {
        throw Exception(refusal->Text);
    }
    Form1->ResizeViews();
    Form1->ConvertImage();
    Form1->DH_StatusBar->SetPanelText(0, Form1->StatusText());
    Form1->ColorCount = 4;
    if (!designedSize) {
        Form1->MagGlassImage->SetLeft(Form1->DestinationImage->Left() + Form1->DestinationImage->Width() + 3);
    }
}

} // namespace dithora
