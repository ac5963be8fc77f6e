#include "ui/screenshot_tour.h"

#include "platform/inspect.h"
#include "ui/ExportWin.h"
#include "ui/bigbox.h"
#include "ui/mainwin.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace dithora {

namespace {
// Long enough for the window system to map and paint a window.
constexpr int SettleMs = 400;

using Steps = std::vector<std::function<void()>>;

// Runs step i once the windows have settled, then the next. A step that opens a modal window posts
// the picture's capture first: it runs inside that window's own loop and closes it.
void RunFrom(TApplication& application, std::shared_ptr<const Steps> steps, std::size_t i) {
    if (i == steps->size()) {
        return;
    }
    application.Post(
        [&application, steps, i] {
            (*steps)[i]();
            RunFrom(application, steps, i + 1);
        },
        SettleMs);
}
} // namespace

void ScheduleScreenshotTour(TApplication& application, const std::string& folder) {
    auto steps = std::make_shared<Steps>(Steps{
        [folder] {
            SaveScreenshot(*Form1, folder + "/main.png");
            Form1->EnhancedGrayscale1->Click();
            SaveSubmenuScreenshot(*Form1->ImageMdde1, folder + "/image-mode-menu.png");
            Form1->MagClick();
        },
        [folder] {
            SaveScreenshot(*Form2, folder + "/preview.png");
            Form2->ChoosePreviewScale(4);
        },
        [folder] {
            SaveScreenshot(*Form2, folder + "/preview-4x.png");
            Form2->ChoosePreviewScale(2);
            Form2->Hide();
        },
        [&application, folder] {
            application.Post(
                [folder] {
                    SaveScreenshot(*ExportForm, folder + "/export.png");
                    ExportForm->Close();
                },
                SettleMs);
            Form1->Export1Click();
        },
        [&application, folder] {
            application.Post(
                [folder] {
                    SaveScreenshot(*ExportForm->OptionsForm, folder + "/export-options.png");
                    ExportForm->OptionsForm->Close();
                },
                SettleMs);
            Form1->ExportOptions1Click();
        },
        [&application, folder] {
            application.Post([folder] { CaptureAndCloseModalWindow(folder + "/screen-grays.png"); },
                             SettleMs);
            Form1->ScreenGrays1Click();
        },
        [&application, folder] {
            // On the 96 x 64 screen the frame shows the part of the start-up picture taken.
            Form1->Screen96x641->Click();
            SaveSubmenuScreenshot(*Form1->Screen1, folder + "/screen-menu.png");
            application.Post([folder] { CaptureAndCloseModalWindow(folder + "/place.png"); }, SettleMs);
            Form1->PlacePicture1Click();
            Form1->Screen240x1281->Click();
        },
        [&application, folder] {
            // The open dialog, starting at the start-up picture so its preview shows it.
            application.Post([folder] { CaptureAndCloseModalWindow(folder + "/open.png"); }, 2 * SettleMs);
            Form1->DH_DialogBox->FileName = StartupPictureName;
            Form1->Open1Click();
            Form1->Close();
        },
    });
    RunFrom(application, steps, 0);
}

} // namespace dithora
