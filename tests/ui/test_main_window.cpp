/*
 * Exercises the main window and the enlarged preview by clicking menus, moving sliders and opening
 * pictures, then compares controls, bitmaps, LevelData and painted pixels with expected values.
 * Each test calls CreateWindows first, which sets up the global Form1 and Form2 with a 128 x 64
 * start-up picture, and the fixture's dialogs object answers file dialogs and records messages.
 * Results are checked at several depths: the bitmap a view holds, the view rendered afresh, and
 * the pixels its window already holds. Where an outcome can't be written down by hand, a separate
 * TConversionState converts the same source with the same settings and serves as the reference.
 */
#include "ui_fixture.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>

#include <set>

namespace dithora::test {
namespace {

// The defaulted comparison covers all four numbers, so one EXPECT_EQ checks a control's place and
// size together.
struct Bounds {
    int Left, Top, Width, Height;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

Bounds BoundsOf(const TControl* control) {
    return {control->Left(), control->Top(), control->Width(), control->Height()};
}

// Collects the different values of the first byte of each three-byte pixel, which stands for the
// whole pixel as long as the picture is gray. Duplicates collapse, so the size of the set is the
// number of shades in use.
std::set<int> ShadesOf(const TBitmap& bitmap) {
    std::set<int> shades;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            shades.insert(bitmap.ScanLine(y)[3 * x]);
        }
    }
    return shades;
}

// What the view shows, read back from its rendering, as gray values of its top-left w x h pixels.
std::vector<int> Rendered(TControl* view, int width, int height) {
    // grab() paints the widget anew, so this shows what the view would draw now, not whether its
    // window was repainted. ShownGrays serves that second question.
    const QImage image = view->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    std::vector<int> grays;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With equal red, green and blue, qGray gives that same value back, so the result can
            // be compared directly with the bytes Grays reads.
            grays.push_back(qGray(image.pixel(x, y)));
        }
    }
    return grays;
}

// Goes row by row from the top left, in the same order as Rendered and ShownGrays, so the vectors
// match index by index. Width and height must not exceed the bitmap's.
std::vector<int> Grays(const TBitmap& bitmap, int width, int height) {
    std::vector<int> grays;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            grays.push_back(bitmap.ScanLine(y)[3 * x]);
        }
    }
    return grays;
}

using MainWindowTest = UiTest;

