/*
 * Checks that the command line copied to the clipboard, once run by sh, produces the same bytes as
 * the export dialog. The quoting is proved first, by having sh print quoted arguments back. The
 * main test then puts the windows into a chosen state, takes the copied command from the fake
 * clipboard, runs it on the built converter and compares its result with the desktop's own export.
 * Both sides write to the same path, so the file is removed before each of them runs.
 */
#include "ui_fixture.h"

#include "tests/support/shell.h"
#include "ui/export_options.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace dithora::test {
namespace {

using CommandLineCopyTest = UiTest;

// What sh makes of a command: its standard output.
std::string ShellOutput(const std::string& command) {
    const ShellResult result = RunInShell(command);
    EXPECT_TRUE(result.Ok) << command;
    return result.Output;
}

TEST(ShellQuoting, ShellReadsEveryArgumentBackUnchanged) {
    for (const std::string argument :
         {"plain", "-o", "/tmp/a b/c.asm", "it's", "''", "\"", "$HOME", "`id`", "a\\b", "*.png", "~", "#x",
          "a;b|c&d", "line\nbreak", "", "caf\xc3\xa9", "@file", "!x"}) {
        // printf %s adds no newline, so the output can be compared with the argument byte for
        // byte, its own line break included.
        EXPECT_EQ(ShellOutput("printf %s " + ShellQuoted(argument)), argument) << ShellQuoted(argument);
    }
    EXPECT_EQ(ShellQuoted("/tmp/x_1.asm"), "/tmp/x_1.asm");
    // A single quote cannot stand inside single quotes, so the quoted part ends, an escaped quote
    // follows and a new quoted part opens for the rest.
    EXPECT_EQ(ShellQuoted("it's"), "'it'\\''s'");
}

struct CopyCase {
    const char* Name;
    int Target;
    int Dialect;
    bool Rle;
    ExportSettings Settings;
    const char* Expected; // the command after the program's name, with PICTURE and OUT for the paths
    bool Zx0 = false;     // the ZX0 box ticked after the RLE box
};

// Sets the main window's and the dialogs' choices as the case gives them.
void Choose(const CopyCase& c) {
    ExportForm->RadioGroupExportOptions->SetItemIndex(c.Target);
    ExportForm->RadioGroupAsmFormat->SetItemIndex(c.Dialect);
    ExportForm->RLEcompressedCheckbox->SetChecked(c.Rle);
    // Set last because the order decides: the case "ZX0 text" ticks both boxes and expects
    // --compress zx0 without -r.
    ExportForm->Zx0CompressedCheckbox->SetChecked(c.Zx0);
    ExportForm->OptionsForm->Settings = c.Settings;
}

TEST_F(CommandLineCopyTest, CopiedCommandRunForRealMakesTheDesktopsExport) {
    CreateWindows();
    namespace fs = std::filesystem;
    fs::create_directories(PathOf("it's here"));
    const std::string picture = WritePicture("it's here/my pic.bmp", MixedPicture(36, 20));
    OpenPicture(picture);
    // Every setting of the main window off its default.
    Form1->ScrollBarBright->SetPosition(-37);
    Form1->ScrollBarContrast->SetPosition(140);
    Form1->EnhancedGrayscale1->Click();
    Form1->FloydSteinberg1->Click();
    Form1->Invert1->Click();

    ExportSettings named;
    named.NameData = true;
    named.FinalNewline = true;
    ExportSettings c;
    c.CSource = true;
    c.Symbol = "logo";
    c.Order = BitOrder::LsbFirst;
    ExportSettings layout;
    layout.RowPad = true;
    layout.Order = BitOrder::LsbFirst;
    layout.NameData = true; // no meaning for binary data: not on its command line
    const std::string common = "-l 8 -b -37 -c 140 --dither floyd-steinberg --invert";
    const std::vector<CopyCase> cases = {
        {"text, named 68k", 0, 1, false, named, "-d 68k --symbol my_pic --final-newline -o OUT -- PICTURE"},
        {"C source", 0, 0, true, c, "-f c -r --symbol logo --bit-order lsb -o OUT -- PICTURE"},
        {"binary", 2, 0, true, layout, "-r --bit-order lsb --row-pad -o OUT -- PICTURE"},
        {"clipboard", 1, 0, false, {}, "-f clip -o - -- PICTURE"},
        {"ZX0 text", 0, 1, true, named,
         "-d 68k --compress zx0 --symbol my_pic --final-newline -o OUT -- PICTURE", true},
        {"ZX0 binary", 2, 0, false, layout, "--compress zx0 --bit-order lsb --row-pad -o OUT -- PICTURE",
         true},
        {"ZX0 clipboard C", 1, 0, false, c,
         "-f c --compress zx0 --symbol logo --bit-order lsb -o - -- PICTURE", true},
    };
    for (const CopyCase& copy : cases) {
        SCOPED_TRACE(copy.Name);
        Choose(copy);
        dialogs.Clipboard.reset();
        dialogs.Messages.clear();
        Form1->SaveAsCommandLine1->Click();
        ASSERT_TRUE(dialogs.Clipboard.has_value());
        const std::string command = *dialogs.Clipboard;
        const DesktopExport desktop = ExportForm->CurrentExport();
        std::string expected = std::string("dithora-convert ") + common + " " + copy.Expected;
        // In the templates that have OUT it stands before PICTURE, so the search below meets the
        // placeholder before any text of the inserted path.
        expected.replace(expected.find("PICTURE"), 7, ShellQuoted(picture));
        if (const auto at = expected.find("OUT"); at != std::string::npos) {
            expected.replace(at, 3, ShellQuoted(desktop.OutputPath));
        }
        EXPECT_EQ(command, expected);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_NE(dialogs.Messages[0].Text.find(command), std::string::npos);

        // Run for real, with the built program in place of the name.
        const std::string program = "dithora-convert";
        ASSERT_EQ(command.rfind(program, 0), 0u);
        // A file left by an earlier case would otherwise pass for this command's result.
        fs::remove(desktop.OutputPath);
        // Only the name is cut off; the rest keeps its leading space, so -q lands between the
        // program and the copied options.
        const std::string run = ShellQuoted(DITHORA_CONVERT_PATH) + " -q" + command.substr(program.size());
        const std::string printed = ShellOutput(run);
        const std::string fromCommand = copy.Target == 1 ? printed : ReadFile(desktop.OutputPath);
        // Two empty results would compare equal below and prove nothing.
        ASSERT_FALSE(fromCommand.empty());

        // The desktop's own export, to the file the save dialog suggests.
        if (copy.Target != 1) {
            // The command has just written this same path, so without the removal a desktop export
            // that wrote nothing would still match.
            fs::remove(desktop.OutputPath);
            dialogs.SaveAnswers.push_back(FileDialogResult{desktop.OutputPath, 1});
        }
        // Queued before the click, because the export dialog runs through ShowModal, which takes
        // its script from this queue.
        dialogs.ModalScripts.push_back([](TForm&) { ExportForm->Button1->Click(); });
        Form1->Export1->Click();
        // For the clipboard target the fake still holds the copied command until the export
        // overwrites it, so an export that never arrives shows up as a difference.
        const std::string fromDesktop =
            copy.Target == 1 ? dialogs.Clipboard.value_or("") : ReadFile(desktop.OutputPath);
        EXPECT_EQ(fromDesktop, fromCommand);
    }
}

TEST_F(CommandLineCopyTest, DefaultsGiveNoOptionsAndARefusedSymbolCopiesNothing) {
    CreateWindows();
    OpenPicture(WritePicture("logo.bmp", Ramp(16, 8)));
    Form1->SaveAsCommandLine1->Click();
    ASSERT_TRUE(dialogs.Clipboard.has_value());
    EXPECT_EQ(*dialogs.Clipboard, "dithora-convert -o " + ShellQuoted(PathOf("logo.asm")) + " -- " +
                                      ShellQuoted(PathOf("logo.bmp")));

    OpenPicture(WritePicture("+++.bmp", Ramp(16, 8)));
    // C source needs a symbol, and +++ yields no usable character for one, which leaves the empty
    // name in the message below.
    ExportForm->OptionsForm->Settings.CSource = true;
    dialogs.Clipboard.reset();
    dialogs.Messages.clear();
    Form1->SaveAsCommandLine1->Click();
    EXPECT_FALSE(dialogs.Clipboard.has_value());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text.rfind("invalid symbol ''", 0), 0u);
}

} // namespace
} // namespace dithora::test
