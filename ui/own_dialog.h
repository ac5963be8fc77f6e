#pragma once
// The frame the program's own dialogs share with the designed windows: a fixed border, kept above
// the main window, at the place given, in the designed windows' font.

#include "platform/form.h"

#include <string>

namespace dithora {

inline void FrameOwnDialog(TForm& form, const std::string& name, const std::string& caption,
                           const std::string& icon, int left, int top) {
    form.Name = name;
    form.SetCaption(caption);
    form.SetBorderStyle(TFormBorderStyle::bsSingle);
    form.SetFormStyle(TFormStyle::fsStayOnTop);
    form.SetPosition(TPosition::poDesigned);
    form.SetIcon(icon);
    form.SetFont(TFont{"MS Sans Serif", -11, false});
    form.SetLeft(left);
    form.SetTop(top);
}

} // namespace dithora
