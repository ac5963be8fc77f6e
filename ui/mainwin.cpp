/*
 * Builds the main window and joins its menus, sliders and file drops to one conversion path. A new
 * picture is loaded beside the current one, admitted and only then shown, so a failure leaves the
 * current one in place. Image mode, dithering, inversion and the sliders convert the held picture
 * again and repaint the views, while a screen or placement choice loads the file again. The
 * handlers reach the other windows through the globals Form2 and ExportForm, so RunProgram creates
 * all three forms before it starts the message loop.
 */
#include "ui/mainwin.h"

#include "file_writing/escape.h"
#include "pictures/vcl_errors.h"
#include "platform/clipboard.h"
#include "ui/ExportWin.h"
#include "ui/PlaceWin.h"
#include "ui/ScreenGraysWin.h"
#include "ui/ScreenSizeWin.h"
#include "ui/bigbox.h"
#include "ui/load_failure.h"
#include "ui/startup_picture.h"

#include <exception>
#include <filesystem>
#include <initializer_list>
#include <utility>

namespace dithora {

// RunProgram hands this pointer to CreateForm; the open posted there for a picture named on the
// command line goes through it.
TForm1* Form1 = nullptr;

namespace {
const TFont HeadingFont{"Arial", -13, true};
// The picture size the form's layout is drawn for.
constexpr int DesignedWidth = 128;
constexpr int DesignedHeight = 64;
constexpr std::string_view ProgramNameText = "Dithora v1.1";
} // namespace

// Controls are made and given their starting values first, handlers are attached next, and
// DoCreate comes last. A handler attached earlier could run against controls that don't exist yet.
TForm1::TForm1(TApplication& application) : TForm(application) {
    Name = "Form1";
    SetCaption("Dithora");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetPosition(TPosition::poDefault);
    SetFont(TFont{"MS Sans Serif", -11, false});
    SetIcon("dithora.xpm");

    Menu = new TMainMenu(*this);
    File1 = Menu->Add("&File");
    Open1 = File1->Add("&Open...");
    Open1->SetShortCut("Ctrl+O");
    N2 = File1->Add("-");
    Export1 = File1->Add("&Export");
    Export1->SetShortCut("Ctrl+E");
    ExportOptions1 = File1->Add("Export O&ptions...");
    SaveAsCommandLine1 = File1->Add("Save As Command &Line");
    N1 = File1->Add("-");
    Exit1 = File1->Add("E&xit");
    Exit1->SetShortCut("Ctrl+Q");
    Image1 = Menu->Add("Image");
    ImageMdde1 = Image1->Add("Image Mode");
    Monochome2colors1 = ImageMdde1->Add("Monochome (2 colors)");
    StandardGrayscale1 = ImageMdde1->Add("Standard Grayscale (4 colors)");
    EnhancedGrayscale1 = ImageMdde1->Add("Enhanced Grayscale (8 colors)");
    N3 = ImageMdde1->Add("-");
    Grays3Levels1 = ImageMdde1->Add("3 Gray Levels");
    Grays5Levels1 = ImageMdde1->Add("5 Gray Levels");
    Grays6Levels1 = ImageMdde1->Add("6 Gray Levels");
    Grays7Levels1 = ImageMdde1->Add("7 Gray Levels");
    StandardGrayscale1->SetChecked(true);
    Dithering1 = Image1->Add("Dithering");
    None1 = Dithering1->Add("None");
    OrderedBayer8x81 = Dithering1->Add("Ordered (Bayer 8 x 8)");
    FloydSteinberg1 = Dithering1->Add("Floyd-Steinberg");
    Atkinson1 = Dithering1->Add("Atkinson");
    Directbinarysearch1 = Dithering1->Add("Direct binary search");
    for (TMenuItem* item : {None1, OrderedBayer8x81, FloydSteinberg1, Atkinson1, Directbinarysearch1}) {
        item->SetRadioItem(true);
    }
    None1->SetChecked(true);
    Invert1 = Image1->Add("Invert");
    Screen1 = Image1->Add("Screen");
    Screen96x641 = Screen1->Add("96 x 64");
    Screen128x641 = Screen1->Add("128 x 64");
    Screen160x1001 = Screen1->Add("160 x 100");
    Screen240x1281 = Screen1->Add("240 x 128");
    ScreenCustom1 = Screen1->Add("Custom...");
    for (TMenuItem* item : {Screen96x641, Screen128x641, Screen160x1001, Screen240x1281, ScreenCustom1}) {
        item->SetRadioItem(true);
    }
    Screen240x1281->SetChecked(true);
    PlacePicture1 = Image1->Add("Place picture...");
    ScreenGrays1 = Image1->Add("Screen grays...");
    SetMenu(Menu);
    SetClientSize(565, 311);

    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->SetFont(HeadingFont);
    Label1->SetCaption("Source");
    Label1->SetBounds(16, 14, 45, 16);
    Label2 = new TLabel(this);
    Label2->Name = "Label2";
    Label2->SetFont(HeadingFont);
    Label2->SetCaption("Destination");
    Label2->SetBounds(264, 14, 71, 16);

    Shape2 = new TShape(this);
    Shape2->Name = "Shape2";
    // One pixel larger than SourceImage on each side: 130 x 66 at 15, 31 around 128 x 64 at 16,
    // 32. ShowAdmittedPicture keeps this margin when the picture's size changes.
    Shape2->SetBounds(15, 31, 130, 66);
    SourceImage = new TImage(this);
    SourceImage->Name = "SourceImage";
    SourceImage->SetBounds(16, 32, 128, 64);
    Shape1 = new TShape(this);
    Shape1->Name = "Shape1";
    Shape1->SetBounds(263, 31, 130, 66);
    DestinationImage = new TImage(this);
    DestinationImage->Name = "DestinationImage";
    DestinationImage->SetBounds(264, 32, 128, 64);

    // The magnifier picture is 32 x 32; the control shows its top-left 22 x 25 pixels.
    MagGlassImage = new TImage(this);
    MagGlassImage->Name = "MagGlassImage";
    MagGlassImage->SetBounds(400, 46, 22, 25);
    MagGlassImage->LoadPictureResource("magnifier.xpm");

    // Only the bevel's bottom line falls inside the client area: a rule under the menu bar.
    Bevel1 = new TBevel(this);
    Bevel1->Name = "Bevel1";
    Bevel1->SetBounds(0, -8, 545, 10);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->SetCaption("Controls");
    GroupBox1->SetBounds(0, 200, 185, 89);
    // The labels belong to the group box and are placed from its corner, while the scroll bars
    // belong to the form. Top 16 in a box at 200 is 216 on the form, just above the bar at 232.
    Label4 = new TLabel(GroupBox1);
    Label4->Name = "Label4";
    Label4->SetCaption("Brightness");
    Label4->SetLeft(69);
    Label4->SetTop(16);
    Label3 = new TLabel(GroupBox1);
    Label3->Name = "Label3";
    Label3->SetCaption("Contrast");
    Label3->SetLeft(72);
    Label3->SetTop(53);

    // The scroll bars lie over the lower part of the group box, each under its label. Their handlers
    // are attached after the ranges are set: narrowing a range moves the position.
    ScrollBarBright = new TScrollBar(this);
    ScrollBarBright->Name = "ScrollBarBright";
    ScrollBarBright->SetBounds(8, 232, 169, 17);
    ScrollBarBright->SetMin(-255);
    ScrollBarBright->SetMax(255);
    ScrollBarBright->SetPosition(0);
    ScrollBarBright->SetSmallChange(1);
    ScrollBarBright->SetLargeChange(5);
    ScrollBarBright->SetPageSize(0);
    ScrollBarContrast = new TScrollBar(this);
    ScrollBarContrast->Name = "ScrollBarContrast";
    ScrollBarContrast->SetBounds(9, 268, 168, 16);
    // Contrast runs from 80 to 200 and starts at 100, the same value a DesktopExport has by
    // default. ConvertImage passes the position on as it is.
    ScrollBarContrast->SetMin(80);
    ScrollBarContrast->SetMax(200);
    ScrollBarContrast->SetPosition(100);
    ScrollBarContrast->SetSmallChange(2);
    ScrollBarContrast->SetLargeChange(10);
    ScrollBarContrast->SetPageSize(0);
    // Right of each caption, in the group box's free room above each slider.
    LabelBrightValue = new TLabel(GroupBox1);
    LabelBrightValue->Name = "LabelBrightValue";
    LabelBrightValue->SetLeft(136);
    LabelBrightValue->SetTop(16);
    LabelContrastValue = new TLabel(GroupBox1);
    LabelContrastValue->Name = "LabelContrastValue";
    LabelContrastValue->SetLeft(136);
    LabelContrastValue->SetTop(53);
    // The OnChange handlers aren't attached yet, so setting the positions above has not filled the
    // value labels.
    ShowSliderValues();
    ScrollBarBright->SetTabOrder(0);
    ScrollBarContrast->SetTabOrder(1);
    GroupBox1->SetTabOrder(2);

    DH_StatusBar = new TStatusBar(this);
    DH_StatusBar->Name = "DH_StatusBar";
    // Top 288 plus height 23 is 311, the client height set above, so the bar ends at the window's
    // bottom edge.
    DH_StatusBar->SetBounds(0, 288, 565, 23);
    DH_StatusBar->AddPanel(55, TAlignment::taCenter);
    DH_StatusBar->AddPanel(50, TAlignment::taLeftJustify, std::string(ProgramNameText));

    DH_DialogBox = new TOpenPictureDialog(*this);
    DH_DialogBox->Name = "DH_DialogBox";
    DH_DialogBox->Filter = OpenPictureFilter;
    DH_DialogBox->FilterIndex = 0;

    Open1->OnClick = [this] { Open1Click(); };
    Export1->OnClick = [this] { Export1Click(); };
    ExportOptions1->OnClick = [this] { ExportOptions1Click(); };
    SaveAsCommandLine1->OnClick = [this] { SaveAsCommandLine1Click(); };
    Exit1->OnClick = [this] { Exit1Click(); };
    Monochome2colors1->OnClick = [this] { Monochome2colors1Click(); };
    StandardGrayscale1->OnClick = [this] { StandardGrayscale1Click(); };
    EnhancedGrayscale1->OnClick = [this] { EnhancedGrayscale1Click(); };
    for (const auto& [item, count] : std::initializer_list<std::pair<TMenuItem*, int>>{
             {Grays3Levels1, 3}, {Grays5Levels1, 5}, {Grays6Levels1, 6}, {Grays7Levels1, 7}}) {
        // item and count are captured by value because the loop's list is gone when the click
        // comes.
        item->OnClick = [this, item, count] { ChooseImageMode(item, count); };
    }
    None1->OnClick = [this] { None1Click(); };
    OrderedBayer8x81->OnClick = [this] { OrderedBayer8x81Click(); };
    FloydSteinberg1->OnClick = [this] { FloydSteinberg1Click(); };
    Atkinson1->OnClick = [this] { Atkinson1Click(); };
    Directbinarysearch1->OnClick = [this] { Directbinarysearch1Click(); };
    Invert1->OnClick = [this] { Invert1Click(); };
    Screen96x641->OnClick = [this] { ChooseScreen({96, 64}); };
    Screen128x641->OnClick = [this] { ChooseScreen({128, 64}); };
    Screen160x1001->OnClick = [this] { ChooseScreen({160, 100}); };
    Screen240x1281->OnClick = [this] { ChooseScreen({240, 128}); };
    ScreenCustom1->OnClick = [this] { ScreenCustom1Click(); };
    PlacePicture1->OnClick = [this] { PlacePicture1Click(); };
    ScreenGrays1->OnClick = [this] { ScreenGrays1Click(); };
    MagGlassImage->OnClick = [this] { MagClick(); };
    OnDropFile = [this](const std::string& path) { FormDropFile(path); };
    // These handlers convert the picture and dereference Form2, which RunProgram creates only
    // after this form.
    ScrollBarBright->OnChange = [this] { ScrollBarBrightChange(); };
    ScrollBarContrast->OnChange = [this] { ScrollBarContrastChange(); };

    OnCreate = [this] { FormCreate(); };
    // Runs OnCreate, so FormCreate finds both image controls made.
    DoCreate();
}

// The views are given the addresses of Source and Destination, not copies. That is why later
// conversions need only a repaint to be seen.
void TForm1::FormCreate() {
    SourceImage->Show(&Source);
    DestinationImage->Show(&Destination);
}

void TForm1::Open1Click() {
    if (!DH_DialogBox->Execute()) {
        return;
    }
    OpenPicture(DH_DialogBox->FileName);
}

void TForm1::FormDropFile(const std::string& path) {
    OpenNamedPicture(path);
}

void TForm1::OpenNamedPicture(const std::string& path) {
    // The open dialog then starts at this file, as after choosing it there.
    DH_DialogBox->FileName = path;
    OpenPicture(path);
}

void TForm1::OpenPicture(const std::string& path) {
    // The window reads on its own thread, so it reads only what ends without another process's help.
    std::error_code error;
    // status follows symbolic links, so a link is judged by its target. A missing path does not
    // count as existing and goes on to the loader, whose failure LoadPlaced explains. Folders go
    // on in the same way, while a FIFO, a socket or a character device is refused here, since
    // reading one could block the window.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_block_file(status) && !std::filesystem::is_directory(status)) {
        throw ENotARegularFile(path);
    }
    // Loaded beside the current picture, which stays untouched if loading or admission fails.
    std::optional<PlacedOpen> placed = LoadPlaced(path);
    if (!placed) {
        return;
    }
    if (ShowPlaced(*placed, path)) {
        // The caption changes only after the picture has been admitted, so it goes on naming the
        // picture on view after a refusal.
        SetCaption(PictureCaption(path));
    }
}

