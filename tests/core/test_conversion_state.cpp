/*
 * Checks the conversion of a picture into one level per pixel and into the two bitmaps that show
 * it, one at its own size and one doubled. A picture is first admitted, which cuts it to 240 x
 * 128, then the result bitmaps are sized, and only then is it converted; the fixture's Open keeps
 * that order. Levels count from the lightest, 0, to the darkest, ColorCount - 1. Expected values
 * come from hand-worked tables, from the formula worked out again in the test, or from the path
 * that computes levels alone. Loops reuse one State, so ColorCount, DitherMode and Inverted keep
 * their values until a test sets them again.
 */
#include "core/conversion_state.h"
#include "core/quantiser.h"
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dithora {
namespace {

// Blue, green, red.
using TPixel = test::Bgr;
using test::MakePicture;

// Every pixel different from its neighbours, so a picture cut or shifted the wrong way shows.
TPixel Pattern(int x, int y) {
    // Blue is x and green is y, so no two pixels within 240 x 128 are alike. The casts wrap: at x
    // = 256 blue starts again from 0, which lies beyond the widest admitted picture.
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(x * 7 + y * 13)};
}

// The tests index scan lines as three bytes a pixel, which is right only for a 24-bit bitmap.
bool IsDib24(const TBitmap& bitmap) {
    return bitmap.PixelFormat() == TPixelFormat::pf24bit && bitmap.HandleType() == TBitmapHandleType::bmDIB;
}

class ConversionStateTest : public testing::Test {
protected:
    // The window's sequence for an opened picture: admit, lay out, convert.
    std::optional<UserMessage> Open(TBitmap picture, int brightness = 0, int contrast = 100) {
        // AdmitPicture takes a reference that isn't const, so Open works on its own copy and a
        // caller can open the same const picture again. After a refusal nothing is laid out or
        // converted. Otherwise the sizes must be set before ConvertImage, which writes into both
        // result bitmaps.
        auto refusal = State.AdmitPicture(picture);
        if (!refusal) {
            State.ResizeResultBitmaps();
            State.ConvertImage(brightness, contrast);
        }
        return refusal;
    }

    // Destination pixel (x, y) and the preview's 2 x 2 block for it all hold gray `shade`.
    void ExpectShadeAt(int x, int y, int shade) {
        // All three channels are checked, so a tint fails as well as a wrong gray. Pixel (x, y)
        // covers preview columns 2x and 2x + 1 on rows 2y and 2y + 1.
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(Destination.ScanLine(y)[3 * x + c], shade) << "destination " << x << "," << y;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    EXPECT_EQ(Preview.ScanLine(2 * y + dy)[3 * (2 * x + dx) + c], shade)
                        << "preview " << 2 * x + dx << "," << 2 * y + dy;
                }
            }
        }
    }

    TConversionState State;
    // These references are other names for State's own bitmaps, so assigning to one, as a later
    // test does with an empty TBitmap, changes the state under test.
    TBitmap& Source = State.Source;
    TBitmap& Destination = State.Destination;
    TBitmap& Preview = State.Preview;
};

TEST_F(ConversionStateTest, ConstructorDefaults) {
    EXPECT_FALSE(State.RleCompressed);
    EXPECT_EQ(State.ImageWidth, 128);
    EXPECT_EQ(State.ImageHeight, 64);
    EXPECT_EQ(State.ColorCount, 4);
    // One byte a pixel, 128 x 64 = 8192, already allocated before any picture is admitted.
    EXPECT_EQ(State.LevelData.size(), 8192u);
    EXPECT_EQ(State.StatusText(), "128 x 64");
}

TEST(SizeText, WidthTimesHeight) {
    EXPECT_EQ(SizeText(128, 64), "128 x 64");
    EXPECT_EQ(SizeText(240, 128), "240 x 128");
    EXPECT_EQ(SizeText(1, 1), "1 x 1");
}

