/*
 * Turns a chosen placement into a loaded picture, then puts the placement that was applied into
 * words for the status bar and into dithora-convert arguments. Opening either takes the plain
 * top-left load or goes through a chooser that decides the region once the picture's size is
 * known. The applied placement travels in PlacedOpen and can differ from the chosen one, so the
 * text and the arguments should be built from it to match the picture shown.
 */
#include "ui/picture_placing.h"

#include "core/conversion_state.h"
#include "pictures/picture_loader.h"
#include "pictures/placed_picture.h"

#include <algorithm>
#include <stdexcept>

namespace dithora {

namespace {

bool IsDesigned(const Placement& placement) {
    return placement.Mode == PlaceMode::TopLeft && !placement.Part && placement.Screen == ScreenSize{};
}

std::string RectText(const PictureRect& r) {
    return SizeText(r.Width, r.Height) + " at " + std::to_string(r.X) + "," + std::to_string(r.Y);
}

} // namespace

// Only a chosen part depends on the picture's size, so without one the choice comes back
// unchanged. A part of 200 x 100 at 100,50 on a 250 x 120 picture becomes 150 x 70 at the same
// corner, with the mode kept.
Placement PlacementFor(int sourceWidth, int sourceHeight, const Placement& chosen) {
    Placement placement = chosen;
    if (!chosen.Part) {
        return placement;
    }
    const PictureRect& part = *chosen.Part;
    // The test includes equality because a part starting at X = sourceWidth has no column inside,
    // and the cut below would give it zero width.
    if (part.X >= sourceWidth || part.Y >= sourceHeight) {
        placement.Part.reset();
        placement.Mode = PlaceMode::Fit;
        return placement;
    }
    placement.Part = PictureRect{part.X, part.Y, std::min(part.Width, sourceWidth - part.X),
                                 std::min(part.Height, sourceHeight - part.Y)};
    return placement;
}

PlacedOpen OpenPlaced(const std::string& path, const Placement& chosen) {
    PlacedOpen placed;
    // Stands for the plain top-left load; on the other path the chooser replaces it.
    placed.Applied = chosen;
    if (chosen.Mode == PlaceMode::TopLeft && !chosen.Part) {
        // The loader stops once the top-left part is complete.
        placed.Picture = LoadPicture(path, chosen.Screen.Width, chosen.Screen.Height);
        placed.SourceWidth = placed.Picture.FileWidth();
        placed.SourceHeight = placed.Picture.FileHeight();
        return placed;
    }
    // Judged from the picture's header: only the rows of the part taken are decoded.
    const PlaceChooser choose = [&placed, &chosen](int width, int height) {
        placed.Applied = PlacementFor(width, height, chosen);
        return ChooserFor(placed.Applied)(width, height);
    };
    PlacedLoad load = LoadPlacedPicture(path, choose);
    if (const auto* reason = std::get_if<std::string>(&load)) {
        // PlacementFor keeps every chosen part inside the picture, so this can't be reached.
        throw std::logic_error(*reason);
    }
    PlacedPicture& picture = std::get<PlacedPicture>(load);
    placed.Picture = std::move(picture.Picture);
    placed.SourceWidth = picture.SourceWidth;
    placed.SourceHeight = picture.SourceHeight;
    return placed;
}

// When the loader gives a reason instead of a picture, the result keeps its source size of 0 x 0
// and the reason is dropped. Applied stays at its default in either case.
PlacedOpen OpenOverview(const std::string& path, int maxWidth, int maxHeight) {
    const PlaceChooser whole = [maxWidth, maxHeight](int width,
                                                     int height) -> std::variant<PlacedRegion, std::string> {
        const PictureSize size = FittedSize(width, height, maxWidth, maxHeight);
        return PlacedRegion{0, 0, width, height, size.Width, size.Height};
    };
    PlacedLoad load = LoadPlacedPicture(path, whole);
    PlacedOpen overview;
    if (auto* picture = std::get_if<PlacedPicture>(&load)) {
        overview.Picture = std::move(picture->Picture);
        overview.SourceWidth = picture->SourceWidth;
        overview.SourceHeight = picture->SourceHeight;
    }
    return overview;
}

// With a chosen part, the top-left and fit texts name it even when the sizes match.
std::string PlacementText(int sourceWidth, int sourceHeight, const Placement& applied, int width,
                          int height) {
    const std::string picture = "picture " + SizeText(sourceWidth, sourceHeight) + ", ";
    const std::string result = SizeText(width, height);
    switch (applied.Mode) {
    case PlaceMode::TopLeft:
        if (applied.Part) {
            return picture + RectText(*applied.Part) + " cut to its top-left " + result;
        }
        if (width == sourceWidth && height == sourceHeight) {
            return {};
        }
        return picture + "cut to its top-left " + result;
    case PlaceMode::Fit:
        if (applied.Part) {
            return picture + RectText(*applied.Part) + " fitted to " + result;
        }
        if (width == sourceWidth && height == sourceHeight) {
            return {};
        }
        return picture + "fitted to " + result;
    case PlaceMode::Fill:
        if (width == sourceWidth && height == sourceHeight) {
            return {};
        }
        return picture + "cut evenly to fill " + result;
    }
    return {};
}

// Flags and their values are separate elements. A 128 x 64 screen with a 50 x 40 part at 10,20,
// fitted, gives --screen, 128x64, --crop, 10,20,50,40, --fit. Top-left mode adds no flag of its
// own.
std::vector<std::string> PlacementArguments(const Placement& applied) {
    std::vector<std::string> args;
    if (IsDesigned(applied)) {
        return args;
    }
    if (!(applied.Screen == ScreenSize{})) {
        args.insert(args.end(), {"--screen", std::to_string(applied.Screen.Width) + "x" +
                                                 std::to_string(applied.Screen.Height)});
    }
    if (applied.Part) {
        const PictureRect& r = *applied.Part;
        args.insert(args.end(), {"--crop", std::to_string(r.X) + "," + std::to_string(r.Y) + "," +
                                               std::to_string(r.Width) + "," + std::to_string(r.Height)});
    }
    if (applied.Mode == PlaceMode::Fit) {
        args.emplace_back("--fit");
    } else if (applied.Mode == PlaceMode::Fill) {
        args.emplace_back("--fill");
    }
    return args;
}

} // namespace dithora
