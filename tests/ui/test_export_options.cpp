/*
 * Drives the export options dialog through its own controls and checks the settings it keeps, the
 * input it refuses and the bytes that come out. ChooseOptions queues a script in
 * dialogs.ModalScripts and then clicks the menu item; the script runs while the dialog is modal,
 * fills the controls and presses Ok, after which the dialog's Settings hold the result. The script
 * has to be queued before the click, because the click is what opens the dialog. The last test
 * also runs the command-line converter on the same picture and compares its output with the
 * desktop export byte for byte.
 */
#include "ui_fixture.h"

#include "ui/export_options.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <sstream>

namespace dithora::test {
namespace {

using ExportOptionsTest = UiTest;

// The options dialog's controls, set as a user would before Ok.
struct Chosen {
    bool NameData = false;
    std::string Symbol; // the symbol box's text; empty: the picture's name
    bool CSource = false;
    bool LsbFirst = false;
    bool RowPad = false;
    bool FinalNewline = false;
};

// "name sym=logo c lsb pad nl": the boxes ticked and the symbol typed.
Chosen Parse(const std::string& words) {
    // Whatever the words leave out stays false or empty: "c pad" gives C source with padded rows,
    // and no names, symbol, LSB order or final line break.
    Chosen chosen;
    std::istringstream in(words);
    // Words end at white space, so a symbol with a space can't be given here: "sym=9 lives" would
    // yield the symbol "9" and the unknown word "lives". A test that needs such text sets
    // EditSymbol itself.
    for (std::string word; in >> word;) {
        if (word == "name") {
            chosen.NameData = true;
        } else if (word.starts_with("sym=")) {
            // The prefix is four characters long, so "sym=logo" leaves "logo".
            chosen.Symbol = word.substr(4);
        } else if (word == "c") {
            chosen.CSource = true;
        } else if (word == "lsb") {
            chosen.LsbFirst = true;
        } else if (word == "pad") {
            chosen.RowPad = true;
        } else if (word == "nl") {
            chosen.FinalNewline = true;
        } else {
            // Records a failure but goes on parsing, so a mistyped word in a case table can't pass
            // as a choice left off.
            ADD_FAILURE() << "unknown choice " << word;
        }
    }
    return chosen;
}

// The words are parsed before the dialog opens, and the closure owns the result, so the script
// doesn't depend on the caller's string.
void ChooseOptions(FakeDialogs& dialogs, const std::string& words) {
    dialogs.ModalScripts.push_back([chosen = Parse(words)](TForm&) {
        TExportOptionsForm& form = *ExportForm->OptionsForm;
        // Unticked boxes are set too. The dialog opens with the settings of the last Ok, so a box
        // left alone would carry an earlier case's choice into this one.
        form.CheckBox("CheckBoxNameData")->SetChecked(chosen.NameData);
        form.EditBox("EditSymbol")->SetText(chosen.Symbol);
        form.CheckBox("CheckBoxCSource")->SetChecked(chosen.CSource);
        form.CheckBox("CheckBoxLsbFirst")->SetChecked(chosen.LsbFirst);
        form.CheckBox("CheckBoxRowPad")->SetChecked(chosen.RowPad);
        form.CheckBox("CheckBoxFinalNewline")->SetChecked(chosen.FinalNewline);
        form.ButtonOk->Click();
    });
    // The script has run by the time the click returns, so callers can read the settings straight
    // after.
    Form1->ExportOptions1->Click();
}

// Runs a shell command line; its standard output.
std::string RunShell(const std::string& command, const std::string& outputFile) {
    const std::string full = command + " > " + ShellQuoted(outputFile);
    // A non-zero status fails the test and shows the command line, but the output file is still
    // read and returned.
    EXPECT_EQ(std::system(full.c_str()), 0) << full;
    return ReadFile(outputFile);
}

TEST_F(ExportOptionsTest, DialogControlsOrderTabsAndTheMenuItems) {
    CreateWindows();
    EXPECT_EQ(Form1->ExportOptions1->Caption(), "Export O&ptions...");
    TExportOptionsForm& form = *ExportForm->OptionsForm;
    EXPECT_EQ(form.Caption(), "Export Options");
    EXPECT_EQ(form.FormStyle(), TFormStyle::fsStayOnTop);
    const std::vector<std::pair<std::string, std::string>> checks = {
        {"CheckBoxNameData", "Name the labels and sizes (text targets)"},
        {"CheckBoxCSource", "C source (.c) instead of assembler text"},
        {"CheckBoxLsbFirst", "Leftmost pixel in bit 0 (LSB first)"},
        {"CheckBoxRowPad", "Each row starts on a new byte (padded rows)"},
        {"CheckBoxFinalNewline", "Line break after the last line (text targets)"},
    };
    for (const auto& [name, caption] : checks) {
        ASSERT_NE(form.CheckBox(name), nullptr) << name;
        EXPECT_EQ(form.CheckBox(name)->Caption(), caption);
        EXPECT_FALSE(form.CheckBox(name)->Checked()) << name;
    }
    ASSERT_NE(form.EditBox("EditSymbol"), nullptr);
    // Before the first Ok the dialog holds default-constructed settings.
    EXPECT_EQ(form.Settings, ExportSettings{});
    form.Show();
    // The whole sequence is compared, so a control that joins the tab order has to be entered here
    // at its place.
    EXPECT_EQ(FocusSequence(form),
              (std::vector<std::string>{"CheckBoxNameData", "EditSymbol", "CheckBoxCSource",
                                        "CheckBoxLsbFirst", "CheckBoxRowPad", "CheckBoxFinalNewline",
                                        "EditSpriteCells", "CheckBoxMask", "CheckBoxMaskOpaque",
                                        "ComboTransparentCode", "EditPlanes", "CheckBoxRowInterleave",
                                        "CheckBoxDedup", "CheckBoxTileMap", "ButtonOk", "ButtonCancel"}));
    // Every control inside the client area, none over another.
    std::vector<QRect> taken;
    for (const TControl* control : form.OptionControls) {
        const QRect rect = control->Widget()->geometry();
        EXPECT_TRUE(QRect(0, 0, form.ClientWidth(), form.ClientHeight()).contains(rect)) << control->Name;
        // Only the controls already visited are in the list, so each pair is compared once and no
        // control is compared with itself.
        for (const QRect& other : taken) {
            EXPECT_FALSE(rect.intersects(other)) << control->Name;
        }
        taken.push_back(rect);
    }
    form.Close();

    // The space bar ticks the focused box, and the symbol box shows the name the picture makes.
    OpenPicture(WritePicture("2 coffee-cup.bmp", Ramp(16, 8)));
    dialogs.ModalScripts.push_back([](TForm& shown) {
        TExportOptionsForm& options = *ExportForm->OptionsForm;
        EXPECT_EQ(&shown, &options);
        // The extension is dropped, the space and the hyphen become underscores, and the leading
        // digit gets an underscore before it.
        EXPECT_EQ(options.EditBox("EditSymbol")->Text(), "_2_coffee_cup");
        options.Show();
        // Qt gives a widget the keyboard focus only in an active window, so the form is shown and
        // activated before setFocus.
        QApplication::setActiveWindow(options.Widget());
        TCheckBox* rowPad = options.CheckBox("CheckBoxRowPad");
        rowPad->Widget()->setFocus();
        QTest::keyClick(rowPad->Widget(), Qt::Key_Space);
        EXPECT_TRUE(rowPad->Checked());
        options.ButtonOk->Click();
    });
    Form1->ExportOptions1->Click();
    EXPECT_TRUE(form.Settings.RowPad);
    EXPECT_EQ(form.Settings.Symbol, "") << "the picture's own name is no symbol given";
}

TEST_F(ExportOptionsTest, OkKeepsCancelDiscardsAndABadSymbolIsRefusedWithTheCommandLinesReason) {
    CreateWindows();
    TExportOptionsForm& form = *ExportForm->OptionsForm;
    ChooseOptions(dialogs, "name sym=logo nl");
    EXPECT_TRUE(form.Settings.NameData);
    EXPECT_EQ(form.Settings.Symbol, "logo");
    EXPECT_TRUE(form.Settings.FinalNewline);

    // Cancel: the settings stay, and the next opening shows them again.
    dialogs.ModalScripts.push_back([](TForm&) {
        TExportOptionsForm& options = *ExportForm->OptionsForm;
        options.CheckBox("CheckBoxNameData")->SetChecked(false);
        // Either change would show in the settings if Cancel kept it.
        options.EditBox("EditSymbol")->SetText("other");
        options.ButtonCancel->Click();
    });
    Form1->ExportOptions1->Click();
    dialogs.ModalScripts.push_back([](TForm&) {
        TExportOptionsForm& options = *ExportForm->OptionsForm;
        EXPECT_TRUE(options.CheckBox("CheckBoxNameData")->Checked());
        EXPECT_EQ(options.EditBox("EditSymbol")->Text(), "logo");
        EXPECT_TRUE(options.CheckBox("CheckBoxFinalNewline")->Checked());
        // Not a symbol: refused with the command line's reason; the dialog stays open.
        options.EditBox("EditSymbol")->SetText("9 lives");
        options.ButtonOk->Click();
        EXPECT_EQ(options.ModalResult(), mrNone);
        // The refused Ok left the dialog open, so the script has to close it itself. Cancel keeps
        // "logo", which the last check relies on.
        options.ButtonCancel->Click();
    });
    Form1->ExportOptions1->Click();
    // Comparing the whole list also shows that the other two openings raised no message.
    EXPECT_EQ(
        dialogs.Messages,
        (std::vector<Shown>{{"invalid symbol '9 lives': use a letter or _ followed by letters, digits or _ "
                             "(at most 64 characters)",
                             "Export Options"}}));
    EXPECT_EQ(form.Settings.Symbol, "logo");
}

TEST_F(ExportOptionsTest, PictureNameThatMakesNoSymbolRefusesANamedExport) {
    CreateWindows();
    OpenPicture(WritePicture("+++.bmp", Ramp(16, 8)));
    // C source needs a symbol even though "name" isn't chosen, so this choice alone is enough to
    // bring on the refusal.
    ChooseOptions(dialogs, "c");
    ExportWith(0, 0, false, PathOf("never.c"));
    // No save request means that the symbol is checked before the user is asked for a file.
    EXPECT_TRUE(dialogs.SaveRequests.empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf("never.c")));
    EXPECT_EQ(
        dialogs.Messages,
        (std::vector<Shown>{{"invalid symbol '': use a letter or _ followed by letters, digits or _ (at most "
                             "64 characters)",
                             "Oops!"}}));
}

struct ByteCase {
    const char* Name;
    // 2 and 8 pick their own menu items in the loop; any other value falls to the 4-colour one.
    int Levels;
    // 0 is the text file, 1 the clipboard and 2 the binary file.
    int Target; // export dialog item
    // 1 goes with "-d 68k" on the command line. A C source case may set it without that argument,
    // as the dialect must not change C output.
    int Dialect;
    bool Rle;
    std::string Options;   // as Parse reads them
    // Empty for the clipboard. The .asm and .bin cases pass no -f, so the extension of the output
    // name is all that tells the converter which format is wanted.
    std::string Extension; // the file's, for the file targets
    // Only the arguments that mirror the dialog's choices; the loop adds -q, the output and the
    // picture.
    std::vector<std::string> CommandLine;
    bool Zx0 = false; // the ZX0 box ticked (after the RLE box)
};

TEST_F(ExportOptionsTest, EveryChoiceGivesTheBytesOfTheCommandLine) {
    CreateWindows();
    // The name makes the symbol my_picture_1, and its space needs the shell quoting below. The
    // width of 20 isn't a multiple of 8, so at one bit per pixel a row ends in the middle of a
    // byte.
    const std::string picture = WritePicture("my picture-1.bmp", MixedPicture(20, 12));
    OpenPicture(picture);
    const std::vector<ByteCase> cases = {
        {"designed text", 4, 0, 0, false, "", ".asm", {}},
        {"named 68k with a final line break",
         4,
         0,
         1,
         false,
         "name nl",
         ".asm",
         {"-d", "68k", "--symbol", "my_picture_1", "--final-newline"}},
        {"RLE, LSB first, padded rows, 8 levels",
         8,
         0,
         0,
         true,
         "lsb pad",
         ".asm",
         {"-l", "8", "-r", "--bit-order", "lsb", "--row-pad"}},
        {"named RLE text", 2, 0, 0, true, "name sym=logo", ".asm", {"-l", "2", "-r", "--symbol", "logo"}},
        {"C source", 4, 0, 0, false, "sym=logo c", ".c", {"-f", "c", "--symbol", "logo"}},
        {"C source, RLE, padded",
         4,
         0,
         1,
         true,
         "c pad",
         ".c",
         {"-f", "c", "-r", "--symbol", "my_picture_1", "--row-pad"}},
        {"clipboard, named 68k",
         4,
         1,
         1,
         false,
         "name",
         "",
         {"-f", "clip", "-d", "68k", "--symbol", "my_picture_1"}},
        {"clipboard RLE LSB",
         8,
         1,
         0,
         true,
         "lsb",
         "",
         {"-f", "clip", "-l", "8", "-r", "--bit-order", "lsb"}},
        {"clipboard C source", 4, 1, 0, false, "c", "", {"-f", "c", "--symbol", "my_picture_1"}},
        {"binary RLE, LSB first, padded",
         4,
         2,
         0,
         true,
         "lsb pad",
         ".bin",
         {"-r", "--bit-order", "lsb", "--row-pad"}},
        // The text targets' choices have no meaning for binary data and change nothing.
        {"binary with text choices", 2, 2, 0, false, "name c nl", ".bin", {"-l", "2"}},
        {"ZX0 text, named",
         4,
         0,
         0,
         false,
         "name",
         ".asm",
         {"--compress", "zx0", "--symbol", "my_picture_1"},
         true},
        // Ticking ZX0 unticks RLE: the export is ZX0 alone.
        {"ZX0 over RLE, 68k, 8 levels",
         8,
         0,
         1,
         true,
         "lsb",
         ".asm",
         {"-l", "8", "-d", "68k", "--compress", "zx0", "--bit-order", "lsb"},
         true},
        {"ZX0 C source, padded",
         2,
         0,
         0,
         false,
         "c pad",
         ".c",
         {"-l", "2", "-f", "c", "--compress", "zx0", "--symbol", "my_picture_1", "--row-pad"},
         true},
        {"ZX0 clipboard", 4, 1, 0, false, "", "", {"-f", "clip", "--compress", "zx0"}, true},
        {"ZX0 binary", 8, 2, 0, false, "pad", ".bin", {"-l", "8", "--compress", "zx0", "--row-pad"}, true},
    };
    // All cases share one set of windows, so each pass sets the levels, the options and the export
    // choices again. A failed ASSERT ends the whole test, not just its case.
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        (c.Levels == 2   ? Form1->Monochome2colors1
         : c.Levels == 8 ? Form1->EnhancedGrayscale1
                         : Form1->StandardGrayscale1)
            ->Click();
        ChooseOptions(dialogs, c.Options);
        const std::string desktopPath =
            PathOf(std::string("desktop") + (c.Extension.empty() ? ".txt" : c.Extension));
        // Without this, the text of an earlier clipboard case could stand in for an export that
        // copied nothing.
        dialogs.Clipboard.reset();
        ExportWith(c.Target, c.Dialect, c.Rle, desktopPath, c.Zx0);
        // Guards the back() calls below, which are undefined on an empty list.
        ASSERT_FALSE(dialogs.Messages.empty());
        ASSERT_NE(dialogs.Messages.back().Caption, "Oops!") << dialogs.Messages.back().Text;
        const std::string desktop = c.Target == 1 ? dialogs.Clipboard.value_or("") : ReadFile(desktopPath);
        // Two empty results would compare equal and prove nothing.
        ASSERT_FALSE(desktop.empty());

        std::string command = ShellQuoted(DITHORA_CONVERT_PATH) + " -q";
        for (const std::string& argument : c.CommandLine) {
            command += ' ';
            command += ShellQuoted(argument);
        }
        const std::string cliPath = PathOf("cli" + (c.Extension.empty() ? ".txt" : c.Extension));
        // For the clipboard the converter writes to standard output, which RunShell captures in
        // stdout.txt. Otherwise it writes cliPath, a different file from desktopPath, and the
        // captured output is ignored.
        command +=
            " -o " + (c.Target == 1 ? std::string("-") : ShellQuoted(cliPath)) + " " + ShellQuoted(picture);
        const std::string printed = RunShell(command, PathOf("stdout.txt"));
        EXPECT_EQ(desktop, c.Target == 1 ? printed : ReadFile(cliPath)) << command;
    }
}

} // namespace
} // namespace dithora::test
