#pragma once
// A scripted walk through the windows that saves a PNG of each: the main window, the preview
// window at 2x and 4x, the export dialog and options, the screen menu, the place dialog. Used by
// scripts/screenshots.sh to show what a user sees.

#include "platform/application.h"

#include <string>

namespace dithora {

// Queues the walk to start once the message loop runs; it ends the program when done.
void ScheduleScreenshotTour(TApplication& application, const std::string& folder);

} // namespace dithora
