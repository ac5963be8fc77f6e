// dithora-screenshots FOLDER: the desktop program with the screenshot walk, which saves a PNG of each
// window in FOLDER and quits. scripts/screenshots.sh runs it; it is not installed.

#include "platform/application.h"
#include "ui/mainwin.h"
#include "ui/screenshot_tour.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || *argv[1] == '\0') {
        std::cerr << "usage: dithora-screenshots FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    int toolkitArgc = 1;
    dithora::TApplication application(toolkitArgc, argv);
    dithora::ScheduleScreenshotTour(application, folder);
    return dithora::RunProgram(application);
}
