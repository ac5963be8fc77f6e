#include "ui_fixture.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QTest>

namespace dithora::test {
namespace {

using Zx0ChoiceTest = UiTest;

TEST_F(Zx0ChoiceTest, BoxBesideRleOneAtATimeKeptForTheRunAndOutsideTheTabOrder) {
    CreateWindows();
    TCheckBox* rle = ExportForm->RLEcompressedCheckbox;
    TCheckBox* zx0 = ExportForm->Zx0CompressedCheckbox;
    EXPECT_EQ(zx0->Caption(), "&ZX0");
    EXPECT_FALSE(zx0->Checked());
    // Right of the RLE box, left of the "ASM format" group, inside the client area.
    EXPECT_GE(zx0->Left(), rle->Left() + rle->Width());
    EXPECT_LE(zx0->Left() + zx0->Width(), ExportForm->RadioGroupAsmFormat->Left());
    EXPECT_LE(zx0->Top() + zx0->Height(), ExportForm->ClientHeight());
    // The caption is not cut at the box's edge.
    EXPECT_LE(zx0->Widget()->sizeHint().width(), zx0->Width());

    struct Step {
        TCheckBox* Box;
        bool Tick;
        bool Rle; // both boxes and both flags afterwards
        bool Zx0;
    };
    const std::vector<Step> steps = {
        {zx0, true, false, true},   {rle, true, true, false}, {zx0, true, false, true},
        {zx0, false, false, false}, {rle, true, true, false}, {rle, false, false, false},
    };
    for (const Step& step : steps) {
        step.Box->SetChecked(step.Tick);
        EXPECT_EQ(rle->Checked(), step.Rle);
        EXPECT_EQ(zx0->Checked(), step.Zx0);
        EXPECT_EQ(Form1->RleCompressed, step.Rle);
        EXPECT_EQ(Form1->Zx0Compressed, step.Zx0);
    }

    // A click ticks it and Cancel keeps it for the next export; its access key is Alt+Z.
    dialogs.ModalScripts.push_back([](TForm&) {
        ExportForm->Show();
        QTest::mouseClick(ExportForm->Zx0CompressedCheckbox->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
        ExportForm->Button2->Click();
    });
    Form1->Export1->Click();
    EXPECT_TRUE(Form1->Zx0Compressed);
    EXPECT_TRUE(ExportForm->Zx0CompressedCheckbox->Checked());
    EXPECT_EQ(static_cast<QAbstractButton*>(zx0->Widget())->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Z));
    EXPECT_FALSE(zx0->Widget()->focusPolicy() & Qt::TabFocus);
}

TEST_F(Zx0ChoiceTest, BinaryExportIsZx0StreamsWithTheirSizeInTheMessage) {
    CreateWindows();
    // An all-white 128 x 64 picture at 2 levels: one layer of 1,024 zero bytes.
    OpenPicture(WritePicture("white.bmp", MakePicture(128, 64, [](int, int) { return Gray(255); })));
    Form1->Monochome2colors1->Click();
    const std::string path = PathOf("white.bin");
    dialogs.SaveAnswers.push_back(FileDialogResult{path, 1});
    dialogs.ModalScripts.push_back([](TForm&) {
        ExportForm->RadioGroupExportOptions->SetItemIndex(2);
        ExportForm->Zx0CompressedCheckbox->SetChecked(true);
        ExportForm->Button1->Click();
    });
    Form1->Export1->Click();
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_LT(bytes.size(), 16u) << "a run of zeros is a few bytes of ZX0";
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].Text.find("ZX0"), std::string::npos) << dialogs.Messages[0].Text;
    EXPECT_NE(dialogs.Messages[0].Text.find(std::to_string(bytes.size())), std::string::npos)
        << dialogs.Messages[0].Text;
}

} // namespace
} // namespace dithora::test
