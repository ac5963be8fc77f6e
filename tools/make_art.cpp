// Draws the program's artwork into the resources folder given on its command line:
//   qorlogo.bmp  the start-up picture, 128 x 64: the word DITHORA in block letters with a drop shadow
//                over flat white, a horizontal black-to-white gradient band, and a flat black band
//                holding one swatch of each of the eight gray shades. Every level of every image mode
//                shows, and the flat areas give the RLE encoder long runs.
//   magnifier.xpm, dithora.xpm, export.xpm  the magnifier and the window icons
//   icons/hicolor/<n>x<n>/apps/dithora.png, icons/hicolor/scalable/apps/dithora.svg  the desktop icon
// The output is committed; run it by hand when the artwork changes: make_art resources
#include "pictures/bitmap.h"
#include "pictures/bitmap_writer.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dithora::TBitmap;
namespace fs = std::filesystem;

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

// A drawing as rows of palette keys, one character a pixel; the palette maps a key to "#rrggbb" or
// "None" (transparent).
struct TArt {
    std::vector<std::string> Rows;
    std::vector<std::pair<char, std::string>> Palette; // in the order the XPM lists it
};

// The hicolor theme's usual application icon sizes, in pixels.
constexpr std::array<int, 8> IconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void WriteXpm(const fs::path& path, const std::string& name, const TArt& art) {
    std::vector<std::string> lines;
    lines.push_back("\"" + std::to_string(art.Rows[0].size()) + " " + std::to_string(art.Rows.size()) + " " +
                    std::to_string(art.Palette.size()) + " 1\",");
    for (const auto& [key, colour] : art.Palette) {
        std::string line("\"");
        line += key;
        line += " c ";
        line += colour;
        line += "\",";
        lines.push_back(line);
    }
    for (const std::string& row : art.Rows) {
        lines.push_back("\"" + row + "\",");
    }
    lines.back().pop_back(); // no comma after the last row
    std::string text = "/* XPM */\nstatic const char *" + name + "[] = {\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    }
    text += "\n};\n";
    WriteText(path, text);
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

std::string PngChunk(std::string_view kind, const std::string& data) {
    std::string chunk;
    PutBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(kind) + data;
    chunk += body;
    PutBigEndian(chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                         static_cast<uInt>(body.size()))));
    return chunk;
}

std::array<char, 3> Rgb(const std::string& colour) {
    std::array<char, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        rgb[i] = static_cast<char>(std::stoi(colour.substr(1 + 2 * i, 2), nullptr, 16));
    }
    return rgb;
}

// 8-bit RGB, no ancillary chunks, so the bytes depend on the drawing only.
void WritePng(const fs::path& path, const TArt& art) {
    std::map<char, std::array<char, 3>> rgb;
    for (const auto& [key, colour] : art.Palette) {
        rgb[key] = Rgb(colour);
    }
    std::string raw;
    for (const std::string& row : art.Rows) {
        raw += '\0'; // filter type none
        for (const char key : row) {
            raw.append(rgb.at(key).data(), 3);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        throw std::runtime_error("cannot compress " + path.string());
    }
    packed.resize(packedSize);
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(art.Rows[0].size()));
    PutBigEndian(header, static_cast<std::uint32_t>(art.Rows.size()));
    header += std::string{8, 2, 0, 0, 0}; // bit depth, colour type RGB, compression, filter, interlace
    WriteText(path, std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
                        PngChunk("IDAT", packed) + PngChunk("IEND", ""));
}

// The drawing as squares, one rectangle per run of a colour in a row.
void WriteSvg(const fs::path& path, const TArt& art) {
    const std::size_t width = art.Rows[0].size();
    const std::size_t height = art.Rows.size();
    std::map<char, std::string> palette(art.Palette.begin(), art.Palette.end());
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                       "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
                       " " + std::to_string(height) + "\" shape-rendering=\"crispEdges\">";
    for (std::size_t y = 0; y < height; ++y) {
        const std::string& row = art.Rows[y];
        std::size_t x = 0;
        while (x < width) {
            std::size_t end = x;
            while (end < width && row[end] == row[x]) {
                ++end;
            }
            text += "\n<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                    std::to_string(end - x) + "\" height=\"1\" fill=\"" + palette.at(row[x]) + "\"/>";
            x = end;
        }
    }
    text += "\n</svg>\n";
    WriteText(path, text);
}