// An empty result means that the user has already been told why, so callers just stop. The file is
// read with ChosenPlacement, the placement last asked for, which can differ from
// appliedPlacement_, the one the shown picture was made with.
std::optional<PlacedOpen> TForm1::LoadPlaced(const std::string& path) {
    try {
        return OpenPlaced(path, ChosenPlacement);
    } catch (const std::exception& failure) {
        // The loader's message first, as the error box has always shown it; then the file and why.
        Application().ShowException(failure, LoadFailureReason(path, failure));
        return std::nullopt;
    }
}

bool TForm1::ShowPlaced(PlacedOpen& placed, const std::string& path) {
    // The path and placement are set before the picture is admitted because ShowAdmittedPicture,
    // called further down, writes the placement into the status bar. The old values are kept to
    // put back if ApplyNewImage refuses.
    const std::string previousPath = picturePath_;
    const Placement previousPlacement = appliedPlacement_;
    picturePath_ = path;
    appliedPlacement_ = placed.Applied;
    // ApplyNewImage reads the file size back from the bitmap for the status text, so it must be
    // set before that call.
    placed.Picture.SetFileSize(placed.SourceWidth, placed.SourceHeight);
    if (!ApplyNewImage(placed.Picture)) {
        picturePath_ = previousPath;
        appliedPlacement_ = previousPlacement;
        return false;
    }
    return true;
}

