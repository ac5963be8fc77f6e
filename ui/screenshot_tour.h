#pragma once
// A scripted walk through the windows that saves a PNG of each: the main window, the preview
// window, the export dialog. Used by scripts/screenshots.sh to show what a user sees.

#include "platform/application.h"

#include <string>

namespace dithora {

// Queues the walk to start once the message loop runs; it ends the program when done.
void ScheduleScreenshotTour(TApplication& application, const std::string& folder);

} // namespace dithora
