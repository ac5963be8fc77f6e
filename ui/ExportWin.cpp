/*
 * Collects the choices of an export from this dialog, its options form and the main window, and
 * runs the export or reports why it can't. Button1Click checks the choices in turn, then either
 * builds sprites or hands the picture to RunExport; both ways reach the save dialog, clipboard and
 * message boxes through a DialogExportHost. The compression flags live in Form1, and the check box
 * handlers keep them in step with the boxes. SuggestedSaveName decides where the save dialog
 * starts from its last file name and from namedFor_, which the host updates after an accepted
 * save. CurrentExport gathers the same choices without exporting.
 */
#include "ui/ExportWin.h"

#include "export/export_command.h"
#include "export/export_texts.h"
#include "file_writing/escape.h"
#include "platform/clipboard.h"
#include "ui/desktop_sprites.h"
#include "ui/load_failure.h"
#include "ui/mainwin.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <variant>

namespace dithora {

// Starts null, and the constructor does not set it, so it must be assigned before use.
TExportForm* ExportForm = nullptr;

namespace {
// The height is negative, and FitFont moves it towards zero when it shrinks the font.
const TFont DesignedFont{"MS Sans Serif", -11, false};
} // namespace

// The export's view of the platform: this dialog's save dialog, the clipboard, message boxes.
class DialogExportHost : public ExportHost {
public:
    // Binds a reference to the form's save dialog, so ExportSaveDialog must exist by now. The host
    // owns nothing and must not outlive the form.
    DialogExportHost(TExportForm& form, TApplication& application)
        : form_(form), saveDialog_(*form.ExportSaveDialog), application_(application) {}