struct TAdmissionCase {
    int Width, Height;
    int AdmittedWidth, AdmittedHeight;
    const char* Status;
};

TEST_F(ConversionStateTest, AdmissionCutsToTopLeft240By128WidthFirst) {
    const TAdmissionCase cases[] = {
        {300, 200, 240, 128, "240 x 128"}, {240, 128, 240, 128, "240 x 128"}, {241, 60, 240, 60, "240 x 60"},
        {100, 50, 100, 50, "100 x 50"},    {60, 300, 60, 128, "60 x 128"},    {1, 1, 1, 1, "1 x 1"},
    };
    // The cases share one State, so sizes left over from the case before would show. Admission
    // alone has to set the size, the level buffer and the status text, as nothing is laid out or
    // converted here.
    for (const TAdmissionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        TBitmap picture = MakePicture(c.Width, c.Height, Pattern);
        ASSERT_EQ(State.AdmitPicture(picture), std::nullopt);
        EXPECT_EQ(State.ImageWidth, c.AdmittedWidth);
        EXPECT_EQ(State.ImageHeight, c.AdmittedHeight);
        EXPECT_EQ(State.LevelData.size(), static_cast<std::size_t>(c.AdmittedWidth * c.AdmittedHeight));
        EXPECT_EQ(State.StatusText(), c.Status);
        // Pattern depends only on x and y, so a picture built at the admitted size equals the
        // top-left part of the larger one. A cut from the centre or a scaled picture would differ.
        EXPECT_EQ(Source, MakePicture(c.AdmittedWidth, c.AdmittedHeight, Pattern)) << "top-left part kept";
        EXPECT_TRUE(IsDib24(Source));
    }
}

TEST_F(ConversionStateTest, FullSizePictureNeeds30720Bytes) {
    ASSERT_EQ(Open(MakePicture(300, 200, Pattern)), std::nullopt);
    EXPECT_EQ(State.LevelData.size(), 30720u);
}

TEST_F(ConversionStateTest, LevelBufferShrinksAndGrowsWithThePicture) {
    // The buffer goes from 30720 bytes down to 100, up to 20000 and down to 3, so it has to follow
    // the picture both ways and not just grow.
    const std::array<std::array<int, 2>, 4> sizes = {{{240, 128}, {10, 10}, {200, 100}, {3, 1}}};
    for (const auto& [w, h] : sizes) {
        ASSERT_EQ(Open(MakePicture(w, h, Pattern)), std::nullopt);
        EXPECT_EQ(State.LevelData.size(), static_cast<std::size_t>(w * h));
        EXPECT_EQ(Destination.Width(), w);
        EXPECT_EQ(Destination.Height(), h);
        EXPECT_EQ(Preview.Width(), 2 * w);
        EXPECT_EQ(Preview.Height(), 2 * h);
    }
}

TEST_F(ConversionStateTest, ResultBitmapsTakeThePictureSize) {
    TBitmap picture = MakePicture(100, 50, Pattern);
    ASSERT_EQ(State.AdmitPicture(picture), std::nullopt);
    State.ResizeResultBitmaps();
    EXPECT_EQ(Destination.Width(), 100);
    EXPECT_EQ(Destination.Height(), 50);
    EXPECT_EQ(Preview.Width(), 200);
    EXPECT_EQ(Preview.Height(), 100);
    EXPECT_TRUE(IsDib24(Source));
    EXPECT_TRUE(IsDib24(Destination));
    EXPECT_TRUE(IsDib24(Preview));
}

