/*
 * Exports a sheet of sprites through the window and checks that dithora-convert, given the
 * matching arguments, writes the same bytes or refuses with the same reason. A small picture with
 * transparency is written first, then a line of words is turned into settings of the options
 * dialog by a queued script, and the export runs with them. Windows and the fake dialogs are
 * shared by all the cases of a test, so each case has to set its choices again and clear the
 * messages it is going to count.
 */
#include "picture_files.h"
#include "ui_fixture.h"

#include "tests/support/shell.h"
#include "ui/ScreenGraysWin.h"
#include "ui/export_options.h"

#include <sstream>

namespace dithora::test {
namespace {

using SpriteOptionsTest = UiTest;

// A 32 x 16 sheet of eight 8 x 8 cells over transparency: cells 0 and 2 alike, 5 and 7 alike, the
// rest each its own; the top-left corner of every cell transparent.
std::string WriteSheet(const std::string& path) {
    std::vector<Samples> rows;
    for (int y = 0; y < 16; ++y) {
        Samples row;
        for (int x = 0; x < 32; ++x) {
            // Cells are numbered row by row, four to a row: the pixel at x 17, y 9 lies in cell 1
            // * 4 + 2 = 6.
            const int cell = (y / 8) * 4 + x / 8;
            // Cell 2 borrows the shape of cell 0 and cell 7 that of cell 5, so the eight cells
            // hold six different pictures. This gives the deduplicating and tile map exports
            // something to share.
            const int shape = cell == 2 ? 0 : cell == 7 ? 5 : cell;
            const int cx = x % 8;
            const int cy = y % 8;
            // The sum can pass 255 and is cut to its low byte: cx 7, cy 7 and shape 6 give 224 +
            // 112 + 240 = 576, stored as 64.
            const auto v = static_cast<std::uint8_t>((cx * 32 + cy * 16 + shape * 40) & 0xFF);
            // Six pixels of a cell are clear: three in its first row, two in the second and one in
            // the third.
            const bool clear = cx + cy < 3;
            // Red and blue are v while green is its complement, so the pixels are coloured and
            // have to be turned into grays first. Alpha is either 0 or 255, with nothing half
            // transparent.
            row.insert(row.end(), {v, static_cast<std::uint8_t>(255 - v), v,
                                   static_cast<std::uint8_t>(clear ? 0 : 255)});
        }
        rows.push_back(std::move(row));
    }
    WritePngFile(path, 32, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
    return path;
}

// "cells=8x8 mask opaque clear=0 planes=mask,1,2 row dedup tilemap c lsb nl sym=x": the options
// dialog's controls set so (clear=C: transparent pixels as code C), then Ok.
void ChooseSpriteOptions(FakeDialogs& dialogs, const std::string& words) {
    // The words are copied into the script. The form passed in is ignored in favour of the export
    // window's own options form, whose controls are looked up by name.
    dialogs.ModalScripts.push_back([words](TForm&) {
        TExportOptionsForm& form = *ExportForm->OptionsForm;
        // The same form serves one case after another and keeps its settings, so everything is
        // cleared before the words are applied. CheckBoxNameData and CheckBoxRowPad are cleared as
        // well although no word turns them on.
        for (const char* box : {"CheckBoxNameData", "CheckBoxCSource", "CheckBoxLsbFirst", "CheckBoxRowPad",
                                "CheckBoxFinalNewline", "CheckBoxMask", "CheckBoxMaskOpaque",
                                "CheckBoxRowInterleave", "CheckBoxDedup", "CheckBoxTileMap"}) {
            form.CheckBox(box)->SetChecked(false);
        }
        form.EditBox("EditSymbol")->SetText("");
        form.EditBox("EditSpriteCells")->SetText("");
        form.EditBox("EditPlanes")->SetText("");
        form.ComboBox("ComboTransparentCode")->SetItemIndex(0);
        const std::vector<std::pair<std::string, const char*>> boxes = {
            {"c", "CheckBoxCSource"},   {"lsb", "CheckBoxLsbFirst"},      {"nl", "CheckBoxFinalNewline"},
            {"mask", "CheckBoxMask"},   {"opaque", "CheckBoxMaskOpaque"}, {"row", "CheckBoxRowInterleave"},
            {"dedup", "CheckBoxDedup"}, {"tilemap", "CheckBoxTileMap"},
        };
        std::istringstream in(words);
        for (std::string word; in >> word;) {
            // Words that carry a value are recognised by their prefix, and the number passed to
            // substr is that prefix's length, the equals sign included. Anything else has to be
            // one of the check box words.
            if (word.starts_with("cells=")) {
                form.EditBox("EditSpriteCells")->SetText(word.substr(6));
            } else if (word.starts_with("planes=")) {
                form.EditBox("EditPlanes")->SetText(word.substr(7));
            } else if (word.starts_with("clear=")) {
                // Item 0 keeps transparency in the mask plane, so code C is item C + 1: clear=0
                // selects item 1. Without the word, item 0 remains from the reset above.
                form.ComboBox("ComboTransparentCode")->SetItemIndex(std::stoi(word.substr(6)) + 1);
            } else if (word.starts_with("sym=")) {
                form.EditBox("EditSymbol")->SetText(word.substr(4));
            } else {
                const auto it =
                    std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == word; });
                // An unknown word fails here and leaves only the script, before Ok is pressed. The
                // test that called goes on.
                ASSERT_NE(it, boxes.end()) << word;
                form.CheckBox(it->second)->SetChecked(true);
            }
        }
        form.ButtonOk->Click();
    });
    // Opens the dialog, which runs the script queued above, so the options are in place when this
    // function returns.
    Form1->ExportOptions1->Click();
}

TEST_F(SpriteOptionsTest, EntriesAndTheirCaptionsInADialogThatFitsTheScreen) {
    CreateWindows();
    TExportOptionsForm& form = *ExportForm->OptionsForm;
    const std::vector<std::pair<std::string, std::string>> checks = {
        {"CheckBoxMask", "Mask from transparency (sprites)"},
        {"CheckBoxMaskOpaque", "Mask bits set where opaque (sprites)"},
        {"CheckBoxRowInterleave", "Planes interleaved row by row (sprites)"},
        {"CheckBoxDedup", "Identical sprites written once"},
        {"CheckBoxTileMap", "A tile map of the unique tiles"},
    };
    for (const auto& [name, caption] : checks) {
        // A missing control has to stop the test here, since its caption is read through the
        // pointer next.
        ASSERT_NE(form.CheckBox(name), nullptr) << name;
        EXPECT_EQ(form.CheckBox(name)->Caption(), caption);
    }
    ASSERT_NE(form.EditBox("EditSpriteCells"), nullptr);
    ASSERT_NE(form.EditBox("EditPlanes"), nullptr);
    const TComboBox* clear = form.ComboBox("ComboTransparentCode");
    ASSERT_NE(clear, nullptr);
    // Nine entries: the mask plane, then codes 0 to 7, which is the range three layers can hold.
    EXPECT_EQ(clear->Items(),
              (std::vector<std::string>{"In the mask plane", "Code 0, no mask plane", "Code 1, no mask plane",
                                        "Code 2, no mask plane", "Code 3, no mask plane",
                                        "Code 4, no mask plane", "Code 5, no mask plane",
                                        "Code 6, no mask plane", "Code 7, no mask plane"}));
    EXPECT_EQ(clear->ItemIndex(), 0);
    // Keeps the dialog low enough for a screen about 600 pixels high.
    EXPECT_LE(form.ClientHeight(), 600);
}

// One export described twice: as choices made in the window and as the arguments that should give
// the same bytes.
struct SpriteCase {
    const char* Name;
    int Levels;
    // 0 writes text, 1 goes to the clipboard and 2 writes a binary file.
    int Target;
    // Of the assembler dialects the table uses 0, which needs no argument, and 1, which goes with
    // "-d 68k".
    int Dialect;
    std::string Options;
    std::string Extension;
    // Used both to run the program and to predict the copied command, so the order of the
    // arguments matters and not just their meaning.
    std::vector<std::string> CommandLine;
    // The main window's brightness and dithering, which every cell is converted with.
    int Brightness = 0;
    bool FloydSteinberg = false;
    // Typed into Screen grays..., after the image mode; or its preset item chosen there.
    std::string Shades{};
    std::string Codes{};
    // With 0 here and both lists empty the Screen grays box is not opened at all.
    int Preset = 0;
};

TEST_F(SpriteOptionsTest, EverySpriteChoiceGivesTheBytesOfTheCommandLine) {
    CreateWindows();
    // The space in the name makes both commands quote it. It also shows in the symbol: where no
    // sym= is given, the sheet's name becomes hero_sheet.
    const std::string sheet = WriteSheet(PathOf("hero sheet.png"));
    OpenPicture(sheet);
    // The last row needs a code that no level uses. The 7-level preset writes 0,1,2,4,5,6,7, so 3
    // is free for transparent pixels, and as they then need no mask plane, the planes list names
    // only the layers 3,2,1.
    const std::vector<SpriteCase> cases = {
        {"plain sprites", 4, 0, 0, "cells=8x8", ".asm", {"--symbol", "hero_sheet", "--sprite", "8x8"}},
        {"masked, deduplicated, 68k",
         4,
         0,
         1,
         "cells=8x8 mask dedup nl sym=hero",
         ".asm",
         {"-d", "68k", "--symbol", "hero", "--final-newline", "--sprite", "8x8", "--mask", "--dedup"}},
        {"C tile map, 8 levels",
         8,
         0,
         0,
         "cells=8x8 c tilemap lsb",
         ".c",
         {"-l", "8", "-f", "c", "--symbol", "hero_sheet", "--bit-order", "lsb", "--sprite", "8x8",
          "--tilemap"}},
        {"binary, opaque mask first, row interleave",
         4,
         2,
         0,
         "cells=16x8 mask opaque planes=mask,2,1 row",
         ".bin",
         {"--sprite", "16x8", "--mask", "--mask-polarity", "opaque", "--planes", "mask,2,1", "--interleave",
          "row"}},
        {"clipboard, 2 levels, 4 x 16 cells",
         2,
         1,
         0,
         "cells=4x16",
         "",
         {"-l", "2", "-f", "clip", "--symbol", "hero_sheet", "--sprite", "4x16"}},
        {"masked, darker, dithered",
         4,
         0,
         0,
         "cells=8x8 mask",
         ".asm",
         {"-b", "-30", "--dither", "floyd-steinberg", "--symbol", "hero_sheet", "--sprite", "8x8", "--mask"},
         -30,
         true},
        {"masked, the screen's own grays",
         3,
         0,
         0,
         "cells=8x8 mask",
         ".asm",
         {"-l", "3", "--shades", "255,200,60", "--symbol", "hero_sheet", "--sprite", "8x8", "--mask"},
         0,
         false,
         "255,200,60"},
        {"coded transparency: 3 levels written 01, 10, 11 and transparent 00",
         3,
         0,
         0,
         "cells=8x8 mask clear=0",
         ".asm",
         {"-l", "3", "--codes", "1,2,3", "--symbol", "hero_sheet", "--sprite", "8x8", "--mask",
          "--transparent-code", "0"},
         0,
         false,
         "",
         "1,2,3"},
        {"shades and codes under a mask plane, binary, rows interleaved",
         4,
         2,
         0,
         "cells=8x8 mask row",
         ".bin",
         {"--shades", "255,176,96,0", "--codes", "3,2,1,0", "--sprite", "8x8", "--mask", "--interleave",
          "row"},
         0,
         false,
         "255,176,96,0",
         "3,2,1,0"},
        {"7-level preset, transparent code 3, planes reordered, C",
         7,
         0,
         0,
         "cells=8x8 c mask clear=3 planes=3,2,1",
         ".c",
         {"-l", "7", "--shades", "255,213,170,128,85,43,0", "--codes", "0,1,2,4,5,6,7", "-f", "c", "--symbol",
          "hero_sheet", "--sprite", "8x8", "--mask", "--transparent-code", "3", "--planes", "3,2,1"},
         0,
         false,
         "",
         "",
         2},
    };
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        (c.Levels == 2   ? Form1->Monochome2colors1
         : c.Levels == 3 ? Form1->Grays3Levels1
         : c.Levels == 8 ? Form1->EnhancedGrayscale1
                         : Form1->StandardGrayscale1)
            ->Click();
        // This has to follow the image mode's click, which drops any shades and codes. For the
        // same reason a case without lists can skip the box and still starts clean of the previous
        // case's.
        if (!c.Shades.empty() || !c.Codes.empty() || c.Preset != 0) {
            ChooseGrays(c.Preset, c.Shades, c.Codes);
            // The number of shades or codes decides the level count, so a list that disagrees with
            // the case's Levels is caught before anything is exported.
            ASSERT_EQ(Form1->ColorCount, c.Levels);
        }
        // Set even when it is 0, because the darker case would otherwise carry over into those
        // after it.
        Form1->ScrollBarBright->SetPosition(c.Brightness);
        (c.FloydSteinberg ? Form1->FloydSteinberg1 : Form1->None1)->Click();
        ChooseSpriteOptions(dialogs, c.Options);
        const std::string desktopPath = PathOf("desktop" + (c.Extension.empty() ? ".txt" : c.Extension));
        dialogs.Clipboard.reset();
        dialogs.Messages.clear();
        ExportWith(c.Target, c.Dialect, false, desktopPath);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        // The closing message counts sprites, which shows that the sheet was exported as cells and
        // not as one whole picture.
        EXPECT_NE(dialogs.Messages[0].Text.find(" sprites)"), std::string::npos) << dialogs.Messages[0].Text;
        const std::string desktop = c.Target == 1 ? dialogs.Clipboard.value_or("") : ReadFile(desktopPath);
        // Two empty results would compare as equal, so an export that produced nothing has to stop
        // the test here.
        ASSERT_FALSE(desktop.empty());

        const std::string cliPath = PathOf("cli" + (c.Extension.empty() ? ".txt" : c.Extension));
        std::vector<std::string> arguments = c.CommandLine;
        arguments.insert(arguments.end(), {"-o", c.Target == 1 ? std::string("-") : cliPath, sheet});
        const std::string command = ConvertCommand(arguments);
        const ShellResult run = RunInShell(command);
        ASSERT_TRUE(run.Ok) << command;
        EXPECT_EQ(desktop, c.Target == 1 ? run.Output : ReadFile(cliPath)) << command;

        // The copied command is the table's, and makes the same bytes.
        dialogs.Clipboard.reset();
        Form1->SaveAsCommandLine1->Click();
        ASSERT_TRUE(dialogs.Clipboard.has_value());
        // The expected text is put together with the same shell quoting as the copied command, so
        // arguments with special characters compare equal too.
        std::string expected = "dithora-convert";
        for (const std::string& argument : c.CommandLine) {
            expected += ' ';
            expected += ShellQuoted(argument);
        }
        // Compared up to " -o " only, since the output and input paths after it depend on the
        // test's folder.
        EXPECT_EQ(dialogs.Clipboard->rfind(expected + " -o ", 0), 0u) << *dialogs.Clipboard;
    }
}

