/*
 * Lets the user choose which part of a picture goes on the screen, by radio button or by moving a
 * frame over a scaled-down view. Start must run first, as it loads the overview and the screen
 * size that everything else measures against. Mouse, wheel and arrow keys work out a new rectangle
 * in source pixels and pass it to ChoosePart, which selects the chosen-part item; ShowChoice then
 * recomputes frame and label from Chosen. AskPlacement wraps this in a modal run and returns the
 * placement only after Ok.
 */
#include "ui/PlaceWin.h"

#include "core/conversion_state.h"
#include "ui/load_failure.h"
#include "ui/own_dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace dithora {

namespace {
// Used around and between the controls: the right column starts at 2 * 8 + 320 = 336, and the
// client area comes to 544 by 240.
constexpr int Margin = 8;
// How near a corner, in view pixels, a press takes that corner rather than the whole frame.
constexpr int CornerReach = 5;
} // namespace

TPlaceForm::TPlaceForm(TApplication& application) : TForm(application) {
    FrameOwnDialog(*this, "PlaceForm", "Place Picture", "dithora.xpm", 200, 200);

    PictureView = new TFrameView(this);
    PictureView->Name = "PictureView";
    PictureView->SetBounds(Margin, Margin, ViewWidth, ViewHeight);
    const int right = 2 * Margin + ViewWidth;
    RadioGroupPlacement = new TRadioGroup(this);
    RadioGroupPlacement->Name = "RadioGroupPlacement";
    RadioGroupPlacement->SetCaption("Placement");
    RadioGroupPlacement->SetBounds(right, Margin, 200, 113);
    RadioGroupPlacement->SetItems(
        {"Keep the top-left part", "Fit the whole picture", "Fill the screen", "A chosen part"});
    LabelScreen = new TLabel(this);
    LabelScreen->Name = "LabelScreen";
    LabelScreen->SetBounds(right, 2 * Margin + 113, 200, 16);
    LabelResult = new TLabel(this);
    LabelResult->Name = "LabelResult";
    LabelResult->SetBounds(Margin, 2 * Margin + ViewHeight, ViewWidth, 16);
    ButtonOk = new TButton(this);
    ButtonOk->Name = "ButtonOk";
    ButtonOk->SetCaption("Ok");
    ButtonOk->SetBounds(right, Margin + ViewHeight - 25, 97, 25);
    ButtonCancel = new TButton(this);
    ButtonCancel->Name = "ButtonCancel";
    ButtonCancel->SetCaption("Cancel");
    ButtonCancel->SetBounds(right + 103, Margin + ViewHeight - 25, 97, 25);
    PictureView->SetTabOrder(0);
    RadioGroupPlacement->SetTabOrder(1);
    ButtonOk->SetTabOrder(2);
    ButtonCancel->SetTabOrder(3);
    SetClientSize(right + 200 + Margin, 3 * Margin + ViewHeight + 16);

    RadioGroupPlacement->OnClick = [this] { RadioGroupPlacementClick(); };
    ButtonOk->OnClick = [this] { ButtonOkClick(); };
    ButtonCancel->OnClick = [this] { ButtonCancelClick(); };
    PictureView->OnMouseDown = [this](int x, int y) { PictureMouseDown(x, y); };
    PictureView->OnMouseMove = [this](int x, int y) { PictureMouseMove(x, y); };
    // Releasing the button only ends the drag; the last move has already stored its rectangle.
    PictureView->OnMouseUp = [this](int, int) { drag_ = TDrag::None; };
    PictureView->OnWheel = [this](int steps, int, int) { PictureWheel(steps); };
    PictureView->OnArrowKey = [this](TArrowKey key, bool shift) { PictureArrowKey(key, shift); };
}

