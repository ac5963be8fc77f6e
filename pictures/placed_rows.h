#pragma once
// Where the decoders behind LoadPlacedPicture put the rows of the part taken: the chooser is asked
// once the header gives the size, then each row of the part arrives (in any order, each once) and is
// copied or area-averaged into the result.

#include "pictures/area_average.h"
#include "pictures/bitmap.h"
#include "pictures/picture_rows.h"
#include "pictures/placed_picture.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dithora {

// The longest side of a part that is scaled: beyond what PNG (libpng's limit) and JPEG and GIF (their
// 16-bit sizes) can hold, so only a BMP can claim more.
inline constexpr int MaxScaledSide = 1'000'000;

// The chooser's reason, carried out of the decoder to the loader.
class EPlacementRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlacedRows {
public:
    explicit PlacedRows(const PlaceChooser& choose) : choose_(choose) {}

    // The region of a width x height picture (both at least 1); throws EPlacementRefused with the
    // chooser's reason, or EInvalidGraphic where the result is beyond what the program holds.
    const PlacedRegion& Begin(int width, int height);
    // The next Begin keeps the region (and the source's size) as they are: for a decoder that goes on
    // with a copy of the picture cut to the region's left part.
    void KeepRegion() { keepRegion_ = true; }
    // A decoder that decodes the region at a smaller scale says so before the first row: its rows are
    // then width pixels, height of them, averaged down to the region's output size.
    void DeliverScaled(int width, int height);
    bool Scaled() const { return averager_.has_value(); }

    // Row y of the region (0 is its top), RowWidth() blue, green, red pixels from its left edge, and
    // for a picture with transparency their coverage (0 transparent .. 255 opaque), a byte a pixel.
    void Row(int y, const std::uint8_t* bgr, const std::uint8_t* alpha = nullptr);
    // Whether a row of red, green, blue, alpha pixels may go on as it is, through RowRgba.
    bool TakesRgba() const { return sink_ != nullptr && sink_->TakesRgba(); }
    void RowRgba(int y, const std::uint8_t* rgba) { sink_->RowRgba(y, rgba); }

    // An unscaled region's coverage is kept in `alpha` (a byte a pixel, rows top first), which stays
    // empty unless a row comes with its coverage.
    void KeepAlpha(std::vector<std::uint8_t>* alpha) { alpha_ = alpha; }
    // The rows go to sink as they arrive instead of into Result (an unscaled region only).
    void SendRowsTo(PictureRowSink* sink) { sink_ = sink; }
    // Whether the rows' coverage is kept: a decoder works it out only then.
    bool WantsAlpha() const {
        return sink_ != nullptr ? sink_->WantsAlpha() : alpha_ != nullptr && !averager_;
    }
    int RowWidth() const { return rowWidth_; }
    int RowCount() const { return rowCount_; }

    const PlacedRegion& Region() const { return region_; }
    int SourceWidth() const { return sourceWidth_; }
    int SourceHeight() const { return sourceHeight_; }
    // The result once every row is in (rows never given count as black).
    TBitmap Result();

private:
    const PlaceChooser& choose_;
    bool keepRegion_ = false;
    PlacedRegion region_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    int rowWidth_ = 0;
    int rowCount_ = 0;
    TBitmap copy_;
    std::optional<TAreaAverager> averager_;
    std::vector<std::uint8_t>* alpha_ = nullptr;
    PictureRowSink* sink_ = nullptr;
};

} // namespace dithora