TEST_F(ConversionStateTest, PictureWithoutPixelsIsRefusedAndChangesNothing) {
    // Brightness 10 and contrast 90 are used again at the end of the test, where converting the
    // kept picture must give the same levels and bitmaps.
    ASSERT_EQ(Open(MakePicture(20, 10, Pattern), 10, 90), std::nullopt);
    const TBitmap sourceBefore = Source;
    const TBitmap destinationBefore = Destination;
    const TBitmap previewBefore = Preview;
    const std::vector<std::uint8_t> levelsBefore = State.LevelData;

    // The loader reads an empty file as 0 x 0; the other sizes have pixels in one direction only.
    TBitmap emptyFile = Source;
    emptyFile.LoadFromBytes({});
    // The last size is also wider than the limit of 240. It must be refused like the others, with
    // the state unchanged, rather than cut to 240 x 0 and admitted.
    std::vector<TBitmap> emptyPictures = {emptyFile, TBitmap(0, 5), TBitmap(5, 0), TBitmap(300, 0)};
    for (TBitmap& empty : emptyPictures) {
        SCOPED_TRACE(testing::Message() << empty.Width() << " x " << empty.Height());
        const auto refusal = State.AdmitPicture(empty);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->Text, "Out of memory! Cannot load image!");
        EXPECT_EQ(refusal->Caption, "Error!");
        EXPECT_EQ(State.ImageWidth, 20);
        EXPECT_EQ(State.ImageHeight, 10);
        EXPECT_EQ(State.StatusText(), "20 x 10");
        EXPECT_EQ(State.LevelData, levelsBefore);
        EXPECT_EQ(Source, sourceBefore);
        EXPECT_TRUE(IsDib24(Source));
        EXPECT_EQ(Destination, destinationBefore);
        EXPECT_EQ(Preview, previewBefore);
    }
    // The previous picture still converts to what it gave before.
    State.ResizeResultBitmaps();
    State.ConvertImage(10, 90);
    EXPECT_EQ(State.LevelData, levelsBefore);
    EXPECT_EQ(Destination, destinationBefore);
    EXPECT_EQ(Preview, previewBefore);
}

// One colour over a whole 3 x 2 picture, converted with the given settings.
struct TPixelCase {
    const char* Name;
    TPixel Colour;
    int Brightness, Contrast, ColorCount;
    // Level is the value stored in LevelData, where 0 is the lightest; Shade is the gray from 0 to
    // 255 shown in both bitmaps.
    int Level, Shade;
};

// The channels are summed and divided by 3 with truncation, then brightness is added, contrast
// applied, and the result divided by 256 / ColorCount to give q. The level is ColorCount - 1 - q
// and the shade q x (255 / (ColorCount - 1)). For red + 11 on 8 levels: 255 / 3 = 85, 85 + 11 =
// 96, 96 / 32 = 3, so level 4 and shade 3 x 36 = 108.
TEST_F(ConversionStateTest, SinglePixelResults) {
    constexpr TPixel white{255, 255, 255}, black{0, 0, 0}, red{0, 0, 255}, blue{255, 0, 0}, green{0, 255, 0};
    const TPixelCase cases[] = {
        {"white, 4 levels", white, 0, 100, 4, 0, 255},
        {"black, 4 levels", black, 0, 100, 4, 3, 0},
        {"gray 128, 2 levels", {128, 128, 128}, 0, 100, 2, 0, 255},
        {"gray 127, 2 levels", {127, 127, 127}, 0, 100, 2, 1, 0},
        {"gray 128 at contrast 80 turns 127: black", {128, 128, 128}, 0, 80, 2, 1, 0},
        {"white, 8 levels: lightest shade 252", white, 0, 100, 8, 0, 252},
        {"white at contrast 80, 8 levels: 203, q 6", white, 0, 80, 8, 1, 216},
        {"white, brightness -255, 2 levels", white, -255, 100, 2, 1, 0},
        {"white, brightness -255, 4 levels", white, -255, 80, 4, 3, 0},
        {"white, brightness -255, 8 levels", white, -255, 200, 8, 7, 0},
        {"black, brightness 255, contrast 80, 8 levels: 203", black, 255, 80, 8, 1, 216},
        {"black, brightness 255, contrast 80, 4 levels: 203", black, 255, 80, 4, 0, 255},
        {"red is 85", red, 0, 100, 4, 2, 85},
        {"blue is 85", blue, 0, 100, 4, 2, 85},
        {"green is 85", green, 0, 100, 4, 2, 85},
        // Brightness 11 puts 85 just over a boundary of 8 levels (96) and 84 just under it (95).
        {"red + 11 is 96", red, 11, 100, 8, 4, 108},
        {"blue + 11 is 96", blue, 11, 100, 8, 4, 108},
        {"gray 85 + 11 is 96", {85, 85, 85}, 11, 100, 8, 4, 108},
        {"sum 254 / 3 = 84, + 11 is 95", {0, 0, 254}, 11, 100, 8, 5, 72},
        {"sum 2 truncates to 0", {1, 1, 0}, 0, 100, 8, 7, 0},
        {"contrast 150 brightens 150 to 225", {150, 150, 150}, 0, 150, 8, 0, 252},
    };
    for (const TPixelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Must be set before Open, since the conversion inside it reads the level count.
        State.ColorCount = c.ColorCount;
        ASSERT_EQ(Open(MakePicture(3, 2, [&](int, int) { return c.Colour; }), c.Brightness, c.Contrast),
                  std::nullopt);
        for (std::uint8_t level : State.LevelData) {
            EXPECT_EQ(level, c.Level);
        }
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                ExpectShadeAt(x, y, c.Shade);
            }
        }
    }
}

