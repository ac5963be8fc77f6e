#pragma once
// Where a picture goes on the target screen: which part of the source is taken and the size it is
// scaled down to, worked out from the source's size alone, so that a loader can judge a picture from
// its header before decoding any of it.

#include "core/picture_placement.h"
#include "pictures/placed_picture.h"

#include <optional>
#include <string>
#include <variant>

namespace dithora {

// The screen the picture is placed on: 1..240 by 1..128 pixels.
struct ScreenSize {
    int Width = 240;
    int Height = 128;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

enum class PlaceMode {
    TopLeft, // the top-left part the screen holds, unscaled
    Fit,     // the whole picture (or the chosen part) scaled down into the screen, aspect kept
    Fill,    // scaled down to cover the screen, the overflow cut evenly on both sides
};

struct Placement {
    PlaceMode Mode = PlaceMode::TopLeft;
    // A chosen part of the source, taken before the mode applies.
    std::optional<PictureRect> Part;
    ScreenSize Screen;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The source rectangle taken and the size it becomes (no larger than the rectangle).
struct PlacedArea {
    PictureRect From;
    PictureSize To;
    friend bool operator==(const PlacedArea&, const PlacedArea&) = default;
};

// Where a sourceWidth x sourceHeight picture goes, or why it can't be placed (a chosen part that
// starts outside the picture, or that Fit and Fill would scale past the picture's edge).
std::variant<PlacedArea, std::string> PlaceOnScreen(int sourceWidth, int sourceHeight,
                                                    const Placement& placement);

// The placement as the placed loader's chooser: LoadPlacedPicture(fileName, ChooserFor(placement))
// loads a picture of any size straight into its place.
PlaceChooser ChooserFor(const Placement& placement);

} // namespace dithora
