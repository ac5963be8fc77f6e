#pragma once
// The export dialog: target, assembler dialect and RLE choice; Ok runs the export.

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/std_controls.h"

namespace dithora {

class TExportForm : public TForm {
public:
    explicit TExportForm(TApplication& application);

    TRadioGroup* RadioGroupExportOptions;
    TRadioGroup* RadioGroupAsmFormat;
    TCheckBox* RLEcompressedCheckbox;
    TButton* Button1;
    TButton* Button2;
    TSaveDialog* ExportSaveDialog;

    void RLEcompressedCheckboxClick();
    void RadioGroupExportOptionsClick();
    void Button1Click();
    void Button2Click();

    // Sets the dialog's font: designed, at its designed size unless a radio text would be cut at its
    // group's edge in the face installed for it; then at the largest smaller size where all fit.
    void FitFont(const TFont& designed);
};

extern TExportForm* ExportForm;

} // namespace dithora