TEST_F(MainWindowTest, StartsWithTheDesignedLayoutAndTheStartupPicture) {
    CreateWindows();
    EXPECT_EQ(Form1->Caption(), "Dithora");
    EXPECT_EQ(Form1->ClientWidth(), 565);
    EXPECT_EQ(Form1->ClientHeight(), 311);
    // Fixed single border: the window can't be resized.
    const QWidget* window = Form1->Widget();
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The menu bar takes its height on top of the 311 client pixels.
    EXPECT_EQ(window->height(), 311 + Form1->MenuHeight());

    // Each frame shape lies one pixel outside its image on every side: 16 - 1 = 15 and 128 + 2 =
    // 130. The magnifier's 400 is its designed place, not the one an opened picture gives it,
    // which for a width of 128 would be 264 + 128 + 3 = 395.
    const std::vector<std::pair<TControl*, Bounds>> layout = {
        {Form1->Shape2, {15, 31, 130, 66}},
        {Form1->SourceImage, {16, 32, 128, 64}},
        {Form1->Shape1, {263, 31, 130, 66}},
        {Form1->DestinationImage, {264, 32, 128, 64}},
        {Form1->MagGlassImage, {400, 46, 22, 25}},
        {Form1->Bevel1, {0, -8, 545, 10}},
        {Form1->GroupBox1, {0, 200, 185, 89}},
        {Form1->ScrollBarBright, {8, 232, 169, 17}},
        {Form1->ScrollBarContrast, {9, 268, 168, 16}},
        {Form1->DH_StatusBar, {0, 288, 565, 23}},
        {Form2->BigImagePreview, {0, 0, 256, 128}},
    };
    for (const auto& [control, bounds] : layout) {
        EXPECT_EQ(BoundsOf(control), bounds) << control->Name;
    }
    // Labels size themselves to their captions; their places are fixed.
    EXPECT_EQ(std::make_pair(Form1->Label1->Left(), Form1->Label1->Top()), std::make_pair(16, 14));
    EXPECT_EQ(std::make_pair(Form1->Label2->Left(), Form1->Label2->Top()), std::make_pair(264, 14));
    EXPECT_EQ(std::make_pair(Form1->Label4->Left(), Form1->Label4->Top()), std::make_pair(69, 16));
    EXPECT_EQ(std::make_pair(Form1->Label3->Left(), Form1->Label3->Top()), std::make_pair(72, 53));
    EXPECT_EQ(Form1->Label1->Caption(), "Source");
    EXPECT_EQ(Form1->Label2->Caption(), "Destination");
    EXPECT_EQ(Form1->Label4->Caption(), "Brightness");
    EXPECT_EQ(Form1->Label3->Caption(), "Contrast");
    EXPECT_EQ(Form1->GroupBox1->Caption(), "Controls");
    // The magnifier's picture is larger than the 22 x 25 control that shows it.
    EXPECT_EQ(Form1->MagGlassImage->Picture().Width(), 32);
    EXPECT_EQ(Form1->MagGlassImage->Picture().Height(), 32);

    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(1), "Dithora v1.1");
    EXPECT_EQ(Form1->DH_StatusBar->PanelWidth(0), 55);
    // The last panel reaches the right end of the bar.
    EXPECT_EQ(Form1->DH_StatusBar->PanelLeft(1) + Form1->DH_StatusBar->PanelWidth(1), 565);

    EXPECT_EQ(Form1->ScrollBarBright->Min(), -255);
    EXPECT_EQ(Form1->ScrollBarBright->Max(), 255);
    EXPECT_EQ(Form1->ScrollBarBright->Position(), 0);
    EXPECT_EQ(Form1->ScrollBarContrast->Min(), 80);
    EXPECT_EQ(Form1->ScrollBarContrast->Max(), 200);
    EXPECT_EQ(Form1->ScrollBarContrast->Position(), 100);
    // The two sliders are the only tab stops; the images and the magnifier are reached by mouse.
    EXPECT_EQ(FocusSequence(*Form1), (std::vector<std::string>{"ScrollBarBright", "ScrollBarContrast"}));

    EXPECT_EQ(Form1->ColorCount, 4);
    EXPECT_FALSE(Form1->RleCompressed);
    // Four shades split 0 to 255 into three steps of 255 / 3 = 85.
    EXPECT_EQ(ShadesOf(Form1->DestinationImage->Picture()), (std::set<int>{0, 85, 170, 255}));
    EXPECT_EQ(Form2->Caption(), "Enlarged Image Preview");
    EXPECT_EQ(Form2->BorderStyle(), TFormBorderStyle::bsToolWindow);
    // The preview window exists from the start but stays hidden until the magnifier is clicked.
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(std::make_pair(Form2->Left(), Form2->Top()), std::make_pair(31, 260));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(MainWindowTest, MenuCaptionsAccessKeysSeparatorsAndCheckMarks) {
    CreateWindows();
    const std::vector<std::pair<TMenuItem*, std::string>> captions = {
        {Form1->File1, "&File"},
        {Form1->Open1, "&Open..."},
        {Form1->N2, "-"},
        {Form1->Export1, "&Export"},
        {Form1->N1, "-"},
        {Form1->Exit1, "E&xit"},
        {Form1->Image1, "Image"},
        {Form1->ImageMdde1, "Image Mode"},
        {Form1->Monochome2colors1, "Monochome (2 colors)"},
        {Form1->StandardGrayscale1, "Standard Grayscale (4 colors)"},
        {Form1->EnhancedGrayscale1, "Enhanced Grayscale (8 colors)"},
        {Form1->Invert1, "Invert"},
    };
    for (const auto& [item, caption] : captions) {
        EXPECT_EQ(item->Caption(), caption);
    }
    // These are the two items whose caption is a lone "-".
    EXPECT_TRUE(Form1->N1->IsSeparator());
    EXPECT_TRUE(Form1->N2->IsSeparator());
    EXPECT_FALSE(Form1->Monochome2colors1->Checked());
    EXPECT_TRUE(Form1->StandardGrayscale1->Checked());
    EXPECT_FALSE(Form1->EnhancedGrayscale1->Checked());
    EXPECT_FALSE(Form1->Invert1->Checked());
}

// A picture's size as stored in the file and as the program takes it in. Width is limited to 240
// and height to 128, each on its own: 300 x 200 becomes 240 x 128, while 241 x 60 becomes 240 x
// 60.
struct AdmissionCase {
    int Width, Height;
    int AdmittedWidth, AdmittedHeight;
    const char* Status;
    // Three pixels right of the destination view, which starts at 264: a width of 100 gives 264 +
    // 100 + 3 = 367, and a width of 1 gives 268.
    int MagnifierLeft;
};

class AdmissionTest : public UiTest, public ::testing::WithParamInterface<AdmissionCase> {};

