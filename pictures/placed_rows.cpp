/*
 * Collects the rows a decoder delivers and turns them into a bitmap, or passes them to a sink.
 * Begin comes first: it asks the chooser, checks the region and prepares the unscaled copy or the
 * sink. DeliverScaled may then change the size of the incoming rows, Row stores, averages or
 * forwards each one, and Result hands over the bitmap.
 */
#include "pictures/placed_rows.h"

#include "pictures/bmp_decoder.h"
#include "pictures/vcl_errors.h"

#include <algorithm>
#include <cstring>

namespace dithora {

// Reached when a sink answers true to TakesRgba without overriding this method.
void PictureRowSink::RowRgba(int, const std::uint8_t*) {
    throw std::logic_error("PictureRowSink: RowRgba on a sink that takes no such rows");
}

const PlacedRegion& PlacedRows::Begin(int width, int height) {
    // Works for one call: the second Begin, made for a narrowed copy of the picture, neither asks
    // the chooser again nor starts the sink twice, and the source size stays the original's.
    if (keepRegion_) {
        keepRegion_ = false;
        return region_;
    }
    sourceWidth_ = width;
    sourceHeight_ = height;
    auto chosen = choose_(width, height);
    if (const auto* reason = std::get_if<std::string>(&chosen)) {
        throw EPlacementRefused(*reason);
    }
    region_ = std::get<PlacedRegion>(chosen);
    const PlacedRegion& r = region_;
    // Comparing X with width - Width avoids overflow in X + Width: in a picture 100 wide, X 60
    // with Width 50 fails as 60 > 50. An output side may be zero only when the part's side is.
    if (r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 || r.X > width - r.Width ||
        r.Y > height - r.Height || r.OutWidth > r.Width || r.OutHeight > r.Height ||
        (r.OutWidth < 1) != (r.Width < 1) || (r.OutHeight < 1) != (r.Height < 1)) {
        throw std::invalid_argument("PlacedRows: the region does not lie inside the picture");
    }
    rowWidth_ = r.Width;
    rowCount_ = r.Height;
    const bool scaled = r.OutWidth != r.Width || r.OutHeight != r.Height;
    // Averaging holds a share of each source column and row (16 bytes each).
    if (scaled && (r.Width > MaxScaledSide || r.Height > MaxScaledSide)) {
        throw EScaledSideLimit();
    }
    if (!scaled) {
        if (StrideFor(r.Width) * static_cast<std::uint64_t>(r.Height) > MaxBmpPixelBytes) {
            throw EInvalidGraphic();
        }
        if (sink_ == nullptr) {
            copy_ = TBitmap(r.Width, r.Height);
        }
    } else if (sink_ != nullptr) {
        throw std::logic_error("PlacedRows: rows are sent on only from an unscaled region");
    }
    if (sink_ != nullptr && r.Width > 0 && r.Height > 0) {
        sink_->Begin(r.Width, r.Height);
    }
    return region_;
}

// Averaging now starts from the decoder's smaller rows, so any unscaled copy made by Begin is
// released.
void PlacedRows::DeliverScaled(int width, int height) {
    rowWidth_ = width;
    rowCount_ = height;
    copy_ = TBitmap();
    averager_.emplace(width, height, region_.OutWidth, region_.OutHeight);
}

void PlacedRows::Row(int y, const std::uint8_t* bgr, const std::uint8_t* alpha) {
    if (sink_ != nullptr) {
        sink_->Row(y, bgr, sink_->WantsAlpha() ? alpha : nullptr);
        return;
    }
    // Begin allocates the copy only for an unscaled region, so an empty one here means scaling.
    // The averager waits until the first row because DeliverScaled may still change the row size.
    if (!averager_ && copy_.Width() == 0) {
        averager_.emplace(rowWidth_, rowCount_, region_.OutWidth, region_.OutHeight);
    }
    if (averager_) {
        averager_->AddRow(y, bgr);
        return;
    }
    const auto width = static_cast<std::size_t>(rowWidth_);
    std::memcpy(copy_.ScanLine(y), bgr, 3 * width);
    if (alpha != nullptr && alpha_ != nullptr) {
        // Allocated at the first row that has coverage, so an opaque picture leaves it empty; the
        // zero fill makes rows that do not arrive transparent.
        if (alpha_->empty()) {
            alpha_->assign(width * static_cast<std::size_t>(rowCount_), 0);
        }
        std::memcpy(alpha_->data() + static_cast<std::size_t>(y) * width, alpha, width);
    }
}

// Call once, after the last row: an unscaled copy is moved out, not duplicated.
TBitmap PlacedRows::Result() {
    TBitmap out;
    if (averager_) {
        out = averager_->Result();
    } else if (region_.OutWidth > 0 && region_.OutHeight > 0 && copy_.Width() == 0) {
        // Scaled, but no row arrived: all black.
        out = TAreaAverager(rowWidth_, rowCount_, region_.OutWidth, region_.OutHeight).Result();
    } else {
        out = std::move(copy_);
    }
    out.SetPixelFormat(TPixelFormat::pf24bit);
    out.SetHandleType(TBitmapHandleType::bmDIB);
    // Both are still 0 when Begin was not called, as for an empty BMP source.
    if (sourceWidth_ > 0 && sourceHeight_ > 0) {
        out.SetFileSize(static_cast<std::uint64_t>(sourceWidth_), static_cast<std::uint64_t>(sourceHeight_));
    }
    return out;
}

} // namespace dithora