void TForm1::ChooseScreen(const ScreenSize& screen) {
    // Starts from a copy of the chosen placement, so that only the screen changes and the other
    // placement choices stay.
    Placement placement = ChosenPlacement;
    placement.Screen = screen;
    ChoosePlacement(placement);
}

void TForm1::ChoosePlacement(const Placement& placement) {
    // The choice stays even when the reload fails or is refused: the menu shows it and the next
    // picture opened uses it.
    ChosenPlacement = placement;
    CheckScreenItem();
    std::optional<PlacedOpen> placed = LoadPlaced(ShownPicturePath());
    if (placed) {
        // Passes picturePath_, not the path just loaded, so placing the same picture again leaves
        // the recorded path as it was. The caption needs no change either.
        ShowPlaced(*placed, picturePath_);
    }
}

void TForm1::CheckScreenItem() {
    const std::vector<std::pair<TMenuItem*, ScreenSize>> sizes = {{Screen96x641, {96, 64}},
                                                                  {Screen128x641, {128, 64}},
                                                                  {Screen160x1001, {160, 100}},
                                                                  {Screen240x1281, {240, 128}}};
    // Custom is ticked when no listed size equals the chosen screen. A screen of 100 x 64 ticks
    // Custom, while 128 x 64 typed into the custom box ticks the menu's own 128 x 64.
    bool named = false;
    for (const auto& [item, size] : sizes) {
        item->SetChecked(size == ChosenPlacement.Screen);
        named = named || size == ChosenPlacement.Screen;
    }
    ScreenCustom1->SetChecked(!named);
}

