// Image, Screen grays...: the shades typed white first, seen as swatches, refused with the reason, and
// the conversion showing them.

#include "ui_fixture.h"

#include "tests/support/shell.h"
#include "ui/ScreenGraysWin.h"
#include "ui/export_options.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace dithora::test {
namespace {

using ScreenGraysTest = UiTest;

// Gathers the distinct values found in a picture, sorted and without repeats. It reads only the
// first of a pixel's three bytes, at 3 * x, so it needs 24-bit rows and speaks for the whole pixel
// only where the picture is gray. A picture with no rows or columns gives an empty set.
std::set<int> ShadesShown(const TBitmap& bitmap) {
    std::set<int> shades;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            shades.insert(bitmap.ScanLine(y)[3 * x]);
        }
    }
    return shades;
}

// The script for the dialog is queued before the menu item is clicked, because the click opens the
// box and the script is what answers it. The checks after the click therefore see the window as Ok
// left it.
TEST_F(ScreenGraysTest, TypedShadesShowAsSwatchesAndTheConversionTakesThem) {
    CreateWindows();
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenGraysForm&>(shown);
        EXPECT_EQ(form.Caption(), "Screen Grays");
        // The shades shown now: 4 levels' evenly spaced ones.
        EXPECT_EQ(form.EditShades->Text(), "255,170,85,0");
        // The five texts fail in different ways: a single shade, shades that rise, an empty entry,
        // a value above 255 and a repeated shade. Ok has to leave the modal result at mrNone,
        // which keeps the box open so that the next text can be tried in the same run.
        for (const std::string text : {"255", "0,128,255", "255,,0", "255,300,0", "255,128,128,0"}) {
            form.EditShades->SetText(text);
            form.ButtonOk->Click();
            EXPECT_EQ(form.ModalResult(), mrNone) << text;
        }
        form.EditShades->SetText("255,200,60");
        // Three swatches of 24 pixels, each its shade inside a black edge.
        ASSERT_EQ(form.ImageSwatches->Picture().Width(), 72);
        // Pixel 36 of row 12 is the centre of the second swatch, which covers columns 24 to 47, so
        // the black edge cannot be hit. Its first byte is at 3 * 36 = 108.
        EXPECT_EQ(form.ImageSwatches->Picture().ScanLine(12)[3 * 36], 200);
        // The 0 comes from the black edges, since the typed list holds no 0. The other three
        // values are the swatches themselves.
        EXPECT_EQ(ShadesShown(form.ImageSwatches->Picture()), (std::set<int>{0, 60, 200, 255}));
        form.ButtonOk->Click();
    });
    Form1->ScreenGrays1->Click();
    // One message for each of the five refused texts and none for the accepted one. This has to
    // stop the test when it fails, because the next checks index into the list.
    ASSERT_EQ(dialogs.Messages.size(), 5u);
    EXPECT_EQ(dialogs.Messages[0].Text, "invalid shades '255': use 2 to 8 grays from 0 to 255 separated by "
                                        "commas, white first, e.g. 255,176,96,0");
    EXPECT_EQ(dialogs.Messages[1].Text, "invalid shades '0,128,255': each gray must be darker than the one "
                                        "before it");
    // Three shades were typed, so the level count moves from 4 to 3 and the checked image mode
    // moves with it.
    EXPECT_EQ(Form1->ColorCount, 3);
    EXPECT_TRUE(Form1->Grays3Levels1->Checked());
    EXPECT_FALSE(Form1->StandardGrayscale1->Checked());
    // A pixel may only have one of the typed shades. The loop doesn't ask that all three occur, as
    // that depends on the picture.
    for (const int shade : ShadesShown(Form1->DestinationImage->Picture())) {
        EXPECT_TRUE(shade == 255 || shade == 200 || shade == 60) << shade;
    }

    // Cancel keeps them; an image mode goes back to its evenly spaced shades.
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenGraysForm&>(shown);
        // The reopened box starts from the accepted list, not from the evenly spaced shades it
        // showed the first time.
        EXPECT_EQ(form.EditShades->Text(), "255,200,60");
        form.ButtonCancel->Click();
    });
    Form1->ScreenGrays1->Click();
    EXPECT_EQ(Form1->ScreenShades, (std::vector<std::uint8_t>{255, 200, 60}));
    // Clicking an image mode drops the typed shades even when the level count stays at 3. The
    // picture then holds 254, 127 and 0, the multiples of 127, so white is 254 here and not 255.
    Form1->Grays3Levels1->Click();
    EXPECT_TRUE(Form1->ScreenShades.empty());
    for (const int shade : ShadesShown(Form1->DestinationImage->Picture())) {
        EXPECT_TRUE(shade == 254 || shade == 127 || shade == 0) << shade;
    }
}