// May throw while loading, before any of the dialog's state is changed.
void TPlaceForm::Start(const std::string& path, const Placement& placement) {
    overview_ = OpenOverview(path, ViewWidth, ViewHeight);
    const int w = overview_.Picture.Width();
    // The zoom is the largest whole factor that fits both ways: a 40 by 25 overview gets min(8, 8)
    // = 8, a 200 by 150 one gets 1. An empty picture gets 1 and so avoids a division by zero.
    const int h = overview_.Picture.Height();
    // A small picture is drawn larger, in whole pixels, so that its frame can be taken hold of.
    PictureView->SetZoom(w > 0 && h > 0 ? std::max(1, std::min(ViewWidth / w, ViewHeight / h)) : 1);
    // The view is given a pointer, so the overview is kept in a member and not in a local.
    PictureView->Show(&overview_.Picture);
    screen_ = placement.Screen;
    LabelScreen->SetCaption("Screen: " + SizeText(screen_.Width, screen_.Height));
    const Placement applied = PlacementFor(SourceWidth(), SourceHeight(), placement);
    part_ = applied.Part;
    // While this is set RadioGroupPlacementClick returns at once, so selecting the item from code
    // can't act as a user's choice. ShowChoice is called directly afterwards.
    showing_ = true;
    // A given part wins over the mode, because Chosen pairs a part with the Fit mode and the mode
    // alone could not tell the two items apart.
    RadioGroupPlacement->SetItemIndex(applied.Part                      ? ItemPart
                                      : applied.Mode == PlaceMode::Fit  ? ItemFit
                                      : applied.Mode == PlaceMode::Fill ? ItemFill
                                                                        : ItemTopLeft);
    showing_ = false;
    ShowChoice();
}

Placement TPlaceForm::Chosen() const {
    Placement placement;
    placement.Screen = screen_;
    switch (RadioGroupPlacement->ItemIndex()) {
    case ItemFit:
        placement.Mode = PlaceMode::Fit;
        break;
    case ItemFill:
        placement.Mode = PlaceMode::Fill;
        break;
    case ItemPart:
        placement.Mode = PlaceMode::Fit;
        // The framed rectangle serves when no part has been stored yet.
        placement.Part = part_.value_or(frame_);
        break;
    default:
        break;
    }
    return placement;
}

int TPlaceForm::ShownWidth() const {
    return overview_.Picture.Width() * PictureView->Zoom();
}

// Multiplies in 64 bits before dividing, so large pictures don't overflow, and drops the fraction.
// With a source 1000 wide drawn at 320, 500 gives 160 and 3 gives 0.
int TPlaceForm::ToView(int sourceLength) const {
    if (SourceWidth() <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<std::int64_t>(sourceLength) * ShownWidth() / SourceWidth());
}

int TPlaceForm::ToSource(int viewLength) const {
    if (ShownWidth() <= 0) {
        return 0;
    }
    // Rounded to nearest, away from zero for halves, so a drag back returns to the same pixel.
    const std::int64_t scaled = static_cast<std::int64_t>(viewLength) * SourceWidth();
    // At the same scale one view pixel gives (1000 + 160) / 320 = 3, and minus one gives -3.
    // Negative lengths are negated first because integer division cuts towards zero.
    const std::int64_t half = ShownWidth() / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / ShownWidth()
                                        : -((-scaled + half) / ShownWidth()));
}

void TPlaceForm::ShowChoice() {
    const int w = SourceWidth();
    const int h = SourceHeight();
    if (w <= 0 || h <= 0) {
        LabelResult->SetCaption("");
        return;
    }
    const Placement placement = Chosen();
    const auto placed = PlaceOnScreen(w, h, placement);
    // Anything other than an area leaves the previous frame and label standing.
    if (const auto* area = std::get_if<PlacedArea>(&placed)) {
        frame_ = area->From;
        const std::string text = PlacementText(w, h, placement, area->To.Width, area->To.Height);
        LabelResult->SetCaption(text.empty() ? "picture " + SizeText(w, h) + ", taken whole" : text);
    }
    const int zoom = PictureView->Zoom();
    // The frame in the overview's pixels, which the view draws at its zoom.
    const auto toOverview = [this, zoom](int length) { return ToView(length) / zoom; };
    // Both edges are converted and then subtracted, so that the right edge lands where that source
    // column is drawn. At 1000 to 320, X 3 and width 4 give 2 - 0 = 2, while converting the width
    // alone would give 1. The minimum of 1 keeps a tiny frame visible.
    PictureView->SetFrame(toOverview(frame_.X), toOverview(frame_.Y),
                          std::max(1, toOverview(frame_.X + frame_.Width) - toOverview(frame_.X)),
                          std::max(1, toOverview(frame_.Y + frame_.Height) - toOverview(frame_.Y)));
}

