// Draws the start-up picture, 128 x 64: the word DITHORA in block letters with a drop shadow over
// flat white, a horizontal black-to-white gradient band, and a flat black band holding one swatch of
// each of the eight gray shades. Every level of every image mode shows, and the flat areas give the
// RLE encoder long runs.
#include "platform/bitmap.h"
#include "platform/bitmap_writer.h"

#include <array>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string_view>

namespace {

using dithora::TBitmap;

constexpr int LogoWidth = 128;
constexpr int LogoHeight = 64;

// 5 x 7 glyphs, one string a row, '#' set.
struct TGlyph {
    char Letter;
    std::array<std::string_view, 7> Rows;
};

constexpr std::array<TGlyph, 7> Font = {{
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
}};

void SetGray(TBitmap& bitmap, int x, int y, int gray) {
    if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) {
        return;
    }
    std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
    pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(gray);
}

void FillRect(TBitmap& bitmap, int left, int top, int width, int height, int gray) {
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            SetGray(bitmap, x, y, gray);
        }
    }
}

const TGlyph* FindGlyph(char letter) {
    for (const TGlyph& glyph : Font) {
        if (glyph.Letter == letter) {
            return &glyph;
        }
    }
    return nullptr;
}

// Each font pixel becomes a scale x scale square.
void DrawText(TBitmap& bitmap, std::string_view text, int left, int top, int scale, int gap, int gray) {
    int x0 = left;
    for (char letter : text) {
        if (const TGlyph* glyph = FindGlyph(letter)) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (glyph->Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '#') {
                        FillRect(bitmap, x0 + col * scale, top + row * scale, scale, scale, gray);
                    }
                }
            }
        }
        x0 += 5 * scale + gap;
    }
}

TBitmap DrawLogo() {
    TBitmap logo(LogoWidth, LogoHeight);
    FillRect(logo, 0, 0, LogoWidth, LogoHeight, 255);

    // Title: 7 letters x 15 pixels + 6 gaps x 3 = 123 pixels, centred; the shadow one pixel down-right.
    constexpr int scale = 3;
    constexpr int gap = 3;
    constexpr int left = (LogoWidth - (7 * 5 * scale + 6 * gap)) / 2;
    DrawText(logo, "DITHORA", left + 1, 4, scale, gap, 150);
    DrawText(logo, "DITHORA", left, 3, scale, gap, 0);

    // Gradient band, black at the left to white at the right, framed by black lines.
    FillRect(logo, 0, 28, LogoWidth, 1, 0);
    for (int y = 29; y < 43; ++y) {
        for (int x = 0; x < LogoWidth; ++x) {
            SetGray(logo, x, y, x * 255 / (LogoWidth - 1));
        }
    }
    FillRect(logo, 0, 43, LogoWidth, 1, 0);

    // Flat black band with eight white-framed swatches, black to white in equal steps.
    FillRect(logo, 0, 48, LogoWidth, 16, 0);
    for (int i = 0; i < 8; ++i) {
        FillRect(logo, 7 + i * 15, 50, 14, 12, 255);
        FillRect(logo, 8 + i * 15, 51, 12, 10, i * 255 / 7);
    }
    return logo;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_logo <output.bmp>\n";
        return 2;
    }
    try {
        dithora::SaveBmpToFile(DrawLogo(), argv[1]);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
