#include "picture_files.h"
#include "ui_fixture.h"

#include <QTest>

namespace dithora::test {
namespace {

using ValuesInSightTest = UiTest;

// The rectangle of a control within the main window's client area.
QRect ClientRect(const TControl* control) {
    const QWidget* widget = control->Widget();
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

TEST_F(ValuesInSightTest, EachSliderShowsItsValueBesideItAsItMoves) {
    CreateWindows();
    Form1->Show();
    EXPECT_EQ(Form1->LabelBrightValue->Caption(), "0");
    EXPECT_EQ(Form1->LabelContrastValue->Caption(), "100");
    // In the group box, over their own slider, clear of the designed captions and sliders.
    const std::vector<std::pair<TLabel*, TLabel*>> pairs = {{Form1->LabelBrightValue, Form1->Label4},
                                                            {Form1->LabelContrastValue, Form1->Label3}};
    for (const auto& [value, caption] : pairs) {
        EXPECT_EQ(value->Parent(), Form1->GroupBox1);
        EXPECT_EQ(value->Top(), caption->Top());
        for (const TControl* designed : std::vector<const TControl*>{
                 Form1->Label3, Form1->Label4, Form1->ScrollBarBright, Form1->ScrollBarContrast}) {
            EXPECT_FALSE(ClientRect(value).intersects(ClientRect(designed)))
                << value->Name << " " << designed->Name;
        }
        EXPECT_TRUE(ClientRect(Form1->GroupBox1).contains(ClientRect(value))) << value->Name;
    }

    // Arrow keys move the sliders by their small steps; the labels follow every change.
    Form1->ScrollBarBright->Widget()->setFocus();
    QTest::keyClick(Form1->ScrollBarBright->Widget(), Qt::Key_Left);
    EXPECT_EQ(Form1->LabelBrightValue->Caption(), "-1");
    Form1->ScrollBarContrast->Widget()->setFocus();
    QTest::keyClick(Form1->ScrollBarContrast->Widget(), Qt::Key_Right);
    EXPECT_EQ(Form1->LabelContrastValue->Caption(), "102");
    const std::vector<std::pair<int, int>> positions = {{-255, 80}, {255, 200}, {37, 150}};
    for (const auto& [brightness, contrast] : positions) {
        Form1->ScrollBarBright->SetPosition(brightness);
        Form1->ScrollBarContrast->SetPosition(contrast);
        EXPECT_EQ(Form1->LabelBrightValue->Caption(), std::to_string(brightness));
        EXPECT_EQ(Form1->LabelContrastValue->Caption(), std::to_string(contrast));
        EXPECT_TRUE(ClientRect(Form1->GroupBox1).contains(ClientRect(Form1->LabelBrightValue)));
    }
    // The labels take no focus: Tab still visits the sliders alone.
    EXPECT_EQ(FocusSequence(*Form1), (std::vector<std::string>{"ScrollBarBright", "ScrollBarContrast"}));
}

TEST_F(ValuesInSightTest, CaptionNamesTheOpenedPictureAndStaysWhenOpeningFails) {
    CreateWindows();
    EXPECT_EQ(Form1->Caption(), "Dithora");
    OpenPicture(WritePicture("coffee.bmp", Ramp(40, 20)));
    EXPECT_EQ(Form1->Caption(), "coffee.bmp - Dithora");
    EXPECT_EQ(Form1->PicturePath(), PathOf("coffee.bmp"));

    // A refused picture (no pixels) and one that can't be read leave the caption and the path.
    OpenPicture(WriteBytes("empty.bmp", ""));
    OpenPicture(WriteBytes("broken.bmp", "not a picture at all"));
    EXPECT_EQ(Form1->Caption(), "coffee.bmp - Dithora");
    EXPECT_EQ(Form1->PicturePath(), PathOf("coffee.bmp"));

    Form1->FormDropFile(WritePicture("tea cup.bmp", Ramp(10, 10)));
    EXPECT_EQ(Form1->Caption(), "tea cup.bmp - Dithora");
    // A control character in the name is spelt out, not obeyed.
    OpenPicture(WritePicture("line\nbreak.bmp", Ramp(10, 10)));
    EXPECT_EQ(Form1->Caption(), "line\\nbreak.bmp - Dithora");
}

TEST_F(ValuesInSightTest, StatusNotesACutAndKeepsTheSizePanel) {
    CreateWindows();
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(1), "Dithora v1.1");
    JpegSpec jpeg;
    jpeg.Width = 400;
    jpeg.Height = 90;
    WriteJpegFile(PathOf("wide.jpg"), jpeg,
                  [](int x, int y, int c) { return static_cast<std::uint8_t>(x + y + c); });
    // Wide enough that only the left part of the PNG is decoded.
    WritePngFile(PathOf("wide.png"), 1000, 20, PNG_COLOR_TYPE_RGB, 8,
                 std::vector<Samples>(20, Samples(3 * 1000, 0x60)));
    GifFrame frame{0, 0, 50, 300, false, -1, std::vector<std::uint8_t>(50 * 300, 1)};
    WriteGifFile(PathOf("tall.gif"), 50, 300, {0x000000, 0xFFFFFF}, {frame});
    struct Case {
        std::string Path;
        const char* Size;
        const char* Program;
    };
    const std::vector<Case> cases = {
        {WritePicture("big.bmp", Ramp(300, 200)), "240 x 128",
         "Dithora v1.1  -  picture 300 x 200, cut to its top-left 240 x 128"},
        {PathOf("wide.jpg"), "240 x 90", "Dithora v1.1  -  picture 400 x 90, cut to its top-left 240 x 90"},
        {PathOf("wide.png"), "240 x 20", "Dithora v1.1  -  picture 1000 x 20, cut to its top-left 240 x 20"},
        {PathOf("tall.gif"), "50 x 128", "Dithora v1.1  -  picture 50 x 300, cut to its top-left 50 x 128"},
        {WritePicture("fits.bmp", Ramp(240, 128)), "240 x 128", "Dithora v1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        OpenPicture(c.Path);
        ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front().Text;
        EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), c.Size);
        EXPECT_EQ(Form1->DH_StatusBar->PanelText(1), c.Program);
        EXPECT_EQ(Form1->DH_StatusBar->PanelWidth(0), 55);
    }
    // A refused picture leaves the note of the one shown.
    OpenPicture(WritePicture("big.bmp", Ramp(300, 200)));
    OpenPicture(WriteBytes("empty.bmp", ""));
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(1),
              "Dithora v1.1  -  picture 300 x 200, cut to its top-left 240 x 128");
}

} // namespace
} // namespace dithora::test
