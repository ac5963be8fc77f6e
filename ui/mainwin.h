#pragma once
// The main window: source picture and its conversion side by side, the brightness and contrast
// sliders, the image-mode menu and the status bar. It is also the conversion state, so the
// export and the other windows reach LevelData and the picture size through Form1.

#include "core/conversion_state.h"
#include "core/placement.h"
#include "pictures/picture_loader.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/menus.h"
#include "platform/scroll_bar.h"
#include "platform/status_bar.h"
#include "platform/std_controls.h"
#include "ui/picture_placing.h"

#include <optional>
#include <string>

namespace dithora {

class TForm2;

// The open dialog's filter: every format the picture loader reads first, then each format alone.
inline constexpr const char* OpenPictureFilter =
    "All pictures (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif|Bitmaps (*.bmp)|*.bmp|"
    "PNG pictures (*.png)|*.png|JPEG pictures (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF pictures (*.gif)|*.gif|"
    "All files (*.*)|*.*";

class TForm1 : public TForm, public TConversionState {
public:
    explicit TForm1(TApplication& application);

    TLabel* Label1;
    TLabel* Label2;
    TShape* Shape2;
    TImage* SourceImage;
    TShape* Shape1;
    TImage* DestinationImage;
    TImage* MagGlassImage;
    TBevel* Bevel1;
    TGroupBox* GroupBox1;
    TLabel* Label4;
    TLabel* Label3;
    TScrollBar* ScrollBarBright;
    TScrollBar* ScrollBarContrast;
    // The sliders' positions as numbers, beside their captions, in the units the command line takes.
    TLabel* LabelBrightValue;
    TLabel* LabelContrastValue;
    TStatusBar* DH_StatusBar;
    TOpenPictureDialog* DH_DialogBox;
    TMainMenu* Menu;
    TMenuItem* File1;
    TMenuItem* Open1;
    TMenuItem* N2;
    TMenuItem* Export1;
    // File, Export Options...: the export's choices beyond the export dialog's.
    TMenuItem* ExportOptions1;
    // File, Save As Command Line: the dithora-convert command of the same export to the clipboard.
    TMenuItem* SaveAsCommandLine1;
    TMenuItem* N1;
    TMenuItem* Exit1;
    TMenuItem* Image1;
    TMenuItem* ImageMdde1;
    TMenuItem* Monochome2colors1;
    TMenuItem* StandardGrayscale1;
    TMenuItem* EnhancedGrayscale1;
    // After a separator, the level counts between the designed three: 3, 5, 6 and 7 gray levels, on
    // their evenly spaced shades.
    TMenuItem* N3;
    TMenuItem* Grays3Levels1;
    TMenuItem* Grays5Levels1;
    TMenuItem* Grays6Levels1;
    TMenuItem* Grays7Levels1;
    TMenuItem* Dithering1;
    TMenuItem* None1;
    TMenuItem* OrderedBayer8x81;
    TMenuItem* FloydSteinberg1;
    TMenuItem* Atkinson1;
    TMenuItem* Directbinarysearch1;
    // Image, Invert: white and black swap (Inverted); checked while it is on.
    TMenuItem* Invert1;
    // Image, Screen: the screen the picture is cut or fitted to, one of the calculators' or a custom
    // size; exactly one checked.
    TMenuItem* Screen1;
    TMenuItem* Screen96x641;
    TMenuItem* Screen128x641;
    TMenuItem* Screen160x1001;
    TMenuItem* Screen240x1281;
    TMenuItem* ScreenCustom1;
    // Image, Place picture...: the part of the picture taken and how it is scaled onto the screen.
    TMenuItem* PlacePicture1;
    // Image, Screen grays...: the gray each level shows on the screen (ScreenShades), typed and seen.
    TMenuItem* ScreenGrays1;

    // How every picture is placed on the screen, the start-up picture too; the designed top-left part
    // of 240 x 128 at first.
    Placement ChosenPlacement;

