/*
 * Drives the desktop's choice of screen and placement the way a user does and checks the menu
 * marks, status bar, dialog frame and exported bytes that follow. A script is queued on dialogs
 * first, and the menu click then opens the form and runs the script on it, so queuing after the
 * click would be too late. What a form's OK accepts is kept in Form1->ChosenPlacement and is
 * applied again to pictures opened later, cut to them where needed. The last test sets placements
 * directly and compares the desktop's export with the command line's.
 */
#include "picture_files.h"
#include "ui_fixture.h"

#include "tests/support/shell.h"
#include "ui/PlaceWin.h"
#include "ui/ScreenSizeWin.h"
#include "ui/export_options.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace dithora::test {
namespace {

using PlacementTest = UiTest;

// File, Export to a binary file at path.
void ExportBinary(FakeDialogs& dialogs, const std::string& path) {
    dialogs.SaveAnswers.push_back(FileDialogResult{path, 1});
    dialogs.ModalScripts.push_back([](TForm&) {
        ExportForm->RadioGroupExportOptions->SetItemIndex(2);
        ExportForm->Button1->Click();
    });
    Form1->Export1->Click();
}

// Image, Place picture..., with script run on the shown dialog.
void Place(FakeDialogs& dialogs, std::function<void(TPlaceForm&)> script) {
    // The cast is to a reference, so a different form throws std::bad_cast instead of running the
    // script. The form is shown first because scripts send it mouse, wheel and key events and ask
    // for its focus order. Each script ends by clicking OK or Cancel.
    dialogs.ModalScripts.push_back([script = std::move(script)](TForm& shown) {
        auto& form = dynamic_cast<TPlaceForm&>(shown);
        form.Show();
        script(form);
    });
    Form1->PlacePicture1->Click();
}

// Qt counts 120 for one wheel notch, positive when turned away from the user, so -5 sends a delta
// of -600 in a single event. sendEvent returns after the widget has handled it, so the frame can
// be checked on the next line.
void Wheel(QWidget* widget, int notches) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST_F(PlacementTest, ScreenSubmenuCutsThePictureShownAndKeepsTheOtherChoices) {
    CreateWindows();
    const std::vector<std::pair<TMenuItem*, std::string>> items = {
        {Form1->Screen96x641, "96 x 64"},     {Form1->Screen128x641, "128 x 64"},
        {Form1->Screen160x1001, "160 x 100"}, {Form1->Screen240x1281, "240 x 128"},
        {Form1->ScreenCustom1, "Custom..."},
    };
    EXPECT_EQ(Form1->Screen1->Caption(), "Screen");
    EXPECT_EQ(Form1->PlacePicture1->Caption(), "Place picture...");
    for (const auto& [item, caption] : items) {
        EXPECT_EQ(item->Caption(), caption);
        EXPECT_EQ(item->Checked(), item == Form1->Screen240x1281) << caption;
    }
    OpenPicture(WritePicture("big.bmp", MixedPicture(300, 200)));
    // Brightness and mode are set before the screen changes; the loop then checks that recutting
    // the picture resets neither.
    Form1->ScrollBarBright->SetPosition(20);
    Form1->EnhancedGrayscale1->Click();
    struct Step {
        TMenuItem* Item;
        const char* Size;
        const char* Status;
    };
    const std::vector<Step> steps = {
        {Form1->Screen96x641, "96 x 64", "Dithora v1.1  -  picture 300 x 200, cut to its top-left 96 x 64"},
        {Form1->Screen160x1001, "160 x 100",
         "Dithora v1.1  -  picture 300 x 200, cut to its top-left 160 x 100"},
        {Form1->Screen240x1281, "240 x 128",
         "Dithora v1.1  -  picture 300 x 200, cut to its top-left 240 x 128"},
    };
    for (const Step& step : steps) {
        step.Item->Click();
        for (const auto& [item, caption] : items) {
            EXPECT_EQ(item->Checked(), item == step.Item) << caption;
        }
        EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), step.Size);
        EXPECT_EQ(Form1->DH_StatusBar->PanelText(1), step.Status);
        EXPECT_EQ(Form1->ScrollBarBright->Position(), 20);
        EXPECT_EQ(Form1->ColorCount, 8);
        EXPECT_EQ(Form1->Caption(), "big.bmp - Dithora");
    }
    // A picture opened on a small screen is cut to it.
    Form1->Screen128x641->Click();
    // On the full 240 x 128 screen this 200 x 100 picture would be taken whole, so 128 x 64 shows
    // the small screen was kept.
    OpenPicture(WritePicture("other.bmp", Ramp(200, 100)));
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
    EXPECT_TRUE(Form1->Screen128x641->Checked());
}