void TForm1::ScreenCustom1Click() {
    if (const std::optional<ScreenSize> screen = AskScreenSize(Application(), ChosenPlacement.Screen)) {
        ChooseScreen(*screen);
    } else {
        // The menu ticked the item on the click; the marks go back to the screen kept.
        CheckScreenItem();
    }
}

// A cancelled box returns nothing, and then neither the placement nor the picture changes.
void TForm1::PlacePicture1Click() {
    if (const std::optional<Placement> placement =
            AskPlacement(Application(), ShownPicturePath(), ChosenPlacement)) {
        ChoosePlacement(*placement);
    }
}

void TForm1::Export1Click() {
    ExportForm->ShowModal();
}

void TForm1::ExportOptions1Click() {
    ExportForm->OptionsForm->Edit();
}

void TForm1::SaveAsCommandLine1Click() {
    // One snapshot of the export serves both checks and the command text, so what was checked is
    // what is written.
    const DesktopExport desktop = ExportForm->CurrentExport();
    auto refusal = SettingsRefusal(desktop.Settings, desktop.Choices.ExportTarget, desktop.PicturePath);
    // The sprite check runs only when the first one finds nothing, so the user sees one reason at
    // a time. RLE and ZX0 count alike as compressed.
    if (!refusal) {
        refusal = SpriteRefusal(desktop.Settings, desktop.Choices.ExportTarget, desktop.Rle || desktop.Zx0,
                                desktop.ColorCount, desktop.Codes);
    }
    if (refusal) {
        Application().MessageBox(*refusal, "Oops!");
        return;
    }
    const std::string command = CommandLineText(desktop);
    // The text is put on the clipboard before the box opens, because the box says that it is
    // already there.
    TClipboard(Application()).SetAsText(command);
    Application().MessageBox("This command, now on the clipboard, makes the same export:\n\n" + command,
                             "Save As Command Line");
}

