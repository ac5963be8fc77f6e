// A seeded random walk over the three windows: sliders, image modes, pictures good and bad, exports to
// every target and to failing destinations. A model of what the user did predicts the whole state;
// after every step the windows, the conversion and the export folder are checked against it.
//
// DITHORA_SOAK_STEPS (default 300) and DITHORA_SOAK_SEED (default 20261216) choose the walk. Every
// random choice is taken straight from std::mt19937's output (no distribution objects, whose
// algorithms differ between standard libraries), so a seed gives the same walk everywhere.

#include "disk_faults.h"
#include "fake_dialogs.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include "export/export_command.h"
#include "pictures/bitmap.h"
#include "pictures/bitmap_writer.h"
#include "ui/ExportWin.h"
#include "ui/bigbox.h"
#include "ui/mainwin.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dithora::test {

// Messages print as {"text", "caption"} in failures (found by argument-dependent lookup).
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << "{\"" << shown.Text << "\", \"" << shown.Caption << "\"}";
}

namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives the fallback. Text that does not start with a number gives 0,
// which for the step count means that only the start-up check runs.
std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    return std::strtoull(text, nullptr, 10);
}

// Everything below root: a file's relative name maps to its bytes, a folder's to "<folder>".
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // Whole contents are kept, so comparing two snapshots compares names, bytes and kinds at
        // once, and a leftover file shows up as an extra name.
        entries[name] = entry.is_directory() ? "<folder>" : ReadFile(entry.path());
    }
    return entries;
}

// The view's left, top, width, height.
struct Bounds {
    int Left, Top, Width, Height;
    // Equality and printing let EXPECT_EQ compare a whole rectangle and show both sides, as in
    // "264,32 240x128".
    friend bool operator==(const Bounds&, const Bounds&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Bounds& b) {
        return out << b.Left << "," << b.Top << " " << b.Width << "x" << b.Height;
    }
};
Bounds BoundsOf(const TControl* control) {
    return {control->Left(), control->Top(), control->Width(), control->Height()};
}

// The top-left part of a picture that admission keeps, copied pixel by pixel.
TBitmap Cut(const TBitmap& picture) {
    // A side within its limit stays as it is. With the bounds CheckState asserts, 240 by 128, a
    // 300 x 100 picture becomes 240 x 100.
    const int width = std::min(picture.Width(), MaxImageWidth);
    const int height = std::min(picture.Height(), MaxImageHeight);
    TBitmap kept(width, height);
    for (int y = 0; y < height; ++y) {
        // Copied row by row, because the two bitmaps may differ in width and so in where each row
        // starts.
        std::copy_n(picture.ScanLine(y), 3 * width, kept.ScanLine(y));
    }
    return kept;
}

// What the user has done so far, and so what the program must show.
struct Model {
    TBitmap Source; // the admitted picture, already cut
    // The start-up value does not follow the formula in OpenGoodPicture, which would give 264 +
    // 128 + 3 = 395 for the 128-wide start-up picture. The first picture that loads moves it.
    int MagnifierLeft = 400;
    int Bright = 0;
    int Contrast = 100;
    // 2, 4 or 8, set by PickImageMode.
    int ColorCount = 4;
    bool Rle = false;
    int Target = TargetTextFile;
    int Dialect = DialectZ80;
    // Once true it stays true: no step closes the preview.
    bool PreviewShown = false;
    // Follows each file the open dialog returned, also one that then failed to load; a cancelled
    // dialog leaves it alone.
    std::string OpenFileName; // the open dialog starts from it
    // Follows each path the save dialog returned, also when the export to it then failed.
    std::string SaveFileName; // the save dialog starts from it
    // Empty until the first export to the clipboard succeeds, which is different from holding an
    // empty text.
    std::optional<std::string> Clipboard;
    std::map<std::string, std::string> Export; // the export folder, as Snapshot gives it
};

