#pragma once
// A picture read row by row into whatever uses it, instead of being kept whole: the loader's decoders
// hand over each row of the picture's top-left part as they decode it, so a user that needs a byte or
// two a pixel never holds the picture's three.

#include <cstdint>
#include <span>
#include <string>

namespace dithora {

class PictureRowSink {
public:
    PictureRowSink() = default;
    PictureRowSink(const PictureRowSink&) = delete;
    PictureRowSink& operator=(const PictureRowSink&) = delete;
    virtual ~PictureRowSink() = default;

    // Once, before any row: the size of the part read, at least 1 x 1 (an empty file has no rows and
    // no Begin). May throw to refuse the picture; the exception leaves the loader as it was thrown.
    virtual void Begin(int width, int height) = 0;
    // Whether the rows' coverage is wanted: a decoder works it out only then.
    virtual bool WantsAlpha() const = 0;
    // Row y of the part (0 its top): width blue, green, red pixels shown over white, and, where it is
    // wanted and the picture has transparency, their coverage (0 transparent .. 255 opaque), else
    // nullptr. Rows come in any order (an interlaced GIF's), each at most once. A row never given (a
    // BMP whose run-length data ends early) is black, and transparent when other rows had coverage.
    virtual void Row(int y, const std::uint8_t* bgr, const std::uint8_t* alpha) = 0;
    // A sink that can show a picture's pixels over white itself says so, and then gets a picture with
    // an alpha channel (PNG) as the file holds it: row y's width red, green, blue, alpha pixels,
    // through RowRgba instead of Row. It saves the decoder two passes over every row.
    virtual bool TakesRgba() const { return false; }
    virtual void RowRgba(int y, const std::uint8_t* rgba);
};

// The rows of the picture's top-left maxWidth x maxHeight part into sink. Throws as LoadPicture does.
void ReadPictureRows(const std::string& fileName, int maxWidth, int maxHeight, PictureRowSink& sink);
void ReadPictureRowsFromBytes(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight,
                              PictureRowSink& sink);

} // namespace dithora
