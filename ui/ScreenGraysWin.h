#pragma once
// Image, Screen grays...: the gray each level shows on the target screen, typed white first, and a
// row of swatches that shows them as they are typed.

#include "pictures/bitmap.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/std_controls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dithora {

class TScreenGraysForm : public TForm {
public:
    explicit TScreenGraysForm(TApplication& application);

    TLabel* LabelShades;
    TEdit* EditShades;
    TImage* ImageSwatches;
    TButton* ButtonOk;
    TButton* ButtonCancel;

    // The shades the box holds once Ok has taken them.
    std::vector<std::uint8_t> Chosen;

    void EditShadesChange();
    void ButtonOkClick();
    void ButtonCancelClick();

private:
    TBitmap swatches_;
};

// "255,176,96,0": 2 to 8 grays 0..255, white first, each darker than the one before; or why not.
std::optional<std::vector<std::uint8_t>> ParseScreenGrays(const std::string& text, std::string* refusal);
// "255,176,96,0".
std::string ScreenGraysText(const std::vector<std::uint8_t>& shades);

// Shows the dialog modally, starting from current; the shades chosen, or nothing when cancelled.
std::optional<std::vector<std::uint8_t>> AskScreenGrays(TApplication& application,
                                                        const std::vector<std::uint8_t>& current);

} // namespace dithora
