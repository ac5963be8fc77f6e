/*
 * Shows the converted picture in a tool window at two, three or four times its size. A new picture
 * and a menu choice both end in ShowAtScale, which picks the bitmap, sets the zoom and fits the
 * window; the pointer and the scale are kept between calls, so either can change alone.
 */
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

    PreviewMenu = new TPopupMenu(*this);
    Size2x1 = PreviewMenu->Add("Double size (2x)");
    Size3x1 = PreviewMenu->Add("Triple size (3x)");
    Size4x1 = PreviewMenu->Add("Quadruple size (4x)");
    const std::pair<TMenuItem*, int> sizes[] = {{Size2x1, 2}, {Size3x1, 3}, {Size4x1, 4}};
    for (const auto& [item, scale] : sizes) {
        item->SetRadioItem(true);
        item->SetShortCut(std::to_string(scale));
        // Each handler holds its own copy of scale, as the loop's variables are gone when it runs.
        item->OnClick = [this, scale] { ChoosePreviewScale(scale); };
    }
    Size2x1->SetChecked(true);

    // Kept last, because Form1 is called while this form is still being constructed, and the
    // controls must stand ready.
    Form1->LoadStartupPicture(*this);
}

void TForm2::ShowPreview(const TBitmap* preview) {
    preview_ = preview;
    ShowAtScale();
}

void TForm2::ChoosePreviewScale(int scale) {
    scale_ = scale;
    for (TMenuItem* item : {Size2x1, Size3x1, Size4x1}) {
        item->SetChecked(item == (scale == 2 ? Size2x1 : scale == 3 ? Size3x1 : Size4x1));
    }
    ShowAtScale();
}

void TForm2::ShowAtScale() {
    if (preview_ == nullptr) {
        return;
    }
    // The double-size picture is the conversion's own; other sizes enlarge the destination picture,
    // whose pixels are the same shades.
    const TBitmap* shown = scale_ == 2 ? preview_ : &Form1->Destination;
    // The doubled bitmap needs no zoom; at scale 3 a destination 100 pixels wide gives a view of
    // 300.
    const int zoom = scale_ == 2 ? 1 : scale_;
    BigImagePreview->SetZoom(zoom);
    BigImagePreview->SetWidth(shown->Width() * zoom);
    BigImagePreview->SetHeight(shown->Height() * zoom);
    BigImagePreview->Show(shown);
    FitToPreview();
    BigImagePreview->Repaint();
}

void TForm2::FitToPreview() {
    SetWidth(BigImagePreview->Width() + 8);
    SetHeight(BigImagePreview->Height() + 24);
}

} // namespace dithora