TEST_F(PlacementTest, CustomScreenTakesWidthAndHeightAndRefusesSizesOutOfRange) {
    CreateWindows();
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenSizeForm&>(shown);
        EXPECT_EQ(form.Caption(), "Screen Size");
        EXPECT_EQ(form.EditWidth->Text(), "240");
        EXPECT_EQ(form.EditHeight->Text(), "128");
        form.Show();
        EXPECT_EQ(FocusSequence(form),
                  (std::vector<std::string>{"EditWidth", "EditHeight", "ButtonOk", "ButtonCancel"}));
        // 241 and 129 are one past the limits, 0 is one below the least width, and the rest are an
        // empty field, trailing letters and a minus sign. In each pair only one field is wrong.
        for (const auto& [w, h] : std::vector<std::pair<std::string, std::string>>{
                 {"241", "64"}, {"0", "64"}, {"96", "129"}, {"", "64"}, {"9x", "64"}, {"-5", "10"}}) {
            form.EditWidth->SetText(w);
            form.EditHeight->SetText(h);
            form.ButtonOk->Click();
            // mrNone means the form is still open after the refusal, which lets one script try all
            // the sizes and then a good one.
            EXPECT_EQ(form.ModalResult(), mrNone) << w << " x " << h;
        }
        form.EditWidth->SetText("100");
        form.EditHeight->SetText("50");
        form.ButtonOk->Click();
    });
    Form1->ScreenCustom1->Click();
    // One message for each of the six refused pairs and none for 100 x 50. It is an ASSERT because
    // Messages[0] is read next.
    ASSERT_EQ(dialogs.Messages.size(), 6u);
    EXPECT_EQ(dialogs.Messages[0].Text,
              "invalid screen size '241x64': use a width from 1 to 240 and a height from 1 to 128");
    EXPECT_EQ(dialogs.Messages[0].Caption, "Screen Size");
    EXPECT_EQ(Form1->ChosenPlacement.Screen, (ScreenSize{100, 50}));
    EXPECT_TRUE(Form1->ScreenCustom1->Checked());
    EXPECT_FALSE(Form1->Screen240x1281->Checked());
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "100 x 50");

    // Cancel: the screen and its check mark stay.
    Form1->Screen96x641->Click();
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenSizeForm&>(shown);
        EXPECT_EQ(form.EditWidth->Text(), "96");
        form.ButtonCancel->Click();
    });
    Form1->ScreenCustom1->Click();
    EXPECT_EQ(Form1->ChosenPlacement.Screen, (ScreenSize{96, 64}));
    EXPECT_TRUE(Form1->Screen96x641->Checked());
    EXPECT_FALSE(Form1->ScreenCustom1->Checked());
}

