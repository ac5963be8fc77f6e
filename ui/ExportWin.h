#pragma once
// The export dialog: target, assembler dialect and RLE choice; Ok runs the export.

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/std_controls.h"
#include "ui/ExportOptionsWin.h"

#include <memory>

#include <string>

namespace dithora {

class TExportForm : public TForm {
public:
    explicit TExportForm(TApplication& application);

    TRadioGroup* RadioGroupExportOptions;
    TRadioGroup* RadioGroupAsmFormat;
    TCheckBox* RLEcompressedCheckbox;
    // ZX0 instead of RLE, beside the RLE box; ticking either unticks the other. Outside the designed
    // tab order: reached by a click or Alt+Z.
    TCheckBox* Zx0CompressedCheckbox;
    TButton* Button1;
    TButton* Button2;
    TSaveDialog* ExportSaveDialog;
    // The choices beyond this dialog's, kept for the run like its own (File, Export Options...).
    std::unique_ptr<TExportOptionsForm> OptionsForm;

    void RLEcompressedCheckboxClick();
    void Zx0CompressedCheckboxClick();
    void RadioGroupExportOptionsClick();
    void Button1Click();
    void Button2Click();

    // Where the save dialog starts for a target of this extension (".asm"): the picture's name with
    // the extension, in the folder of the file exported last (at first the picture's own folder).
    // Empty while the name chosen last was chosen for the picture shown now: the dialog then starts
    // from that name, as it always has.
    std::string SuggestedSaveName(const std::string& defaultExt) const;

    // The export that Ok would make now, with the file a file target would write (where the save
    // dialog starts), for the command line that repeats it.
    DesktopExport CurrentExport() const;

    // Sets the dialog's font: designed, at its designed size unless a radio text would be cut at its
    // group's edge in the face installed for it; then at the largest smaller size where all fit.
    void FitFont(const TFont& designed);

private:
    friend class DialogExportHost;
    // The export as sprites of the picture file read whole (the export options' sprite cells).
    void ExportSprites(TExportTarget target, TAsmDialect dialect, ExportHost& host);
    // The picture file the save dialog's name was chosen for.
    std::string namedFor_;
};

extern TExportForm* ExportForm;

} // namespace dithora