// A 5 x 3 picture of distinct grays (each pixel's channels differ but sum to 3 x gray), so every
// level lands in its place; the odd width leaves padding at each row end that must stay untouched.
constexpr int PatternGrays[3][5] = {{0, 64, 127, 128, 255}, {150, 160, 192, 32, 96}, {224, 200, 100, 50, 10}};

struct TLevelsCase {
    int ColorCount;
    int Levels[3][5];
};

TEST_F(ConversionStateTest, EveryPixelLandsInItsPlaceForEachLevelCount) {
    // Each table has the shape of PatternGrays. The gray 150, for example, is level 0 of 2 (150 /
    // 128 = 1), level 1 of 4 (150 / 64 = 2) and level 3 of 8 (150 / 32 = 4).
    const TLevelsCase cases[] = {
        {2, {{1, 1, 1, 0, 0}, {0, 0, 0, 1, 1}, {0, 0, 1, 1, 1}}},
        {4, {{3, 2, 2, 1, 0}, {1, 1, 0, 3, 2}, {0, 0, 2, 3, 3}}},
        {8, {{7, 5, 4, 3, 0}, {3, 2, 1, 6, 4}, {0, 1, 4, 6, 7}}},
    };
    const TBitmap picture = MakePicture(5, 3, [](int x, int y) {
        const int v = PatternGrays[y][x];
        // The channels v - 1, v and v + 1 still sum to 3v, so the gray is exact. At 0 and 255 the
        // spread is 0, because one step further would wrap around in a byte.
        const int spread = (v == 0 || v == 255) ? 0 : 1;
        return TPixel{static_cast<std::uint8_t>(v - spread), static_cast<std::uint8_t>(v),
                      static_cast<std::uint8_t>(v + spread)};
    });
    for (const TLevelsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ColorCount << " levels");
        State.ColorCount = c.ColorCount;
        ASSERT_EQ(Open(picture), std::nullopt);
        // Integer division: 255, 85 and 36 for 2, 4 and 8 levels. With 8 levels the lightest shade
        // is therefore 7 x 36 = 252, not 255.
        const int shadeStep = 255 / (c.ColorCount - 1);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(State.LevelData[static_cast<std::size_t>(y * 5 + x)], c.Levels[y][x])
                    << "pixel " << x << "," << y;
                ExpectShadeAt(x, y, (c.ColorCount - 1 - c.Levels[y][x]) * shadeStep);
            }
            // Five pixels take bytes 0 to 14 and rows are padded to a multiple of 4, so byte 15 is
            // padding. LevelData has no such gap, hence its plain index y * 5 + x.
            EXPECT_EQ(Destination.ScanLine(y)[15], 0) << "row padding";
        }
    }
}

