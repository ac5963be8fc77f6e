#pragma once
// Dithering: how the gray values of a converted picture (0..255, after brightness and contrast) are
// spread over the shades of its gray levels. A plain function of the grays, the picture size, the
// level count and the mode, with integer arithmetic only, so every machine and build gives the same
// levels.

#include "core/shade.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dithora {

enum class TDitherMode {
    // Each gray on its own (TShades::Plain), the conversion without dithering.
    None,
    // An 8 x 8 Bayer threshold matrix between the two shades around each gray.
    Ordered,
    // Error diffusion 7/16, 3/16, 5/16, 1/16, rows left to right and right to left in turn.
    FloydSteinberg,
    // Atkinson's diffusion of 6/8 of the error to six neighbours.
    Atkinson,
    // Direct binary search of the levels that minimise the eye-filtered squared error.
    Dbs,
};

inline constexpr TDitherMode AllDitherModes[] = {TDitherMode::None, TDitherMode::Ordered,
                                                 TDitherMode::FloydSteinberg, TDitherMode::Atkinson,
                                                 TDitherMode::Dbs};

// "none", "ordered", "floyd-steinberg", "atkinson", "dbs": the names the command line takes.
std::string_view DitherModeName(TDitherMode mode);
std::optional<TDitherMode> DitherModeFromName(std::string_view name);

// The evenly spaced gray for shade index q (0 darkest .. colorCount - 1 lightest):
// q x (255 / (colorCount - 1)), so 252 is the lightest of 8 levels.
int ShadeOf(int q, int colorCount);

// Chooses a shade index (0 darkest .. shades.Count - 1 lightest) for every pixel of a width x height
// picture of grays (rows top first). grays and shadeIndices hold width x height values. Throws
// std::invalid_argument when the sizes don't agree.
void Dither(std::span<const std::uint8_t> grays, int width, int height, const TShades& shades,
            TDitherMode mode, std::span<std::uint8_t> shadeIndices);
std::vector<std::uint8_t> Dither(std::span<const std::uint8_t> grays, int width, int height,
                                 const TShades& shades, TDitherMode mode);

// The same on the evenly spaced shades of colorCount (2 to 8) levels.
void Dither(std::span<const std::uint8_t> grays, int width, int height, int colorCount, TDitherMode mode,
            std::span<std::uint8_t> shadeIndices);

std::vector<std::uint8_t> Dither(std::span<const std::uint8_t> grays, int width, int height, int colorCount,
                                 TDitherMode mode);

} // namespace dithora