void TForm1::Exit1Click() {
    Close();
}

// The value label is brought up to date before the conversion, then the views are repainted from
// the new result. The contrast slider works the same way.
void TForm1::ScrollBarBrightChange() {
    ShowSliderValues();
    ConvertImage();
    RepaintViews(*Form2);
}

void TForm1::ScrollBarContrastChange() {
    ShowSliderValues();
    ConvertImage();
    RepaintViews(*Form2);
}

void TForm1::ShowSliderValues() {
    LabelBrightValue->SetCaption(std::to_string(ScrollBarBright->Position()));
    LabelContrastValue->SetCaption(std::to_string(ScrollBarContrast->Position()));
}

void TForm1::Monochome2colors1Click() {
    ChooseImageMode(Monochome2colors1, 2);
}
void TForm1::StandardGrayscale1Click() {
    ChooseImageMode(StandardGrayscale1, 4);
}
void TForm1::EnhancedGrayscale1Click() {
    ChooseImageMode(EnhancedGrayscale1, 8);
}

void TForm1::Invert1Click() {
    // The check mark follows the state, whatever the menu did to it on the click.
    Inverted = !Inverted;
    Invert1->SetChecked(Inverted);
    ConvertImage();
    RepaintViews(*Form2);
}

// ChooseImageMode clears ScreenShades and LevelCodes, so the box's shades and codes are stored
// after it and the picture is converted a second time. Evenly spaced shades are dropped again only
// if they equal the ones the box was opened with. Going from 4 to 8 levels gives a list of another
// length, so the 8 shades are kept as the screen's own.
void TForm1::ScreenGrays1Click() {
    // The box starts from the shades shown now: the screen's own, or the evenly spaced ones.
    GrayChoices shown{ColorCount, true, ScreenShades, LevelCodes};
    // An empty ScreenShades stands for evenly spaced shades. The box needs actual values, so one
    // is worked out for each level.
    const bool evenShown = ScreenShades.empty();
    if (evenShown) {
        for (int level = 0; level < ColorCount; ++level) {
            shown.Shades.push_back(ShadeOfLevel(level, ColorCount));
        }
    }
    if (const auto chosen = AskScreenGrays(Application(), shown)) {
        // The level count follows the grays; the image mode of that count is ticked.
        ChooseImageMode(ImageModeItemOf(chosen->Levels), chosen->Levels);
        // The evenly spaced shades left as the box showed them stay the plain conversion of their
        // count: Ok on an untouched box changes no pixel.
        ScreenShades =
            evenShown && chosen->Shades == shown.Shades ? std::vector<std::uint8_t>{} : chosen->Shades;
        // Must follow ChooseImageMode, which would empty the codes again.
        LevelCodes = chosen->Codes;
        ConvertImage();
        RepaintViews(*Form2);
    }
}