TEST_F(PlacementTest, DialogShowsTheWholePictureFramesEachChoiceAndSaysWhatItDoes) {
    CreateWindows();
    OpenPicture(WritePicture("photo.bmp", MixedPicture(640, 400)));
    Place(dialogs, [](TPlaceForm& form) {
        EXPECT_EQ(form.Caption(), "Place Picture");
        EXPECT_EQ(form.RadioGroupPlacement->Items(),
                  (std::vector<std::string>{"Keep the top-left part", "Fit the whole picture",
                                            "Fill the screen", "A chosen part"}));
        EXPECT_EQ(FocusSequence(form), (std::vector<std::string>{"PictureView", "RadioGroupPlacement",
                                                                 "ButtonOk", "ButtonCancel"}));
        // The whole picture, scaled down into the view.
        EXPECT_EQ(form.PictureView->Zoom(), 1);
        EXPECT_EQ(form.ShownWidth(), 320);
        EXPECT_EQ(form.LabelScreen->Caption(), "Screen: 240 x 128");
        struct Choice {
            int Item;
            PictureRect Frame; // in the picture's pixels
            const char* Says;
            PictureRect Drawn; // in the view's
        };
        // Fit is held by the height: 640 * 128 / 400 is 204.8, so 205 wide. Fill keeps the full
        // width and takes 640 * 128 / 240 = 341 rows, leaving 59, of which 29 are above. Halved
        // for the view, rows 29 to 370 become 14.5 to 185, drawn from 14 with a height of 171.
        const std::vector<Choice> choices = {
            {TPlaceForm::ItemTopLeft,
             {0, 0, 240, 128},
             "picture 640 x 400, cut to its top-left 240 x 128",
             {0, 0, 120, 64}},
            {TPlaceForm::ItemFit,
             {0, 0, 640, 400},
             "picture 640 x 400, fitted to 205 x 128",
             {0, 0, 320, 200}},
            {TPlaceForm::ItemFill,
             {0, 29, 640, 341},
             "picture 640 x 400, cut evenly to fill 240 x 128",
             {0, 14, 320, 171}},
        };
        for (const Choice& choice : choices) {
            form.RadioGroupPlacement->SetItemIndex(choice.Item);
            EXPECT_EQ(form.Frame(), choice.Frame) << choice.Says;
            EXPECT_EQ(form.LabelResult->Caption(), choice.Says);
            EXPECT_EQ((PictureRect{form.PictureView->FrameLeft(), form.PictureView->FrameTop(),
                                   form.PictureView->FrameWidth(), form.PictureView->FrameHeight()}),
                      choice.Drawn)
                << choice.Says;
        }
        // A chosen part starts as what is framed.
        form.RadioGroupPlacement->SetItemIndex(TPlaceForm::ItemPart);
        EXPECT_EQ(form.Frame(), (PictureRect{0, 29, 640, 341}));
        EXPECT_EQ(form.LabelResult->Caption(), "picture 640 x 400, 640 x 341 at 0,29 fitted to 240 x 128");
        form.RadioGroupPlacement->SetItemIndex(TPlaceForm::ItemFit);
        form.ButtonOk->Click();
    });
    EXPECT_EQ(Form1->ChosenPlacement.Mode, PlaceMode::Fit);
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "205 x 128");
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(1), "Dithora v1.1  -  picture 640 x 400, fitted to 205 x 128");

    // Cancel changes nothing.
    Place(dialogs, [](TPlaceForm& form) {
        EXPECT_EQ(form.RadioGroupPlacement->ItemIndex(), TPlaceForm::ItemFit);
        form.RadioGroupPlacement->SetItemIndex(TPlaceForm::ItemFill);
        form.ButtonCancel->Click();
    });
    EXPECT_EQ(Form1->ChosenPlacement.Mode, PlaceMode::Fit);
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "205 x 128");

    // The next picture is placed the same way; brightness, contrast and mode stay.
    Form1->ScrollBarContrast->SetPosition(150);
    Form1->Monochome2colors1->Click();
    OpenPicture(WritePicture("tall.bmp", MixedPicture(100, 400)));
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "32 x 128");
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(1), "Dithora v1.1  -  picture 100 x 400, fitted to 32 x 128");
    EXPECT_EQ(Form1->ScrollBarContrast->Position(), 150);
    EXPECT_EQ(Form1->ColorCount, 2);
    // A picture that fits is taken whole.
    OpenPicture(WritePicture("small.bmp", Ramp(60, 30)));
    // Fitting doesn't enlarge: 60 x 30 lies within 240 x 128, so the status bar names no placement
    // either.
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "60 x 30");
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(1), "Dithora v1.1");
}