// Runs the program's windows and the model side by side. A step draws its action from rng_,
// changes model_ to what must follow, works the real controls, and queues the messages it expects;
// Step then compares everything. Call CheckStartup before the first Step: CheckState leaves its
// fresh conversion in reference_, and Export builds the expected file from it.
class Walk {
public:
    explicit Walk(std::uint32_t seed) : rng_(seed) {
        in_ = root_ / "in";
        out_ = root_ / "out";
        fs::create_directories(in_);
        fs::create_directories(out_ / "folder");
        // The folder made above is part of the export folder from the start, as the target for
        // exports to a folder's name.
        model_.Export["folder"] = "<folder>";
        previousFolder_ = fs::current_path();
        // The start-up picture is saved here and the forms are created afterwards, so it is in the
        // current folder by the time they start. CheckStartup then requires Form1 to show it.
        fs::current_path(root_);

        const TBitmap startup = RandomPicture(128, 64);
        SaveBmpToFile(startup, (root_ / StartupPictureName).string());
        // No Cut is needed: 128 x 64 is within the limits.
        model_.Source = startup;
        app_ = std::make_unique<TApplication>(0, nullptr);
        // Set before the forms exist, so that no dialog or message of theirs goes past the
        // recording host.
        app_->SetDialogHost(&dialogs_);
        app_->CreateForm(Form1);
        app_->CreateForm(Form2);
        app_->CreateForm(ExportForm);
    }