// Four levels, and any count without an item of its own, give the Standard Grayscale item.
TMenuItem* TForm1::ImageModeItemOf(int colorCount) const {
    switch (colorCount) {
    case 2:
        return Monochome2colors1;
    case 3:
        return Grays3Levels1;
    case 5:
        return Grays5Levels1;
    case 6:
        return Grays6Levels1;
    case 7:
        return Grays7Levels1;
    case 8:
        return EnhancedGrayscale1;
    default:
        return StandardGrayscale1;
    }
}

// Each mode item is compared with the chosen one, so exactly one stays ticked. An image mode added
// to the menu must join this list, or its mark would stay on when another is chosen.
void TForm1::ChooseImageMode(TMenuItem* item, int colorCount) {
    for (TMenuItem* mode : {Monochome2colors1, StandardGrayscale1, EnhancedGrayscale1, Grays3Levels1,
                            Grays5Levels1, Grays6Levels1, Grays7Levels1}) {
        mode->SetChecked(mode == item);
    }
    // A level count chosen here shows its evenly spaced shades and writes each level as its own
    // code; Screen grays... gives others.
    ColorCount = colorCount;
    // Both lists go before the conversion: their entries belong to the levels of the old count,
    // and eight codes don't fit a picture of four levels.
    ScreenShades.clear();
    LevelCodes.clear();
    ConvertImage();
    RepaintViews(*Form2);
}

void TForm1::None1Click() {
    ChooseDithering(None1, TDitherMode::None);
}
void TForm1::OrderedBayer8x81Click() {
    ChooseDithering(OrderedBayer8x81, TDitherMode::Ordered);
}
void TForm1::FloydSteinberg1Click() {
    ChooseDithering(FloydSteinberg1, TDitherMode::FloydSteinberg);
}
void TForm1::Atkinson1Click() {
    ChooseDithering(Atkinson1, TDitherMode::Atkinson);
}
void TForm1::Directbinarysearch1Click() {
    ChooseDithering(Directbinarysearch1, TDitherMode::Dbs);
}

// Like an image-mode choice: converts again and repaints both views, so the export, which reads
// LevelData, writes what they show.
void TForm1::ChooseDithering(TMenuItem* item, TDitherMode mode) {
    // The list must hold every dithering item, since an item left out would keep its old mark.
    for (TMenuItem* choice : {None1, OrderedBayer8x81, FloydSteinberg1, Atkinson1, Directbinarysearch1}) {
        choice->SetChecked(choice == item);
    }
    DitherMode = mode;
    ConvertImage();
    RepaintViews(*Form2);
}

void TForm1::MagClick() {
    // The window is fitted before it is shown, so it doesn't appear with its old fit first.
    Form2->FitToPreview();
    Form2->Show();
}

// Returns false after telling the user why, with the stored sizes and the views untouched. It
// dereferences Form2, so it can't be used before that form exists; LoadStartupPicture is given its
// preview window instead.
bool TForm1::ApplyNewImage(TBitmap& candidate) {
    // The file's size is read before AdmitPicture, which may cut the bitmap, and is stored only
    // once the picture is admitted.
    const int loadedWidth = candidate.FileWidth();
    const int loadedHeight = candidate.FileHeight();
    if (const auto refusal = AdmitPicture(candidate)) {
        Application().MessageBox(refusal->Text, refusal->Caption);
        return false;
    }
    loadedWidth_ = loadedWidth;
    loadedHeight_ = loadedHeight;
    ShowAdmittedPicture(*Form2, TMagnifierPlace::BesideDestination);
    return true;
}

void TForm1::LoadStartupPicture(TForm2& previewWindow) {
    // A missing or broken file throws here and ends the start-up.
    TBitmap picture;
    // Kept apart from picturePath_, which is set only for pictures that come through ShowPlaced.
    startupPath_ = FindStartupPicture(Application().ExeName());
    picture.LoadFromFile(startupPath_, MaxImageWidth, MaxImageHeight);
    loadedWidth_ = picture.FileWidth();
    loadedHeight_ = picture.FileHeight();
    // Measured before admission, while the bitmap still has the size it was loaded with.
    const bool designedSize = picture.Width() == DesignedWidth && picture.Height() == DesignedHeight;
    // Admitted like an opened picture, so one of another size is cut and measured instead of read
    // past its rows.
    if (const auto refusal = AdmitPicture(picture)) {
        // There is no earlier picture to fall back on here, so a refusal is thrown instead of
        // shown in a message box and returned.
        throw Exception(refusal->Text);
    }
    ShowAdmittedPicture(previewWindow,
                        designedSize ? TMagnifierPlace::Designed : TMagnifierPlace::BesideDestination);
}