// The form is built directly and opened with Show instead of through the menu, so no modal script
// is involved and the test can measure the laid out controls itself before it closes the form.
TEST_F(ScreenGraysTest, ControlsInTabOrderInsideTheDialogNoneOverAnother) {
    CreateWindows();
    TScreenGraysForm form(*app);
    // The longest text the preset's line shows fits beside the others.
    form.ComboPreset->SetItemIndex(3);
    form.Show();
    EXPECT_EQ(FocusSequence(form), (std::vector<std::string>{"EditShades", "EditCodes", "ComboPreset",
                                                             "ButtonOk", "ButtonCancel"}));
    // Holds the controls already measured. A control is compared only with those before it, which
    // covers each pair once: 45 pairs for the 10 controls.
    std::vector<std::pair<std::string, QRect>> taken;
    for (const TControl* control : std::initializer_list<const TControl*>{
             form.LabelShades, form.EditShades, form.ImageSwatches, form.LabelCodes, form.EditCodes,
             form.LabelPreset, form.ComboPreset, form.LabelSuits, form.ButtonOk, form.ButtonCancel}) {
        const QRect rect = control->Widget()->geometry();
        // Widget geometry is relative to the parent, so it can be compared with a rectangle that
        // starts at 0, 0 and has the client size. The whole control has to lie inside, not just
        // its corner.
        EXPECT_TRUE(QRect(0, 0, form.ClientWidth(), form.ClientHeight()).contains(rect)) << control->Name;
        for (const auto& [name, other] : taken) {
            // Rectangles intersect when they share at least one pixel, so controls that merely
            // touch pass.
            EXPECT_FALSE(rect.intersects(other)) << control->Name << " over " << name;
        }
        taken.emplace_back(control->Name, rect);
    }
    form.Close();
}

// All steps run on one open form with nothing reset between them, so a step starts from the lists
// and the item the step before it left. Reordering the steps changes what is tested.
TEST_F(ScreenGraysTest, APresetFillsTheListsAndTheItemFollowsWhatIsTyped) {
    CreateWindows();
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenGraysForm&>(shown);
        EXPECT_EQ(form.ComboPreset->Items(),
                  (std::vector<std::string>{"As typed", "3-level (3 levels)", "7-level (7 levels)",
                                            "8-level (8 levels)"}));
        EXPECT_EQ(form.EditCodes->Text(), "");
        EXPECT_EQ(form.ComboPreset->ItemIndex(), 0);
        struct Step {
            int Preset; // chosen, or -1 to type the lists
            std::string Shades;
            std::string Codes;
            int Item; // the item shown afterwards
            // The caption beside the preset, expected to be empty when the lists match no preset.
            std::string Suits;
        };
        // Step two changes only the first code, from 0 to 1, and the item falls back to "As
        // typed". Step three types the 7-level lists by hand and the item finds them. Step four
        // keeps those shades but empties the codes, and the item falls back again: a preset is
        // recognised only when both lists agree.
        const std::vector<Step> steps = {
            {1, "255,128,0", "0,2,3", 1, "Z80 3-level mode: Layer1 every frame, Layer2 every other."},
            {-1, "255,128,0", "1,2,3", 0, ""},
            {-1, "255,213,170,128,85,43,0", "0,1,2,4,5,6,7", 2,
             "3 planes shown 1, 2 and 3 frames of 6: 7 even grays."},
            {-1, "255,213,170,128,85,43,0", "", 0, ""},
            {3, "255,219,182,146,109,73,36,0", "0,1,2,3,4,5,6,7", 3,
             "3 planes shown 1, 2 and 4 frames of 7: 8 grays, white 255."},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.Shades + " / " + step.Codes);
            if (step.Preset >= 0) {
                form.ComboPreset->SetItemIndex(step.Preset);
            } else {
                // The two boxes are set one after the other, so for a moment the new shades stand
                // beside the old codes. Only the state after both is checked.
                form.EditShades->SetText(step.Shades);
                form.EditCodes->SetText(step.Codes);
            }
            // For a chosen preset these two checks show that the lists were filled in. For typed
            // lists they show that moving the item did not rewrite what was typed.
            EXPECT_EQ(form.EditShades->Text(), step.Shades);
            EXPECT_EQ(form.EditCodes->Text(), step.Codes);
            EXPECT_EQ(form.ComboPreset->ItemIndex(), step.Item);
            EXPECT_EQ(form.LabelSuits->Caption(), step.Suits);
        }
        // Eight swatches for the preset's eight shades.
        EXPECT_EQ(form.ImageSwatches->Picture().Width(), 8 * 24);
        // Ok takes the lists of the last step, the 8-level preset, which is what the window is
        // checked for below.
        form.ButtonOk->Click();
    });
    Form1->ScreenGrays1->Click();
    // No message means that Ok accepted the lists instead of refusing them.
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(Form1->ColorCount, 8);
    EXPECT_TRUE(Form1->EnhancedGrayscale1->Checked());
    EXPECT_EQ(Form1->ScreenShades, (std::vector<std::uint8_t>{255, 219, 182, 146, 109, 73, 36, 0}));
    EXPECT_EQ(Form1->LevelCodes, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    // The box shows them again; an image mode goes back to the evenly spaced shades and plain codes.
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenGraysForm&>(shown);
        EXPECT_EQ(form.EditCodes->Text(), "0,1,2,3,4,5,6,7");
        EXPECT_EQ(form.ComboPreset->ItemIndex(), 3);
        form.ButtonCancel->Click();
    });
    Form1->ScreenGrays1->Click();
    // The mode clicked has another level count than the 8 codes, so both lists have to go: codes
    // are given one to a level and could not describe 5 levels.
    Form1->Grays5Levels1->Click();
    EXPECT_TRUE(Form1->ScreenShades.empty());
    EXPECT_TRUE(Form1->LevelCodes.empty());
}

