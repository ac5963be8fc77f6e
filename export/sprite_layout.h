#pragma once
// How one sprite's planes sit in its bytes, in the ways the gray sprite routines of the calculators
// read them. Every row of a plane starts on a new byte: ceil(width / 8) bytes a row, the pixels in the
// bit order of the export (the leftmost in bit 7 by default). The planes are the layers (layer n holds
// bit n - 1 of the level, a set bit dark) and, for a masked sprite, the mask.
//
// The mask is an AND mask: the screen is ANDed with it, then the layers are ORed in. So with the
// default polarity a mask bit is 1 where the sprite is transparent, and every layer's bit is 0 there;
// the opaque polarity writes the complement, for routines that clear with the inverted mask. The bits
// that only pad a row to its last byte are transparent, so that drawing them leaves the screen as it
// is.
//
// Interleave::Plane writes each plane's rows as one block, the planes in the order given (the layout of
// routines taking a pointer a plane, and of the sprite followed by its mask). Interleave::Row writes
// row by row, each row's bytes of every plane in that order (the mask, light, dark layout).
//
// Coded transparency (TransparentCode set) has no mask plane: the layers hold a code a pixel, Codes[l]
// for a pixel of level l and TransparentCode for a transparent one, and so do the pad bits. A routine
// leaves the screen where it reads TransparentCode and writes the code's bits elsewhere.

#include "export/data_layout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dithora {

// In a plane list: the mask; the layers are 1, 2, 3.
inline constexpr int MaskPlane = 0;

enum class PlaneInterleave { Plane, Row };
enum class MaskPolarity { Transparent, Opaque };

struct SpriteLayout {
    // The order the planes are written: each layer of the level count once, and MaskPlane exactly when
    // the sprites are masked.
    std::vector<int> Planes;
    PlaneInterleave Interleave = PlaneInterleave::Plane;
    MaskPolarity Polarity = MaskPolarity::Transparent;
    BitOrder Order = BitOrder::MsbFirst;
    // The code the layers hold for each level, distinct, all fitting the layers (and distinct from
    // TransparentCode); empty: each level as its own number. Under a mask plane a transparent pixel is
    // 0 in every layer whatever the codes.
    std::vector<std::uint8_t> Codes;
    std::optional<std::uint8_t> TransparentCode;
    friend bool operator==(const SpriteLayout&, const SpriteLayout&) = default;
};

// The sprites have transparent pixels: a mask plane or a transparent code.
bool HasTransparency(const SpriteLayout& layout);

// The layers in their order, then the mask if there is one.
std::vector<int> DefaultPlanes(int colorCount, bool masked);
// The Codes of a layout for colorCount levels: codes (one a level, as given), or each level's own
// number when only a transparent code needs them spelt out; empty when neither is given.
std::vector<std::uint8_t> LayoutCodes(int colorCount, std::span<const std::uint8_t> codes,
                                      bool transparentCode);
// Why the planes can't be the planes of these sprites, or nothing when they can.
std::optional<std::string> PlanesProblem(std::span<const int> planes, int colorCount, bool masked);
// "mask", "layer1", ...: the end of a plane's label.
std::string PlaneName(int plane);

// Bytes of one row of one plane, and of a whole sprite.
std::size_t SpriteRowBytes(int width);
std::size_t SpriteSize(int width, int height, const SpriteLayout& layout);

// One sprite's bytes. levels and transparent hold width x height values, rows top first; transparent
// may be empty for a sprite without a mask (then the layout has no MaskPlane).
std::vector<std::uint8_t> PackSprite(std::span<const std::uint8_t> levels,
                                     std::span<const std::uint8_t> transparent, int width, int height,
                                     const SpriteLayout& layout);

// The inverse: the levels, and the transparency (empty without a mask). bytes holds at least
// SpriteSize bytes.
struct UnpackedSprite {
    std::vector<std::uint8_t> Levels;
    std::vector<std::uint8_t> Transparent;
};
UnpackedSprite UnpackSprite(std::span<const std::uint8_t> bytes, int width, int height,
                            const SpriteLayout& layout);

} // namespace dithora