// Shared by the start-up picture and opened ones. It expects ImageWidth, ImageHeight and the
// loaded size to describe the new picture already. The result bitmaps are resized before
// ConvertImage fills them, and the repaint comes last so that the views show the finished
// conversion.
void TForm1::ShowAdmittedPicture(TForm2& previewWindow, TMagnifierPlace magnifier) {
    DH_StatusBar->SetPanelText(0, StatusText());
    DH_StatusBar->SetPanelText(
        1, ProgramStatusText(loadedWidth_, loadedHeight_, ImageWidth, ImageHeight, appliedPlacement_));
    ResizeResultBitmaps();
    SourceImage->SetWidth(ImageWidth);
    SourceImage->SetHeight(ImageHeight);
    DestinationImage->SetWidth(ImageWidth);
    DestinationImage->SetHeight(ImageHeight);
    // The frames keep their places, one pixel above and left of their views.
    Shape1->SetWidth(ImageWidth + 2);
    Shape1->SetHeight(ImageHeight + 2);
    Shape2->SetWidth(ImageWidth + 2);
    Shape2->SetHeight(ImageHeight + 2);
    if (magnifier == TMagnifierPlace::BesideDestination) {
        // Reads the destination view's new width, so it must come after the resizing above. A view
        // 240 wide at 264 puts the magnifier at 507. Only the left edge moves; with Designed, the
        // constructor's 400 stays, where this sum would give 395 for a width of 128.
        MagGlassImage->SetLeft(DestinationImage->Left() + DestinationImage->Width() + 3);
    }
    previewWindow.ShowPreview(&Preview);
    ConvertImage();
    RepaintViews(previewWindow);
}

void TForm1::ConvertImage() {
    // The class name is needed: this member without parameters hides the one that takes brightness
    // and contrast.
    TConversionState::ConvertImage(ScrollBarBright->Position(), ScrollBarContrast->Position());
}

void TForm1::RepaintViews(TForm2& previewWindow) {
    // Every view, the source too: a new picture of the old one's size changes no view's size, so
    // nothing else would have it painted.
    SourceImage->Repaint();
    DestinationImage->Repaint();
    previewWindow.BigImagePreview->Repaint();
}

std::string ProgramStatusText(int loadedWidth, int loadedHeight, int width, int height,
                              const Placement& applied) {
    std::string text(ProgramNameText);
    // An empty placement text leaves the program's name alone, without the dash.
    if (const std::string placed = PlacementText(loadedWidth, loadedHeight, applied, width, height);
        !placed.empty()) {
        text += "  -  " + placed;
    }
    return text;
}

std::string PictureCaption(const std::string& path) {
    // Only the last part of the path is shown: /pictures/cat.png gives "cat.png - Dithora".
    return Escaped(std::filesystem::path(path).filename().string()) + " - Dithora";
}

// Returns the process's exit code: 0 after a normal end of the message loop, 1 when an exception
// reaches this level, which is shown first. That covers a failure while the forms are created,
// such as an exception from the start-up picture.
int RunProgram(TApplication& application, const std::optional<std::string>& picture) {
    try {
        application.Initialize();
        application.Title = "Dithora";
        // All three forms are created before Run, because the main window's handlers dereference
        // Form2 and ExportForm without testing them.
        application.CreateForm(Form1);
        application.CreateForm(Form2);
        application.CreateForm(ExportForm);
        if (picture) {
            // Inside the loop, after the main window shows: a failure is a message over the window,
            // as from the menu, and the program goes on with the start-up picture.
            application.Post([path = *picture] { Form1->OpenNamedPicture(path); });
        }
        application.Run();
    } catch (const std::exception& error) {
        application.ShowException(error);
        return 1;
    }
    return 0;
}

} // namespace dithora
