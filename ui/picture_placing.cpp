#include "ui/picture_placing.h"

#include "core/conversion_state.h"
#include "pictures/area_average.h"
#include "pictures/picture_loader.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace dithora {

namespace {

bool IsDesigned(const Placement& placement) {
    return placement.Mode == PlaceMode::TopLeft && !placement.Part && placement.Screen == ScreenSize{};
}

// The rect's pixels of source scaled to size by area averaging (copied when size is the rect's).
TBitmap TakeArea(const TBitmap& source, const PlacedArea& area) {
    TBitmap part = CropPicture(source, area.From);
    if (area.To.Width == area.From.Width && area.To.Height == area.From.Height) {
        return part;
    }
    TAreaAverager averager(area.From.Width, area.From.Height, area.To.Width, area.To.Height);
    for (int y = 0; y < area.From.Height; ++y) {
        averager.AddRow(y, part.ScanLine(y));
    }
    return averager.Result();
}

std::string RectText(const PictureRect& r) {
    return SizeText(r.Width, r.Height) + " at " + std::to_string(r.X) + "," + std::to_string(r.Y);
}

} // namespace

Placement PlacementFor(int sourceWidth, int sourceHeight, const Placement& chosen) {
    Placement placement = chosen;
    if (!chosen.Part) {
        return placement;
    }
    const PictureRect& part = *chosen.Part;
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
    if (chosen.Mode == PlaceMode::TopLeft && !chosen.Part) {
        // The loader stops once the top-left part is complete.
        placed.Picture = LoadPicture(path, chosen.Screen.Width, chosen.Screen.Height);
        placed.SourceWidth = placed.Picture.FileWidth();
        placed.SourceHeight = placed.Picture.FileHeight();
        placed.Applied = chosen;
        return placed;
    }
    const TBitmap whole = LoadPicture(path);
    placed.SourceWidth = whole.Width();
    placed.SourceHeight = whole.Height();
    placed.Applied = PlacementFor(whole.Width(), whole.Height(), chosen);
    if (whole.Width() <= 0 || whole.Height() <= 0) {
        placed.Picture = whole;
        return placed;
    }
    const auto area = PlaceOnScreen(whole.Width(), whole.Height(), placed.Applied);
    if (const auto* reason = std::get_if<std::string>(&area)) {
        // PlacementFor keeps every chosen part inside the picture, so this can't be reached.
        throw std::logic_error(*reason);
    }
    placed.Picture = TakeArea(whole, std::get<PlacedArea>(area));
    return placed;
}

PlacedOpen OpenOverview(const std::string& path, int maxWidth, int maxHeight) {
    PlacedOpen overview;
    const TBitmap whole = LoadPicture(path);
    overview.SourceWidth = whole.Width();
    overview.SourceHeight = whole.Height();
    overview.Picture =
        whole.Width() > 0 && whole.Height() > 0 ? FitPicture(whole, maxWidth, maxHeight) : whole;
    return overview;
}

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
