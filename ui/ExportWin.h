#pragma once
// The export dialog: target, assembler dialect and RLE choice; Ok runs the export.

#include "platform/widgets/application.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/std_controls.h"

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
};

extern TExportForm* ExportForm;

} // namespace dithora
