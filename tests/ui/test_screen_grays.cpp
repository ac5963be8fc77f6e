// Image, Screen grays...: the shades typed white first, seen as swatches, refused with the reason, and
// the conversion showing them.

#include "ui_fixture.h"

#include "ui/ScreenGraysWin.h"
#include "ui/export_options.h"

#include <algorithm>

#include <set>

namespace dithora::test {
namespace {

using ScreenGraysTest = UiTest;

std::set<int> ShadesShown(const TBitmap& bitmap) {
    std::set<int> shades;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            shades.insert(bitmap.ScanLine(y)[3 * x]);
        }
    }
    return shades;
}

TEST_F(ScreenGraysTest, TypedShadesShowAsSwatchesAndTheConversionTakesThem) {
    CreateWindows();
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenGraysForm&>(shown);
        EXPECT_EQ(form.Caption(), "Screen Grays");
        // The shades shown now: 4 levels' evenly spaced ones.
        EXPECT_EQ(form.EditShades->Text(), "255,170,85,0");
        for (const std::string text : {"255", "0,128,255", "255,,0", "255,300,0", "255,128,128,0"}) {
            form.EditShades->SetText(text);
            form.ButtonOk->Click();
            EXPECT_EQ(form.ModalResult(), mrNone) << text;
        }
        form.EditShades->SetText("255,200,60");
        // Three swatches of 24 pixels, each its shade inside a black edge.
        ASSERT_EQ(form.ImageSwatches->Picture().Width(), 72);
        EXPECT_EQ(form.ImageSwatches->Picture().ScanLine(12)[3 * 36], 200);
        EXPECT_EQ(ShadesShown(form.ImageSwatches->Picture()), (std::set<int>{0, 60, 200, 255}));
        form.ButtonOk->Click();
    });
    Form1->ScreenGrays1->Click();
    ASSERT_EQ(dialogs.Messages.size(), 5u);
    EXPECT_EQ(dialogs.Messages[0].Text, "invalid shades '255': use 2 to 8 grays from 0 to 255 separated by "
                                        "commas, white first, e.g. 255,176,96,0");
    EXPECT_EQ(dialogs.Messages[1].Text, "invalid shades '0,128,255': each gray must be darker than the one "
                                        "before it");
    EXPECT_EQ(Form1->ColorCount, 3);
    EXPECT_TRUE(Form1->Grays3Levels1->Checked());
    EXPECT_FALSE(Form1->StandardGrayscale1->Checked());
    for (const int shade : ShadesShown(Form1->DestinationImage->Picture())) {
        EXPECT_TRUE(shade == 255 || shade == 200 || shade == 60) << shade;
    }

    // Cancel keeps them; an image mode goes back to its evenly spaced shades.
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenGraysForm&>(shown);
        EXPECT_EQ(form.EditShades->Text(), "255,200,60");
        form.ButtonCancel->Click();
    });
    Form1->ScreenGrays1->Click();
    EXPECT_EQ(Form1->ScreenShades, (std::vector<std::uint8_t>{255, 200, 60}));
    Form1->Grays3Levels1->Click();
    EXPECT_TRUE(Form1->ScreenShades.empty());
    for (const int shade : ShadesShown(Form1->DestinationImage->Picture())) {
        EXPECT_TRUE(shade == 254 || shade == 127 || shade == 0) << shade;
    }
}

// Save As Command Line names the screen's shades, so the command converts as the window does.
TEST(ScreenGraysCommandLine, NamesTheShades) {
    DesktopExport desktop;
    desktop.ColorCount = 3;
    desktop.Shades = {255, 200, 60};
    const std::vector<std::string> args = CommandLineArguments(desktop);
    const auto at = std::find(args.begin(), args.end(), "--shades");
    ASSERT_NE(at, args.end());
    ASSERT_NE(at + 1, args.end());
    EXPECT_EQ(*(at + 1), "255,200,60");
    desktop.Shades.clear();
    const std::vector<std::string> even = CommandLineArguments(desktop);
    EXPECT_EQ(std::find(even.begin(), even.end(), "--shades"), even.end());
}

} // namespace
} // namespace dithora::test
