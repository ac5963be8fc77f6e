#include "ui/ScreenGraysWin.h"

#include "core/shade.h"
#include "file_writing/escape.h"

#include <charconv>

namespace dithora {

namespace {

constexpr int SwatchSide = 24;

} // namespace

std::optional<std::vector<std::uint8_t>> ParseScreenGrays(const std::string& text, std::string* refusal) {
    std::vector<std::uint8_t> shades;
    std::string_view rest = text;
    bool good = true;
    while (good) {
        const auto comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        int value = 0;
        const auto [at, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        good = !part.empty() && error == std::errc() && at == part.data() + part.size() && value >= 0 &&
               value <= 255 && part.front() != '-' && shades.size() < static_cast<std::size_t>(MaxColorCount);
        if (good) {
            shades.push_back(static_cast<std::uint8_t>(value));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest = rest.substr(comma + 1);
    }
    if (good && shades.size() >= static_cast<std::size_t>(MinColorCount) && IsScreenShades(shades)) {
        return shades;
    }
    if (refusal != nullptr) {
        *refusal =
            "invalid shades '" + Escaped(text) +
            (good && shades.size() >= static_cast<std::size_t>(MinColorCount)
                 ? "': each gray must be darker than the one before it"
                 : "': use 2 to 8 grays from 0 to 255 separated by commas, white first, e.g. 255,176,96,0");
    }
    return std::nullopt;
}

std::string ScreenGraysText(const std::vector<std::uint8_t>& shades) {
    return NumberListText(shades);
}

TScreenGraysForm::TScreenGraysForm(TApplication& application) : TForm(application) {
    Name = "ScreenGraysForm";
    SetCaption("Screen Grays");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetPosition(TPosition::poDesigned);
    SetIcon("dithora.xpm");
    SetFont(TFont{"MS Sans Serif", -11, false});
    SetLeft(360);
    SetTop(280);

    LabelShades = new TLabel(this);
    LabelShades->Name = "LabelShades";
    LabelShades->SetCaption("Shades, white first (0 to 255):");
    LabelShades->SetBounds(8, 12, 200, 16);
    EditShades = new TEdit(this);
    EditShades->Name = "EditShades";
    EditShades->SetBounds(8, 32, 196, 20);
    ImageSwatches = new TImage(this);
    ImageSwatches->Name = "ImageSwatches";
    ImageSwatches->SetBounds(8, 60, MaxColorCount * SwatchSide + 4, SwatchSide);
    ButtonOk = new TButton(this);
    ButtonOk->Name = "ButtonOk";
    ButtonOk->SetCaption("Ok");
    ButtonOk->SetBounds(8, 92, 94, 25);
    ButtonCancel = new TButton(this);
    ButtonCancel->Name = "ButtonCancel";
    ButtonCancel->SetCaption("Cancel");
    ButtonCancel->SetBounds(110, 92, 94, 25);
    EditShades->SetTabOrder(0);
    ButtonOk->SetTabOrder(1);
    ButtonCancel->SetTabOrder(2);
    SetClientSize(212, 125);

    EditShades->OnChange = [this] { EditShadesChange(); };
    ButtonOk->OnClick = [this] { ButtonOkClick(); };
    ButtonCancel->OnClick = [this] { ButtonCancelClick(); };
}

// The swatches of the shades typed so far, one square each; nothing while the text is no list of
// shades.
void TScreenGraysForm::EditShadesChange() {
    const auto shades = ParseScreenGrays(EditShades->Text(), nullptr);
    const int count = shades ? static_cast<int>(shades->size()) : 0;
    swatches_ = TBitmap(std::max(1, count * SwatchSide), SwatchSide);
    swatches_.SetPixelFormat(TPixelFormat::pf24bit);
    for (int y = 0; y < SwatchSide; ++y) {
        std::uint8_t* row = swatches_.ScanLine(y);
        for (int x = 0; x < count * SwatchSide; ++x) {
            // A one-pixel black edge round each swatch, so that white shows against the window.
            const bool edge =
                y == 0 || y == SwatchSide - 1 || x % SwatchSide == 0 || x % SwatchSide == SwatchSide - 1;
            const std::uint8_t shade = edge ? 0 : (*shades)[static_cast<std::size_t>(x / SwatchSide)];
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = shade;
        }
    }
    ImageSwatches->Show(count > 0 ? &swatches_ : nullptr);
}

void TScreenGraysForm::ButtonOkClick() {
    std::string refusal;
    const auto shades = ParseScreenGrays(EditShades->Text(), &refusal);
    if (!shades) {
        Application().MessageBox(refusal, "Screen Grays");
        return;
    }
    Chosen = *shades;
    SetModalResult(mrOk);
    Close();
}

void TScreenGraysForm::ButtonCancelClick() {
    SetModalResult(mrCancel);
    Close();
}

std::optional<std::vector<std::uint8_t>> AskScreenGrays(TApplication& application,
                                                        const std::vector<std::uint8_t>& current) {
    TScreenGraysForm form(application);
    form.Chosen = current;
    form.EditShades->SetText(ScreenGraysText(current));
    form.EditShadesChange();
    if (form.ShowModal() != mrOk) {
        return std::nullopt;
    }
    return form.Chosen;
}

} // namespace dithora
