#pragma once
// Opening a picture in its place on the chosen screen (core/placement.h) for the desktop program:
// the same part taken and the same size made as dithora-convert with the same --screen, --fit,
// --fill and --crop, and the words the status bar gives for it.

#include "core/placement.h"
#include "pictures/bitmap.h"

#include <string>
#include <vector>

namespace dithora {

struct PlacedOpen {
    TBitmap Picture;
    int SourceWidth = 0;
    int SourceHeight = 0;
    // The placement as it was applied to this picture (PlacementFor).
    Placement Applied;
};

// The placement a sourceWidth x sourceHeight picture gets when chosen is the user's choice. A chosen
// part belongs to the picture it was chosen on: for another picture it is cut to that picture's
// edges, and one that lies wholly outside it gives way to fitting the whole picture.
Placement PlacementFor(int sourceWidth, int sourceHeight, const Placement& chosen);

// The picture file placed as chosen; throws what LoadPicture throws.
PlacedOpen OpenPlaced(const std::string& path, const Placement& chosen);

// The whole picture scaled down to fit within maxWidth x maxHeight (never scaled up), with its size.
PlacedOpen OpenOverview(const std::string& path, int maxWidth, int maxHeight);

// What placing did to the picture, for the status bar: "picture 4000 x 2133, fitted to 240 x 128";
// empty when the picture is taken whole and unscaled.
std::string PlacementText(int sourceWidth, int sourceHeight, const Placement& applied, int width, int height);

// The dithora-convert arguments of the placement; none for the designed top-left part of 240 x 128.
std::vector<std::string> PlacementArguments(const Placement& applied);

} // namespace dithora