    ~Walk() {
        // The application goes while the global form pointers still hold their values; they are
        // cleared after it, so nothing can reach an old form through them.
        app_.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        ExportForm = nullptr;
        // The process steps out of the scratch folder before scratch_ is destroyed, as members are
        // destroyed after this body.
        fs::current_path(previousFolder_);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // One random step, then every check. What the step did is left in Description().
    void Step() {
        // The dialog host's lists grow over the whole walk. Remembering their lengths lets
        // CheckMessages look at this step's entries alone.
        messagesBefore_ = dialogs_.Messages.size();
        errorsBefore_ = dialogs_.Errors.size();
        expectedMessages_.clear();
        expectedErrors_.clear();
        // The bounds are running totals out of 100: 15 slider from code, 15 slider key, 8 image
        // mode, 12 good picture, 10 bad picture, 3 cancelled open, 35 export, 2 preview.
        const std::uint32_t kind = Below(100);
        if (kind < 15) {
            MoveSliderFromCode();
        } else if (kind < 30) {
            StepSliderWithKey();
        } else if (kind < 38) {
            PickImageMode();
        } else if (kind < 50) {
            OpenGoodPicture();
        } else if (kind < 60) {
            OpenBadPicture();
        } else if (kind < 63) {
            CancelOpen();
        } else if (kind < 98) {
            Export();
        } else {
            ShowPreview();
        }
        // The action has set kind_ by now. Counting before the checks includes a step that fails
        // them.
        ++tally_[kind_];
        CheckMessages();
        CheckState();
    }

    const std::string& Description() const { return description_; }
    // How often each kind of step ran, for the run's summary.
    const std::map<std::string, int>& Tally() const { return tally_; }

    // The first check, before any step: the start-up state.
    void CheckStartup() {
        description_ = "start-up";
        CheckState();
        EXPECT_TRUE(dialogs_.Messages.empty());
        EXPECT_TRUE(dialogs_.Errors.empty());
    }

private:
    // The remainder of one generator output, so the same seed gives the same number everywhere.
    // The bound must not be 0. Draw into separate statements: the order in which a call's
    // arguments are evaluated is up to the compiler, and two draws there could swap.
    std::uint32_t Below(std::uint32_t bound) { return rng_() % bound; }
    // Both ends are included: Between(-255, 255) takes Below(511), 0 to 510, and adds -255.
    int Between(int low, int high) {
        return low + static_cast<int>(Below(static_cast<std::uint32_t>(high - low + 1)));
    }

    // Noise, one flat colour, or blocks of flat gray: the flat ones give the RLE long runs.
    TBitmap RandomPicture(int width, int height) {
        TBitmap picture(width, height);
        const std::uint32_t style = Below(3);
        const std::uint32_t flat = rng_();
        // A block side of 1, 2, 4, 8, 16 or 32 pixels.
        const int block = 1 << Below(6);
        // One extra column and row of blocks hold what is left at the right and bottom edges. For
        // width 5 and block 2, 5 / 2 + 1 = 3 columns cover x = 0 to 4.
        std::vector<std::uint8_t> blockGray(
            static_cast<std::size_t>((width / block + 1) * (height / block + 1)));
        for (auto& gray : blockGray) {
            gray = static_cast<std::uint8_t>(rng_());
        }
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    std::uint8_t value = 0;
                    if (style == 0) {
                        value = static_cast<std::uint8_t>(rng_());
                    } else if (style == 1) {
                        // One byte of the same number for each channel, so the colour is flat but
                        // seldom gray.
                        value = static_cast<std::uint8_t>(flat >> (8 * c));
                    } else {
                        // The factor must be the column count used to size blockGray. For width 5
                        // and block 2, pixel (4, 3) reads entry 1 * 3 + 2 = 5.
                        value = blockGray[static_cast<std::size_t>((y / block) * (width / block + 1) +
                                                                   x / block)];
                    }
                    row[3 * x + c] = value;
                }
            }
        }
        return picture;
    }

    void MoveSliderFromCode() {
        if (Below(2) == 0) {
            model_.Bright = Between(-255, 255);
            kind_ = "slider set from code";
            description_ = "brightness set to " + std::to_string(model_.Bright);
            // The new value may equal the old one; the checks hold either way, since they compare
            // states and not the number of changes.
            Form1->ScrollBarBright->SetPosition(model_.Bright);
        } else {
            model_.Contrast = Between(80, 200);
            kind_ = "slider set from code";
            description_ = "contrast set to " + std::to_string(model_.Contrast);
            Form1->ScrollBarContrast->SetPosition(model_.Contrast);
        }
    }

    void StepSliderWithKey() {
        struct Key {
            Qt::Key Code;
            const char* Name;
            int Sign;
            bool Page;
        };
        static constexpr Key keys[] = {{Qt::Key_Right, "Right", 1, false},
                                       {Qt::Key_Left, "Left", -1, false},
                                       {Qt::Key_PageDown, "PageDown", 1, true},
                                       {Qt::Key_PageUp, "PageUp", -1, true}};
        const Key& key = keys[Below(4)];
        const bool bright = Below(2) == 0;
        TScrollBar* bar = bright ? Form1->ScrollBarBright : Form1->ScrollBarContrast;
        // A reference into the model, so the clamped result below is stored there directly.
        int& position = bright ? model_.Bright : model_.Contrast;
        // Brightness moves by 1, or 5 for a page; contrast by 2, or 10 for a page.
        const int step = bright ? (key.Page ? 5 : 1) : (key.Page ? 10 : 2);
        // A step past the end stops at the end: contrast 199 and Right gives 201, held at 200. The
        // next Left then gives 198.
        position = std::clamp(position + key.Sign * step, bright ? -255 : 80, bright ? 255 : 200);
        kind_ = std::string("slider key ") + key.Name;
        description_ = std::string(bright ? "brightness" : "contrast") + " key " + key.Name;
        // Sent to the widget as a key press, so the bar's own steps and limits are tested rather
        // than SetPosition.
        QTest::keyClick(bar->Widget(), key.Code);
    }

    void PickImageMode() {
        const std::uint32_t mode = Below(3);
        TMenuItem* items[] = {Form1->Monochome2colors1, Form1->StandardGrayscale1, Form1->EnhancedGrayscale1};
        // Modes 0, 1 and 2 give 2, 4 and 8 colours, so the order of items above must stay in step
        // with this.
        model_.ColorCount = 2 << mode;
        kind_ = "image mode";
        description_ = "image mode " + items[mode]->Caption();
        items[mode]->Click();
    }

    void Open(const std::string& path) {
        // The answer has to be waiting before the click, because the dialog is asked for, answered
        // and acted on within it.
        dialogs_.OpenAnswers.push_back(FileDialogResult{path, 1});
        Form1->Open1->Click();
        CheckOpenRequest();
        // Changed only after CheckOpenRequest, which needs the name the dialog started from. It
        // changes for a bad picture as well.
        model_.OpenFileName = path;
    }

    void CheckOpenRequest() {
        // Stops before back() is called on an empty list. The assertion leaves only this function;
        // the recorded failure ends the walk after the step.
        ASSERT_FALSE(dialogs_.OpenRequests.empty());
        EXPECT_EQ(dialogs_.OpenRequests.back().FileName, model_.OpenFileName);
        EXPECT_EQ(dialogs_.OpenRequests.back().Filter, OpenPictureFilter);
    }

    void OpenGoodPicture() {
        int width = Between(1, 240);
        int height = Between(1, 128);
        // Cases 0 to 2 replace the ordinary size: a single pixel, a picture that is too wide, and
        // one that is too tall. Each of the last two may exceed the other limit as well.
        switch (Below(8)) {
        case 0:
            width = height = 1;
            break;
        case 1:
            width = Between(241, 300);
            height = Between(1, 200);
            break;
        case 2:
            width = Between(1, 300);
            height = Between(129, 200);
            break;
        default:
            break;
        }
        const TBitmap picture = RandomPicture(width, height);
        // With just four names, later pictures overwrite earlier ones, so the same path comes back
        // with other contents.
        const std::string path = (in_ / ("picture" + std::to_string(Below(4)) + ".bmp")).string();
        SaveBmpToFile(picture, path);
        kind_ = width > 240 || height > 128 ? "open a picture to cut" : "open a picture";
        description_ = "open a " + std::to_string(width) + " x " + std::to_string(height) + " picture";
        model_.Source = Cut(picture);
        // Three pixels to the right of the result view, whose left edge is at 264: a 240-wide
        // picture puts it at 507.
        model_.MagnifierLeft = 264 + model_.Source.Width() + 3;
        Open(path);
    }

    // None of these cases touches model_.Source or the magnifier's place, so CheckState requires
    // the picture from before, with its whole conversion, to be still there.
    void OpenBadPicture() {
        const fs::path path = in_ / ("bad" + std::to_string(Below(3)) + ".bmp");
        std::string shownError;
        switch (Below(6)) {
        case 0:
            kind_ = description_ = "open a missing file";
            // An earlier step may have written a file under this name, as there are only three.
            fs::remove(path);
            shownError = "Cannot open file " + path.string();
            break;
        case 1:
            kind_ = description_ = "open an empty file";
            WriteFile(path, "");
            // This one arrives as an ordinary message, not an error, so shownError stays empty.
            expectedMessages_.push_back({"Out of memory! Cannot load image!", "Error!"});
            break;
        case 2: {
            kind_ = description_ = "open a file that is not a bitmap";
            std::string bytes(static_cast<std::size_t>(Between(14, 200)), '\0');
            for (char& byte : bytes) {
                byte = static_cast<char>(rng_());
            }
            // Random bytes could happen to start with "BM"; a small b rules that out.
            bytes[0] = 'b';
            WriteFile(path, bytes);
            shownError = "Bitmap image is not valid";
            break;
        }
        case 3: {
            // Cut anywhere before the last byte the pixels need (the last row's padding is not needed).
            const int width = Between(1, 300);
            const int height = Between(1, 200);
            const std::vector<std::uint8_t> whole = EncodeBmp(RandomPicture(width, height));
            // For a 3 x 2 picture a stored row is 12 bytes, so 54 + 12 + 9 = 75 bytes are needed
            // and the file is cut to between 1 and 74.
            const std::size_t needed = 54 + StrideFor(width) * static_cast<std::size_t>(height - 1) +
                                       3 * static_cast<std::size_t>(width);
            const std::size_t length = 1 + Below(static_cast<std::uint32_t>(needed - 1));
            kind_ = "open a truncated file";
            description_ = "open a " + std::to_string(width) + " x " + std::to_string(height) +
                           " picture cut to " + std::to_string(length) + " bytes";
            WriteFile(path, std::string(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            shownError = "Stream read error";
            break;
        }
        case 4: {
            // Pixel data past 4 GiB, more than a BMP's 32-bit sizes can describe, is refused from
            // the header; below it, the missing pixels are a short file.
            const bool beyond = Below(2) == 0;
            // The smallest case beyond the limit is 40000 * 3 * 40000 = 4,800,000,000 bytes, above
            // 4,294,967,296. The largest below it is 4000 * 3 * 4000 = 48,000,000.
            const int width = beyond ? Between(40000, 60000) : Between(241, 4000);
            const int height = beyond ? Between(40000, 60000) : Between(129, 4000);
            kind_ = beyond ? "open a huge declared size" : "open a large declared size, no pixels";
            description_ =
                "open a header declaring " + std::to_string(width) + " x " + std::to_string(height);
            // At most 63 bytes follow the header, far fewer than even the smallest declared
            // picture needs.
            WriteFile(path, Bmp24Bytes(width, height, 0) + std::string(Below(64), '\x55'));
            shownError = beyond ? "Bitmap image is not valid" : "Stream read error";
            break;
        }
        default:
            kind_ = description_ = "open a folder";
            // Opens the input folder itself instead of path, hence its own error text and the
            // early return.
            Open(in_.string());
            expectedErrors_.push_back({"Cannot open file " + in_.string(), "Dithora"});
            return;
        }
        if (!shownError.empty()) {
            expectedErrors_.push_back({shownError, "Dithora"});
        }
        Open(path.string());
    }

    void CancelOpen() {
        kind_ = description_ = "open dialog cancelled";
        // No answer was queued, which the dialog host takes as a cancel. Nothing in the model
        // changes, not even the remembered name.
        Form1->Open1->Click();
        CheckOpenRequest();
    }

    void ShowPreview() {
        kind_ = description_ = "magnifier clicked";
        Form1->MagClick();
        model_.PreviewShown = true;
    }

    // The values index the kinds table in Export, so both must keep the same order.
    enum class Destination { Good, Cancelled, Folder, MissingFolder, VanishedFolder, FullDisk };

    void Export() {
        // In one export out of four the script leaves the radio buttons alone, so the choices of
        // the export before must still be in force.
        const bool keepChoices = Below(4) == 0;
        const int target = keepChoices ? model_.Target : static_cast<int>(Below(3));
        const int dialect = keepChoices ? model_.Dialect : static_cast<int>(Below(2));
        const bool toggleRle = Below(3) == 0;
        const bool pressCancel = Below(15) == 0;
        // These three change even if the export dialog is then cancelled: the controls have been
        // set by that time and keep their state.
        model_.Target = target;
        model_.Dialect = dialect;
        // Flips the flag when toggleRle is set and keeps it otherwise.
        model_.Rle = model_.Rle != toggleRle;
        std::ostringstream what;
        what << "export target " << target << " dialect " << dialect << (model_.Rle ? " RLE" : " plain");

        // At least 1, so a picture less than 8 pixels wide does not give 0: width 5 gives 5 / 8 =
        // 0, raised to 1, and width 240 gives 30.
        const ExportChoices choices{*ExportTargetOf(target), AsmDialectOf(dialect),
                                    std::max(1, model_.Source.Width() / 8)};
        // The levels come from the reference conversion made by the last CheckState, not from
        // Form1, so a wrong level in the window can't make its own export look right.
        const ExportPicture picture{model_.Source.Width(), model_.Source.Height(), model_.ColorCount,
                                    model_.Rle, reference_.LevelData};
        const ExportProduct product = BuildExport(picture, choices);
        const std::size_t saveRequestsBefore = dialogs_.SaveRequests.size();

        std::optional<FullDisk> fullDisk;
        bool clipboardFails = false;
        Destination destination = Destination::Good;
        std::string path;
        if (pressCancel) {
            kind_ = "export dialog cancelled";
            what << ", export dialog cancelled";
        } else if (target == TargetClipboard) {
            clipboardFails = Below(4) == 0;
            kind_ = clipboardFails ? "export to a failing clipboard" : "export to the clipboard";
            what << (clipboardFails ? ", clipboard fails" : ", to the clipboard");
        } else {
            const std::uint32_t pick = Below(12);
            // Out of 12: 6 good, 1 each for cancelled, folder, missing folder and vanished folder,
            // and 2 for a full disk.
            destination = pick < 6    ? Destination::Good
                          : pick < 7  ? Destination::Cancelled
                          : pick < 8  ? Destination::Folder
                          : pick < 9  ? Destination::MissingFolder
                          : pick < 10 ? Destination::VanishedFolder
                                      : Destination::FullDisk;
            static constexpr const char* kinds[] = {
                "export to a file",          "export, save dialog cancelled",
                "export to a folder's name", "export into a missing folder",
                "export, folder vanished",   "export to a full disk"};
            kind_ = kinds[static_cast<int>(destination)];
            // Four names for each extension, so exports often replace an earlier file, and a
            // failed one has an earlier file to leave alone.
            const std::string name = "layers" + std::to_string(Below(4)) + (target == 0 ? ".asm" : ".bin");
            switch (destination) {
            case Destination::Good:
            case Destination::FullDisk:
                path = (out_ / name).string();
                break;
            case Destination::Cancelled:
                break;
            case Destination::Folder:
                path = (out_ / "folder").string();
                break;
            case Destination::MissingFolder:
                path = (out_ / "missing" / name).string();
                break;
            case Destination::VanishedFolder:
                // The folder exists when the dialog opens and is gone before the file is written,
                // so checking the path beforehand would not be enough.
                fs::create_directories(out_ / "vanishing");
                path = (out_ / "vanishing" / name).string();
                dialogs_.WhileSaveDialogOpen = [this] { fs::remove_all(out_ / "vanishing"); };
                break;
            }
            if (destination == Destination::FullDisk) {
                // Room for less than the whole export (nothing at all for an empty one).
                const rlim_t room =
                    product.Data.empty() ? 0 : Below(static_cast<std::uint32_t>(product.Data.size()));
                what << ", full disk with room for " << room << " bytes";
                // The limit starts only once the save dialog is open. The callback refers to a
                // local of this method, so it is cleared below, before the method ends.
                dialogs_.WhileSaveDialogOpen = [&fullDisk, room] { fullDisk.emplace(room); };
            }
            what << (path.empty() ? ", save dialog cancelled" : ", to " + fs::relative(path, root_).string());
            if (!path.empty()) {
                dialogs_.SaveAnswers.push_back(FileDialogResult{path, 1});
            }
        }
        description_ = what.str();

        // Stays at -1 if the script never runs, so the comparison with mrOk fails.
        int modalResult = -1;
        dialogs_.ClipboardFails = clipboardFails;
        // Runs while the export dialog is open, inside the click on Export1 below. Its references
        // to locals are therefore still valid.
        dialogs_.ModalScripts.push_back([&](TForm& form) {
            if (!keepChoices) {
                ExportForm->RadioGroupExportOptions->SetItemIndex(target);
                ExportForm->RadioGroupAsmFormat->SetItemIndex(dialect);
            }
            // Turns the box from whatever it shows, so a box that has drifted from the model stays
            // wrong and CheckState finds it.
            if (toggleRle) {
                ExportForm->RLEcompressedCheckbox->SetChecked(!ExportForm->RLEcompressedCheckbox->Checked());
            }
            (pressCancel ? ExportForm->Button2 : ExportForm->Button1)->Click();
            modalResult = form.ModalResult();
        });
        Form1->Export1->Click();
        // Ends the limit before the test goes on to its checks and to writing files of its own.
        fullDisk.reset();
        dialogs_.ClipboardFails = false;
        dialogs_.WhileSaveDialogOpen = {};

        // A script that is still queued means the export dialog never opened; it would otherwise
        // run in a later export.
        EXPECT_TRUE(dialogs_.ModalScripts.empty());
        if (pressCancel) {
            EXPECT_EQ(dialogs_.SaveRequests.size(), saveRequestsBefore);
            return;
        }
        EXPECT_EQ(modalResult, mrOk); // Ok closes the dialog whatever happened
        if (target == TargetClipboard) {
            EXPECT_EQ(dialogs_.SaveRequests.size(), saveRequestsBefore);
            if (clipboardFails) {
                expectedErrors_.push_back({"Cannot open clipboard", "Dithora"});
            } else {
                model_.Clipboard = product.Data;
                expectedMessages_.push_back(ToShown(SuccessMessage(picture, choices, product, {})));
            }
            // After a failure the clipboard must still hold what it held before.
            EXPECT_EQ(dialogs_.Clipboard, model_.Clipboard);
            return;
        }

        ASSERT_EQ(dialogs_.SaveRequests.size(), saveRequestsBefore + 1);
        const FileDialogRequest& request = dialogs_.SaveRequests.back();
        EXPECT_EQ(request.Filter,
                  target == TargetTextFile ? "Asm Files (*.asm)|*.asm" : "Binary Files (*.bin)|*.bin");
        EXPECT_EQ(request.DefaultExt, target == TargetTextFile ? ".asm" : ".bin");
        // Compared before SaveFileName moves on, as the dialog opened with the earlier name.
        EXPECT_EQ(request.FileName, model_.SaveFileName);
        if (!path.empty()) {
            model_.SaveFileName = path;
        }
        switch (destination) {
        case Destination::Cancelled:
            break;
        case Destination::Good:
            // Named relative to out_, the way Snapshot names its entries.
            model_.Export[fs::relative(path, out_).string()] = product.Data;
            expectedMessages_.push_back(ToShown(SuccessMessage(picture, choices, product, path)));
            break;
        case Destination::Folder:
        case Destination::MissingFolder:
        case Destination::VanishedFolder:
            expectedMessages_.push_back(
                {"There was an error opening the file for writing operations", "Oops!"});
            break;
        case Destination::FullDisk:
            // An empty export needs no room, so it succeeds even on a disk with none.
            if (product.Data.empty()) {
                model_.Export[fs::relative(path, out_).string()] = product.Data;
                expectedMessages_.push_back(ToShown(SuccessMessage(picture, choices, product, path)));
            } else {
                // model_.Export is left as it is: if the name was in use, the earlier file must
                // survive whole, and otherwise no part of the new one may remain.
                expectedMessages_.push_back({"There was an error writing the file " + path, "Oops!"});
            }
            break;
        }
    }

    static Shown ToShown(const UserMessage& message) { return {message.Text, message.Caption}; }

    void CheckMessages() {
        const std::vector<Shown> messages(dialogs_.Messages.begin() +
                                              static_cast<std::ptrdiff_t>(messagesBefore_),
                                          dialogs_.Messages.end());
        const std::vector<Shown> errors(dialogs_.Errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore_),
                                        dialogs_.Errors.end());
        // Whole lists are compared, so a message too many, one missing or two in the wrong order
        // fails as well.
        EXPECT_EQ(messages, expectedMessages_);
        EXPECT_EQ(errors, expectedErrors_);
    }

    // The picture-size invariants, the views' layout, the conversion itself (against the core run on
    // the model's picture), the controls' state and the export folder.
    void CheckState() {
        const int w = model_.Source.Width();
        const int h = model_.Source.Height();
        // The size checks are assertions because what follows relies on them: a wrong size or an
        // empty LevelData would make the later reads meaningless.
        ASSERT_GE(w, 1);
        ASSERT_LE(w, 240);
        ASSERT_GE(h, 1);
        ASSERT_LE(h, 128);
        ASSERT_EQ(Form1->ImageWidth, w);
        ASSERT_EQ(Form1->ImageHeight, h);
        ASSERT_EQ(Form1->LevelData.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));

        // Addresses, not contents: the form and its view must share one bitmap, so that what is
        // converted is what is shown.
        ASSERT_EQ(&Form1->Source, &Form1->SourceImage->Picture());
        ASSERT_EQ(&Form1->Destination, &Form1->DestinationImage->Picture());
        ASSERT_EQ(&Form1->Preview, &Form2->BigImagePreview->Picture());
        EXPECT_TRUE(Form1->Source == model_.Source) << "the source picture is not the admitted one";
        EXPECT_EQ(Form1->Destination.Width(), w);
        EXPECT_EQ(Form1->Destination.Height(), h);
        EXPECT_EQ(Form1->Preview.Width(), 2 * w);
        EXPECT_EQ(Form1->Preview.Height(), 2 * h);
        for (const TBitmap* bitmap : {&Form1->Source, &Form1->Destination, &Form1->Preview}) {
            EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf24bit);
        }

        EXPECT_EQ(BoundsOf(Form1->SourceImage), (Bounds{16, 32, w, h}));
        EXPECT_EQ(BoundsOf(Form1->DestinationImage), (Bounds{264, 32, w, h}));
        // The frames start one pixel outside their pictures and are two pixels larger each way,
        // leaving a border of one pixel all round.
        EXPECT_EQ(BoundsOf(Form1->Shape2), (Bounds{15, 31, w + 2, h + 2}));
        EXPECT_EQ(BoundsOf(Form1->Shape1), (Bounds{263, 31, w + 2, h + 2}));
        EXPECT_EQ(BoundsOf(Form2->BigImagePreview), (Bounds{0, 0, 2 * w, 2 * h}));
        EXPECT_EQ(BoundsOf(Form1->MagGlassImage), (Bounds{model_.MagnifierLeft, 46, 22, 25}));
        // The preview shows the picture at twice its size: 240 x 128 needs a window of 488 x 280.
        EXPECT_EQ(Form2->Width(), 2 * w + 8);
        EXPECT_EQ(Form2->Height(), 2 * h + 24);
        EXPECT_EQ(Form2->Visible(), model_.PreviewShown);
        EXPECT_EQ(Form1->DH_StatusBar->PanelText(0), std::to_string(w) + " x " + std::to_string(h));

        EXPECT_EQ(Form1->ScrollBarBright->Position(), model_.Bright);
        EXPECT_EQ(Form1->ScrollBarContrast->Position(), model_.Contrast);
        EXPECT_EQ(Form1->ColorCount, model_.ColorCount);
        EXPECT_EQ(Form1->Monochome2colors1->Checked(), model_.ColorCount == 2);
        EXPECT_EQ(Form1->StandardGrayscale1->Checked(), model_.ColorCount == 4);
        EXPECT_EQ(Form1->EnhancedGrayscale1->Checked(), model_.ColorCount == 8);
        // The highest level, which must be below the number of colours: 0 to 3 for four. LevelData
        // is known not to be empty here.
        const auto darkest = std::max_element(Form1->LevelData.begin(), Form1->LevelData.end());
        EXPECT_LT(*darkest, Form1->ColorCount);

        // The core, run afresh on the model's picture with the model's settings, must agree byte for
        // byte: nothing stale survives a refused picture or a failed export.
        reference_ = TConversionState();
        // A copy goes in, so admission can't change the model's picture. The model's picture is
        // already cut, so it must be admitted.
        TBitmap candidate = model_.Source;
        ASSERT_FALSE(reference_.AdmitPicture(candidate).has_value());
        // The colour count and the bitmap sizes must be in place before ConvertImage, which fills
        // the results from them.
        reference_.ColorCount = model_.ColorCount;
        reference_.ResizeResultBitmaps();
        reference_.ConvertImage(model_.Bright, model_.Contrast);
        EXPECT_TRUE(Form1->LevelData == reference_.LevelData) << "LevelData differs from a fresh conversion";
        EXPECT_TRUE(Form1->Destination == reference_.Destination) << "destination view differs";
        EXPECT_TRUE(Form1->Preview == reference_.Preview) << "preview differs";

        EXPECT_EQ(Form1->RleCompressed, model_.Rle);
        EXPECT_EQ(ExportForm->RLEcompressedCheckbox->Checked(), model_.Rle);
        EXPECT_EQ(ExportForm->RadioGroupExportOptions->ItemIndex(), model_.Target);
        EXPECT_EQ(ExportForm->RadioGroupAsmFormat->ItemIndex(), model_.Dialect);
        EXPECT_EQ(dialogs_.Clipboard, model_.Clipboard);

        // Every export on disk is complete and correct, or the one before it; no temporary file.
        const auto onDisk = Snapshot(out_);
        EXPECT_TRUE(onDisk == model_.Export) << DescribeDifference(onDisk);
    }

    std::string DescribeDifference(const std::map<std::string, std::string>& onDisk) const {
        std::ostringstream out;
        out << "export folder differs:";
        // Names on disk are looked up in the model first, then the model's names on disk, so both
        // extra and missing files are listed. Only sizes are printed; equal sizes mean that the
        // bytes differ.
        for (const auto& [name, bytes] : onDisk) {
            const auto expected = model_.Export.find(name);
            if (expected == model_.Export.end()) {
                out << " unexpected " << name << " (" << bytes.size() << " bytes);";
            } else if (expected->second != bytes) {
                out << " " << name << " has " << bytes.size() << " bytes, expected "
                    << expected->second.size() << ";";
            }
        }
        for (const auto& [name, bytes] : model_.Export) {
            if (!onDisk.contains(name)) {
                out << " missing " << name << ";";
            }
        }
        return out.str();
    }

    std::mt19937 rng_;
    // Declared before root_, which is initialised from it; members are initialised in the order
    // they are declared.
    ScratchFolder scratch_{"dithora-soak"};
    const fs::path root_ = scratch_.Path;
    fs::path in_, out_, previousFolder_;
    // Declared before app_, so it is destroyed after the application that holds a pointer to it.
    DiskChangingDialogs dialogs_;
    std::unique_ptr<TApplication> app_;
    Model model_;
    // The core's own result for the model, rebuilt in each full CheckState and read by the next
    // Export.
    TConversionState reference_;
    std::string kind_;        // what sort of step, for the summary
    std::string description_; // the step in full, for a failure
    std::map<std::string, int> tally_;
    std::size_t messagesBefore_ = 0;
    std::size_t errorsBefore_ = 0;
    std::vector<Shown> expectedMessages_;
    std::vector<Shown> expectedErrors_;
};