TEST_F(PlacementTest, DragWheelAndArrowKeysMoveAndSizeTheChosenPart) {
    CreateWindows();
    // 640 x 400 drawn at 320 x 200: each view pixel is two of the picture's.
    OpenPicture(WritePicture("photo.bmp", MixedPicture(640, 400)));
    Place(dialogs, [](TPlaceForm& form) {
        QWidget* view = form.PictureView->Widget();
        QApplication::setActiveWindow(form.Widget());
        EXPECT_EQ(form.Frame(), (PictureRect{0, 0, 240, 128}));
        // Drag from inside the frame: moved by twice the mouse's way, and now the chosen part.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 30));
        // Two moves in one drag must come to the way from the press to the last point: 40, 30 in
        // the view, so 80, 60 in the picture.
        QTest::mouseMove(view, QPoint(80, 50));
        QTest::mouseMove(view, QPoint(90, 60));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(90, 60));
        EXPECT_EQ(form.Frame(), (PictureRect{80, 60, 240, 128}));
        EXPECT_EQ(form.RadioGroupPlacement->ItemIndex(), TPlaceForm::ItemPart);
        // Dragged past the edge: it stops there.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 60));
        // The mouse goes 300, 240 on, which would be 600, 480 in the picture; the frame stops at
        // 640 - 240 = 400 and 400 - 128 = 272 with its size kept.
        QTest::mouseMove(view, QPoint(400, 300));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(400, 300));
        EXPECT_EQ(form.Frame(), (PictureRect{400, 272, 240, 128}));
        // The top-left corner, drawn at 200, 136, dragged: the opposite corner stays.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(201, 137));
        // The press was one pixel off the corner, which still takes hold of it. The way of -50,
        // -26 is doubled, so the corner goes from 400, 272 to 300, 220 while 640, 400 stays,
        // leaving 340 x 180.
        QTest::mouseMove(view, QPoint(151, 111));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(151, 111));
        EXPECT_EQ(form.Frame(), (PictureRect{300, 220, 340, 180}));
        // A press outside the frame drags nothing.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(view, QPoint(60, 60));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(60, 60));
        EXPECT_EQ(form.Frame(), (PictureRect{300, 220, 340, 180}));
        // The wheel: a notch away takes a tenth off about the centre, one back gives it back.
        Wheel(view, 1);
        // 340 x 180 times 0.9 is 306 x 162, and half the loss on each side moves the corner by 17
        // and 9. Turning back divides by 0.9.
        EXPECT_EQ(form.Frame(), (PictureRect{317, 229, 306, 162}));
        Wheel(view, -1);
        EXPECT_EQ(form.Frame(), (PictureRect{300, 220, 340, 180}));
        // Towards the user: grown about the centre and moved back inside the picture; then until it
        // outgrows the picture: the largest of its shape that fits.
        Wheel(view, -5);
        // Dividing by 0.9 five times gives 576 x 305 about the centre 470, 310. That would reach
        // past the right and bottom edges, so the corner is pulled back to 640 - 576 = 64 and 400
        // - 305 = 95.
        EXPECT_EQ(form.Frame(), (PictureRect{64, 95, 576, 305}));
        Wheel(view, -3);
        // Three more notches would make it 790 wide, so the width stops at 640, and the shape then
        // gives 339 rows, which can start no lower than 61.
        EXPECT_EQ(form.Frame(), (PictureRect{0, 61, 640, 339}));
        // Arrow keys nudge by a view pixel (two of the picture's), Shift by ten, and stop at the edge.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Up);
        EXPECT_EQ(form.Frame(), (PictureRect{0, 59, 640, 339}));
        QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
        EXPECT_EQ(form.Frame(), (PictureRect{0, 39, 640, 339}));
        // The frame is as wide as the picture, so Left can't move it. Three times Shift and Down
        // would be 60 rows from 39, but 61 is the lowest start for 339 rows.
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(form.Frame(), (PictureRect{0, 61, 640, 339}));
        form.ButtonOk->Click();
    });
    // The optional is read just below, so the test has to stop here if no part was stored. A
    // chosen part is kept as Fit with a rectangle, not as a mode of its own.
    ASSERT_TRUE(Form1->ChosenPlacement.Part.has_value());
    EXPECT_EQ(Form1->ChosenPlacement.Mode, PlaceMode::Fit);
    const PictureRect part = *Form1->ChosenPlacement.Part;
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(1), "Dithora v1.1  -  picture 640 x 400, " +
                                                     SizeText(part.Width, part.Height) + " at " +
                                                     std::to_string(part.X) + "," + std::to_string(part.Y) +
                                                     " fitted to " + Form1->DH_StatusBar->PanelText(0));
}

