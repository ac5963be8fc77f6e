/*
 * Checks that the enlarged preview in Form2 follows the chosen scale of 2, 3 or 4, whether it is
 * picked by key or by menu item. The pictures come in through Form1, whose Destination bitmap is
 * the reference. A shared helper compares the control's size, the client area and each window
 * pixel with that bitmap, so it needs a picture opened and Form2 on screen first.
 */
#include "ui_fixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace dithora::test {
namespace {

using PreviewSizeTest = UiTest;

// Whether the view shows each destination pixel as a scale x scale square of its shade.
void ExpectEnlarged(int scale) {
    const TBitmap& destination = Form1->Destination;
    ASSERT_EQ(Form2->BigImagePreview->Width(), destination.Width() * scale);
    ASSERT_EQ(Form2->BigImagePreview->Height(), destination.Height() * scale);
    EXPECT_EQ(std::make_pair(Form2->ClientWidth(), Form2->ClientHeight()),
              std::make_pair(destination.Width() * scale, destination.Height() * scale));
    const QImage shown = WindowPixels(*Form2->BigImagePreview);
    ASSERT_EQ(shown.width(), destination.Width() * scale);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Whole-number division maps a view pixel back to its source: at 3x, view pixel (7, 5)
            // comes from destination pixel (2, 1).
            const std::uint8_t* pixel = destination.ScanLine(y / scale) + 3 * (x / scale);
            // One channel is enough because the destination is expected to be grey, where qGray
            // returns the common channel value.
            ASSERT_EQ(qGray(shown.pixel(x, y)), pixel[0]) << scale << "x at " << x << ", " << y;
        }
    }
}

TEST_F(PreviewSizeTest, ContextMenuOffersTwoThreeAndFourTimesWithKeys) {
    CreateWindows();
    QWidget* client = Form2->ClientWidget();
    EXPECT_EQ(client->contextMenuPolicy(), Qt::ActionsContextMenu);
    const std::vector<std::tuple<TMenuItem*, std::string, std::string>> items = {
        {Form2->Size2x1, "Double size (2x)", "2"},
        {Form2->Size3x1, "Triple size (3x)", "3"},
        {Form2->Size4x1, "Quadruple size (4x)", "4"},
    };
    ASSERT_EQ(client->actions().size(), 3);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& [item, caption, key] = items[i];
        EXPECT_EQ(client->actions()[static_cast<qsizetype>(i)], item->Action());
        EXPECT_EQ(item->Caption(), caption);
        EXPECT_EQ(item->ShortCut(), key);
    }
    EXPECT_TRUE(Form2->Size2x1->Checked());
    EXPECT_EQ(Form2->PreviewScale(), 2);

    OpenPicture(WritePicture("sprite.bmp", MixedPicture(16, 16)));
    Form1->Show();
    Form1->MagClick();
    // Qt delivers shortcut keys only in the active window, so the key clicks below depend on this
    // wait.
    QApplication::setActiveWindow(Form2->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form2->Widget()));
    // The window is 8 wider and 24 higher than its client area at each scale: 40 x 56 here for a
    // client of 32 x 32.
    EXPECT_EQ(std::make_pair(Form2->Width(), Form2->Height()), std::make_pair(2 * 16 + 8, 2 * 16 + 24));

    // Starts with 4 because the scale is already 2, so each key has to make a real change.
    const std::vector<std::pair<Qt::Key, int>> keys = {{Qt::Key_4, 4}, {Qt::Key_3, 3}, {Qt::Key_2, 2}};
    for (const auto& [key, scale] : keys) {
        QTest::keyClick(Form2->Widget(), key);
        EXPECT_EQ(Form2->PreviewScale(), scale);
        EXPECT_EQ(std::make_pair(Form2->Width(), Form2->Height()),
                  std::make_pair(scale * 16 + 8, scale * 16 + 24));
        for (const auto& [item, caption, keyText] : items) {
            // Exactly one item may be ticked, the one whose key matches the scale.
            EXPECT_EQ(item->Checked(), keyText == std::to_string(scale)) << caption;
        }
        ExpectEnlarged(scale);
    }
    // At 2x the view shows the conversion's own double-size picture, as designed.
    EXPECT_EQ(&Form2->BigImagePreview->Picture(), &Form1->Preview);
}

TEST_F(PreviewSizeTest, ChosenSizeLastsThroughNewPicturesSliderMovesAndTheMagnifier) {
    CreateWindows();
    Form1->Show();
    // Chosen before any picture is opened, so the later steps must keep it and not fall back to 2.
    Form2->Size4x1->Click();
    OpenPicture(WritePicture("wide.bmp", Ramp(30, 10)));
    Form1->ScrollBarBright->SetPosition(40);
    // Closed and opened again through the magnifier, which must not reset the scale.
    Form2->Close();
    Form1->MagClick();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2->Widget()));
    EXPECT_EQ(Form2->PreviewScale(), 4);
    EXPECT_EQ(std::make_pair(Form2->Width(), Form2->Height()), std::make_pair(4 * 30 + 8, 4 * 10 + 24));
    ExpectEnlarged(4);
    // The largest picture at 4x.
    OpenPicture(WritePicture("large.bmp", MixedPicture(240, 128)));
    // 240 x 128 grows to 960 x 512 here, with the preview still open from before.
    ExpectEnlarged(4);
}

} // namespace
} // namespace dithora::test
