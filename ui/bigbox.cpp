#include "ui/bigbox.h"

#include "ui/mainwin.h"

namespace dithora {

TForm2* Form2 = nullptr;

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

    Form1->LoadStartupPicture(*this);
}

void TForm2::ShowPreview(const TBitmap* preview) {
    BigImagePreview->SetWidth(preview->Width());
    BigImagePreview->SetHeight(preview->Height());
    BigImagePreview->Show(preview);
    FitToPreview();
}

void TForm2::FitToPreview() {
    SetWidth(BigImagePreview->Width() + 8);
    SetHeight(BigImagePreview->Height() + 24);
}

} // namespace dithora