// Every expected place and size follows from the admitted size, so a new case needs only its row
// in the table.
TEST_P(AdmissionTest, OpenedPictureLaysOutEveryView) {
    const AdmissionCase c = GetParam();
    CreateWindows();
    OpenPicture(WritePicture("picture.bmp", Ramp(c.Width, c.Height)));
    // The message after << is evaluated only when the check fails, and then Errors has an entry,
    // so front() is valid.
    ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front().Text;
    ASSERT_TRUE(dialogs.Messages.empty());
    const int w = c.AdmittedWidth;
    const int h = c.AdmittedHeight;
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), c.Status);
    // LevelData holds one entry per admitted pixel.
    EXPECT_EQ(Form1->LevelData.size(), static_cast<std::size_t>(w * h));
    EXPECT_EQ(BoundsOf(Form1->SourceImage), (Bounds{16, 32, w, h}));
    EXPECT_EQ(BoundsOf(Form1->DestinationImage), (Bounds{264, 32, w, h}));
    EXPECT_EQ(BoundsOf(Form1->Shape2), (Bounds{15, 31, w + 2, h + 2}));
    EXPECT_EQ(BoundsOf(Form1->Shape1), (Bounds{263, 31, w + 2, h + 2}));
    EXPECT_EQ(BoundsOf(Form2->BigImagePreview), (Bounds{0, 0, 2 * w, 2 * h}));
    // The window's border and title add 8 to the width and 24 to the height, so 240 x 128 gives
    // 488 x 280 and 1 x 1 gives 10 x 26.
    EXPECT_EQ(std::make_pair(Form2->Width(), Form2->Height()), std::make_pair(2 * w + 8, 2 * h + 24));
    EXPECT_EQ(Form1->MagGlassImage->Left(), c.MagnifierLeft);
    // At the largest width the magnifier ends at 507 + 22 = 529, inside the 565 client pixels.
    EXPECT_LE(Form1->MagGlassImage->Left() + Form1->MagGlassImage->Width(), Form1->ClientWidth());
    EXPECT_EQ(Form1->DestinationImage->Picture().Width(), w);
    EXPECT_EQ(Form1->DestinationImage->Picture().Height(), h);
    EXPECT_EQ(Form2->BigImagePreview->Picture().Width(), 2 * w);
    EXPECT_EQ(Form2->BigImagePreview->Picture().Height(), 2 * h);
    // The preview window's client area is exactly the doubled picture.
    EXPECT_EQ(std::make_pair(Form2->ClientWidth(), Form2->ClientHeight()), std::make_pair(2 * w, 2 * h));

    Form1->Show();
    // The click goes to the magnifier's widget like a user's, so this covers the way from the
    // mouse to the preview window, which other tests shorten with MagClick.
    QTest::mouseClick(Form1->MagGlassImage->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(Form2->Visible());
    // Checked a second time because showing a window can change its size, above all one as small
    // as 10 x 26.
    EXPECT_EQ(std::make_pair(Form2->Width(), Form2->Height()), std::make_pair(2 * w + 8, 2 * h + 24));
    // The views show their bitmaps.
    EXPECT_EQ(Rendered(Form1->DestinationImage, w, h), Grays(Form1->DestinationImage->Picture(), w, h));
    EXPECT_EQ(Rendered(Form2->BigImagePreview, 2 * w, 2 * h),
              Grays(Form2->BigImagePreview->Picture(), 2 * w, 2 * h));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AdmissionTest,
                         ::testing::Values(AdmissionCase{100, 50, 100, 50, "100 x 50", 367},
                                           // the largest picture: the view ends at 504, the
                                           // magnifier spans 507 to 529
                                           AdmissionCase{240, 128, 240, 128, "240 x 128", 507},
                                           AdmissionCase{300, 200, 240, 128, "240 x 128", 507},
                                           AdmissionCase{241, 60, 240, 60, "240 x 60", 507},
                                           AdmissionCase{1, 1, 1, 1, "1 x 1", 268}));

TEST_F(MainWindowTest, EmptyBitmapIsRefusedAndEverythingStays) {
    CreateWindows();
    OpenPicture(WritePicture("small.bmp", Ramp(100, 50)));
    // The state before the refused open. The 100 x 50 picture differs in size from the start-up
    // one, so falling back to that would be noticed as well.
    const TBitmap source = Form1->SourceImage->Picture();
    const TBitmap destination = Form1->DestinationImage->Picture();
    const auto levels = Form1->LevelData;

    OpenPicture(WriteBytes("empty.bmp", ""));
    // An empty file is reported as a message, not as an error like the unreadable files in the
    // next test.
    EXPECT_EQ(dialogs.Messages, (std::vector<Shown>{{"Out of memory! Cannot load image!", "Error!"}}));
    EXPECT_TRUE(dialogs.Errors.empty());
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "100 x 50");
    EXPECT_EQ(Form1->ImageWidth, 100);
    EXPECT_EQ(Form1->ImageHeight, 50);
    EXPECT_EQ(Form1->LevelData, levels);
    EXPECT_EQ(Form1->SourceImage->Picture(), source);
    EXPECT_EQ(Form1->DestinationImage->Picture(), destination);
    EXPECT_EQ(BoundsOf(Form1->DestinationImage), (Bounds{264, 32, 100, 50}));
    EXPECT_EQ(Form1->MagGlassImage->Left(), 367);
    // The next conversion still works on the kept picture.
    Form1->ScrollBarBright->SetPosition(10);
    // 100 x 50 pixels give 5000 levels, so the slider move converted the kept picture.
    EXPECT_EQ(Form1->LevelData.size(), 5000u);
}