void TPlaceForm::ChoosePart(const PictureRect& part) {
    part_ = part;
    showing_ = true;
    RadioGroupPlacement->SetItemIndex(ItemPart);
    showing_ = false;
    ShowChoice();
}

void TPlaceForm::RadioGroupPlacementClick() {
    if (showing_) {
        return;
    }
    // The chosen part starts as whatever is framed now.
    if (RadioGroupPlacement->ItemIndex() == ItemPart && !part_) {
        // A part stored earlier is left alone, so going to another item and back brings the same
        // rectangle again.
        part_ = frame_;
    }
    ShowChoice();
}

void TPlaceForm::PictureMouseDown(int x, int y) {
    const int left = ToView(frame_.X);
    const int top = ToView(frame_.Y);
    const int right = ToView(frame_.X + frame_.Width);
    const int bottom = ToView(frame_.Y + frame_.Height);
    const auto near = [](int a, int b) { return std::abs(a - b) <= CornerReach; };
    // The frame and the press point are saved so that each move is measured from the press; adding
    // up small moves would also add up their rounding.
    dragStart_ = frame_;
    dragX_ = x;
    dragY_ = y;
    // Corners are tested before the inside, and they reach 5 pixels outside the frame too. When a
    // frame is so small that several corners are in reach, the first in this order is taken,
    // starting with the top left.
    if (near(x, left) && near(y, top)) {
        drag_ = TDrag::Corner;
        corner_ = TFrameCorner::TopLeft;
    } else if (near(x, right) && near(y, top)) {
        drag_ = TDrag::Corner;
        corner_ = TFrameCorner::TopRight;
    } else if (near(x, left) && near(y, bottom)) {
        drag_ = TDrag::Corner;
        corner_ = TFrameCorner::BottomLeft;
    } else if (near(x, right) && near(y, bottom)) {
        drag_ = TDrag::Corner;
        corner_ = TFrameCorner::BottomRight;
    } else if (x >= left && x < right && y >= top && y < bottom) {
        drag_ = TDrag::Move;
    } else {
        drag_ = TDrag::None;
    }
}

void TPlaceForm::PictureMouseMove(int x, int y) {
    if (drag_ == TDrag::None) {
        return;
    }
    const int dx = ToSource(x - dragX_);
    const int dy = ToSource(y - dragY_);
    // Always applied to the frame as it was at the press, so bringing the mouse back to where it
    // started restores that frame.
    ChoosePart(drag_ == TDrag::Move
                   ? MovedFrame(dragStart_, dx, dy, SourceWidth(), SourceHeight())
                   : CornerMovedFrame(dragStart_, corner_, dx, dy, SourceWidth(), SourceHeight()));
}

void TPlaceForm::PictureWheel(int steps) {
    // Unlike a drag, this builds on the current frame, so successive turns add up.
    ChoosePart(WheelSizedFrame(frame_, steps, SourceWidth(), SourceHeight()));
}

void TPlaceForm::PictureArrowKey(TArrowKey key, bool shift) {
    // One view pixel's worth of the source, at least one pixel; ten with Shift.
    const int step = std::max(1, ToSource(1)) * (shift ? 10 : 1);
    const int dx = key == TArrowKey::Left ? -step : key == TArrowKey::Right ? step : 0;
    const int dy = key == TArrowKey::Up ? -step : key == TArrowKey::Down ? step : 0;
    ChoosePart(MovedFrame(frame_, dx, dy, SourceWidth(), SourceHeight()));
}

void TPlaceForm::ButtonOkClick() {
    // AskPlacement accepts the choice only on this result, so it is set before the dialog closes.
    SetModalResult(mrOk);
    Close();
}

void TPlaceForm::ButtonCancelClick() {
    SetModalResult(mrCancel);
    Close();
}

std::optional<Placement> AskPlacement(TApplication& application, const std::string& path,
                                      const Placement& current) {
    TPlaceForm form(application);
    try {
        // Only loading is guarded here; a failure is shown and the dialog never opens.
        form.Start(path, current);
    } catch (const std::exception& failure) {
        application.ShowException(failure, LoadFailureReason(path, failure));
        return std::nullopt;
    }
    if (form.ShowModal() != mrOk) {
        return std::nullopt;
    }
    // The form is a local that still exists after closing, so its radio group and frame can still
    // be read.
    return form.Chosen();
}

} // namespace dithora