// The options dialog accepts these words, and the refusal comes when the export is started.
TEST_F(SpriteOptionsTest, ChoicesTheCommandLineRefusesAreRefusedWithItsReasons) {
    CreateWindows();
    OpenPicture(WriteSheet(PathOf("sheet.png")));
    struct Refused {
        std::string Options;
        int Target;
        bool Rle;
        std::string Says;
        // dithora-convert's arguments that it refuses with the same words, if any.
        std::vector<std::string> CommandLine{};
    };
    // Some of the limits in numbers: a 5 x 8 cell goes 6 times into 32 pixels and leaves 2 over;
    // four levels need 2 layers, so code 4 is past the highest, 3; and without a list of codes
    // level 0 is written as 0, so transparent pixels cannot have that code.
    const std::vector<Refused> cases = {
        {"cells=8x", 0, false, "invalid sprite size '8x': use WxH, from 1x1 to 240x128"},
        {"cells=300x8", 0, false, "invalid sprite size '300x8': use WxH, from 1x1 to 240x128"},
        {"cells=8x8", 0, true,
         "compression can't be used with sprites: sprites are written unencoded, at fixed sizes, for "
         "routines "
         "that draw straight from them"},
        {"cells=8x8 dedup tilemap", 0, false,
         "identical sprites written once and a tile map: a tile map's tiles are written once already, choose "
         "one "
         "of them"},
        {"cells=8x8 dedup", 2, false,
         "identical sprites written once needs a text or C output: a binary file of sprites has no table to "
         "share "
         "them through"},
        {"cells=8x8 planes=1,mask", 0, false,
         "the planes must name each of the planes 1,2 once, in any order"},
        {"cells=8x8 planes=1,1", 0, false,
         "invalid planes '1,1': use mask and the layer numbers 1 to 3, each once, e.g. mask,1,2"},
        {"cells=5x8", 0, false, "sheet.png: the sheet is 32 x 16, not a whole number of 5 x 8 sprites"},
        {"cells=8x8 clear=2",
         0,
         false,
         "--transparent-code needs --mask",
         {"--sprite", "8x8", "--transparent-code", "2"}},
        {"cells=8x8 mask opaque clear=3",
         0,
         false,
         "--mask-polarity has no meaning with --transparent-code: no mask plane is written",
         {"--sprite", "8x8", "--mask", "--mask-polarity", "opaque", "--transparent-code", "3"}},
        {"cells=8x8 mask clear=0",
         0,
         false,
         "--transparent-code 0 is the code of level 0 (give the levels theirs with --codes): transparent "
         "pixels need a code of their own",
         {"--sprite", "8x8", "--mask", "--transparent-code", "0"}},
        {"cells=8x8 mask clear=4",
         0,
         false,
         "--transparent-code 4 does not fit the 2 layers of 4 levels (0 to 3)",
         {"--sprite", "8x8", "--mask", "--transparent-code", "4"}},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.Options);
        ChooseSpriteOptions(dialogs, c.Options);
        // Cleared after the options are chosen, so that the single message counted below is the
        // export's own.
        dialogs.Messages.clear();
        dialogs.SaveRequests.clear();
        ExportWith(c.Target, 0, c.Rle, PathOf("never.asm"));
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Caption, "Oops!");
        EXPECT_EQ(dialogs.Messages[0].Text, c.Says);
        // A refusal has to come before the output file is created, not after a part of it is
        // written.
        EXPECT_FALSE(std::filesystem::exists(PathOf("never.asm")));
        if (!c.CommandLine.empty()) {
            std::vector<std::string> arguments = c.CommandLine;
            arguments.insert(arguments.end(), {"-o", PathOf("never.asm"), PathOf("sheet.png")});
            const ShellResult run = RunInShell(ConvertCommand(arguments) + " 2>&1");
            EXPECT_FALSE(run.Ok);
            // The program may add text around the reason, so the same words are searched for in
            // its joined output and error streams.
            EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
        }
    }
}

} // namespace
} // namespace dithora::test