TEST_F(MainWindowTest, UnreadableOrCancelledOpenChangesNothingAndTheWindowKeepsWorking) {
    CreateWindows();
    const auto levels = Form1->LevelData;
    Form1->Open1->Click(); // cancelled
    EXPECT_EQ(dialogs.OpenRequests.size(), 1u);
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.Errors.empty());

    const std::string missing = PathOf("missing.bmp");
    OpenPicture(missing);
    // Starts with the bitmap signature "BM" but is 10 bytes long, shorter than the 14-byte file
    // header.
    OpenPicture(WriteBytes("short.bmp", "BM12345678"));
    // Long enough for a header, but without the signature.
    OpenPicture(WriteBytes("junk.bmp", std::string(64, 'x')));
    // Has to be an ASSERT, as the next lines index the list.
    ASSERT_EQ(dialogs.Errors.size(), 3u);
    EXPECT_EQ(dialogs.Errors[0], (Shown{"Cannot open file " + missing, "Dithora"}));
    EXPECT_EQ(dialogs.Errors[1], (Shown{"Stream read error", "Dithora"}));
    EXPECT_EQ(dialogs.Errors[2].Caption, "Dithora");
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "128 x 64");
    EXPECT_EQ(Form1->LevelData, levels);

    // A readable picture must still open after three failures in a row.
    OpenPicture(WritePicture("good.bmp", Ramp(100, 50)));
    EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), "100 x 50");
}

TEST_F(MainWindowTest, OpenDialogStartsWithBitmapsAndReopensWithTheLastChoice) {
    CreateWindows();
    const std::string path = WritePicture("first.bmp", Ramp(100, 50));
    // The only queued answer: the first click gets this path and filter 2, and the second finds
    // none and counts as cancelled. The second is needed just for the request it records.
    dialogs.OpenAnswers.push_back(FileDialogResult{path, 2});
    Form1->Open1->Click();
    Form1->Open1->Click();
    ASSERT_EQ(dialogs.OpenRequests.size(), 2u);
    EXPECT_EQ(
        dialogs.OpenRequests[0].Filter,
        "All pictures (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif|Bitmaps (*.bmp)|*.bmp|"
        "PNG pictures (*.png)|*.png|JPEG pictures (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF pictures (*.gif)|*.gif|"
        "All files (*.*)|*.*");
    EXPECT_EQ(dialogs.OpenRequests[0].FilterIndex, 0);
    EXPECT_EQ(dialogs.OpenRequests[0].FileName, "");
    // The path and filter chosen last time come back as the next dialog's starting values.
    EXPECT_EQ(dialogs.OpenRequests[1].FilterIndex, 2);
    EXPECT_EQ(dialogs.OpenRequests[1].FileName, path);
}

// The pointer to member names a menu item without tying the table to one form object;
// Form1->*mode.Item turns it into the actual item.
struct ModeCase {
    TMenuItem* TForm1::*Item;
    int ColorCount;
};