    std::optional<std::string> RunSaveDialog(const std::string& filter,
                                             const std::string& defaultExt) override {
        saveDialog_.Filter = filter;
        saveDialog_.DefaultExt = defaultExt;
        // Asked before Execute, because the suggestion depends on the file name left by the
        // previous run of the dialog.
        saveDialog_.SuggestedFileName = form_.SuggestedSaveName(defaultExt);
        if (!saveDialog_.Execute()) {
            return std::nullopt;
        }
        // Recorded only after the dialog was accepted, so a cancelled save leaves the earlier
        // pairing of picture and file name in place.
        form_.namedFor_ = Form1->ShownPicturePath();
        return saveDialog_.FileName;
    }
    void SetClipboardText(const std::string& text) override { TClipboard(application_).SetAsText(text); }
    void ShowMessage(const UserMessage& message) override {
        application_.MessageBox(message.Text, message.Caption);
    }
    void ShowFailure(const UserMessage& message, const std::string& reason) override {
        application_.MessageBox(message.Text, message.Caption, reason);
    }

private:
    TExportForm& form_;
    TSaveDialog& saveDialog_;
    TApplication& application_;
};

TExportForm::TExportForm(TApplication& application) : TForm(application) {
    Name = "ExportForm";
    SetCaption("Export to..");
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetPosition(TPosition::poDesigned);
    SetIcon("export.xpm");
    SetLeft(320);
    SetTop(247);
    SetWidth(342);
    SetHeight(231);
    // Given before the controls are made, so that they start in it rather than each taking it
    // later; FitFont starts from the same font.
    SetFont(DesignedFont);

    // The inner runs of spaces line the brackets up in the dialog's font.
    RadioGroupExportOptions = new TRadioGroup(this);
    RadioGroupExportOptions->Name = "RadioGroupExportOptions";
    RadioGroupExportOptions->SetCaption("Export Options");
    RadioGroupExportOptions->SetBounds(8, 32, 185, 121);
    RadioGroupExportOptions->SetItems({"Text File      (.ASM text format)",
                                       "Clipboard     (.ASM text format)",
                                       "Binary File   (.BIN binary format)"});
    RadioGroupExportOptions->SetItemIndex(0);

    RadioGroupAsmFormat = new TRadioGroup(this);
    RadioGroupAsmFormat->Name = "RadioGroupAsmFormat";
    RadioGroupAsmFormat->SetCaption("ASM format");
    RadioGroupAsmFormat->SetBounds(208, 104, 97, 89);
    RadioGroupAsmFormat->SetItems({"Z80 (.db)", "68k (dc.b)"});
    RadioGroupAsmFormat->SetItemIndex(0);

    RLEcompressedCheckbox = new TCheckBox(this);
    RLEcompressedCheckbox->Name = "RLEcompressedCheckbox";
    RLEcompressedCheckbox->SetCaption("RLE Compressed");
    RLEcompressedCheckbox->SetBounds(16, 168, 113, 25);
    RLEcompressedCheckbox->SetChecked(false);

    // In the room between the RLE box and the "ASM format" group.
    Zx0CompressedCheckbox = new TCheckBox(this);
    Zx0CompressedCheckbox->Name = "Zx0CompressedCheckbox";
    Zx0CompressedCheckbox->SetCaption("&ZX0");
    Zx0CompressedCheckbox->SetBounds(134, 168, 66, 25);
    Zx0CompressedCheckbox->SetChecked(false);
    // Keeps the box out of the tab order that is numbered 0 to 4 below.
    Zx0CompressedCheckbox->SetTabStop(false);

    Button1 = new TButton(this);
    Button1->Name = "Button1";
    Button1->SetCaption("Ok");
    Button1->SetBounds(208, 32, 97, 25);
    Button1->SetModalResult(mrOk);

    Button2 = new TButton(this);
    Button2->Name = "Button2";
    Button2->SetCaption("Cancel");
    Button2->SetBounds(208, 64, 97, 25);

    ExportSaveDialog = new TSaveDialog(*this);
    ExportSaveDialog->Name = "ExportSaveDialog";

    RLEcompressedCheckbox->SetTabOrder(0);
    Button1->SetTabOrder(1);
    Button2->SetTabOrder(2);
    RadioGroupExportOptions->SetTabOrder(3);
    RadioGroupAsmFormat->SetTabOrder(4);

    // Needs both radio groups with their items in place, since it measures whether they fit.
    FitFont(DesignedFont);
    OptionsForm = std::make_unique<TExportOptionsForm>(application);

    // The handlers are attached after the starting states are set, so that setting up can't run
    // them. RLEcompressedCheckboxClick would otherwise flip a flag in Form1.
    RadioGroupExportOptions->OnClick = [this] { RadioGroupExportOptionsClick(); };
    RLEcompressedCheckbox->OnClick = [this] { RLEcompressedCheckboxClick(); };
    Zx0CompressedCheckbox->OnClick = [this] { Zx0CompressedCheckboxClick(); };
    Button1->OnClick = [this] { Button1Click(); };
    Button2->OnClick = [this] { Button2Click(); };
}

void TExportForm::FitFont(const TFont& designed) {
    // The designed face is not installed on a Linux desktop; the stand-in's widths differ, so the
    // designed size can cut "(.BIN binary format)". 8 pixels is the smallest size still read easily.
    constexpr int SmallestHeight = 8;
    TFont font = designed;
    SetFont(font);
    // From -11 the heights tried are -11, -10, -9 and -8. The loop stops at the first where both
    // groups fit, and at 8 even if they still don't; a font designed at 8 or less is left as it
    // is.
    while (std::abs(font.Height) > SmallestHeight &&
           !(RadioGroupExportOptions->ItemsFit() && RadioGroupAsmFormat->ItemsFit())) {
        font.Height += font.Height < 0 ? 1 : -1;
        SetFont(font);
    }
}

// Flips the flag instead of copying the box, so the two agree only if they start equal and this
// runs exactly once per change. The ZX0 handler counts on that when it unticks this box.
void TExportForm::RLEcompressedCheckboxClick() {
    Form1->RleCompressed = !Form1->RleCompressed;
    // One compression at a time; unticking the other box runs its own handler.
    if (RLEcompressedCheckbox->Checked() && Zx0CompressedCheckbox->Checked()) {
        Zx0CompressedCheckbox->SetChecked(false);
    }
}

// Copies the box's state, so running it again does no harm. If RLE was ticked, unticking it runs
// the other handler, which flips RleCompressed back to false and stops there because its own box
// is now clear.
void TExportForm::Zx0CompressedCheckboxClick() {
    Form1->Zx0Compressed = Zx0CompressedCheckbox->Checked();
    if (Form1->Zx0Compressed && RLEcompressedCheckbox->Checked()) {
        RLEcompressedCheckbox->SetChecked(false);
    }
}

void TExportForm::RadioGroupExportOptionsClick() {
    // The dialect matters only for text. With no item chosen the optional is empty, which also
    // differs from TargetBinaryFile, so the group stays visible.
    RadioGroupAsmFormat->SetVisible(ExportTargetOf(RadioGroupExportOptions->ItemIndex()) != TargetBinaryFile);
    RadioGroupAsmFormat->Repaint();
}

void TExportForm::Button1Click() {
    // No option chosen: nothing to export, and nothing to say.
    const std::optional<TExportTarget> target = ExportTargetOf(RadioGroupExportOptions->ItemIndex());
    if (!target) {
        return;
    }
    // The last value is a whole division: a width of 320 gives 40, and a width under 8 would give
    // 0, which is raised to 1.
    const ExportChoices choices{*target, AsmDialectOf(RadioGroupAsmFormat->ItemIndex()),
                                std::max(1, Form1->DestinationImage->Width() / 8)};
    const ExportSettings& settings = OptionsForm->Settings;
    const std::string& picture = Form1->ShownPicturePath();
    // Both refusals are settled before the host exists, so a combination that can't be exported
    // never gets as far as asking for a file name.
    if (const auto refusal = SettingsRefusal(settings, *target, picture)) {
        Application().MessageBox(*refusal, "Oops!");
        return;
    }
    if (const auto refusal = SpriteRefusal(settings, *target, Form1->RleCompressed || Form1->Zx0Compressed,
                                           Form1->ColorCount, Form1->LevelCodes)) {
        Application().MessageBox(*refusal, "Oops!");
        return;
    }
    DialogExportHost host(*this, Application());
    // Sprites are built from the picture file itself, whereas RunExport below gets the picture as
    // the main window holds it.
    if (settings.Sprites()) {
        ExportSprites(*target, choices.AsmDialect, host);
        return;
    }
    RunExport(PictureOf(*Form1), choices, host, DataChoicesOf(settings, *target, picture));
}

// Reads the picture file again with the main window's present conversion settings, then delivers
// the sprites through the host. Failure comes in two forms: an exception, shown with a reason
// worked out for the file, and a returned string, shown after the file's name. Either one ends the
// export before anything is delivered.
void TExportForm::ExportSprites(TExportTarget target, TAsmDialect dialect, ExportHost& host) {
    const std::string& picture = Form1->ShownPicturePath();
    SheetSettings conversion;
    conversion.ColorCount = Form1->ColorCount;
    conversion.DitherMode = Form1->DitherMode;
    conversion.Inverted = Form1->Inverted;
    conversion.Brightness = Form1->ScrollBarBright->Position();
    conversion.Contrast = Form1->ScrollBarContrast->Position();
    conversion.ScreenShades = Form1->ScreenShades;
    // Declared outside the try so that the result outlives it; until BuildSprites returns it holds
    // an empty BuiltSprites.
    std::variant<BuiltSprites, std::string> built;
    try {
        built = BuildSprites(picture, OptionsForm->Settings, target, dialect, conversion, Form1->LevelCodes);
    } catch (const std::exception& failure) {
        Application().ShowException(failure, LoadFailureReason(picture, failure));
        return;
    }
    if (const auto* problem = std::get_if<std::string>(&built)) {
        Application().MessageBox(
            Escaped(std::filesystem::path(picture).filename().string()) + ": " + *problem, "Oops!");
        return;
    }
    const BuiltSprites& sprites = std::get<BuiltSprites>(built);
    // The callback holds a reference to the local sprites, so it may be called only while this
    // function runs. It makes the message late because the path is not known before the file is
    // chosen.
    DeliverExport(
        sprites.Data, target, OptionsForm->Settings.CSource, host, [&sprites](const std::string& path) {
            return UserMessage{SpriteSuccessText(path, sprites.Count), std::string(texts::CompletedCaption)};
        });
}

std::string TExportForm::SuggestedSaveName(const std::string& defaultExt) const {
    namespace fs = std::filesystem;
    const std::string& picture = Form1->ShownPicturePath();
    // All three must hold for the old name to stand. After saving /out/cat.asm for this picture,
    // ".asm" gives an empty result, while ".bin" fails the extension test and gives /out/cat.bin.
    if (!ExportSaveDialog->FileName.empty() && namedFor_ == picture &&
        fs::path(ExportSaveDialog->FileName).extension() == defaultExt) {
        return {};
    }
    fs::path name = fs::path(picture).stem();
    // Appends instead of replacing an extension, so photo.v2.png becomes photo.v2.asm and keeps
    // its inner dot.
    name += defaultExt;
    // The start-up picture's folder is the program's, no place to export to: the name alone leaves
    // the folder to the dialog.
    const fs::path folder = !ExportSaveDialog->FileName.empty()
                                ? fs::path(ExportSaveDialog->FileName).parent_path()
                                : fs::path(Form1->PicturePath()).parent_path();
    // An empty folder adds nothing, and the result is then the bare name.
    return (folder / name).string();
}

DesktopExport TExportForm::CurrentExport() const {
    namespace fs = std::filesystem;
    DesktopExport desktop;
    desktop.PicturePath = fs::absolute(Form1->ShownPicturePath()).string();
    desktop.Brightness = Form1->ScrollBarBright->Position();
    desktop.Contrast = Form1->ScrollBarContrast->Position();
    desktop.ColorCount = Form1->ColorCount;
    desktop.Shades = Form1->ScreenShades;
    desktop.Codes = Form1->LevelCodes;
    desktop.Dither = Form1->DitherMode;
    desktop.Inverted = Form1->Inverted;
    desktop.Placed = Form1->AppliedPlacement();
    // With no target chosen Ok does nothing, but a target is needed here, so the text file stands
    // in. The width is worked out as in Button1Click and has to stay the same.
    desktop.Choices = {ExportTargetOf(RadioGroupExportOptions->ItemIndex()).value_or(TargetTextFile),
                       AsmDialectOf(RadioGroupAsmFormat->ItemIndex()),
                       std::max(1, Form1->DestinationImage->Width() / 8)};
    desktop.Rle = Form1->RleCompressed;
    desktop.Zx0 = Form1->Zx0Compressed;
    desktop.Settings = OptionsForm->Settings;
    const TExportTarget target = desktop.Choices.ExportTarget;
    // The binary target is tested first, so the C source setting has no effect on its extension.
    const std::string extension(target == TargetBinaryFile ? texts::BinaryDefaultExt
                                : desktop.Settings.CSource ? texts::CDefaultExt
                                                           : texts::AsmDefaultExt);
    const std::string suggested = SuggestedSaveName(extension);
    // An empty suggestion means that the save dialog would start from its present name, so that
    // name is used. Relative paths are resolved against the current folder.
    desktop.OutputPath = fs::absolute(suggested.empty() ? ExportSaveDialog->FileName : suggested).string();
    return desktop;
}

void TExportForm::Button2Click() {
    Close();
}

} // namespace dithora
