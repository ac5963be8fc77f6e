#pragma once
// Image, Screen, Custom...: a screen of any size from 1 x 1 to 240 x 128, typed as width and height.

#include "core/placement.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/std_controls.h"

#include <optional>
#include <string>

namespace dithora {

class TScreenSizeForm : public TForm {
public:
    explicit TScreenSizeForm(TApplication& application);

    TLabel* LabelWidth;
    TEdit* EditWidth;
    TLabel* LabelHeight;
    TEdit* EditHeight;
    TButton* ButtonOk;
    TButton* ButtonCancel;

    // The size the boxes show once Ok has taken them.
    ScreenSize Chosen;

    void ButtonOkClick();
    void ButtonCancelClick();
};

// The size typed as "W" and "H", or why it is none.
std::optional<ScreenSize> ParseScreenSize(const std::string& width, const std::string& height,
                                          std::string* refusal);

// Shows the dialog modally, starting from current; the size chosen, or nothing when cancelled.
std::optional<ScreenSize> AskScreenSize(TApplication& application, const ScreenSize& current);

} // namespace dithora
