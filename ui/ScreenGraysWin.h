#pragma once
// Image, Screen grays...: the gray each level shows on the target screen, typed white first, a row of
// swatches that shows them as they are typed, the bit code each level is written as, and the named
// presets (core/gray_presets.h) that fill both, as dithora-convert's --shades, --codes and --gray.

#include "export/gray_choices.h"
#include "pictures/bitmap.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/std_controls.h"

#include <optional>
#include <string>
#include <variant>

namespace dithora {

class TScreenGraysForm : public TForm {
public:
    explicit TScreenGraysForm(TApplication& application);

    TLabel* LabelShades;
    TEdit* EditShades;
    TImage* ImageSwatches;
    TLabel* LabelCodes;
    TEdit* EditCodes;
    TLabel* LabelPreset;
    // "As typed", then each of GrayPresets in its order.
    TComboBox* ComboPreset;
    // What the preset shown suits; empty for lists of the user's own.
    TLabel* LabelSuits;
    TButton* ButtonOk;
    TButton* ButtonCancel;

    // The level count the dialog starts from (kept when both lists are left empty), and once Ok has
    // taken them, the settled choices: empty shades for the evenly spaced ones, empty codes for each
    // level its own.
    GrayChoices Chosen;

    void EditShadesChange();
    void EditCodesChange();
    void ComboPresetChange();
    void ButtonOkClick();
    void ButtonCancelClick();

private:
    // The grays the lists hold, settled; or why not, in the command line's words.
    std::variant<GrayChoices, std::string> Typed() const;
    // The preset item follows the lists: the preset they hold, else "As typed".
    void ShowPreset();
    TBitmap swatches_;
    // A preset is being written into the lists.
    bool filling_ = false;
};

// Shows the dialog modally, starting from current (its shades shown as given); the grays chosen, or
// nothing when cancelled.
std::optional<GrayChoices> AskScreenGrays(TApplication& application, const GrayChoices& current);

} // namespace dithora
