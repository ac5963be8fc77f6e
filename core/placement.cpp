#include "core/placement.h"

#include <algorithm>
#include <cstdint>

namespace dithora {

namespace {

std::string RectText(const PictureRect& r) {
    return std::to_string(r.X) + "," + std::to_string(r.Y) + "," + std::to_string(r.Width) + "," +
           std::to_string(r.Height);
}

// The centre part of a width x height area with the screen's aspect ratio: the whole of the side that
// limits, the other side cut evenly (the extra pixel of an odd cut on the right or at the bottom).
PictureRect CoveringPart(const PictureRect& area, const ScreenSize& screen) {
    const auto w = static_cast<std::int64_t>(area.Width);
    const auto h = static_cast<std::int64_t>(area.Height);
    PictureRect part = area;
    if (w * screen.Height > h * screen.Width) {
        // Wider than the screen: h x screen width / screen height columns, rounded to nearest.
        const std::int64_t kept = std::clamp<std::int64_t>(
            (2 * h * screen.Width + screen.Height) / (2 * std::int64_t{screen.Height}), 1, w);
        part.Width = static_cast<int>(kept);
        part.X += static_cast<int>((w - kept) / 2);
    } else if (w * screen.Height < h * screen.Width) {
        const std::int64_t kept = std::clamp<std::int64_t>(
            (2 * w * screen.Height + screen.Width) / (2 * std::int64_t{screen.Width}), 1, h);
        part.Height = static_cast<int>(kept);
        part.Y += static_cast<int>((h - kept) / 2);
    }
    return part;
}

} // namespace

std::variant<PlacedArea, std::string> PlaceOnScreen(int sourceWidth, int sourceHeight,
                                                    const Placement& placement) {
    const ScreenSize& screen = placement.Screen;
    PictureRect area{0, 0, sourceWidth, sourceHeight};
    if (placement.Part) {
        const PictureRect& part = *placement.Part;
        const std::string wide = "(it is " + std::to_string(sourceWidth) + " pixels wide)";
        const std::string high = "(it is " + std::to_string(sourceHeight) + " pixels high)";
        if (part.X >= sourceWidth || part.Y >= sourceHeight) {
            return "--crop " + RectText(part) + " starts outside the picture " +
                   (part.X >= sourceWidth ? wide : high);
        }
        const bool scaled = placement.Mode != PlaceMode::TopLeft;
        const bool pastRight = sourceWidth - part.X < part.Width;
        if (scaled && (pastRight || sourceHeight - part.Y < part.Height)) {
            return "--crop " + RectText(part) +
                   (pastRight ? " reaches past the picture's right edge " + wide
                              : " reaches past the picture's bottom edge " + high) +
                   (placement.Mode == PlaceMode::Fit ? ", and --fit scales the whole crop"
                                                     : ", and --fill scales the whole crop");
        }
        // Unscaled, the crop is cut to the picture.
        area = {part.X, part.Y, std::min(part.Width, sourceWidth - part.X),
                std::min(part.Height, sourceHeight - part.Y)};
    }
    switch (placement.Mode) {
    case PlaceMode::TopLeft: {
        const PictureRect from{area.X, area.Y, std::min(area.Width, screen.Width),
                               std::min(area.Height, screen.Height)};
        return PlacedArea{from, {from.Width, from.Height}};
    }
    case PlaceMode::Fit:
        return PlacedArea{area, FittedSize(area.Width, area.Height, screen.Width, screen.Height)};
    case PlaceMode::Fill: {
        // A picture that doesn't cover the screen on one side isn't scaled up: only what overflows
        // on the other side is cut, evenly.
        const bool covers = area.Width > screen.Width && area.Height > screen.Height;
        const PictureRect from =
            covers ? CoveringPart(area, screen)
                   : PictureRect{area.X + (area.Width - std::min(area.Width, screen.Width)) / 2,
                                 area.Y + (area.Height - std::min(area.Height, screen.Height)) / 2,
                                 std::min(area.Width, screen.Width), std::min(area.Height, screen.Height)};
        return PlacedArea{from, FittedSize(from.Width, from.Height, screen.Width, screen.Height)};
    }
    }
    return PlacedArea{area, {area.Width, area.Height}};
}

PlaceChooser ChooserFor(const Placement& placement) {
    return [placement](int width, int height) -> std::variant<PlacedRegion, std::string> {
        auto placed = PlaceOnScreen(width, height, placement);
        if (auto* reason = std::get_if<std::string>(&placed)) {
            return std::move(*reason);
        }
        const PlacedArea& area = std::get<PlacedArea>(placed);
        return PlacedRegion{area.From.X,      area.From.Y,   area.From.Width,
                            area.From.Height, area.To.Width, area.To.Height};
    };
}

} // namespace dithora
