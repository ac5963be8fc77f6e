/*
 * Asks for a screen's width and height in a modal dialog and accepts only whole numbers within the
 * image limits. Ok passes the two texts to ParseScreenSize, which checks each side through SideOf
 * and gives either a size or one message about both. A message keeps the dialog open; a size goes
 * into Chosen, which AskScreenSize returns after Ok alone.
 */
#include "ui/ScreenSizeWin.h"

#include "core/conversion_state.h"
#include "file_writing/escape.h"
#include "ui/own_dialog.h"

#include <charconv>

namespace dithora {

namespace {

// A whole number from 1 to most, digits only.
std::optional<int> SideOf(const std::string& text, int most) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading space or plus sign, stops at the first character that doesn't
    // fit and reports overflow, so comparing at with end refuses "12a". A "-5" parses and falls to
    // the range check, while "007" is taken as 7.
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < 1 || value > most) {
        return std::nullopt;
    }
    return value;
}

} // namespace

TScreenSizeForm::TScreenSizeForm(TApplication& application) : TForm(application) {
    FrameOwnDialog(*this, "ScreenSizeForm", "Screen Size", "dithora.xpm", 360, 280);

    LabelWidth = new TLabel(this);
    LabelWidth->Name = "LabelWidth";
    LabelWidth->SetCaption("Width (1 to 240):");
    LabelWidth->SetBounds(8, 12, 110, 16);
    EditWidth = new TEdit(this);
    EditWidth->Name = "EditWidth";
    EditWidth->SetBounds(124, 8, 64, 20);
    LabelHeight = new TLabel(this);
    LabelHeight->Name = "LabelHeight";
    LabelHeight->SetCaption("Height (1 to 128):");
    LabelHeight->SetBounds(8, 40, 110, 16);
    EditHeight = new TEdit(this);
    EditHeight->Name = "EditHeight";
    EditHeight->SetBounds(124, 36, 64, 20);
    ButtonOk = new TButton(this);
    ButtonOk->Name = "ButtonOk";
    ButtonOk->SetCaption("Ok");
    ButtonOk->SetBounds(8, 68, 86, 25);
    ButtonCancel = new TButton(this);
    ButtonCancel->Name = "ButtonCancel";
    ButtonCancel->SetCaption("Cancel");
    ButtonCancel->SetBounds(102, 68, 86, 25);
    EditWidth->SetTabOrder(0);
    EditHeight->SetTabOrder(1);
    ButtonOk->SetTabOrder(2);
    ButtonCancel->SetTabOrder(3);
    SetClientSize(196, 101);

    ButtonOk->OnClick = [this] { ButtonOkClick(); };
    ButtonCancel->OnClick = [this] { ButtonCancelClick(); };
}

std::optional<ScreenSize> ParseScreenSize(const std::string& width, const std::string& height,
                                          std::string* refusal) {
    // Both sides are read before either is judged, since the one message quotes both.
    const std::optional<int> w = SideOf(width, MaxImageWidth);
    const std::optional<int> h = SideOf(height, MaxImageHeight);
    if (w && h) {
        return ScreenSize{*w, *h};
    }
    // A caller that needs no reason may pass null; on success the string isn't touched.
    if (refusal != nullptr) {
        *refusal = "invalid screen size '" + Escaped(width) + "x" + Escaped(height) +
                   "': use a width from 1 to " + std::to_string(MaxImageWidth) + " and a height from 1 to " +
                   std::to_string(MaxImageHeight);
    }
    return std::nullopt;
}

void TScreenSizeForm::ButtonOkClick() {
    std::string refusal;
    const std::optional<ScreenSize> size = ParseScreenSize(EditWidth->Text(), EditHeight->Text(), &refusal);
    if (!size) {
        Application().MessageBox(refusal, "Screen Size");
        return;
    }
    Chosen = *size;
    SetModalResult(mrOk);
    Close();
}

void TScreenSizeForm::ButtonCancelClick() {
    SetModalResult(mrCancel);
    Close();
}

std::optional<ScreenSize> AskScreenSize(TApplication& application, const ScreenSize& current) {
    TScreenSizeForm form(application);
    form.Chosen = current;
    form.EditWidth->SetText(std::to_string(current.Width));
    form.EditHeight->SetText(std::to_string(current.Height));
    // Closing the dialog in any way but Ok gives nothing, so the starting size in Chosen isn't
    // taken for an answer.
    if (form.ShowModal() != mrOk) {
        return std::nullopt;
    }
    return form.Chosen;
}

} // namespace dithora