    void FormCreate();
    void Open1Click();
    void Export1Click();
    void ExportOptions1Click();
    void SaveAsCommandLine1Click();
    void Exit1Click();
    void ScrollBarBrightChange();
    void ScrollBarContrastChange();
    void Monochome2colors1Click();
    void StandardGrayscale1Click();
    void EnhancedGrayscale1Click();
    void None1Click();
    void OrderedBayer8x81Click();
    void FloydSteinberg1Click();
    void Atkinson1Click();
    void Directbinarysearch1Click();
    void Invert1Click();
    void ScreenCustom1Click();
    void PlacePicture1Click();
    void ScreenGrays1Click();
    // The Image Mode item of a level count.
    TMenuItem* ImageModeItemOf(int colorCount) const;
    // Takes a new screen or placement and places the picture shown again from its file; brightness,
    // contrast and mode stay. A file that can't be read again is reported and the picture stays.
    void ChooseScreen(const ScreenSize& screen);
    void ChoosePlacement(const Placement& placement);
    void MagClick();
    void FormDropFile(const std::string& path);

    // Opens a picture file as File, Open... does once the dialog has been answered: loaded beside the
    // current picture, admitted, laid out and converted. A load error is shown in the error box, with
    // the file and why under the loader's message.
    void OpenPicture(const std::string& path);
    // A picture named without the dialog (dropped, on the command line): the dialog remembers it as
    // if chosen there, then OpenPicture.
    void OpenNamedPicture(const std::string& path);

    // Admits candidate (a freshly loaded picture) and lays everything out for it; a refused picture
    // leaves the state, the views and the status text as they were and says so in a message box
    // (false).
    bool ApplyNewImage(TBitmap& candidate);
    // Loads and admits the start-up picture and lays everything out for it, previewWindow included:
    // the preview window's constructor calls it. Throws when the picture can't be loaded or is
    // refused: there is no earlier picture to fall back on.
    void LoadStartupPicture(TForm2& previewWindow);
    // Converts with the sliders' positions.
    void ConvertImage();

    // The picture file opened last (File, Open..., a drop, the command line); empty while the start-up
    // picture is shown.
    const std::string& PicturePath() const { return picturePath_; }
    // ChosenPlacement as applied to the picture shown (a chosen part cut to it).
    const Placement& AppliedPlacement() const { return appliedPlacement_; }
    // The start-up picture's file, or the one opened last.
    const std::string& ShownPicturePath() const { return picturePath_.empty() ? startupPath_ : picturePath_; }

private:
    // Where the magnifier goes when the windows are laid out for a picture.
    enum class TMagnifierPlace {
        Designed,         // where the form designs it, beside the 128 x 64 start-up view
        BesideDestination // three pixels right of the destination view
    };
    // Lays the windows out for the admitted picture (status text, views, frames, magnifier, the
    // preview window and the result bitmaps), converts it and repaints the views.
    void ShowAdmittedPicture(TForm2& previewWindow, TMagnifierPlace magnifier);
    void ChooseImageMode(TMenuItem* item, int colorCount);
    void ChooseDithering(TMenuItem* item, TDitherMode mode);
    // Paints the source, destination and preview views now, each from its bitmap as it is.
    void RepaintViews(TForm2& previewWindow);
    // The value labels follow the sliders.
    void ShowSliderValues();
    // The picture file placed with ChosenPlacement, or nothing after showing why it can't be loaded.
    std::optional<PlacedOpen> LoadPlaced(const std::string& path);
    // Admits a placed picture as the one shown from path (empty: the start-up picture's).
    bool ShowPlaced(PlacedOpen& placed, const std::string& path);
    // The screen items' check marks follow ChosenPlacement.Screen.
    void CheckScreenItem();

    std::string picturePath_;
    std::string startupPath_;
    // The size of the picture in its file, before the loader and admission cut it.
    int loadedWidth_ = 0;
    int loadedHeight_ = 0;
    // The placement as applied to the picture shown.
    Placement appliedPlacement_;
};

// The status bar's second panel: the program's name, then what placing did to the picture
// ("Dithora v1.1  -  picture 4000 x 2133, cut to its top-left 240 x 128", "... fitted to 240 x 128").
// The first panel shows the size as admitted.
std::string ProgramStatusText(int loadedWidth, int loadedHeight, int width, int height,
                              const Placement& applied = {});
// The main window's caption for a picture file: "name.png - Dithora".
std::string PictureCaption(const std::string& path);

// The main window, set before its constructor runs and valid for the whole run.
extern TForm1* Form1;

// The program: creates the three windows in their fixed order and runs the message loop. An error
// while creating them is shown in the error box and the windows are never shown. picture, when
// given, opens inside the message loop as File, Open... would open it. 0 after a normal run, 1 when
// the program could not start.
int RunProgram(TApplication& application, const std::optional<std::string>& picture = std::nullopt);

} // namespace dithora