TEST_F(PlacementTest, SmallPictureIsDrawnLargerAndAPartOutsideTheNextPictureGivesWayToFitting) {
    CreateWindows();
    OpenPicture(WritePicture("small.bmp", MixedPicture(80, 40)));
    Place(dialogs, [](TPlaceForm& form) {
        EXPECT_EQ(form.PictureView->Zoom(), 4);
        EXPECT_EQ(form.LabelResult->Caption(), "picture 80 x 40, taken whole");
        // Each view pixel is a quarter of the picture's: a nudge is still one pixel.
        form.RadioGroupPlacement->SetItemIndex(TPlaceForm::ItemPart);
        // 80 x 40 is drawn at 320 x 160, so the press is on the bottom-right corner. 120, 60 back
        // in the view is 30, 15 in the picture, which leaves 50 x 25.
        QTest::mousePress(form.PictureView->Widget(), Qt::LeftButton, {}, QPoint(319, 159));
        QTest::mouseMove(form.PictureView->Widget(), QPoint(199, 99));
        QTest::mouseRelease(form.PictureView->Widget(), Qt::LeftButton, {}, QPoint(199, 99));
        EXPECT_EQ(form.Frame(), (PictureRect{0, 0, 50, 25}));
        form.PictureView->Widget()->setFocus();
        QTest::keyClick(form.PictureView->Widget(), Qt::Key_Right);
        EXPECT_EQ(form.Frame(), (PictureRect{1, 0, 50, 25}));
        form.ButtonOk->Click();
    });
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "50 x 25");
    // Cut to a smaller picture; wholly outside one, the whole picture is fitted.
    OpenPicture(WritePicture("smaller.bmp", Ramp(30, 20)));
    // The part at 1, 0 of 50 x 25 keeps its corner and loses what lies beyond 30 x 20, so 29 x 20
    // remain.
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "29 x 20");
    EXPECT_EQ(Form1->AppliedPlacement().Part, (PictureRect{1, 0, 29, 20}));
    // Set directly, this takes effect when the next picture opens. It begins at 50, 50, past the
    // whole 16 x 8 picture, so no part is applied.
    Form1->ChosenPlacement.Part = PictureRect{50, 50, 10, 10};
    OpenPicture(WritePicture("tiny.bmp", Ramp(16, 8)));
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "16 x 8");
    EXPECT_FALSE(Form1->AppliedPlacement().Part.has_value());
}

// One placement in both forms: the values the desktop is given and the arguments that must mean
// the same on the command line. CommandLine has to follow the order of the copied command, screen,
// crop, then fit or fill, because the test searches for it as one string. An empty Screen is
// ScreenSize's default and goes with no --screen.
struct PlaceCase {
    const char* Name;
    ScreenSize Screen;
    PlaceMode Mode;
    std::optional<PictureRect> Part;
    std::vector<std::string> CommandLine;
};

