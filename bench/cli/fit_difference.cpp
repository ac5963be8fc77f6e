// How far a picture fitted by the placed loader (a JPEG decoded at a smaller scale, then averaged) is
// from the same picture decoded at full size and area-averaged whole: the mean and the largest
// difference of a channel, in levels of 0..255, for each file given.
//
// Usage: fit_difference [--screen WxH] FILE...

#include "core/picture_placement.h"
#include "core/placement.h"
#include "pictures/picture_loader.h"
#include "pictures/placed_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using namespace dithora;
    Placement placement;
    placement.Mode = PlaceMode::Fit;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--screen") {
        std::sscanf(argv[2], "%dx%d", &placement.Screen.Width, &placement.Screen.Height);
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        const TBitmap whole = LoadPicture(argv[i]);
        const TBitmap full = FitPicture(whole, placement.Screen.Width, placement.Screen.Height);
        const PlacedLoad load = LoadPlacedPicture(argv[i], ChooserFor(placement));
        const TBitmap& placed = std::get<PlacedPicture>(load).Picture;
        if (placed.Width() != full.Width() || placed.Height() != full.Height()) {
            std::printf("%s: sizes differ\n", argv[i]);
            return 1;
        }
        long total = 0;
        int largest = 0;
        for (int y = 0; y < full.Height(); ++y) {
            for (int x = 0; x < 3 * full.Width(); ++x) {
                const int d = std::abs(full.ScanLine(y)[x] - placed.ScanLine(y)[x]);
                total += d;
                largest = std::max(largest, d);
            }
        }
        std::printf("%s (%d x %d to %d x %d): mean %.3f, largest %d\n", argv[i], whole.Width(),
                    whole.Height(), full.Width(), full.Height(),
                    static_cast<double>(total) / (3.0 * full.Width() * full.Height()), largest);
    }
    return 0;
}