// The list revisits modes and clicks the 4-colour one twice in a row, because a click on a checked
// item must leave it checked and not toggle it off.
TEST_F(MainWindowTest, ImageModesAreOneExclusiveChoiceAndRedrawBothViews) {
    CreateWindows();
    const std::vector<ModeCase> modes = {
        {&TForm1::EnhancedGrayscale1, 8}, {&TForm1::Monochome2colors1, 2}, {&TForm1::StandardGrayscale1, 4},
        {&TForm1::StandardGrayscale1, 4}, // already checked
        {&TForm1::EnhancedGrayscale1, 8}, {&TForm1::Grays3Levels1, 3},     {&TForm1::Grays5Levels1, 5},
        {&TForm1::Grays6Levels1, 6},      {&TForm1::Grays7Levels1, 7},     {&TForm1::StandardGrayscale1, 4}};
    for (const ModeCase& mode : modes) {
        (Form1->*mode.Item)->Click();
        for (TMenuItem* item :
             {Form1->Monochome2colors1, Form1->StandardGrayscale1, Form1->EnhancedGrayscale1,
              Form1->Grays3Levels1, Form1->Grays5Levels1, Form1->Grays6Levels1, Form1->Grays7Levels1}) {
            // Comparing every mode item with the clicked one shows both that the new item is
            // checked and that the other six are not.
            EXPECT_EQ(item->Checked(), item == Form1->*mode.Item) << item->Caption();
        }
        EXPECT_EQ(Form1->ColorCount, mode.ColorCount);
        // Holds only because the start-up picture has tones for every level, even at 8 colours; a
        // flatter picture would use fewer shades.
        EXPECT_EQ(ShadesOf(Form1->DestinationImage->Picture()).size(),
                  static_cast<std::size_t>(mode.ColorCount));
        EXPECT_EQ(ShadesOf(Form2->BigImagePreview->Picture()).size(),
                  static_cast<std::size_t>(mode.ColorCount));
        EXPECT_EQ(Rendered(Form1->DestinationImage, 128, 64),
                  Grays(Form1->DestinationImage->Picture(), 128, 64));
    }
}

// The gray values a shown view's window holds for it, top-left width x height pixels.
std::vector<int> ShownGrays(const TControl* view, int width, int height) {
    // Reads the pixels the window holds instead of rendering the view, so a repaint that was
    // missed shows up as a difference.
    const QImage image = WindowPixels(*view);
    std::vector<int> grays;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            grays.push_back(qGray(image.pixel(x, y)));
        }
    }
    return grays;
}

// A slider move repaints both views before it returns: the windows hold the conversion with the
// sliders' new positions, pixel for pixel, with no event handled in between.
TEST_F(MainWindowTest, SliderMoveLeavesBothWindowsShowingTheConversion) {
    CreateWindows();
    OpenPicture(WritePicture("photo.bmp", Ramp(100, 50)));
    Form1->Show();
    Form1->MagClick();
    // Lets the first paint happen. No events are processed after this, so the moves below have to
    // repaint by themselves.
    QApplication::processEvents();
    struct Move {
        TScrollBar* TForm1::*Bar;
        int Position;
    };
    // Moves of the two bars are mixed, so each conversion also has to respect where the other bar
    // was left: contrast 150 is converted with brightness still at -35.
    for (const Move move : {Move{&TForm1::ScrollBarBright, 40}, Move{&TForm1::ScrollBarBright, -35},
                            Move{&TForm1::ScrollBarContrast, 150}, Move{&TForm1::ScrollBarBright, 255},
                            Move{&TForm1::ScrollBarContrast, 80}, Move{&TForm1::ScrollBarBright, 0}}) {
        (Form1->*move.Bar)->SetPosition(move.Position);
        // ColorCount and DitherMode are left at their defaults, which must match the window's
        // starting 4 colours without dithering.
        TConversionState expected;
        TBitmap source = Form1->SourceImage->Picture();
        // AdmitPicture gives a false value when it accepts the picture. Admitting, sizing the
        // result bitmaps and converting have to run in this order.
        ASSERT_FALSE(expected.AdmitPicture(source));
        expected.ResizeResultBitmaps();
        expected.ConvertImage(Form1->ScrollBarBright->Position(), Form1->ScrollBarContrast->Position());
        EXPECT_EQ(ShownGrays(Form1->DestinationImage, 100, 50), Grays(expected.Destination, 100, 50))
            << move.Position;
        EXPECT_EQ(ShownGrays(Form2->BigImagePreview, 200, 100), Grays(expected.Preview, 200, 100))
            << move.Position;
    }
}

// The bitmap as the window system is given it: opaque 32-bit pixels.
QImage Displayed(const TBitmap& bitmap) {
    // This QImage only wraps the bitmap's memory, using its stride as the row length. The
    // conversion to another format makes a copy of its own, so the returned image doesn't depend
    // on the bitmap staying alive.
    return QImage(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Stride()), QImage::Format_BGR888)
        .convertToFormat(QImage::Format_RGB32);
}