TEST_F(ScreenGraysTest, EmptyShadesAreTheEvenlySpacedOnesAndAnUntouchedBoxChangesNothing) {
    CreateWindows();
    // Taken before the box is opened, to compare the converted levels with afterwards.
    const std::vector<std::uint8_t> before = Form1->LevelData;
    // Ok on the evenly spaced shades as shown keeps the plain conversion, pixel for pixel.
    ChooseGrays(0, "255,170,85,0", "");
    // Typing exactly the evenly spaced shades is stored as an empty list, the same state as never
    // having opened the box.
    EXPECT_TRUE(Form1->ScreenShades.empty());
    EXPECT_EQ(Form1->LevelData, before);
    // Empty shades with codes: the evenly spaced shades of the codes' level count, seen as swatches.
    dialogs.ModalScripts.push_back([](TForm& shown) {
        auto& form = dynamic_cast<TScreenGraysForm&>(shown);
        form.EditShades->SetText("");
        form.EditCodes->SetText("1,2,3");
        // The window still has 4 levels here, but three codes stand for three levels, so three
        // swatches are drawn. The value 0 is both the darkest shade and the black edge, which is
        // why the set has no fourth entry.
        EXPECT_EQ(ShadesShown(form.ImageSwatches->Picture()), (std::set<int>{0, 127, 254}));
        form.ButtonOk->Click();
    });
    Form1->ScreenGrays1->Click();
    // The codes alone set the level count, while the shades remain empty because none were typed.
    EXPECT_EQ(Form1->ColorCount, 3);
    EXPECT_TRUE(Form1->Grays3Levels1->Checked());
    EXPECT_TRUE(Form1->ScreenShades.empty());
    EXPECT_EQ(Form1->LevelCodes, (std::vector<std::uint8_t>{1, 2, 3}));
    // Both empty: the level count stays, the codes go.
    ChooseGrays(0, "", "");
    // The count remains at the 3 the codes brought and does not go back to the 4 the test began
    // with.
    EXPECT_EQ(Form1->ColorCount, 3);
    EXPECT_TRUE(Form1->ScreenShades.empty());
    EXPECT_TRUE(Form1->LevelCodes.empty());
}