TEST_F(ConversionStateTest, FullSizePictureFollowsTheExactCurve) {
    std::uint32_t seed = 12345;
    const TBitmap picture = MakePicture(240, 128, [&](int, int) {
        // Unsigned overflow wraps by definition, so a fixed seed gives the same picture on each
        // run. The lowest byte of the seed isn't used: modulo 2^32 it repeats after at most 256
        // steps.
        seed = seed * 1103515245u + 12345u;
        return TPixel{static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 16),
                      static_cast<std::uint8_t>(seed >> 24)};
    });
    const std::array<std::array<int, 2>, 3> settings = {{{37, 83}, {-120, 199}, {200, 80}}};
    for (int colorCount : {2, 4, 8}) {
        for (const auto& [brightness, contrast] : settings) {
            SCOPED_TRACE(testing::Message() << colorCount << " levels, " << brightness << ", " << contrast);
            State.ColorCount = colorCount;
            ASSERT_EQ(Open(picture, brightness, contrast), std::nullopt);
            // Mismatches are counted and checked once per setting, so a broken conversion gives
            // one failure instead of one for each of the 30720 pixels.
            int wrong = 0;
            for (int y = 0; y < 128; ++y) {
                const std::uint8_t* row = picture.ScanLine(y);
                for (int x = 0; x < 240; ++x) {
                    // With these brightnesses v can leave 0 to 255: black at -120 is -120 and
                    // white at 200 is 455. ApplyContrast must bring it back into range, or q would
                    // fall outside the levels.
                    const int v = (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3 + brightness;
                    const int q = ApplyContrast(v, contrast) / (256 / colorCount);
                    const int shade = q * (255 / (colorCount - 1));
                    // Each comparison adds 0 or 1. The green byte stands for the destination
                    // pixel, and the red byte of the lower right pixel for the preview block; the
                    // test of every width checks the remaining bytes.
                    wrong += State.LevelData[static_cast<std::size_t>(y * 240 + x)] != colorCount - 1 - q;
                    wrong += Destination.ScanLine(y)[3 * x + 1] != shade;
                    wrong += Preview.ScanLine(2 * y + 1)[3 * (2 * x + 1) + 2] != shade;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Every byte of the result pictures, for widths on each side of the 16- and 32-pixel steps a row may
// be shown in: each pixel's shade in all three bytes of its destination pixel and of its 2 x 2 preview
// block, the row padding left 0.
TEST_F(ConversionStateTest, EveryWidthShowsEachShadeInEveryByteAndNothingPastTheRow) {
    const int widths[] = {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 95, 96, 97, 239, 240};
    constexpr int height = 3;
    std::uint32_t seed = 4242;
    for (const int width : widths) {
        const TBitmap picture = MakePicture(width, height, [&](int, int) {
            seed = seed * 1103515245u + 12345u;
            return TPixel{static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 16),
                          static_cast<std::uint8_t>(seed >> 24)};
        });
        for (const int colorCount : {2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << width << " wide, " << colorCount << " levels");
            State.ColorCount = colorCount;
            ASSERT_EQ(Open(picture), std::nullopt);
            int wrongDestination = 0;
            int wrongPreview = 0;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* from = picture.ScanLine(y);
                // Runs over the stride, not the width, so the padding bytes are compared too. They
                // count as wrong unless they are 0.
                for (std::size_t i = 0; i < Destination.Stride(); ++i) {
                    int expected = 0; // padding
                    if (i < static_cast<std::size_t>(3 * width)) {
                        const std::uint8_t* pixel = from + 3 * (i / 3);
                        const int q =
                            ApplyContrast((pixel[0] + pixel[1] + pixel[2]) / 3, 100) / (256 / colorCount);
                        expected = q * (255 / (colorCount - 1));
                    }
                    wrongDestination += Destination.ScanLine(y)[i] != expected;
                }
                for (int dy = 0; dy < 2; ++dy) {
                    for (std::size_t i = 0; i < Preview.Stride(); ++i) {
                        int expected = 0;
                        // Each source pixel fills two preview pixels, 6 bytes, on each of two
                        // rows. Byte 13 belongs to source pixel 13 / 6 = 2 and is compared with
                        // destination byte 3 x 2 = 6, itself checked against the formula above.
                        if (i < static_cast<std::size_t>(6 * width)) {
                            expected = Destination.ScanLine(y)[3 * (i / 6)];
                        }
                        wrongPreview += Preview.ScanLine(2 * y + dy)[i] != expected;
                    }
                }
            }
            EXPECT_EQ(wrongDestination, 0);
            EXPECT_EQ(wrongPreview, 0);
        }
    }
}

// The whole conversion's levels equal the levels-alone lookup for every channel sum (a 240 x 4
// picture holds each of 0..765 at least once), at every contrast and a spread of brightnesses, for
// each level count, plain and inverted.
TEST_F(ConversionStateTest, EveryChannelSumGivesTheLevelsAloneLevelAtEveryContrast) {
    const TBitmap picture = MakePicture(240, 4, [](int x, int y) {
        const int sum = (y * 240 + x) % 766;
        const int third = sum / 3;
        return TPixel{static_cast<std::uint8_t>(third), static_cast<std::uint8_t>(third),
                      static_cast<std::uint8_t>(sum - 2 * third)};
    });
    for (const int colorCount : {2, 4, 8}) {
        for (const bool inverted : {false, true}) {
            TConversionState levelsOnly;
            levelsOnly.ColorCount = colorCount;
            levelsOnly.Inverted = inverted;
            // Admission needs a picture it may change, while the original is opened again for the
            // other settings.
            TBitmap candidate = picture;
            ASSERT_EQ(levelsOnly.AdmitPicture(candidate), std::nullopt);
            State.ColorCount = colorCount;
            State.Inverted = inverted;
            ASSERT_EQ(Open(picture), std::nullopt);
            int wrong = 0;
            // The picture is admitted once and then converted at each pair of settings. That works
            // only if every conversion starts from the unchanged source; one that built on the
            // levels before it would drift away. Whole level buffers are compared, so wrong counts
            // settings, not pixels.
            for (int contrast = MinContrast; contrast <= MaxContrast; ++contrast) {
                for (const int brightness : {-255, -97, 0, 11, 128, 255}) {
                    State.ConvertImage(brightness, contrast);
                    levelsOnly.ConvertLevels(brightness, contrast);
                    wrong += State.LevelData != levelsOnly.LevelData;
                }
            }
            EXPECT_EQ(wrong, 0) << colorCount << " levels" << (inverted ? ", inverted" : "");
        }
    }
}

// The export's path: levels alone, with the result pictures never sized, equal to the whole
// conversion's levels for every level count, dithering mode and a spread of settings.
TEST_F(ConversionStateTest, LevelsAloneMatchTheWholeConversionAndTouchNoBitmap) {
    std::uint32_t seed = 777;
    const TBitmap picture = MakePicture(37, 11, [&](int, int) {
        seed = seed * 1103515245u + 12345u;
        return TPixel{static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 16),
                      static_cast<std::uint8_t>(seed >> 24)};
    });
    // The last pair goes beyond the others in both values, so the two paths must also treat such
    // settings alike.
    const std::array<std::array<int, 2>, 4> settings = {{{0, 100}, {-255, 80}, {255, 200}, {-300, 400}}};
    for (const TDitherMode mode : {TDitherMode::None, TDitherMode::Ordered, TDitherMode::FloydSteinberg,
                                   TDitherMode::Atkinson, TDitherMode::Dbs}) {
        for (int colorCount : {2, 4, 8}) {
            for (const auto& [brightness, contrast] : settings) {
                SCOPED_TRACE(testing::Message() << DitherModeName(mode) << ", " << colorCount << " levels, "
                                                << brightness << ", " << contrast);
                State.ColorCount = colorCount;
                State.DitherMode = mode;
                ASSERT_EQ(Open(picture, brightness, contrast), std::nullopt);
                const std::vector<std::uint8_t> whole = State.LevelData;

                // A new state for each setting, on which ResizeResultBitmaps is never called. Both
                // result bitmaps should still be 0 wide after ConvertLevels, which shows that the
                // levels don't depend on them.
                TConversionState levelsOnly;
                levelsOnly.ColorCount = colorCount;
                levelsOnly.DitherMode = mode;
                TBitmap candidate = picture;
                ASSERT_EQ(levelsOnly.AdmitPicture(candidate), std::nullopt);
                levelsOnly.ConvertLevels(brightness, contrast);
                EXPECT_EQ(levelsOnly.LevelData, whole);
                EXPECT_EQ(levelsOnly.Destination.Width(), 0);
                EXPECT_EQ(levelsOnly.Preview.Width(), 0);
            }
        }
    }
}

// The levels alone check what they read before writing: a source smaller than the picture or a
// level buffer of the wrong size throws, and the levels stay as they were.
TEST_F(ConversionStateTest, LevelsAloneRefuseMismatchedInputsBeforeWriting) {
    ASSERT_EQ(Open(MakePicture(6, 4, Pattern)), std::nullopt);
    const std::vector<std::uint8_t> before = State.LevelData;
    Destination = TBitmap();
    Preview = TBitmap();
    State.ConvertLevels(0, 100); // needs neither result picture
    EXPECT_EQ(State.LevelData, before);
    // The picture now claims 7 columns while the source has 6 and the buffer 24 levels. Each wrong
    // value is put back before the next is tried, so that a throw can be traced to one cause.
    State.ImageWidth = 7;
    EXPECT_THROW(State.ConvertLevels(0, 100), std::logic_error);
    State.ImageWidth = 6;
    Source.SetHeight(3);
    EXPECT_THROW(State.ConvertLevels(0, 100), std::logic_error);
    // This restores the height, which is all the remaining calls need: they must throw before
    // writing a level, so the contents of the returned row don't matter.
    Source.SetHeight(4);
    // 9 is more than the highest level count used in these tests, 8, and must be refused before
    // anything is written.
    State.ColorCount = 9;
    EXPECT_THROW(State.ConvertLevels(0, 100), std::logic_error);
    State.ColorCount = 4;
    State.LevelData.pop_back();
    EXPECT_THROW(State.ConvertLevels(0, 100), std::logic_error);
    // Puts back the byte that pop_back removed. The comparison after it then shows that none of
    // the throwing calls had changed a level.
    State.LevelData.push_back(before.back());
    EXPECT_EQ(State.LevelData, before);
}

TEST_F(ConversionStateTest, InvertSwapsTheLevelsInTheDataAndOnScreen) {
    // Grays that land on every level of 4 (and of 2 and 8), each then at ColorCount - 1 - its level.
    const int grays[] = {0, 70, 140, 255, 30, 100, 180, 230};
    const TBitmap picture = MakePicture(8, 1, [&](int x, int) {
        const auto g = static_cast<std::uint8_t>(grays[x]);
        return TPixel{g, g, g};
    });
    for (const int colors : {2, 4, 8}) {
        SCOPED_TRACE(colors);
        State.ColorCount = colors;
        // The pass before leaves Inverted set, so it has to be cleared before the plain levels are
        // taken as the reference.
        State.Inverted = false;
        ASSERT_EQ(Open(picture), std::nullopt);
        const std::vector<std::uint8_t> plain = State.LevelData;
        State.Inverted = true;
        State.ConvertImage(0, 100);
        const int shadeStep = 255 / (colors - 1);
        for (int x = 0; x < 8; ++x) {
            const int level = State.LevelData[static_cast<std::size_t>(x)];
            // On 4 levels the gray 70 is level 2 with shade 85; inverted it is stored as 4 - 1 - 2
            // = 1 and shown as 170. The bitmaps thus agree with the stored data, and inversion
            // isn't applied a second time when they are drawn.
            EXPECT_EQ(level, colors - 1 - plain[static_cast<std::size_t>(x)]) << x;
            // The shade follows the stored level as always: level L shows as (ColorCount - 1 - L) x step.
            ExpectShadeAt(x, 0, (colors - 1 - level) * shadeStep);
        }
    }
    // White turns black: stored level 3, shade 0; and back when the flag is cleared.
    State.ColorCount = 4;
    // Inverted is still true from the last pass of the loop, so white is stored as level 3 here
    // without setting the flag again.
    ASSERT_EQ(Open(MakePicture(2, 1, [](int, int) { return TPixel{255, 255, 255}; })), std::nullopt);
    EXPECT_EQ(State.LevelData, (std::vector<std::uint8_t>{3, 3}));
    ExpectShadeAt(0, 0, 0);
    State.Inverted = false;
    State.ConvertImage(0, 100);
    EXPECT_EQ(State.LevelData, (std::vector<std::uint8_t>{0, 0}));
    ExpectShadeAt(1, 0, 255);
}

// Swapping the levels after dithering is not the same as dithering an inverted picture, where the
// spread errors could settle in another pattern. Comparing each pixel with its plain level tells
// the two apart.
TEST_F(ConversionStateTest, InvertSwapsTheDitheredLevelsAfterDithering) {
    // A gradient, so that every mode spreads grays over neighbouring levels. Inverted, the dithered
    // pattern stays and its levels swap end for end.
    const TBitmap picture = MakePicture(24, 6, [](int x, int y) {
        const auto g = static_cast<std::uint8_t>((x * 11 + y * 7) % 256);
        return TPixel{g, g, g};
    });
    for (const TDitherMode mode : AllDitherModes) {
        for (const int colors : {2, 4, 8}) {
            SCOPED_TRACE(std::string(DitherModeName(mode)) + " " + std::to_string(colors));
            State.ColorCount = colors;
            State.DitherMode = mode;
            State.Inverted = false;
            ASSERT_EQ(Open(picture), std::nullopt);
            const std::vector<std::uint8_t> plain = State.LevelData;
            State.Inverted = true;
            State.ConvertImage(0, 100);
            for (std::size_t i = 0; i < plain.size(); ++i) {
                // An ASSERT, so the first pixel that differs ends the test instead of repeating
                // the failure over the whole picture.
                ASSERT_EQ(State.LevelData[i], colors - 1 - plain[i]) << i;
            }
            // The export's path, the levels alone, inverts alike.
            TConversionState levelsOnly;
            levelsOnly.ColorCount = colors;
            levelsOnly.DitherMode = mode;
            levelsOnly.Inverted = true;
            TBitmap candidate = picture;
            ASSERT_EQ(levelsOnly.AdmitPicture(candidate), std::nullopt);
            levelsOnly.ConvertLevels(0, 100);
            EXPECT_EQ(levelsOnly.LevelData, State.LevelData);
            // The shades shown follow the stored levels.
            const int shadeStep = 255 / (colors - 1);
            // Only the last row is looked at, starting at index 5 x 24 = 120 of the levels. The
            // levels themselves were compared over the whole picture above.
            for (int x = 0; x < 24; ++x) {
                ExpectShadeAt(
                    x, 5, (colors - 1 - State.LevelData[static_cast<std::size_t>(5 * 24 + x)]) * shadeStep);
            }
        }
    }
}

} // namespace
} // namespace dithora
