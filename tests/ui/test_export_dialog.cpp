/*
 * Drives the export dialog as a user would and checks its look, its reactions and what an export
 * leaves behind. The export tests queue a script in the fake dialog host and click Export1; the
 * script sets controls and clicks Ok or Cancel while the modal run lasts. What reaches the file or
 * the clipboard is compared with BuildExport run on the same window with the same choices. The
 * dialog keeps its controls' state between runs, so a later export in the same test starts from
 * the earlier choices.
 */
#include "ui_fixture.h"

#include "export/export_command.h"

#include <QTest>

namespace dithora::test {
namespace {

using ExportDialogTest = UiTest;

// The dialog's choices as the export reads them.
ExportChoices ChoicesNow() {
    // Reads the controls as they stand now, so call it after the export it is compared with and
    // before they change again. The target is dereferenced, so a radio item must be selected.
    // Bytes per line is the view's width divided by 8, but at least 1: a width of 5 gives 1 where
    // plain division gives 0.
    return {*ExportTargetOf(ExportForm->RadioGroupExportOptions->ItemIndex()),
            AsmDialectOf(ExportForm->RadioGroupAsmFormat->ItemIndex()),
            std::max(1, Form1->DestinationImage->Width() / 8)};
}

TEST_F(ExportDialogTest, LayoutCaptionsItemsAndTabOrder) {
    CreateWindows();
    EXPECT_EQ(ExportForm->Caption(), "Export to..");
    EXPECT_EQ(ExportForm->FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_EQ(
        std::make_tuple(ExportForm->Left(), ExportForm->Top(), ExportForm->Width(), ExportForm->Height()),
        std::make_tuple(320, 247, 342, 231));
    const std::vector<std::tuple<TControl*, int, int, int, int>> layout = {
        {ExportForm->RadioGroupExportOptions, 8, 32, 185, 121},
        {ExportForm->RadioGroupAsmFormat, 208, 104, 97, 89},
        {ExportForm->RLEcompressedCheckbox, 16, 168, 113, 25},
        {ExportForm->Button1, 208, 32, 97, 25},
        {ExportForm->Button2, 208, 64, 97, 25},
    };
    for (const auto& [control, left, top, width, height] : layout) {
        EXPECT_EQ(std::make_tuple(control->Left(), control->Top(), control->Width(), control->Height()),
                  std::make_tuple(left, top, width, height))
            << control->Name;
    }
    EXPECT_EQ(ExportForm->RadioGroupExportOptions->Caption(), "Export Options");
    EXPECT_EQ(
        ExportForm->RadioGroupExportOptions->Items(),
        (std::vector<std::string>{"Text File      (.ASM text format)", "Clipboard     (.ASM text format)",
                                  "Binary File   (.BIN binary format)"}));
    EXPECT_EQ(ExportForm->RadioGroupExportOptions->ItemIndex(), 0);
    EXPECT_EQ(ExportForm->RadioGroupAsmFormat->Caption(), "ASM format");
    EXPECT_EQ(ExportForm->RadioGroupAsmFormat->Items(),
              (std::vector<std::string>{"Z80 (.db)", "68k (dc.b)"}));
    EXPECT_EQ(ExportForm->RadioGroupAsmFormat->ItemIndex(), 0);
    EXPECT_EQ(ExportForm->RLEcompressedCheckbox->Caption(), "RLE Compressed");
    EXPECT_FALSE(ExportForm->RLEcompressedCheckbox->Checked());
    EXPECT_EQ(ExportForm->Button1->Caption(), "Ok");
    EXPECT_EQ(ExportForm->Button1->ModalResult(), mrOk);
    EXPECT_EQ(ExportForm->Button2->Caption(), "Cancel");
    EXPECT_EQ(ExportForm->Button2->ModalResult(), mrNone);
    // Focus order is a rule of its own, not the order on screen: the check box comes first
    // although both radio groups start above it.
    EXPECT_EQ(FocusSequence(*ExportForm),
              (std::vector<std::string>{"RLEcompressedCheckbox", "Button1", "Button2",
                                        "RadioGroupExportOptions", "RadioGroupAsmFormat"}));
    EXPECT_FALSE(ExportForm->Visible());
}

TEST_F(ExportDialogTest, BinaryTargetHidesTheAsmFormatGroup) {
    CreateWindows();
    ExportForm->Show();
    // Both text targets are reached from the binary one, where the group is hidden, so each of
    // them must bring it back.
    const std::vector<std::pair<int, bool>> clicks = {{2, false}, {0, true}, {2, false}, {1, true}};
    for (const auto& [item, visible] : clicks) {
        // A mouse click near the item's top left corner goes through the button's own event
        // handling, which setting the index in code would skip.
        QTest::mouseClick(ExportForm->RadioGroupExportOptions->ItemWidget(item), Qt::LeftButton, {},
                          QPoint(6, 6));
        EXPECT_EQ(ExportForm->RadioGroupExportOptions->ItemIndex(), item);
        EXPECT_EQ(ExportForm->RadioGroupAsmFormat->Visible(), visible) << "item " << item;
    }
}

TEST_F(ExportDialogTest, RleTickedSurvivesCancelAndTheNextExportIsRle) {
    CreateWindows();
    const std::string path = PathOf("logo.bin");
    // The first run ticks the box and then cancels. The choice reaches Form1 even without Ok, so
    // cancelling does not take it back.
    dialogs.ModalScripts.push_back([](TForm&) {
        QTest::mouseClick(ExportForm->RLEcompressedCheckbox->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(ExportForm->RLEcompressedCheckbox->Checked());
        ExportForm->RadioGroupExportOptions->SetItemIndex(2);
        ExportForm->Button2->Click();
    });
    Form1->Export1->Click();
    EXPECT_TRUE(Form1->RleCompressed);
    EXPECT_TRUE(dialogs.SaveRequests.empty());
    EXPECT_TRUE(dialogs.Messages.empty());

    int result = -1;
    dialogs.SaveAnswers.push_back(FileDialogResult{path, 1});
    dialogs.ModalScripts.push_back([&result](TForm& form) {
        EXPECT_TRUE(ExportForm->RLEcompressedCheckbox->Checked());
        EXPECT_EQ(ExportForm->RadioGroupExportOptions->ItemIndex(), 2);
        ExportForm->Button1->Click();
        result = form.ModalResult();
    });
    Form1->Export1->Click();
    EXPECT_EQ(result, mrOk);
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_EQ(dialogs.SaveRequests[0].Filter, "Binary Files (*.bin)|*.bin");
    EXPECT_EQ(dialogs.SaveRequests[0].DefaultExt, ".bin");
    // Built afterwards from the same window and the choices still set in the dialog, so the file
    // must match it byte for byte.
    const ExportProduct expected = BuildExport(*Form1, ChoicesNow());
    EXPECT_EQ(ReadFile(path), expected.Data);
    EXPECT_LT(expected.Data.size(), 2048u); // encoded, not the 2048 plain bytes
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Caption, "Completed..");
    EXPECT_NE(
        dialogs.Messages[0].Text.find("% smaller compressed RLE file has been successfully exported at " +
                                      path + "\nByte offset at the end of Layer1 = "),
        std::string::npos)
        << dialogs.Messages[0].Text;

    // Unticking flips the flag back: the next export is plain, 1024 bytes a layer.
    dialogs.SaveAnswers.push_back(FileDialogResult{path, 1});
    dialogs.ModalScripts.push_back([](TForm&) {
        ExportForm->RLEcompressedCheckbox->SetChecked(false);
        ExportForm->Button1->Click();
    });
    Form1->Export1->Click();
    EXPECT_FALSE(Form1->RleCompressed);
    // 128 x 64 pixels at one bit each are 1024 bytes, and two layers make 2048.
    EXPECT_EQ(ReadFile(path).size(), 2048u);
    ASSERT_EQ(dialogs.SaveRequests.size(), 2u);
    EXPECT_EQ(dialogs.SaveRequests[1].FileName, path); // starts from the name chosen last
}

TEST_F(ExportDialogTest, CancelWritesNothing) {
    CreateWindows();
    const std::string path = PathOf("never.asm");
    // Cancel in the export dialog, then Ok with the save dialog cancelled.
    dialogs.ModalScripts.push_back([](TForm&) { ExportForm->Button2->Click(); });
    // One script for each click on Export1 below. SaveAnswers stays empty, which the fake answers
    // as a cancelled save dialog.
    dialogs.ModalScripts.push_back([](TForm&) { ExportForm->Button1->Click(); });
    Form1->Export1->Click();
    Form1->Export1->Click();
    EXPECT_EQ(dialogs.ModalRuns, 2);
    // One request for two runs: the cancelled export dialog never got as far as asking for a file
    // name.
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_EQ(dialogs.SaveRequests[0].Filter, "Asm Files (*.asm)|*.asm");
    EXPECT_EQ(dialogs.SaveRequests[0].DefaultExt, ".asm");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(ExportDialogTest, TextFileAndClipboardCarryTheDialogsChoices) {
    // The width is no multiple of 8, so the line length below shows how the division rounds: 12.5
    // is taken down to 12.
    CreateWindows(100, 50);
    const std::string path = PathOf("picture.asm");
    dialogs.SaveAnswers.push_back(FileDialogResult{path, 1});
    dialogs.ModalScripts.push_back([](TForm&) {
        ExportForm->RadioGroupAsmFormat->SetItemIndex(1);
        ExportForm->Button1->Click();
    });
    Form1->Export1->Click();
    ExportChoices choices = ChoicesNow();
    EXPECT_EQ(choices.BytesPerLine, 12); // a 100-pixel view: 100 / 8
    EXPECT_EQ(ReadFile(path), BuildExport(*Form1, choices).Data);
    EXPECT_NE(ReadFile(path).find("dc.b"), std::string::npos);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0],
              (Shown{"The file has been successfully exported at " + path, "Completed.."}));

    dialogs.ModalScripts.push_back([](TForm&) {
        ExportForm->RadioGroupExportOptions->SetItemIndex(1);
        ExportForm->Button1->Click();
    });
    Form1->Export1->Click();
    // Read again because the target is now the clipboard, while the dialect set in the first run
    // still holds.
    choices = ChoicesNow();
    ASSERT_TRUE(dialogs.Clipboard.has_value());
    EXPECT_EQ(*dialogs.Clipboard, BuildExport(*Form1, choices).Data);
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    // rfind with position 0 can match only at the start, so this checks the opening of the text
    // and lets more follow.
    EXPECT_EQ(dialogs.Messages[1].Text.rfind("The file has been successfully exported to the clipboard.", 0),
              0u);
}

TEST_F(ExportDialogTest, ClipboardFailureIsShownAndTheDialogStillCloses) {
    CreateWindows();
    dialogs.ClipboardFails = true;
    int result = -1;
    dialogs.ModalScripts.push_back([&result](TForm& form) {
        ExportForm->RadioGroupExportOptions->SetItemIndex(1);
        ExportForm->Button1->Click();
        // Reached only if the exception thrown by the fake clipboard does not leave Click; it has
        // to end as a message in Errors while the dialog still gets its Ok result.
        result = form.ModalResult();
    });
    Form1->Export1->Click();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(dialogs.Errors, (std::vector<Shown>{{"Cannot open clipboard", "Dithora"}}));
    EXPECT_TRUE(dialogs.Messages.empty());
}

} // namespace
} // namespace dithora::test
