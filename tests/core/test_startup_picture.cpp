// The committed start-up picture: its size is what the start-up load assumes, and it exercises every
// level of every image mode and gives the RLE encoder long runs.
#include "core/conversion_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace dithora {
namespace {

TEST(StartupPicture, Is128By64AndShowsEveryLevelWithLongRuns) {
    TConversionState state;
    TBitmap logo;
    logo.LoadFromFile(std::string(DITHORA_RESOURCES_DIR) + "/qorlogo.bmp");
    ASSERT_EQ(logo.Width(), 128);
    ASSERT_EQ(logo.Height(), 64);
    ASSERT_EQ(state.AdmitPicture(logo), std::nullopt);
    state.ResizeResultBitmaps();
    for (int colorCount : {2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << colorCount << " levels");
        state.ColorCount = colorCount;
        state.ConvertImage(0, 100);
        const std::set<int> levels(state.LevelData.begin(), state.LevelData.end());
        EXPECT_EQ(static_cast<int>(levels.size()), colorCount);
        std::size_t longestRun = 0, run = 0;
        for (std::size_t i = 0; i < state.LevelData.size(); ++i) {
            run = (i > 0 && state.LevelData[i] == state.LevelData[i - 1]) ? run + 1 : 1;
            longestRun = std::max(longestRun, run);
        }
        EXPECT_GE(longestRun, 256u) << "flat areas spanning whole rows";
    }
}

} // namespace
} // namespace dithora