TEST(Soak, RandomWalkOverTheWindowsKeepsEveryInvariant) {
    const std::uint64_t steps = EnvNumber("DITHORA_SOAK_STEPS", 300);
    // Cut to 32 bits, the generator's seed size. The replay text prints the cut value, so it names
    // the same walk.
    const auto seed = static_cast<std::uint32_t>(EnvNumber("DITHORA_SOAK_SEED", 20261216));
    const std::string replay = "DITHORA_SOAK_SEED=" + std::to_string(seed);
    Walk walk(seed);
    walk.CheckStartup();
    // A broken start-up ends the test here, before steps are blamed for it.
    ASSERT_FALSE(::testing::Test::HasFailure()) << replay << ", at start-up";
    for (std::uint64_t step = 1; step <= steps; ++step) {
        walk.Step();
        if (::testing::Test::HasFailure()) {
            // The walk stops at its first bad step. The number of steps does not influence the
            // draws, so running with this seed and this count ends at the same step.
            FAIL() << replay << " DITHORA_SOAK_STEPS=" << step << ": step " << step << " ("
                   << walk.Description() << ") broke the state";
        }
    }
    std::printf("soak: seed %u, %llu steps\n", seed, static_cast<unsigned long long>(steps));
    for (const auto& [kind, count] : walk.Tally()) {
        std::printf("  %6d  %s\n", count, kind.c_str());
    }
}

} // namespace
} // namespace dithora::test