// The refusals are dithora-convert's own: the same lists given to it stop it with the same words.
TEST_F(ScreenGraysTest, RefusedListsSayWhatTheCommandLineSays) {
    CreateWindows();
    // Only the command line reads this picture. The window refuses the lists before any picture
    // matters and keeps the one it started with.
    const std::string picture = WritePicture("grays.bmp", Ramp(16, 8));
    struct Refused {
        std::string Shades;
        std::string Codes;
        std::string Says;
    };
    // Three levels need 2 layers, and two bits hold codes 0 to 3, so 4 is refused. In the last row
    // the shades cannot be read, and that has to be reported ahead of anything about the codes.
    const std::vector<Refused> cases = {
        {"255,200,60", "1,2", "--codes 1,2 gives 2 codes for 3 levels"},
        {"255,0", "0,1,2", "--codes 0,1,2 gives 3 codes for 2 levels"},
        {"255,200,60", "1,1,3", "--codes 1,1,3: code 1 is given to levels 0 and 1"},
        {"255,200,60", "1,2,4", "--codes 1,2,4: code 4 does not fit the 2 layers of 3 levels (0 to 3)"},
        {"", "1,2,x",
         "invalid codes '1,2,x': use 2 to 8 whole numbers from 0 to 7 separated by commas, one a level, "
         "white "
         "first, e.g. 1,2,3"},
        {"", "3",
         "invalid codes '3': use 2 to 8 whole numbers from 0 to 7 separated by commas, one a level, "
         "white first, e.g. 1,2,3"},
        {"255,x", "1,2",
         "invalid shades '255,x': use 2 to 8 grays from 0 to 255 separated by commas, white "
         "first, e.g. 255,176,96,0"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.Shades + " / " + c.Codes);
        dialogs.Messages.clear();
        // Capturing the case by reference works because the script runs during the click below,
        // while the case is still in scope.
        dialogs.ModalScripts.push_back([&c](TForm& shown) {
            auto& form = dynamic_cast<TScreenGraysForm&>(shown);
            form.EditShades->SetText(c.Shades);
            form.EditCodes->SetText(c.Codes);
            form.ButtonOk->Click();
            // A refused Ok leaves the box open, so the script has to press Cancel to end it.
            EXPECT_EQ(form.ModalResult(), mrNone);
            form.ButtonCancel->Click();
        });
        Form1->ScreenGrays1->Click();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, c.Says);
        EXPECT_EQ(dialogs.Messages[0].Caption, "Screen Grays");
        // The window is untouched by a refused list, so the next case also starts from 4 levels
        // without codes.
        EXPECT_EQ(Form1->ColorCount, 4);
        EXPECT_TRUE(Form1->LevelCodes.empty());

        std::vector<std::string> arguments;
        // An empty shades box corresponds to leaving the option out, not to passing an empty
        // value.
        if (!c.Shades.empty()) {
            arguments.insert(arguments.end(), {"--shades", c.Shades});
        }
        arguments.insert(arguments.end(), {"--codes", c.Codes, "-o", PathOf("never.asm"), picture});
        // The error stream is joined to the output so that the reason for stopping can be searched
        // for. It is looked up as a part of the output, since other text may surround it.
        const ShellResult run = RunInShell(ConvertCommand(arguments) + " 2>&1");
        EXPECT_FALSE(run.Ok);
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
    }
}

struct PictureGraysCase {
    const char* Name;
    int Preset; // the Screen grays preset item, or 0 for the lists below
    std::string Shades;
    std::string Codes;
    // In the table 0 is a text file, 1 the clipboard and 2 a binary file.
    int Target;
    bool Rle;
    bool Zx0;
    bool FloydSteinberg;
    std::string Extension;
    // dithora-convert's arguments for the same export, and how the copied command gives the grays.
    std::vector<std::string> CommandLine;
    // Compared only as the beginning of the copied command, after the program name. It ends at "-o
    // " because the path that follows depends on the test's folder.
    std::string Copied;
};