// 32 x 32; the window shows only its top-left 22 x 25 pixels, so the drawing stays inside them.
TArt Magnifier() {
    constexpr int size = 32;
    std::vector<std::string> grid(size, std::string(size, ' '));
    const double cx = 9.0, cy = 9.0, outer = 8.4, inner = 6.4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            char& pixel = grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (d <= inner) {
                // Glass: light blue, with a white glint up and left.
                const double glint = std::hypot(x - (cx - 2.5), y - (cy - 2.5));
                pixel = glint < 1.8 ? 'w' : (d < inner - 1.5 ? 'b' : 'c');
            } else if (d <= outer) {
                pixel = d > outer - 0.9 ? 'k' : 'g';
            }
        }
    }
    // The handle: a thick bar from the rim down to the right (rounded half to even).
    for (int t = 0; t < 90; ++t) {
        const double px = 14.5 + t * 0.075;
        const double py = 14.5 + t * 0.095;
        for (int ox = -1; ox <= 1; ++ox) {
            for (int oy = -1; oy <= 1; ++oy) {
                const int x = static_cast<int>(std::nearbyint(px + ox));
                const int y = static_cast<int>(std::nearbyint(py + oy));
                if (x >= 0 && x < 22 && y >= 0 && y < 25 &&
                    grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == ' ') {
                    grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = ox + oy < 1 ? 'h' : 'd';
                }
            }
        }
    }
    return {grid,
            {{' ', "None"},
             {'k', "#000000"},
             {'g', "#808080"},
             {'w', "#FFFFFF"},
             {'b', "#A6CAF0"},
             {'c', "#6F9FD8"},
             {'h', "#8B4513"},
             {'d', "#4A2508"}}};
}

// Four gray levels from white to black, dithered into each other: what the program does.
TArt WindowIcon(int size) {
    constexpr std::array<char, 4> shades = {'w', 'l', 'm', 'k'};
    constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<std::string> grid;
    for (int y = 0; y < size; ++y) {
        std::string row;
        for (int x = 0; x < size; ++x) {
            if (x == 0 || y == 0 || x == size - 1 || y == size - 1) {
                row += 'k';
                continue;
            }
            const double position = static_cast<double>(x - 1) / (size - 3) * 3.0; // 0..3 across the icon
            const int level = static_cast<int>(position);
            const double frac = position - level;
            const double threshold = (bayer[y % 4][x % 4] + 0.5) / 16.0;
            const int index = std::min(level + (frac > threshold ? 1 : 0), 3);
            row += shades[static_cast<std::size_t>(index)];
        }
        grid.push_back(row);
    }
    return {grid, {{'w', "#FFFFFF"}, {'l', "#AAAAAA"}, {'m', "#555555"}, {'k', "#000000"}}};
}

// 16 x 16: a sheet of data lines with an arrow leaving it to the right.
TArt ExportIcon() {
    return {{"                ", " kkkkkkkk       ", " kwwwwwwkk      ", " kwmmmmwkwk     ",
             " kwwwwwwkkkk    ", " kwmmmmmmwk     ", " kwwwwwwwwk  b  ", " kwmmmmmwwk  bb ",
             " kwwwwwbbbbbbbbb", " kwmmmmbbbbbbbbb", " kwwwwwwwwk  bb ", " kwmmmmmwwk  b  ",
             " kwwwwwwwwk     ", " kkkkkkkkkk     ", "                ", "                "},
            {{' ', "None"}, {'k', "#000000"}, {'w', "#FFFFFF"}, {'m', "#808080"}, {'b', "#0050C0"}}};
}

void DrawAll(const fs::path& folder) {
    dithora::SaveBmpToFile(DrawLogo(), (folder / "qorlogo.bmp").string());
    WriteXpm(folder / "magnifier.xpm", "magnifier", Magnifier());
    WriteXpm(folder / "dithora.xpm", "dithora", WindowIcon(32));
    WriteXpm(folder / "export.xpm", "export", ExportIcon());
    for (const int size : IconSizes) {
        const fs::path apps =
            folder / "icons" / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        fs::create_directories(apps);
        WritePng(apps / "dithora.png", WindowIcon(size));
    }
    const fs::path scalable = folder / "icons" / "hicolor" / "scalable" / "apps";
    fs::create_directories(scalable);
    WriteSvg(scalable / "dithora.svg", WindowIcon(32));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_art <resources folder>\n";
        return 2;
    }
    try {
        DrawAll(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
