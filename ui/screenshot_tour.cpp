#include "ui/screenshot_tour.h"

#include "platform/inspect.h"
#include "ui/ExportWin.h"
#include "ui/bigbox.h"
#include "ui/mainwin.h"

namespace dithora {

namespace {
// Long enough for the window system to map and paint a window.
constexpr int SettleMs = 400;
} // namespace

void ScheduleScreenshotTour(TApplication& application, const std::string& folder) {
    application.Post(
        [&application, folder] {
            SaveScreenshot(*Form1, folder + "/main.png");
            Form1->EnhancedGrayscale1->Click();
            SaveSubmenuScreenshot(*Form1->ImageMdde1, folder + "/image-mode-menu.png");
            Form1->MagClick();
            application.Post(
                [&application, folder] {
                    SaveScreenshot(*Form2, folder + "/preview.png");
                    application.Post(
                        [folder] {
                            SaveScreenshot(*ExportForm, folder + "/export.png");
                            ExportForm->Close();
                        },
                        SettleMs);
                    Form1->Export1Click();
                    // The open dialog, starting at the start-up picture so its preview shows it.
                    application.Post(
                        [&application, folder] { CaptureAndCloseModalWindow(folder + "/open.png"); },
                        2 * SettleMs);
                    Form1->DH_DialogBox->FileName = StartupPictureName;
                    Form1->Open1Click();
                    Form1->Close();
                },
                SettleMs);
        },
        SettleMs);
}

} // namespace dithora
