// The desktop program's entry: the three windows and the message loop.
//
// Two environment variables serve the screenshot script and the start-up benchmark only:
// DITHORA_SCREENSHOT_DIR makes the program save pictures of its windows there and quit;
// DITHORA_EXIT_AFTER_SHOW makes it quit as soon as the main window has been shown.

#include "platform/widgets/application.h"
#include "ui/mainwin.h"
#include "ui/screenshot_tour.h"

#include <cstdlib>

int main(int argc, char** argv) {
    dithora::TApplication application(argc, argv);
    application.QuitAfterFirstShow = std::getenv("DITHORA_EXIT_AFTER_SHOW") != nullptr;
    if (const char* folder = std::getenv("DITHORA_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0') {
        dithora::ScheduleScreenshotTour(application, folder);
    }
    return dithora::RunProgram(application);
}
