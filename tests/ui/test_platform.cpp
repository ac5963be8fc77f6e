// The form-library stand-in on its own: the guard round every handler, form creation, events fired
// from code, the file filter conversion.

#include "picture_files.h"
#include "ui_fixture.h"

#include "platform/file_filter.h"
#include "platform/form_style.h"
#include "platform/image.h"
#include "platform/picture_preview.h"
#include "platform/resource_image.h"
#include "platform/scroll_bar.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStyleFactory>
#include <QTest>

#include <memory>
#include <new>
#include <string>

namespace dithora::test {
namespace {

using PlatformTest = UiTest;

// Text comes in pairs split at the bars, description then patterns, and each pair gives one
// filter: the patterns follow the description in brackets, so a description that already names its
// pattern shows it twice.
TEST(FileFilter, BecomesQtNameFiltersThatListEveryFileForStarDotStar) {
    EXPECT_EQ(QtNameFilters("Bitmaps (*.bmp)|*.bmp|All (*.*)|*.*"),
              (std::vector<std::string>{"Bitmaps (*.bmp) (*.bmp)", "All (*.*) (*)"}));
    EXPECT_EQ(QtNameFilters("Asm Files (*.asm)|*.asm"),
              (std::vector<std::string>{"Asm Files (*.asm) (*.asm)"}));
    // Semicolons between patterns turn into spaces, the separator Qt expects inside the brackets.
    EXPECT_EQ(QtNameFilters("Pictures|*.bmp;*.dib"), (std::vector<std::string>{"Pictures (*.bmp *.dib)"}));
    EXPECT_TRUE(QtNameFilters("").empty());
    // A description with no pattern after it makes no filter at all, not one with empty brackets.
    EXPECT_TRUE(QtNameFilters("dangling description").empty());
}

TEST_F(PlatformTest, OpenDialogPreviewShowsEveryPictureFormat) {
    test::WritePngFile(PathOf("p.png"), 30, 20, PNG_COLOR_TYPE_GRAY, 8,
                       std::vector<test::Samples>(20, test::Samples(30, 90)));
    test::JpegSpec jpeg;
    jpeg.Width = 40;
    test::WriteJpegFile(PathOf("p.jpg"), jpeg, [](int, int, int) { return std::uint8_t{200}; });
    // The 84 is 12 x 7, one colour index for each pixel of the frame; index 1 is the white entry.
    test::WriteGifFile(PathOf("p.gif"), 12, 7, {0x000000, 0xFFFFFF},
                       {test::GifFrame{0, 0, 12, 7, false, -1, std::vector<std::uint8_t>(84, 1)}});
    const std::string bmp = WritePicture("p.bmp", Ramp(50, 10));
    const std::string text = WriteBytes("p.txt", "not a picture");
    struct Case {
        std::string Path;
        QString Size; // the tooltip, or empty for no picture
    };
    // Only the width of the JPEG was set above, so the 16 in its expected size is the height its
    // spec starts with. The text file must fall back to the "(None)" label.
    for (const Case& c : {Case{PathOf("p.png"), "30 x 20"}, Case{PathOf("p.jpg"), "40 x 16"},
                          Case{PathOf("p.gif"), "12 x 7"}, Case{bmp, "50 x 10"}, Case{text, ""}}) {
        QLabel preview;
        // The label is larger than each of the pictures, so the pixmap can be expected at the
        // picture's own width and not scaled down.
        preview.resize(200, 200);
        ShowPicturePreview(preview, QString::fromStdString(c.Path));
        if (c.Size.isEmpty()) {
            EXPECT_TRUE(preview.pixmap().isNull()) << c.Path;
            EXPECT_EQ(preview.text(), "(None)");
        } else {
            EXPECT_FALSE(preview.pixmap().isNull()) << c.Path;
            // Takes the part before the first space as the width: "30 x 20" gives 30.
            EXPECT_EQ(preview.pixmap().width(), c.Size.section(' ', 0, 0).toInt()) << c.Path;
            EXPECT_EQ(preview.toolTip(), c.Size) << c.Path;
        }
    }
}

TEST_F(PlatformTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    TForm form(*app);
    auto* button = new TButton(&form);
    auto* bar = new TScrollBar(&form);
    button->SetModalResult(mrOk);
    int afterThrow = 0;
    // The exception must not travel out through Qt's event delivery; it has to end at the guard
    // round the handler, which reports it and lets the click finish.
    button->OnClick = [&afterThrow] {
        throw EReadError();
        ++afterThrow; // never reached: the handler stops at the exception
    };
    int changes = 0;
    bar->OnChange = [&changes] {
        ++changes;
        throw std::bad_alloc();
    };
    // Starts at a value that is not mrOk, so a script that never ran fails the check below.
    int result = -1;
    // The script runs while ShowModal is in progress, which is the only time the click can end the
    // modal run, and it reads the result right after the click.
    dialogs.ModalScripts.push_back([&](TForm& shown) {
        QTest::mouseClick(button->Widget(), Qt::LeftButton);
        result = shown.ModalResult();
    });
    form.ShowModal();
    EXPECT_EQ(result, mrOk); // the button still closed its form
    EXPECT_EQ(afterThrow, 0);

    // Changed between the two errors: the first message must carry the old title and the second
    // the new one, so the title has to be read when the error is shown.
    app->Title = "Another title";
    bar->SetPosition(7);
    // The position is stored although the handler threw: a failing handler does not undo the
    // change that called it.
    EXPECT_EQ(bar->Position(), 7);
    EXPECT_EQ(changes, 1);
    // The text of bad_alloc differs between standard libraries, so the expected message is asked
    // from the library itself.
    EXPECT_EQ(dialogs.Errors, (std::vector<Shown>{{"Stream read error", "Dithora"},
                                                  {std::bad_alloc().what(), "Another title"}}));
    // Still working afterwards.
    bar->OnChange = [&changes] { ++changes; };
    // Must differ from the 7 set above, or no change would fire and the count would stay at 1.
    bar->SetPosition(8);
    EXPECT_EQ(changes, 2);
}

TEST_F(PlatformTest, EventsFireOnEveryChangeFromCodeAndNotWithoutOne) {
    TForm form(*app);
    auto* bar = new TScrollBar(&form);
    auto* box = new TCheckBox(&form);
    auto* group = new TRadioGroup(&form);
    int barChanges = 0;
    int boxClicks = 0;
    int groupClicks = 0;
    bar->OnChange = [&] { ++barChanges; };
    box->OnClick = [&] { ++boxClicks; };
    group->OnClick = [&] { ++groupClicks; };
    group->SetItems({"a", "b", "c"});
    // Filling a radio group selects nothing, unlike the drop-down list in the next test, which
    // goes to its first item.
    EXPECT_EQ(group->ItemIndex(), -1);

    // Five calls but three changes: to 5, to 6 and to 50. Setting the position the bar already has
    // is silent.
    for (int position : {5, 5, 6, 50, 50}) {
        bar->SetPosition(position);
    }
    EXPECT_EQ(barChanges, 3);
    bar->SetPosition(1000); // beyond Max: stops at Max, one change
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(barChanges, 4);

    // Fires for on, off and on again, while the repeated true is silent. The box ends checked, so
    // the mouse click below has to clear it.
    for (bool checked : {true, true, false, true}) {
        box->SetChecked(checked);
    }
    EXPECT_EQ(boxClicks, 3);
    box->SetCaption("box");
    // Gives the box a known size, so that the point (6, 10) clicked next falls on it, halfway down
    // its 20 pixels.
    box->SetBounds(0, 0, 80, 20);
    QTest::mouseClick(box->Widget(), Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(boxClicks, 4);

    // Counts two: from no item to 1, then from 1 to 2.
    for (int index : {1, 1, 2}) {
        group->SetItemIndex(index);
    }
    EXPECT_EQ(groupClicks, 2);
    EXPECT_EQ(group->ItemIndex(), 2);
    // Clearing the selection is checked by its index alone; the click count after it is left open.
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(PlatformTest, DropDownListFiresOnEveryChangeButNotWhenItsItemsAreSet) {
    TForm form(*app);
    auto* choice = new TComboBox(&form);
    int choiceChanges = 0;
    choice->OnChange = [&] { ++choiceChanges; };
    choice->SetItems({"a", "b", "c"});
    // The list selects its first item by itself when filled, and the handler is already attached
    // here, so the zero below proves that this selection is silent.
    EXPECT_EQ(choice->ItemIndex(), 0);
    EXPECT_EQ(choiceChanges, 0);
    // Three changes, to 1, to 2 and back to 0. Ending on 0 is what lets the Down key below arrive
    // at item 1.
    for (int index : {1, 1, 2, 0}) {
        choice->SetItemIndex(index);
    }
    EXPECT_EQ(choiceChanges, 3);
    choice->SetBounds(0, 30, 80, 22);
    choice->Widget()->setFocus();
    // A choice made by key must reach the same handler as one made from code.
    QTest::keyClick(choice->Widget(), Qt::Key_Down);
    EXPECT_EQ(choice->ItemIndex(), 1);
    EXPECT_EQ(choiceChanges, 4);
}

// A paint of part of an image control writes that part of the window and nothing else: after the
// picture changes, each paint due over a rectangle leaves the new pixels inside it and the old ones
// around it, whatever the rectangle's place (edges, a single pixel, the whole).
TEST_F(PlatformTest, ImageControlRepaintsExactlyWhereThePaintIsDue) {
    CreateWindows();
    Form1->Show();
    QApplication::processEvents();
    TImage* image = Form1->SourceImage;
    // Green and red encode the column and the row, so a pixel drawn in the wrong place shows up,
    // while blue alone tells the old picture from the new. The largest values, 5 x 36 = 180 and 20
    // x 8 = 160, still fit a byte.
    const auto painted = [](std::uint8_t blue) {
        TBitmap bitmap(37, 9);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 37; ++x) {
                std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
                p[0] = blue;
                p[1] = static_cast<std::uint8_t>(5 * x);
                p[2] = static_cast<std::uint8_t>(20 * y);
            }
        }
        return bitmap;
    };
    // Not const, because the control is given its address and the loop changes the picture by
    // assigning to this same object.
    TBitmap before = painted(10);
    const TBitmap after = painted(200);
    image->Show(&before);
    image->Repaint();
    // An inner part, the first pixel, a part touching the right and bottom edges, the last pixel
    // and the whole 37 x 9 picture.
    for (const QRect due :
         {QRect(3, 2, 7, 5), QRect(0, 0, 1, 1), QRect(30, 4, 7, 5), QRect(36, 8, 1, 1), QRect(0, 0, 37, 9)}) {
        // Each round first puts the old picture back over the whole control; otherwise new pixels
        // from the round before would remain outside the rectangle.
        before = painted(10);
        image->Repaint();
        // Changes the bitmap without telling the control, so the window keeps the old pixels until
        // the paint on the next line.
        before = after;
        // Qt's repaint paints before it returns, so the window can be read at once with no event
        // loop run between.
        image->Widget()->repaint(due);
        const QImage shown = WindowPixels(*image);
        bool exact = true;
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 37; ++x) {
                // For the rectangle at (3, 2) sized 7 x 5, pixel (9, 6) is the last inside and
                // must be new, while (10, 6) must still be old.
                const std::uint8_t blue = due.contains(x, y) ? 200 : 10;
                exact = exact && shown.pixel(x, y) == qRgb(20 * y, 5 * x, blue);
            }
        }
        EXPECT_TRUE(exact) << due.x() << "," << due.y() << " " << due.width() << " x " << due.height();
    }
    // The control must let go of the local bitmap before it is destroyed at the end of this test.
    image->Show(&Form1->Source);
}

