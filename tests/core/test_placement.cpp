// Where a picture goes on each screen, from its size alone.

#include "core/placement.h"

#include <gtest/gtest.h>

namespace dithora {
namespace {

// TopLeft takes pixels one to one, Fit scales the whole part down, and Fill first cuts the part to
// the screen's shape. None of them enlarges, so a 50 x 30 picture stays 50 x 30 in all three.
TEST(PlaceOnScreen, TakesThePartAndSizeEachModeAsks) {
    using Mode = PlaceMode;
    const ScreenSize ti83{96, 64};
    const ScreenSize wide{240, 128};
    struct Case {
        const char* Name;
        int Width, Height;
        Placement Asked;
        // First the rectangle to take, in coordinates of the whole picture even after a crop, then
        // the size it has on the screen.
        PlacedArea Expected;
    };
    // Fill on 4000 x 1000 keeps all 1000 rows and 1000 x 240 / 128 = 1875 columns. The 2125 left
    // over are halved to 1062 on the left, and the odd one goes to the right. A 300 x 100 picture
    // is lower than the screen, so Fill only cuts its width to 240, 30 from each side.
    const Case cases[] = {
        {"top-left of a large photo", 4000, 2133, {Mode::TopLeft, {}, wide}, {{0, 0, 240, 128}, {240, 128}}},
        {"top-left of a small picture", 50, 30, {Mode::TopLeft, {}, ti83}, {{0, 0, 50, 30}, {50, 30}}},
        {"top-left on a small screen", 240, 128, {Mode::TopLeft, {}, ti83}, {{0, 0, 96, 64}, {96, 64}}},
        {"fit a wide photo", 4000, 2133, {Mode::Fit, {}, wide}, {{0, 0, 4000, 2133}, {240, 128}}},
        {"fit onto 96 x 64", 4000, 3000, {Mode::Fit, {}, ti83}, {{0, 0, 4000, 3000}, {85, 64}}},
        {"fit never scales up", 50, 30, {Mode::Fit, {}, ti83}, {{0, 0, 50, 30}, {50, 30}}},
        // 4000 x 3000 covering 96 x 64: height limits (3000 x 96 / 64 = 4500 > 4000), so the full width
        // and 4000 x 64 / 96 = 2667 rows, 166 cut above and 167 below.
        {"fill a 4:3 photo onto 3:2", 4000, 3000, {Mode::Fill, {}, ti83}, {{0, 166, 4000, 2667}, {96, 64}}},
        {"fill a wide photo", 4000, 1000, {Mode::Fill, {}, wide}, {{1062, 0, 1875, 1000}, {240, 128}}},
        {"fill a picture lower than the screen", 300, 100, {Mode::Fill, {}, wide}, {{30, 0, 240, 100}, {240, 100}}},
        {"fill a picture smaller than the screen", 50, 30, {Mode::Fill, {}, wide}, {{0, 0, 50, 30}, {50, 30}}},
        {"crop, then its top-left", 1000, 1000, {Mode::TopLeft, PictureRect{100, 200, 500, 50}, wide},
         {{100, 200, 240, 50}, {240, 50}}},
        {"crop cut to the picture", 300, 300, {Mode::TopLeft, PictureRect{200, 250, 500, 500}, wide},
         {{200, 250, 100, 50}, {100, 50}}},
        {"crop, then fit", 1000, 1000, {Mode::Fit, PictureRect{100, 200, 480, 128}, wide},
         {{100, 200, 480, 128}, {240, 64}}},
        {"crop, then fill", 1000, 1000, {Mode::Fill, PictureRect{0, 0, 960, 960}, ti83},
         {{0, 160, 960, 640}, {96, 64}}},
    };
    for (const Case& c : cases) {
        const auto placed = PlaceOnScreen(c.Width, c.Height, c.Asked);
        // The text is read only when the assertion fails, and then the result holds the problem
        // instead of an area.
        ASSERT_TRUE(std::holds_alternative<PlacedArea>(placed)) << c.Name << ": " << std::get<std::string>(placed);
        EXPECT_EQ(std::get<PlacedArea>(placed), c.Expected) << c.Name;
    }
}

// A part that starts outside is refused. One that only reaches past an edge is refused by Fit and
// Fill, while TopLeft cuts it, as the test above shows.
TEST(PlaceOnScreen, SaysWhyAChosenPartCantBeTaken) {
    struct Case {
        PlaceMode Mode;
        PictureRect Part;
        std::string Problem;
    };
    // Columns run from 0 to 299, so a start at 300 is already outside. In the third case 10 + 300
    // = 310 passes the right edge.
    const Case cases[] = {
        {PlaceMode::TopLeft, {300, 0, 10, 10}, "--crop 300,0,10,10 starts outside the picture (it is 300 pixels wide)"},
        {PlaceMode::Fit, {0, 200, 10, 10}, "--crop 0,200,10,10 starts outside the picture (it is 200 pixels high)"},
        {PlaceMode::Fit, {10, 0, 300, 10},
         "--crop 10,0,300,10 reaches past the picture's right edge (it is 300 pixels wide), and --fit scales the "
         "whole crop"},
        {PlaceMode::Fill, {0, 10, 10, 200},
         "--crop 0,10,10,200 reaches past the picture's bottom edge (it is 200 pixels high), and --fill scales "
         "the whole crop"},
    };
    for (const Case& c : cases) {
        const auto placed = PlaceOnScreen(300, 200, {c.Mode, c.Part, {}});
        ASSERT_TRUE(std::holds_alternative<std::string>(placed)) << c.Problem;
        EXPECT_EQ(std::get<std::string>(placed), c.Problem);
    }
}

} // namespace
} // namespace dithora
