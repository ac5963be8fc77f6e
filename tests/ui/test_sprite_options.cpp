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
            const int cell = (y / 8) * 4 + x / 8;
            const int shape = cell == 2 ? 0 : cell == 7 ? 5 : cell;
            const int cx = x % 8;
            const int cy = y % 8;
            const auto v = static_cast<std::uint8_t>((cx * 32 + cy * 16 + shape * 40) & 0xFF);
            const bool clear = cx + cy < 3;
            row.insert(row.end(), {v, static_cast<std::uint8_t>(255 - v), v,
                                   static_cast<std::uint8_t>(clear ? 0 : 255)});
        }
        rows.push_back(std::move(row));
    }
    WritePngFile(path, 32, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
    return path;
}

// "cells=8x8 mask opaque planes=mask,1,2 row dedup tilemap c lsb nl sym=x": the options dialog's
// controls set so, then Ok.
void ChooseSpriteOptions(FakeDialogs& dialogs, const std::string& words) {
    dialogs.ModalScripts.push_back([words](TForm&) {
        TExportOptionsForm& form = *ExportForm->OptionsForm;
        for (const char* box : {"CheckBoxNameData", "CheckBoxCSource", "CheckBoxLsbFirst", "CheckBoxRowPad",
                                "CheckBoxFinalNewline", "CheckBoxMask", "CheckBoxMaskOpaque",
                                "CheckBoxRowInterleave", "CheckBoxDedup", "CheckBoxTileMap"}) {
            form.CheckBox(box)->SetChecked(false);
        }
        form.EditBox("EditSymbol")->SetText("");
        form.EditBox("EditSpriteCells")->SetText("");
        form.EditBox("EditPlanes")->SetText("");
        const std::vector<std::pair<std::string, const char*>> boxes = {
            {"c", "CheckBoxCSource"},   {"lsb", "CheckBoxLsbFirst"},      {"nl", "CheckBoxFinalNewline"},
            {"mask", "CheckBoxMask"},   {"opaque", "CheckBoxMaskOpaque"}, {"row", "CheckBoxRowInterleave"},
            {"dedup", "CheckBoxDedup"}, {"tilemap", "CheckBoxTileMap"},
        };
        std::istringstream in(words);
        for (std::string word; in >> word;) {
            if (word.starts_with("cells=")) {
                form.EditBox("EditSpriteCells")->SetText(word.substr(6));
            } else if (word.starts_with("planes=")) {
                form.EditBox("EditPlanes")->SetText(word.substr(7));
            } else if (word.starts_with("sym=")) {
                form.EditBox("EditSymbol")->SetText(word.substr(4));
            } else {
                const auto it =
                    std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == word; });
                ASSERT_NE(it, boxes.end()) << word;
                form.CheckBox(it->second)->SetChecked(true);
            }
        }
        form.ButtonOk->Click();
    });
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
        ASSERT_NE(form.CheckBox(name), nullptr) << name;
        EXPECT_EQ(form.CheckBox(name)->Caption(), caption);
    }
    ASSERT_NE(form.EditBox("EditSpriteCells"), nullptr);
    ASSERT_NE(form.EditBox("EditPlanes"), nullptr);
    EXPECT_LE(form.ClientHeight(), 600);
}

struct SpriteCase {
    const char* Name;
    int Levels;
    int Target;
    int Dialect;
    std::string Options;
    std::string Extension;
    std::vector<std::string> CommandLine;
    // The main window's brightness and dithering, which every cell is converted with.
    int Brightness = 0;
    bool FloydSteinberg = false;
    // Typed into Screen grays..., after the image mode.
    std::string Shades{};
};

TEST_F(SpriteOptionsTest, EverySpriteChoiceGivesTheBytesOfTheCommandLine) {
    CreateWindows();
    const std::string sheet = WriteSheet(PathOf("hero sheet.png"));
    OpenPicture(sheet);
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
    };
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        (c.Levels == 2   ? Form1->Monochome2colors1
         : c.Levels == 3 ? Form1->Grays3Levels1
         : c.Levels == 8 ? Form1->EnhancedGrayscale1
                         : Form1->StandardGrayscale1)
            ->Click();
        if (!c.Shades.empty()) {
            dialogs.ModalScripts.push_back([shades = c.Shades](TForm& shown) {
                auto& form = dynamic_cast<TScreenGraysForm&>(shown);
                form.EditShades->SetText(shades);
                form.ButtonOk->Click();
            });
            Form1->ScreenGrays1->Click();
            ASSERT_EQ(Form1->ScreenShades.size(), 3u);
        }
        Form1->ScrollBarBright->SetPosition(c.Brightness);
        (c.FloydSteinberg ? Form1->FloydSteinberg1 : Form1->None1)->Click();
        ChooseSpriteOptions(dialogs, c.Options);
        const std::string desktopPath = PathOf("desktop" + (c.Extension.empty() ? ".txt" : c.Extension));
        dialogs.Clipboard.reset();
        dialogs.Messages.clear();
        ExportWith(c.Target, c.Dialect, false, desktopPath);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_NE(dialogs.Messages[0].Text.find(" sprites)"), std::string::npos) << dialogs.Messages[0].Text;
        const std::string desktop = c.Target == 1 ? dialogs.Clipboard.value_or("") : ReadFile(desktopPath);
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
        std::string expected = "dithora-convert";
        for (const std::string& argument : c.CommandLine) {
            expected += ' ';
            expected += ShellQuoted(argument);
        }
        EXPECT_EQ(dialogs.Clipboard->rfind(expected + " -o ", 0), 0u) << *dialogs.Clipboard;
    }
}

TEST_F(SpriteOptionsTest, ChoicesTheCommandLineRefusesAreRefusedWithItsReasons) {
    CreateWindows();
    OpenPicture(WriteSheet(PathOf("sheet.png")));
    struct Refused {
        std::string Options;
        int Target;
        bool Rle;
        std::string Says;
    };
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
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.Options);
        ChooseSpriteOptions(dialogs, c.Options);
        dialogs.Messages.clear();
        dialogs.SaveRequests.clear();
        ExportWith(c.Target, 0, c.Rle, PathOf("never.asm"));
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Caption, "Oops!");
        EXPECT_EQ(dialogs.Messages[0].Text, c.Says);
        EXPECT_FALSE(std::filesystem::exists(PathOf("never.asm")));
    }
}

} // namespace
} // namespace dithora::test