// After every kind of change, with no event handled in between, each shown view's window holds its
// bitmap pixel for pixel: the source view too, also when the new picture has the old one's size
// and no view changes size.
TEST_F(MainWindowTest, EveryViewShowsItsBitmapAfterEveryChange) {
    CreateWindows();
    const std::string first = WritePicture("first.bmp", Ramp(240, 128));
    const std::string second = WritePicture("second.bmp", MixedPicture(240, 128));
    const std::string small = WritePicture("small.bmp", MixedPicture(96, 64));
    struct Change {
        const char* Name;
        std::function<void()> Make;
    };
    // The order matters, as each change works on the state the earlier ones left: the second
    // picture is reopened while dithering and invert are on. Pictures of equal size follow each
    // other so that a repaint can't come from a resize.
    const std::vector<Change> changes = {
        {"start-up", [] {}},
        {"a picture of another size", [&] { OpenPicture(first); }},
        {"a picture of the same size", [&] { OpenPicture(second); }},
        {"the first again, same size", [&] { OpenPicture(first); }},
        {"brightness", [] { Form1->ScrollBarBright->SetPosition(37); }},
        {"contrast", [] { Form1->ScrollBarContrast->SetPosition(160); }},
        {"2 colours", [] { Form1->Monochome2colors1->Click(); }},
        {"8 colours", [] { Form1->EnhancedGrayscale1->Click(); }},
        {"ordered", [] { Form1->OrderedBayer8x81->Click(); }},
        {"Floyd-Steinberg", [] { Form1->FloydSteinberg1->Click(); }},
        {"Atkinson", [] { Form1->Atkinson1->Click(); }},
        {"direct binary search", [] { Form1->Directbinarysearch1->Click(); }},
        {"invert", [] { Form1->Invert1->Click(); }},
        {"the second again, dithered and inverted", [&] { OpenPicture(second); }},
        {"a smaller picture", [&] { OpenPicture(small); }},
        {"invert back", [] { Form1->Invert1->Click(); }},
        {"no dithering", [] { Form1->None1->Click(); }},
    };
    Form1->Show();
    Form1->MagClick();
    // Handles the events of showing both windows, so what is checked afterwards comes from the
    // changes themselves.
    QApplication::processEvents();
    for (const Change& change : changes) {
        change.Make();
        ASSERT_TRUE(dialogs.Messages.empty()) << change.Name;
        for (const TImage* view : {Form1->SourceImage, Form1->DestinationImage, Form2->BigImagePreview}) {
            // Fetched after each change, since a change can replace or resize the picture.
            const TBitmap& bitmap = view->Picture();
            // With view and bitmap equal in size, the comparison below covers the whole view and
            // nothing besides.
            ASSERT_EQ(std::make_pair(view->Width(), view->Height()),
                      std::make_pair(bitmap.Width(), bitmap.Height()))
                << change.Name << ": " << view->Name;
            EXPECT_TRUE(WindowPixels(*view) == Displayed(bitmap)) << change.Name << ": " << view->Name;
        }
    }
    // The source view's bitmap is the picture last opened.
    TBitmap expected;
    // The small picture was the last one opened; the invert and dithering clicks after it must
    // leave the source untouched.
    expected.LoadFromFile(small);
    EXPECT_EQ(Form1->SourceImage->Picture(), expected);
}

TEST_F(MainWindowTest, InvertConvertsAgainAndRepaintsBothViews) {
    CreateWindows();
    // Both modes run in the same windows, so each pass has to end with invert off again for the
    // next to start from plain shades.
    for (const ModeCase mode :
         {ModeCase{&TForm1::StandardGrayscale1, 4}, ModeCase{&TForm1::EnhancedGrayscale1, 8}}) {
        (Form1->*mode.Item)->Click();
        const std::vector<std::uint8_t> levels = Form1->LevelData;
        const std::vector<int> shades = Grays(Form1->DestinationImage->Picture(), 128, 64);
        const std::vector<int> preview = Grays(Form2->BigImagePreview->Picture(), 256, 128);
        // The lightest shade of the mode, by integer division: 255 / 3 * 3 = 255 for 4 colours,
        // but 255 / 7 * 7 = 36 * 7 = 252 for 8. Mirroring 8-colour shades around 255 would be off
        // by 3.
        const int top = 255 / (mode.ColorCount - 1) * (mode.ColorCount - 1);

        Form1->Invert1->Click();
        EXPECT_TRUE(Form1->Invert1->Checked());
        EXPECT_TRUE(Form1->Inverted);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // Levels mirror within 0 to ColorCount - 1: with 4 colours level 0 becomes 3 and level
            // 1 becomes 2.
            ASSERT_EQ(Form1->LevelData[i], mode.ColorCount - 1 - levels[i]) << i;
        }
        std::vector<int> inverted = shades;
        for (int& shade : inverted) {
            // Does on shades what the check above does on levels: with 4 colours 85 becomes 170,
            // with 8 colours 36 becomes 216.
            shade = top - shade;
        }
        EXPECT_EQ(Grays(Form1->DestinationImage->Picture(), 128, 64), inverted);
        EXPECT_EQ(Rendered(Form1->DestinationImage, 128, 64), inverted) << "the view is repainted";
        std::vector<int> invertedPreview = preview;
        for (int& shade : invertedPreview) {
            shade = top - shade;
        }
        EXPECT_EQ(Rendered(Form2->BigImagePreview, 256, 128), invertedPreview);
        // It stays on through a mode change, and a second click turns it off again.
        (Form1->*mode.Item)->Click();
        // Clicking the mode again converts anew, and the result must still be the inverted one.
        EXPECT_EQ(Grays(Form1->DestinationImage->Picture(), 128, 64), inverted);
        Form1->Invert1->Click();
        EXPECT_FALSE(Form1->Invert1->Checked());
        EXPECT_FALSE(Form1->Inverted);
        // Switching off restores the exact levels, so inverting twice loses nothing.
        EXPECT_EQ(Form1->LevelData, levels);
        EXPECT_EQ(Rendered(Form1->DestinationImage, 128, 64), shades);
    }
}