// After a change of position the window must be shown what painting the whole bar gives, whatever
// the move: a step smaller than a pixel, long jumps, onto and off the ends, a move while hidden. The
// style paints every pixel of the bar: rendered over a transparent image, no pixel stays see-through.
TEST_F(PlatformTest, ScrollBarShowsAfterEveryChangeWhatAWholePaintGives) {
    TForm form(*app);
    form.SetClientSize(200, 40);
    auto* bar = new TScrollBar(&form);
    // The range set below has 510 steps over at most 169 pixels, about a third of a pixel each, so
    // a single step can leave the slider where it was drawn.
    bar->SetBounds(8, 10, 169, 17);
    bar->SetMin(-255);
    bar->SetMax(255);
    bar->SetLargeChange(5);
    form.Show();
    QApplication::processEvents();
    QWidget* widget = bar->Widget();
    const auto whole = [widget] {
        QImage image(widget->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // DrawChildren without the window background flag leaves any pixel the style does not
        // paint at alpha 0, which the opacity check below then finds.
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    struct Move {
        int Position;
        bool WhileHidden;
    };
    // The order matters, since each move starts where the one before ended: 1 to 2 is less than a
    // pixel, -10 to 255 a long jump onto the end, and 255 to 254 a small step off it.
    for (const Move move : {Move{1, false}, Move{2, false}, Move{12, false}, Move{-10, false},
                            Move{255, false}, Move{254, false}, Move{-255, false}, Move{-254, false},
                            Move{100, false}, Move{-100, true}, Move{-90, false}, Move{0, false}}) {
        if (move.WhileHidden) {
            form.Hide();
        }
        bar->SetPosition(move.Position);
        // Shown again before the comparison, so the window has to catch up with a position it
        // never painted.
        if (move.WhileHidden) {
            form.Show();
        }
        // Lets the paint caused by the move reach the window before its pixels are compared.
        QApplication::processEvents();
        const QImage painted = whole();
        bool opaque = true;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                opaque = opaque && qAlpha(painted.pixel(x, y)) == 255;
            }
        }
        EXPECT_TRUE(opaque) << move.Position;
        // Images of different formats never compare equal in Qt, hence the conversion; it loses
        // nothing once the pixels are known to be opaque.
        EXPECT_EQ(WindowPixels(*bar), painted.convertToFormat(QImage::Format_RGB32)) << move.Position;
    }
}

