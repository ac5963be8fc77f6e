/*
 * Runs a modal dialog that takes two number lists, shades and bit codes, typed or filled from a
 * named preset. The box texts are the working state: the change handlers parse them, redraw the
 * swatches and set the preset box to the item the lists match. Picking a preset goes the other
 * way, writing both boxes while a flag holds the matching back. Chosen must be set before the
 * boxes are filled: its level count stands in when neither list gives one.
 */
#include "ui/ScreenGraysWin.h"

#include "core/gray_presets.h"
#include "core/shade.h"
#include "ui/own_dialog.h"

#include <algorithm>
#include <ranges>

namespace dithora {

namespace {

constexpr int SwatchSide = 24;
constexpr int DialogWidth = 300;
constexpr int FieldWidth = DialogWidth - 16;

// The list in a box, or nothing for an empty box; the parser's refusal otherwise.
template <typename Parse>
std::optional<std::string> ParseBox(const std::string& text, Parse parse, std::vector<std::uint8_t>& list) {
    // The box is tested before the parser runs, so an empty one counts as success with an empty
    // list. A returned string means failure, and list then keeps what it held.
    if (text.empty()) {
        list.clear();
        return std::nullopt;
    }
    auto parsed = parse(text);
    if (auto* refusal = std::get_if<std::string>(&parsed)) {
        return *refusal;
    }
    list = std::get<std::vector<std::uint8_t>>(std::move(parsed));
    return std::nullopt;
}

bool SameList(std::span<const std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    return std::ranges::equal(a, b);
}

} // namespace

TScreenGraysForm::TScreenGraysForm(TApplication& application) : TForm(application) {
    FrameOwnDialog(*this, "ScreenGraysForm", "Screen Grays", "dithora.xpm", 360, 280);

    LabelShades = new TLabel(this);
    LabelShades->Name = "LabelShades";
    LabelShades->SetCaption("Shades, white first (0 to 255):");
    LabelShades->SetBounds(8, 12, 200, 16);
    EditShades = new TEdit(this);
    EditShades->Name = "EditShades";
    EditShades->SetBounds(8, 32, FieldWidth, 20);
    ImageSwatches = new TImage(this);
    ImageSwatches->Name = "ImageSwatches";
    ImageSwatches->SetBounds(8, 60, MaxColorCount * SwatchSide + 4, SwatchSide);
    LabelCodes = new TLabel(this);
    LabelCodes->Name = "LabelCodes";
    LabelCodes->SetCaption("Codes, one a level (0 to 7; empty: each level its own):");
    LabelCodes->SetBounds(8, 92, FieldWidth, 16);
    EditCodes = new TEdit(this);
    EditCodes->Name = "EditCodes";
    EditCodes->SetBounds(8, 112, FieldWidth, 20);
    LabelPreset = new TLabel(this);
    LabelPreset->Name = "LabelPreset";
    LabelPreset->SetCaption("Preset:");
    LabelPreset->SetBounds(8, 146, 60, 16);
    ComboPreset = new TComboBox(this);
    ComboPreset->Name = "ComboPreset";
    ComboPreset->SetBounds(72, 142, FieldWidth - 64, 22);
    // Item 0 stands for no preset, so preset i sits at item i + 1. ShowPreset and
    // ComboPresetChange both count on that shift.
    std::vector<std::string> presets = {"As typed"};
    for (const TGrayPreset& preset : GrayPresets) {
        presets.push_back(std::string(preset.Name) + " (" + std::to_string(preset.Levels) + " levels)");
    }
    ComboPreset->SetItems(presets);
    LabelSuits = new TLabel(this);
    LabelSuits->Name = "LabelSuits";
    LabelSuits->SetBounds(8, 170, FieldWidth, 16);
    ButtonOk = new TButton(this);
    ButtonOk->Name = "ButtonOk";
    ButtonOk->SetCaption("Ok");
    // Counted from the right edge: Ok runs from 300 - 8 - 188 - 8 = 96 to 190 and Cancel from 198
    // to 292, with 8 pixels between them and 8 at the edge.
    ButtonOk->SetBounds(DialogWidth - 8 - 2 * 94 - 8, 196, 94, 25);
    ButtonCancel = new TButton(this);
    ButtonCancel->Name = "ButtonCancel";
    ButtonCancel->SetCaption("Cancel");
    ButtonCancel->SetBounds(DialogWidth - 8 - 94, 196, 94, 25);
    EditShades->SetTabOrder(0);
    EditCodes->SetTabOrder(1);
    ComboPreset->SetTabOrder(2);
    ButtonOk->SetTabOrder(3);
    ButtonCancel->SetTabOrder(4);
    SetClientSize(DialogWidth, 229);

    EditShades->OnChange = [this] { EditShadesChange(); };
    EditCodes->OnChange = [this] { EditCodesChange(); };
    ComboPreset->OnChange = [this] { ComboPresetChange(); };
    ButtonOk->OnClick = [this] { ButtonOkClick(); };
    ButtonCancel->OnClick = [this] { ButtonCancelClick(); };
}

std::variant<GrayChoices, std::string> TScreenGraysForm::Typed() const {
    // Neither list fixes the level count: the shades give it, else the codes, else it stays.
    GrayChoices grays{Chosen.Levels, false, {}, {}};
    if (auto refusal = ParseBox(EditShades->Text(), ParseShades, grays.Shades)) {
        return *refusal;
    }
    if (auto refusal = ParseBox(EditCodes->Text(), ParseCodes, grays.Codes)) {
        return *refusal;
    }
    if (auto refusal = SettleGrays(grays, std::nullopt)) {
        return *refusal;
    }
    return grays;
}

// The swatches of the shades typed so far, one square each: the evenly spaced ones while the box is
// empty, nothing while its text is no list of shades.
void TScreenGraysForm::EditShadesChange() {
    std::vector<std::uint8_t> shades;
    if (EditShades->Text().empty()) {
        // Codes typed beside an empty shades box decide how many swatches appear. When the codes
        // are refused there is no settled count, and the one in Chosen is used.
        const auto typed = Typed();
        const int levels =
            std::holds_alternative<GrayChoices>(typed) ? std::get<GrayChoices>(typed).Levels : Chosen.Levels;
        for (int level = 0; level < levels; ++level) {
            shades.push_back(ShadeOfLevel(level, levels));
        }
    } else if (ParseBox(EditShades->Text(), ParseShades, shades)) {
        shades.clear();
    }
    const int count = static_cast<int>(shades.size());
    // The width is kept at 1 or more so that an empty list doesn't ask for a bitmap of no width;
    // the loops then write nothing, and Show gets null instead.
    swatches_ = TBitmap(std::max(1, count * SwatchSide), SwatchSide);
    swatches_.SetPixelFormat(TPixelFormat::pf24bit);
    for (int y = 0; y < SwatchSide; ++y) {
        std::uint8_t* row = swatches_.ScanLine(y);
        for (int x = 0; x < count * SwatchSide; ++x) {
            // A one-pixel black edge round each swatch, so that white shows against the window.
            const bool edge =
                y == 0 || y == SwatchSide - 1 || x % SwatchSide == 0 || x % SwatchSide == SwatchSide - 1;
            // At x = 50 the swatch is 50 / 24 = 2 and the place in it 50 % 24 = 2, so the third
            // shade is painted. Columns 47 and 48 are both edges, which puts a two-pixel line
            // between neighbours.
            const std::uint8_t shade = edge ? 0 : shades[static_cast<std::size_t>(x / SwatchSide)];
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = shade;
        }
    }
    ImageSwatches->Show(count > 0 ? &swatches_ : nullptr);
    ShowPreset();
}

void TScreenGraysForm::EditCodesChange() {
    // An empty shades box shows the evenly spaced shades of the codes' level count.
    if (EditShades->Text().empty()) {
        EditShadesChange();
    } else {
        ShowPreset();
    }
}

void TScreenGraysForm::ShowPreset() {
    // While ComboPresetChange writes the boxes, new codes can stand beside old shades. Matching
    // them then could put the box back to the first item before the preset is complete.
    if (filling_) {
        return;
    }
    std::vector<std::uint8_t> shades;
    std::vector<std::uint8_t> codes;
    const bool lists =
        !ParseBox(EditShades->Text(), ParseShades, shades) && !ParseBox(EditCodes->Text(), ParseCodes, codes);
    int item = 0;
    // The loop doesn't run unless both boxes parsed, which leaves item at 0. It goes on after a
    // match, so of two presets with the same lists the later one is shown.
    for (std::size_t i = 0; lists && i < std::size(GrayPresets); ++i) {
        if (SameList(GrayPresets[i].LevelShades(), shades) && SameList(GrayPresets[i].LevelCodes(), codes)) {
            item = static_cast<int>(i) + 1;
        }
    }
    if (ComboPreset->ItemIndex() != item) {
        ComboPreset->SetItemIndex(item);
    }
    LabelSuits->SetCaption(item > 0 ? std::string(GrayPresets[static_cast<std::size_t>(item - 1)].Suits) + "."
                                    : std::string());
}

// A preset fills the shades and the codes, and so the level count, as --gray does.
void TScreenGraysForm::ComboPresetChange() {
    const int item = ComboPreset->ItemIndex();
    // The first item, or an index outside the presets, leaves the lists as they are.
    if (item <= 0 || item > static_cast<int>(std::size(GrayPresets))) {
        return;
    }
    const TGrayPreset& preset = GrayPresets[static_cast<std::size_t>(item - 1)];
    const std::string shades = NumberListText(preset.LevelShades());
    const std::string codes = NumberListText(preset.LevelCodes());
    // The lists are shown whole before the preset item follows them.
    filling_ = true;
    EditCodes->SetText(codes);
    EditShades->SetText(shades);
    filling_ = false;
    // With the flag down, one pass draws the finished shades and matches the preset, whatever the
    // two writes above set off.
    EditShadesChange();
}

void TScreenGraysForm::ButtonOkClick() {
    const auto typed = Typed();
    if (const auto* refusal = std::get_if<std::string>(&typed)) {
        Application().MessageBox(*refusal, "Screen Grays");
        return;
    }
    Chosen = std::get<GrayChoices>(typed);
    SetModalResult(mrOk);
    Close();
}

void TScreenGraysForm::ButtonCancelClick() {
    SetModalResult(mrCancel);
    Close();
}

std::optional<GrayChoices> AskScreenGrays(TApplication& application, const GrayChoices& current) {
    TScreenGraysForm form(application);
    form.Chosen = current;
    form.EditCodes->SetText(current.Codes.empty() ? std::string() : NumberListText(current.Codes));
    form.EditShades->SetText(current.Shades.empty() ? std::string() : NumberListText(current.Shades));
    // Called directly so that swatches and preset are right at the start even if setting the texts
    // raised no change, as may happen with two empty boxes.
    form.EditShadesChange();
    if (form.ShowModal() != mrOk) {
        return std::nullopt;
    }
    return form.Chosen;
}

} // namespace dithora