TEST_F(MainWindowTest, SlidersStepAsDesignedAndEveryChangeConverts) {
    CreateWindows();
    QWidget* contrast = Form1->ScrollBarContrast->Widget();
    struct Step {
        Qt::Key Key;
        int Position;
    };
    // Arrows move the contrast by 2, page keys by 10.
    for (const Step& step : {Step{Qt::Key_Right, 102}, Step{Qt::Key_PageDown, 112}, Step{Qt::Key_Left, 110},
                             Step{Qt::Key_PageUp, 100}, Step{Qt::Key_PageUp, 90}}) {
        // Each key builds on the position before it, starting from 100: +2, +10, -2, -10, -10. The
        // 90 it ends on is what the contrast check at the end of the test expects.
        QTest::keyClick(contrast, step.Key);
        EXPECT_EQ(Form1->ScrollBarContrast->Position(), step.Position);
    }
    QWidget* bright = Form1->ScrollBarBright->Widget();
    QTest::keyClick(bright, Qt::Key_Right);
    EXPECT_EQ(Form1->ScrollBarBright->Position(), 1);
    QTest::keyClick(bright, Qt::Key_PageDown);
    // Brightness moves by 1 with an arrow and by 5 with a page key, so 0 goes to 1 and then to 6.
    EXPECT_EQ(Form1->ScrollBarBright->Position(), 6);

    // Positions set from code convert too: full brightness gives white, none black.
    Form1->ScrollBarBright->SetPosition(255);
    // Contrast is still at 90 here, and full brightness has to drive every pixel to white all the
    // same.
    EXPECT_EQ(ShadesOf(Form1->DestinationImage->Picture()), std::set<int>{255});
    EXPECT_EQ(ShadesOf(Form2->BigImagePreview->Picture()), std::set<int>{255});
    Form1->ScrollBarBright->SetPosition(-255);
    EXPECT_EQ(ShadesOf(Form1->DestinationImage->Picture()), std::set<int>{0});
    EXPECT_EQ(Rendered(Form1->DestinationImage, 128, 64), std::vector<int>(128 * 64, 0));
    // Opening a picture keeps brightness, contrast and mode.
    OpenPicture(WritePicture("next.bmp", Ramp(100, 50)));
    EXPECT_EQ(Form1->ScrollBarBright->Position(), -255);
    EXPECT_EQ(Form1->ScrollBarContrast->Position(), 90);
    // The new picture comes out all black, so it was converted with the kept brightness and not
    // with 0.
    EXPECT_EQ(ShadesOf(Form1->DestinationImage->Picture()), std::set<int>{0});
}

// A dithering menu item and the DitherMode value that clicking it must set.
struct DitherCase {
    TMenuItem* TForm1::*Item;
    TDitherMode Mode;
};

