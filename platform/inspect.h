#pragma once
// Reading the windows from outside: the keyboard focus order and pictures of what is on the screen.
// For the window tests and the screenshot walk; the program users run does not link it.

#include "platform/application.h"
#include "platform/form.h"
#include "platform/menus.h"

#include <string>
#include <vector>

namespace dithora {

// The names of the controls keyboard focus visits with Tab, in order, from the form's first.
std::vector<std::string> FocusSequence(const TForm& form);

// Saves a picture of the form's window (menu bar and client area) as PNG; false on failure.
bool SaveScreenshot(const TForm& form, const std::string& path);

// Saves a PNG of the item's submenu as it would drop down; false if it has none.
bool SaveSubmenuScreenshot(const TMenuItem& item, const std::string& path);

// Saves a PNG of the modal window now open (a file dialog, a message box) and closes it as
// cancelled; false if none is open.
bool CaptureAndCloseModalWindow(const std::string& path);

} // namespace dithora
