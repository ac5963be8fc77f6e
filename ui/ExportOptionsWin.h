#pragma once
// The export options dialog: the choices of ExportOptionTable, one control each, beside the export
// dialog's own. Ok keeps what the controls show (refusing a symbol that is none, with the command
// line's reason), Cancel keeps the settings as they were; either way they last for the run.

#include "platform/application.h"
#include "platform/form.h"
#include "platform/std_controls.h"
#include "ui/export_options.h"

#include <vector>

namespace dithora {

class TExportOptionsForm : public TForm {
public:
    explicit TExportOptionsForm(TApplication& application);

    // One control per entry of ExportOptionTable, in its order: a TCheckBox, a TEdit or a TComboBox.
    std::vector<TControl*> OptionControls;
    TButton* ButtonOk;
    TButton* ButtonCancel;

    // The settings the export uses.
    ExportSettings Settings;

    // Shows the dialog modally with the controls set from Settings.
    void Edit();
    void ButtonOkClick();
    void ButtonCancelClick();

    TCheckBox* CheckBox(const std::string& name) const;
    TEdit* EditBox(const std::string& name) const;
    TComboBox* ComboBox(const std::string& name) const;

private:
    // The option control of that name, when it is a Control.
    template <typename Control>
    Control* Find(const std::string& name) const;
    // The settings the controls show now.
    ExportSettings Shown() const;
};

} // namespace dithora