TEST_F(PlacementTest, EveryPlacementGivesTheBytesOfTheCommandLineAndItsCopiedCommand) {
    CreateWindows();
    // A BMP, and a JPEG large enough to be decoded at a smaller scale before it is averaged.
    JpegSpec jpeg;
    jpeg.Width = 1000;
    jpeg.Height = 600;
    jpeg.Quality = 90;
    WriteJpegFile(PathOf("photo.jpg"), jpeg, [](int x, int y, int c) {
        return static_cast<std::uint8_t>((x * (c + 1) / 3 + y * 2 + (x * y) % 7) % 256);
    });
    const std::vector<std::string> pictures = {WritePicture("scene.bmp", MixedPicture(500, 300)),
                                               PathOf("photo.jpg")};
    // Floyd-Steinberg passes each pixel's error on to its neighbours, so a small difference in
    // cutting or scaling can spread and show in the bytes.
    Form1->FloydSteinberg1->Click();
    // The rectangles lie inside both pictures, 500 x 300 and 1000 x 600: the furthest reaches 200
    // + 250 = 450 and 20 + 250 = 270. The 90 x 40 part is smaller than the screen, so it is
    // exported without scaling.
    const std::vector<PlaceCase> cases = {
        {"top-left", {}, PlaceMode::TopLeft, std::nullopt, {}},
        {"fit", {}, PlaceMode::Fit, std::nullopt, {"--fit"}},
        {"chosen part",
         {},
         PlaceMode::Fit,
         PictureRect{37, 11, 301, 190},
         {"--crop", "37,11,301,190", "--fit"}},
        {"small part, unscaled",
         {},
         PlaceMode::Fit,
         PictureRect{100, 50, 90, 40},
         {"--crop", "100,50,90,40", "--fit"}},
        {"fill", {}, PlaceMode::Fill, std::nullopt, {"--fill"}},
        {"top-left of 96 x 64", {96, 64}, PlaceMode::TopLeft, std::nullopt, {"--screen", "96x64"}},
        {"fit 96 x 64", {96, 64}, PlaceMode::Fit, std::nullopt, {"--screen", "96x64", "--fit"}},
        {"fill 160 x 100", {160, 100}, PlaceMode::Fill, std::nullopt, {"--screen", "160x100", "--fill"}},
        {"part on 128 x 64",
         {128, 64},
         PlaceMode::Fit,
         PictureRect{200, 20, 250, 250},
         {"--screen", "128x64", "--crop", "200,20,250,250", "--fit"}},
        {"fill on a custom screen",
         {37, 100},
         PlaceMode::Fill,
         std::nullopt,
         {"--screen", "37x100", "--fill"}},
    };
    for (const std::string& picture : pictures) {
        OpenPicture(picture);
        for (const PlaceCase& c : cases) {
            SCOPED_TRACE(picture + ": " + c.Name);
            Form1->ChoosePlacement(Placement{c.Mode, c.Part, c.Screen});
            const std::string desktopPath = PathOf("desktop.bin");
            ExportBinary(dialogs, desktopPath);
            const std::string desktop = ReadFile(desktopPath);
            // Without this, an export that wrote nothing could match an equally empty result from
            // the command line.
            ASSERT_FALSE(desktop.empty());

            // The command Save As Command Line copies gives the placement as the table does.
            dialogs.Clipboard.reset();
            Form1->SaveAsCommandLine1->Click();
            ASSERT_TRUE(dialogs.Clipboard.has_value());
            std::string placement;
            for (const std::string& argument : c.CommandLine) {
                placement += ' ';
                placement += argument;
            }
            // The arguments are searched for between the dither option and -o, so an extra or
            // missing one fails. For the plain top-left case nothing may stand between them.
            std::string expected = "--dither floyd-steinberg";
            expected += placement;
            expected += " -o";
            EXPECT_NE(dialogs.Clipboard->find(expected), std::string::npos) << *dialogs.Clipboard;

            const std::string cliPath = PathOf("cli.bin");
            std::vector<std::string> arguments = {"--dither", "floyd-steinberg"};
            arguments.insert(arguments.end(), c.CommandLine.begin(), c.CommandLine.end());
            // Nothing sets brightness, contrast or mode here, and the test leaves the desktop's
            // alone, so the two sides have to agree in their defaults.
            arguments.insert(arguments.end(), {"-o", cliPath, picture});
            const std::string command = ConvertCommand(arguments);
            ASSERT_TRUE(RunInShell(command).Ok) << command;
            EXPECT_EQ(desktop, ReadFile(cliPath)) << command;
        }
    }
}

} // namespace
} // namespace dithora::test
