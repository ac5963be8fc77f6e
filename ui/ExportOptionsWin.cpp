/*
 * Builds a dialog with one control per entry of ExportOptionTable and carries values between those
 * controls and Settings. The constructor fills OptionControls in table order, and Edit and Shown
 * later pair entry and control by index, so the two must keep the same order and length. Edit
 * loads the controls from Settings before going modal; Ok reads them back through Shown and stores
 * the result only once the symbol passes. Cancel leaves Settings alone, and the next Edit
 * overwrites whatever the controls were left holding.
 */
#include "ui/ExportOptionsWin.h"

#include "export/data_names.h"
#include "file_writing/escape.h"
#include "ui/mainwin.h"
#include "ui/own_dialog.h"

#include <filesystem>

namespace dithora {

namespace {
// Pixels from the top of one row to the next; the controls are made 4 shorter, which leaves the
// gap between them.
constexpr int RowHeight = 24;
constexpr int Margin = 8;
constexpr int LabelWidth = 108;
constexpr int ControlWidth = 284;
} // namespace

TExportOptionsForm::TExportOptionsForm(TApplication& application) : TForm(application) {
    FrameOwnDialog(*this, "ExportOptionsForm", "Export Options", "export.xpm", 340, 260);

    int top = Margin;
    int tab = 0;
    for (const ExportOption& option : ExportOptionTable()) {
        TControl* control = nullptr;
        if (option.Control == OptionControl::CheckBox) {
            auto* box = new TCheckBox(this);
            box->SetCaption(option.Caption);
            box->SetBounds(Margin, top, ControlWidth, RowHeight - 4);
            control = box;
        } else {
            auto* label = new TLabel(this);
            label->Name = option.Name + "Label";
            label->SetCaption(option.Caption);
            label->SetBounds(Margin + 16, top + 4, LabelWidth, 16);
            if (option.Control == OptionControl::Choice) {
                auto* choice = new TComboBox(this);
                choice->SetItems(option.Items);
                control = choice;
            } else {
                control = new TEdit(this);
            }
            // Labels are indented by 16, so the control starts at 8 + 16 + 108 = 132 and is 160
            // wide; it ends at 292, the same right edge as the check boxes.
            control->SetBounds(Margin + 16 + LabelWidth, top, ControlWidth - 16 - LabelWidth, RowHeight - 4);
        }
        // The lookups by name depend on this, while the push below gives the control the index of
        // its table entry.
        control->Name = option.Name;
        control->SetTabOrder(tab++);
        OptionControls.push_back(control);
        top += RowHeight;
    }
    top += Margin;
    ButtonOk = new TButton(this);
    ButtonOk->Name = "ButtonOk";
    ButtonOk->SetCaption("Ok");
    // Both buttons are set from the right edge of the rows: Cancel spans 195 to 292 and Ok 90 to
    // 187, with 8 between them.
    ButtonOk->SetBounds(Margin + ControlWidth - 2 * 97 - 8, top, 97, 25);
    ButtonOk->SetTabOrder(tab++);
    ButtonCancel = new TButton(this);
    ButtonCancel->Name = "ButtonCancel";
    ButtonCancel->SetCaption("Cancel");
    ButtonCancel->SetBounds(Margin + ControlWidth - 97, top, 97, 25);
    ButtonCancel->SetTabOrder(tab++);
    SetClientSize(2 * Margin + ControlWidth, top + 25 + Margin);

    ButtonOk->OnClick = [this] { ButtonOkClick(); };
    ButtonCancel->OnClick = [this] { ButtonCancelClick(); };
}

// Gives the first control of that name, or null when there is none or when it is of another type
// than asked for, so callers must test the result.
template <typename Control> Control* TExportOptionsForm::Find(const std::string& name) const {
    for (TControl* control : OptionControls) {
        if (control->Name == name) {
            return dynamic_cast<Control*>(control);
        }
    }
    return nullptr;
}

TCheckBox* TExportOptionsForm::CheckBox(const std::string& name) const {
    return Find<TCheckBox>(name);
}

TEdit* TExportOptionsForm::EditBox(const std::string& name) const {
    return Find<TEdit>(name);
}

TComboBox* TExportOptionsForm::ComboBox(const std::string& name) const {
    return Find<TComboBox>(name);
}

void TExportOptionsForm::Edit() {
    const std::vector<ExportOption>& table = ExportOptionTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionValue value = table[i].Get(Settings);
        // The control's type decides which alternative is read from the variant. An entry whose
        // Get returned the other one would make std::get throw std::bad_variant_access.
        if (auto* box = dynamic_cast<TCheckBox*>(OptionControls[i])) {
            box->SetChecked(std::get<int>(value) != 0);
        } else if (auto* edit = dynamic_cast<TEdit*>(OptionControls[i])) {
            edit->SetText(std::get<std::string>(value));
        } else if (auto* choice = dynamic_cast<TComboBox*>(OptionControls[i])) {
            choice->SetItemIndex(std::get<int>(value));
        }
    }
    // No symbol given: the box shows the one the picture's name makes.
    if (TEdit* symbol = EditBox("EditSymbol"); symbol != nullptr && Settings.Symbol.empty()) {
        // Has to follow the loop, which has just put the empty symbol in the box. The stem drops
        // folder and extension: for art/cat.png SymbolFromName is given "cat".
        symbol->SetText(SymbolFromName(std::filesystem::path(Form1->ShownPicturePath()).stem().string()));
    }
    ShowModal();
}

ExportSettings TExportOptionsForm::Shown() const {
    // Starting from a copy of Settings keeps any value that no table entry sets.
    ExportSettings shown = Settings;
    const std::vector<ExportOption>& table = ExportOptionTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (const auto* box = dynamic_cast<const TCheckBox*>(OptionControls[i])) {
            table[i].Set(shown, OptionValue(box->Checked() ? 1 : 0));
        } else if (const auto* edit = dynamic_cast<const TEdit*>(OptionControls[i])) {
            table[i].Set(shown, OptionValue(edit->Text()));
        } else if (const auto* choice = dynamic_cast<const TComboBox*>(OptionControls[i])) {
            table[i].Set(shown, OptionValue(choice->ItemIndex()));
        }
    }
    // The name the picture makes is kept as "none given", so that it follows the next picture.
    if (shown.Symbol == SymbolFromName(std::filesystem::path(Form1->ShownPicturePath()).stem().string())) {
        shown.Symbol.clear();
    }
    return shown;
}

void TExportOptionsForm::ButtonOkClick() {
    const ExportSettings shown = Shown();
    const TEdit* symbol = EditBox("EditSymbol");
    // A name typed in the box must be one, whether or not it is used now.
    if (symbol != nullptr && !symbol->Text().empty() && !IsValidSymbol(symbol->Text())) {
        Application().MessageBox(InvalidSymbolText(Escaped(symbol->Text())), "Export Options");
        // Returning before Settings is assigned leaves the dialog open, with the typed text still
        // there to correct. An empty box skips the check, since it means that no symbol is given.
        return;
    }
    Settings = shown;
    Close();
}

void TExportOptionsForm::ButtonCancelClick() {
    Close();
}

} // namespace dithora
