#pragma once
// Image, Place picture...: the whole picture scaled down with the part taken framed. The radio group
// chooses the top-left part, the whole picture fitted, the screen filled, or a chosen part; dragging
// the frame moves it, dragging a corner or turning the wheel sizes it and the arrow keys nudge it
// (Shift: ten times as far), each of which makes the framed part the chosen one. The label under the
// picture says what the choice does to it, as the status bar will.

#include "core/placement.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/frame_view.h"
#include "platform/std_controls.h"
#include "ui/frame_editing.h"
#include "ui/picture_placing.h"

#include <optional>
#include <string>

namespace dithora {

class TPlaceForm : public TForm {
public:
    explicit TPlaceForm(TApplication& application);

    // The room the scaled-down picture is drawn in.
    static constexpr int ViewWidth = 320;
    static constexpr int ViewHeight = 200;
    // Items of RadioGroupPlacement.
    enum : int { ItemTopLeft, ItemFit, ItemFill, ItemPart };

    TFrameView* PictureView;
    TRadioGroup* RadioGroupPlacement;
    TLabel* LabelScreen;
    TLabel* LabelResult;
    TButton* ButtonOk;
    TButton* ButtonCancel;

    // Loads the picture's overview and shows placement on it; throws what the loader throws.
    void Start(const std::string& path, const Placement& placement);
    // The placement the dialog shows now.
    Placement Chosen() const;
    // The framed part, in the source picture's pixels.
    const PictureRect& Frame() const { return frame_; }
    int SourceWidth() const { return overview_.SourceWidth; }
    int SourceHeight() const { return overview_.SourceHeight; }
    // View pixels per source pixel, as a fraction: the drawn width over the source's.
    int ShownWidth() const;

    void RadioGroupPlacementClick();
    void ButtonOkClick();
    void ButtonCancelClick();

private:
    void PictureMouseDown(int x, int y);
    void PictureMouseMove(int x, int y);
    void PictureWheel(int steps);
    void PictureArrowKey(TArrowKey key, bool shift);
    // The frame becomes the chosen part.
    void ChoosePart(const PictureRect& part);
    // The frame and the label follow the choice.
    void ShowChoice();
    int ToView(int sourceLength) const;
    int ToSource(int viewLength) const;

    PlacedOpen overview_;
    ScreenSize screen_;
    PictureRect frame_;
    std::optional<PictureRect> part_;
    // What the held mouse button drags: the frame, one of its corners, or nothing.
    enum class TDrag { None, Move, Corner } drag_ = TDrag::None;
    TFrameCorner corner_ = TFrameCorner::TopLeft;
    PictureRect dragStart_;
    int dragX_ = 0;
    int dragY_ = 0;
    bool showing_ = false;
};

// Shows the dialog modally for the picture file; the placement chosen, or nothing when cancelled.
// A picture that can't be loaded is reported as File, Open... reports it, and gives nothing.
std::optional<Placement> AskPlacement(TApplication& application, const std::string& path,
                                      const Placement& current);

} // namespace dithora