// Records during its own construction whether the static pointer already names it. Assigning the
// pointer only after the constructor returned would leave SawItself false.
class SelfNamingForm : public TForm {
public:
    static SelfNamingForm* Instance;
    static bool SawItself;
    explicit SelfNamingForm(TApplication& application) : TForm(application) { SawItself = Instance == this; }
};
SelfNamingForm* SelfNamingForm::Instance = nullptr;
bool SelfNamingForm::SawItself = false;

// Fails halfway through construction, after a child control exists, so the base form is torn down
// with a button attached.
class FailingForm : public TForm {
public:
    static FailingForm* Instance;
    explicit FailingForm(TApplication& application) : TForm(application) {
        new TButton(this);
        throw EFOpenError("x.bmp");
    }
};
FailingForm* FailingForm::Instance = nullptr;

TEST_F(PlatformTest, CreateFormSetsTheReferenceBeforeTheConstructorRuns) {
    // The pointer is passed by reference, which lets CreateForm fill it before the constructor
    // runs. The first form created this way becomes the main form.
    app->CreateForm(SelfNamingForm::Instance);
    EXPECT_TRUE(SelfNamingForm::SawItself);
    EXPECT_EQ(app->MainForm(), SelfNamingForm::Instance);

    // The exception passes through to the caller, the pointer set early is put back to null, and
    // the failed form does not replace the main form.
    EXPECT_THROW(app->CreateForm(FailingForm::Instance), EFOpenError);
    EXPECT_EQ(FailingForm::Instance, nullptr);
    EXPECT_EQ(app->MainForm(), SelfNamingForm::Instance);
    // The static outlives the test, so it must not keep the address of this test's form.
    SelfNamingForm::Instance = nullptr;
}

} // namespace
} // namespace dithora::test