// A picture export with the screen's grays is dithora-convert's, byte for byte, given the preset or the
// lists; and the command Save As Command Line copies names the codes and makes the same bytes.
TEST_F(ScreenGraysTest, PictureExportsWriteTheCodesAsTheCommandLineDoes) {
    CreateWindows();
    const std::string picture = WritePicture("grays pic.bmp", MixedPicture(36, 20));
    OpenPicture(picture);
    // A preset is copied as the lists it stands for, not by name: "3-level" becomes -l 3 with
    // 255,128,0 and 0,2,3. With four levels no -l is written, as the row with codes alone shows.
    const std::vector<PictureGraysCase> cases = {
        {"3-level preset, text",
         1,
         "",
         "",
         0,
         false,
         false,
         false,
         ".asm",
         {"--gray", "3-level"},
         "-l 3 --shades 255,128,0 --codes 0,2,3 -o "},
        {"shades and codes, binary",
         0,
         "255,200,60",
         "1,2,3",
         2,
         false,
         false,
         false,
         ".bin",
         {"--shades", "255,200,60", "--codes", "1,2,3"},
         "-l 3 --shades 255,200,60 --codes 1,2,3 -o "},
        {"codes alone, RLE text",
         0,
         "",
         "3,2,1,0",
         0,
         true,
         false,
         false,
         ".asm",
         {"--codes", "3,2,1,0", "-r"},
         "--codes 3,2,1,0 -r -o "},
        {"7-level preset, dithered, ZX0 on the clipboard",
         2,
         "",
         "",
         1,
         false,
         true,
         true,
         "",
         {"--gray", "7-level", "--dither", "floyd-steinberg", "-f", "clip", "--compress", "zx0"},
         "-l 7 --shades 255,213,170,128,85,43,0 --codes 0,1,2,4,5,6,7 --dither floyd-steinberg -f clip "
         "--compress zx0 -o "},
    };
    for (const PictureGraysCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Going back to the four-level mode first drops the shades and codes of the case before,
        // which would otherwise still be in force.
        Form1->StandardGrayscale1->Click();
        (c.FloydSteinberg ? Form1->FloydSteinberg1 : Form1->None1)->Click();
        ChooseGrays(c.Preset, c.Shades, c.Codes);
        const std::string desktopPath = PathOf("desktop" + c.Extension);
        // Emptied so that text left by an earlier case cannot pass for this export's.
        dialogs.Clipboard.reset();
        dialogs.Messages.clear();
        ExportWith(c.Target, 0, c.Rle, desktopPath, c.Zx0);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        const std::string desktop = c.Target == 1 ? dialogs.Clipboard.value_or("") : ReadFile(desktopPath);
        ASSERT_FALSE(desktop.empty());

        const std::string cliPath = PathOf("cli" + c.Extension);
        std::vector<std::string> arguments = c.CommandLine;
        // With "-o -" the program writes to its standard output, which is then compared with the
        // clipboard text.
        arguments.insert(arguments.end(), {"-o", c.Target == 1 ? std::string("-") : cliPath, picture});
        // The error stream is not joined in here, because the output has to match byte for byte.
        const ShellResult run = RunInShell(ConvertCommand(arguments));
        ASSERT_TRUE(run.Ok) << ConvertCommand(arguments);
        EXPECT_EQ(desktop, c.Target == 1 ? run.Output : ReadFile(cliPath));

        dialogs.Clipboard.reset();
        Form1->SaveAsCommandLine1->Click();
        ASSERT_TRUE(dialogs.Clipboard.has_value());
        const std::string copied = *dialogs.Clipboard;
        const std::string program = "dithora-convert ";
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(copied.rfind(program + c.Copied, 0), 0u) << copied;
        // The copied command writes to this path, where the window's own export may already lie.
        // Removing it first makes sure that the bytes read afterwards came from the command.
        // Removing a path that does not exist is no error.
        const std::string output = ExportForm->CurrentExport().OutputPath;
        std::filesystem::remove(output);
        const ShellResult again =
            RunInShell(ShellQuoted(DITHORA_CONVERT_PATH) + " -q " + copied.substr(program.size()));
        // The bare program name is replaced by the path of the built program and -q is added; the
        // rest of the copied text runs as it stands, so its quoting is tested too.
        ASSERT_TRUE(again.Ok) << copied;
        EXPECT_EQ(desktop, c.Target == 1 ? again.Output : ReadFile(output)) << copied;
    }
}

// Save As Command Line names the screen's shades and codes, so the command converts as the window does.
TEST(ScreenGraysCommandLine, NamesTheShadesAndTheCodes) {
    struct Named {
        std::vector<std::uint8_t> Shades;
        std::vector<std::uint8_t> Codes;
        std::string Shown; // the arguments after -l 3, up to -o
    };
    const std::vector<Named> cases = {
        {{255, 200, 60}, {}, "--shades 255,200,60"},
        {{255, 200, 60}, {1, 2, 3}, "--shades 255,200,60 --codes 1,2,3"},
        {{}, {3, 1, 0}, "--codes 3,1,0"},
        {{}, {}, ""},
    };
    for (const Named& c : cases) {
        // No window is needed: the arguments are worked out from this structure alone, with fields
        // not set here left at their defaults.
        DesktopExport desktop;
        desktop.ColorCount = 3;
        desktop.Shades = c.Shades;
        desktop.Codes = c.Codes;
        const std::vector<std::string> args = CommandLineArguments(desktop);
        std::string shown;
        // Starts after the first two arguments, -l and 3, and ends before -o, so what is left is
        // just the part about shades and codes. Skipping two is valid only because a count of 3
        // makes the list begin with them.
        for (auto at = args.begin() + 2; at != args.end() && *at != "-o"; ++at) {
            shown += (shown.empty() ? "" : " ") + *at;
        }
        EXPECT_EQ(shown, c.Shown);
    }
}

} // namespace
} // namespace dithora::test