TEST_F(MainWindowTest, DitheringIsARadioChoiceThatConvertsAgainAndRepaintsBothViews) {
    CreateWindows();
    EXPECT_EQ(Form1->Dithering1->Caption(), "Dithering");
    const std::vector<std::pair<TMenuItem * TForm1::*, std::string>> captions = {
        {&TForm1::None1, "None"},
        {&TForm1::OrderedBayer8x81, "Ordered (Bayer 8 x 8)"},
        {&TForm1::FloydSteinberg1, "Floyd-Steinberg"},
        {&TForm1::Atkinson1, "Atkinson"},
        {&TForm1::Directbinarysearch1, "Direct binary search"},
    };
    for (const auto& [item, caption] : captions) {
        EXPECT_EQ((Form1->*item)->Caption(), caption);
        EXPECT_TRUE((Form1->*item)->RadioItem()) << caption;
        // Only "None" is checked at the start; comparing member pointers tells which entry of the
        // table that is.
        EXPECT_EQ((Form1->*item)->Checked(), item == &TForm1::None1) << caption;
    }
    EXPECT_EQ(Form1->DitherMode, TDitherMode::None);
    // The image modes stay check items of their own choice.
    EXPECT_FALSE(Form1->StandardGrayscale1->RadioItem());

    OpenPicture(WritePicture("photo.bmp", Ramp(100, 50)));
    Form1->Show();
    Form1->MagClick();
    const std::vector<DitherCase> modes = {
        {&TForm1::OrderedBayer8x81, TDitherMode::Ordered},
        {&TForm1::FloydSteinberg1, TDitherMode::FloydSteinberg},
        {&TForm1::Atkinson1, TDitherMode::Atkinson},
        {&TForm1::Directbinarysearch1, TDitherMode::Dbs},
        {&TForm1::Directbinarysearch1, TDitherMode::Dbs}, // already checked
        {&TForm1::None1, TDitherMode::None},
    };
    // The distinct LevelData results, in the order they first appear.
    std::vector<std::vector<std::uint8_t>> results;
    for (const DitherCase& mode : modes) {
        (Form1->*mode.Item)->Click();
        for (const auto& [item, caption] : captions) {
            EXPECT_EQ((Form1->*item)->Checked(), item == mode.Item) << caption;
        }
        EXPECT_EQ(Form1->DitherMode, mode.Mode);

        // What the conversion in this mode gives, from the same picture and sliders.
        TConversionState expected;
        // The reference needs the window's colour count and dithering mode before ConvertImage
        // runs, since both decide the levels.
        expected.ColorCount = Form1->ColorCount;
        expected.DitherMode = mode.Mode;
        TBitmap source = Form1->SourceImage->Picture();
        ASSERT_FALSE(expected.AdmitPicture(source));
        expected.ResizeResultBitmaps();
        expected.ConvertImage(Form1->ScrollBarBright->Position(), Form1->ScrollBarContrast->Position());
        EXPECT_EQ(Form1->LevelData, expected.LevelData) << DitherModeName(mode.Mode);
        EXPECT_EQ(Form1->DestinationImage->Picture(), expected.Destination);
        EXPECT_EQ(Form2->BigImagePreview->Picture(), expected.Preview);
        EXPECT_EQ(Rendered(Form1->DestinationImage, 100, 50), Grays(expected.Destination, 100, 50));
        EXPECT_EQ(Rendered(Form2->BigImagePreview, 200, 100), Grays(expected.Preview, 200, 100));
        // The export reads LevelData: each level is the darkness of the shade the views show.
        const std::vector<int> shown = Grays(Form1->DestinationImage->Picture(), 100, 50);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Levels count darkness while ShadeOf counts from the dark end, hence the reversal:
            // with 4 colours level 3 must show as ShadeOf(0, 4) and level 0 as ShadeOf(3, 4).
            ASSERT_EQ(shown[i], ShadeOf(Form1->ColorCount - 1 - Form1->LevelData[i], Form1->ColorCount)) << i;
        }
        // Whole vectors are compared, so the second click on direct binary search adds no entry as
        // long as it gives the same levels again.
        if (std::find(results.begin(), results.end(), Form1->LevelData) == results.end()) {
            results.push_back(Form1->LevelData);
        }
    }
    // Six clicks on five different modes. Fewer results would mean that two modes convert alike,
    // more that the repeated click gave something new.
    EXPECT_EQ(results.size(), 5u) << "every mode gives its own levels";

    // The mode stays through slider moves and image-mode changes.
    Form1->FloydSteinberg1->Click();
    // The mode change and the slider move each convert again, and either could drop the dithering
    // choice.
    Form1->EnhancedGrayscale1->Click();
    Form1->ScrollBarBright->SetPosition(-30);
    TConversionState expected;
    expected.ColorCount = 8;
    expected.DitherMode = TDitherMode::FloydSteinberg;
    TBitmap source = Form1->SourceImage->Picture();
    ASSERT_FALSE(expected.AdmitPicture(source));
    expected.ResizeResultBitmaps();
    // Contrast was never moved in this test, so it is still at its starting 100.
    expected.ConvertImage(-30, 100);
    EXPECT_EQ(Form1->LevelData, expected.LevelData);
    EXPECT_EQ(Form1->DestinationImage->Picture(), expected.Destination);
    EXPECT_TRUE(Form1->FloydSteinberg1->Checked());
}

TEST_F(MainWindowTest, ExitClosesTheMainWindow) {
    CreateWindows();
    Form1->Show();
    // Without this, the check after the click would also pass for a window that had never been
    // shown.
    ASSERT_TRUE(Form1->Visible());
    Form1->Exit1->Click();
    EXPECT_FALSE(Form1->Visible());
}

} // namespace
} // namespace dithora::test