namespace dithora::test {
namespace {

// The Qt side of the seam: a real modal run inside the message loop, ended by the button's result.
TEST_F(PlatformTest, RealModalRunEndsWithTheResultOfTheButtonPressed) {
    TForm form(*app);
    auto* ok = new TButton(&form);
    ok->SetModalResult(mrOk);
    auto* cancel = new TButton(&form);
    cancel->OnClick = [&form] { form.Close(); };
    QtDialogHost qt;
    // Posted before ShowModal because that call does not return until the form closes; the click
    // can only arrive from the loop running inside it.
    app->Post([ok] { ok->Click(); }, 10);
    EXPECT_EQ(qt.ShowModal(form), mrOk);
    EXPECT_FALSE(form.Visible());
    app->Post([cancel] { cancel->Click(); }, 10);
    // This button has no modal result and merely closes the form, so the run ends with mrNone,
    // which also shows that mrOk from the first run is not carried over.
    EXPECT_EQ(qt.ShowModal(form), mrNone);
    EXPECT_FALSE(form.Visible());
}

// An image control paints exactly the bitmap's colours, at widths whose rows end on and off a 4-byte
// boundary, and shows each change once repainted: a pixel written, a resize, another picture moved in.
TEST_F(PlatformTest, ImageControlPaintsTheBitmapAsItIsNow) {
    // Compares a fresh grab of the control with the picture it holds at that moment and reports
    // the first pixel that differs. Bitmap bytes run blue, green, red, so they are passed to qRgb
    // in reverse.
    const auto shown = [](TImage* image) {
        const QImage grabbed = image->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB888);
        const TBitmap& picture = image->Picture();
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const std::uint8_t* p = picture.ScanLine(y) + 3 * x;
                if (grabbed.pixel(x, y) != qRgb(p[2], p[1], p[0])) {
                    return testing::AssertionFailure() << "pixel " << x << "," << y;
                }
            }
        }
        return testing::AssertionSuccess();
    };
    CreateWindows();
    TImage* image = Form1->SourceImage;
    // Rows of 3, 9, 12, 15 and 99 bytes: only the width of 4 ends on a 4-byte boundary.
    for (const int width : {1, 3, 4, 5, 33}) {
        TBitmap bitmap(width, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
                p[0] = static_cast<std::uint8_t>(10 + x);
                p[1] = static_cast<std::uint8_t>(100 + y);
                p[2] = static_cast<std::uint8_t>(200 + x + y);
            }
        }
        image->Show(&bitmap);
        EXPECT_TRUE(shown(image)) << width;
        EXPECT_TRUE(shown(image)) << width << ", painted again unchanged";

        // The red byte of the last pixel in the last row: at width 5 this is index 14, going from
        // 206 to 7.
        bitmap.ScanLine(2)[3 * (width - 1) + 2] = 7;
        image->Repaint();
        EXPECT_TRUE(shown(image)) << width << ", a pixel written";
        // One column more and one row fewer, so row length and height both change; width 3 becomes
        // 4 and moves onto the 4-byte boundary.
        bitmap.SetSize(width + 1, 2);
        image->Repaint();
        EXPECT_TRUE(shown(image)) << width << ", resized";
        TBitmap next(2, 2);
        // Index 4 is the green byte of the second pixel, 3 x 1 + 1.
        next.ScanLine(1)[4] = 255;
        // The control still points at the same bitmap object, whose size and pixels have been
        // replaced under it.
        bitmap = std::move(next);
        image->Repaint();
        EXPECT_TRUE(shown(image)) << width << ", another picture moved in";
        // The bitmap dies at the end of each round, so the control is pointed back at the form's
        // own picture first.
        image->Show(&Form1->Source);
    }
}

// The start-up's own readers of the compiled-in pictures and of the overflow arrow give what Qt's
// image reader and Fusion give.
TEST_F(PlatformTest, ResourcePicturesAndTheOverflowArrowMatchQtsOwn) {
    for (const std::string name : {"dithora.xpm", "export.xpm", "magnifier.xpm"}) {
        const QImage expected(QString::fromStdString(":/dithora/" + name));
        ASSERT_FALSE(expected.isNull()) << name;
        const QImage read = ReadResourceImage(name);
        // Both sides are brought to one format, since Qt's comparison also takes the format into
        // account.
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32))
            << name;
        // Asked for at the picture's own size, so no scaling can blur the comparison.
        EXPECT_EQ(ResourceIcon(name).pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32))
            << name;
    }
    // An unknown name gives a null image and does not throw.
    EXPECT_TRUE(ReadResourceImage("missing.xpm").isNull());

    const FormStyle style;
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget widget;
    for (const QStyle::StandardPixmap arrow :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            // The direction reaches the style only through the widget passed to standardIcon, so
            // it is set before either icon is asked for.
            widget.setLayoutDirection(direction);
            const QIcon expected = fusion->standardIcon(arrow, nullptr, &widget);
            const QIcon deferred = style.standardIcon(arrow, nullptr, &widget);
            ASSERT_FALSE(deferred.isNull());
            EXPECT_EQ(deferred.availableSizes(), expected.availableSizes());
            for (const int size : {8, 16, 32}) {
                EXPECT_EQ(deferred.actualSize(QSize(size, size)), expected.actualSize(QSize(size, size)));
                // Sizes alone could agree while the arrow is drawn differently, so the pixels are
                // compared too, at each size and direction.
                EXPECT_EQ(deferred.pixmap(size).toImage(), expected.pixmap(size).toImage())
                    << arrow << " at " << size;
            }
        }
    }
}

} // namespace
} // namespace dithora::test
