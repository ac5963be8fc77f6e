// JPEG through libjpeg-turbo. Only the region taken is decoded, at the smallest scale that serves it:
// columns beside it are cropped off before any row is read (to iMCU boundaries), rows above it
// skipped, and decoding stops after its last row. A
// progressive file holds the coefficients of the whole picture while it decodes; that memory and the
// number of scans are bounded, each with its own message.

#include "pictures/decoder_memory.h"
#include "pictures/picture_decoders.h"
#include "pictures/placed_rows.h"
#include "pictures/vcl_errors.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <vector>

namespace dithora {

namespace {

// Enough for the coefficients of a 7000 x 7000 progressive picture at full colour resolution (294 MB).
constexpr long MaxJpegDecoderMemory = static_cast<long>(DecoderMemoryBound);
// Each scan of a progressive file passes over the coefficients of the whole picture; common encoders
// write about ten.
constexpr int MaxJpegScans = 100;

enum class JpegFailure { None, Invalid, Truncated, Memory, Scans };

// libjpeg reports errors by longjmp. Every function below that calls setjmp keeps no object with a
// destructor in its own frame (only references and plain values), so a longjmp back into it skips no
// destructor; the objects that need cleaning up live in the caller's frame.

struct JpegErrorManager {
    jpeg_error_mgr Base; // first, so that libjpeg's pointer to it is also a pointer to the whole
    std::jmp_buf Jump;
    JpegFailure Failure = JpegFailure::None;
};

[[noreturn]] void Fail(j_common_ptr info, JpegFailure failure) {
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    error->Failure = failure;
    std::longjmp(error->Jump, 1);
}

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    const int code = info->err->msg_code;
    // Without a backing store, a request beyond max_memory_to_use ends here.
    Fail(info, code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY ? JpegFailure::Memory
                                                                           : JpegFailure::Invalid);
}

// libjpeg reports damaged data (a file cut short, extraneous bytes) as warnings (level -1) and
// carries on with made-up pixels; such a file is refused like any other corrupt one.
void JpegEmitMessage(j_common_ptr info, int level) {
    if (level < 0) {
        Fail(info, info->err->msg_code == JWRN_JPEG_EOF ? JpegFailure::Truncated : JpegFailure::Invalid);
    }
}

void JpegOutputMessage(j_common_ptr) {}

// Called while a progressive file's scans are absorbed, at each scan and each row of blocks.
void JpegProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxJpegScans) {
        Fail(info, JpegFailure::Scans);
    }
}

// libjpeg's data source over a ByteSource.
struct JpegSource {
    jpeg_source_mgr Base; // first, as above
    ByteSource* Source = nullptr;
    std::array<JOCTET, 64 * 1024> Buffer;
};

void JpegInitSource(j_decompress_ptr) {}

boolean JpegFill(j_decompress_ptr info) {
    auto* self = reinterpret_cast<JpegSource*>(info->src);
    std::size_t got = 0;
    bool failed = false;
    try {
        got = self->Source->Read(self->Buffer.data(), self->Buffer.size());
    } catch (...) {
        failed = true; // no exception may cross libjpeg's C frames
    }
    if (failed) {
        ERREXIT(info, JERR_FILE_READ);
    }
    if (got == 0) {
        // The file ended early: an end marker is supplied, and the warning refuses the file.
        WARNMS(info, JWRN_JPEG_EOF);
        self->Buffer[0] = 0xFF;
        self->Buffer[1] = JPEG_EOI;
        got = 2;
    }
    self->Base.next_input_byte = self->Buffer.data();
    self->Base.bytes_in_buffer = got;
    return TRUE;
}

void JpegSkip(j_decompress_ptr info, long count) {
    jpeg_source_mgr* src = info->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        JpegFill(info);
    }
    if (count > 0) {
        src->next_input_byte += count;
        src->bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void JpegTermSource(j_decompress_ptr) {}

struct JpegReader {
    jpeg_decompress_struct Info{};
    JpegErrorManager Error{};
    jpeg_progress_mgr Progress{};
    JpegSource Source{};
    bool Created = false;
    JpegReader() = default;
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader() {
        if (Created) {
            jpeg_destroy_decompress(&Info);
        }
    }
};

// How the decoder's output samples become blue, green, red.
enum class JpegOutput { Bgr, InvertedCmyk };

bool ReadJpegHeader(JpegReader& reader, JpegOutput& output) {
    if (setjmp(reader.Error.Jump)) {
        return false;
    }
    jpeg_CreateDecompress(&reader.Info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    reader.Created = true;
    reader.Info.mem->max_memory_to_use = MaxJpegDecoderMemory;
    reader.Info.progress = &reader.Progress;
    reader.Info.src = &reader.Source.Base;
    jpeg_read_header(&reader.Info, TRUE);
    if (reader.Info.jpeg_color_space == JCS_CMYK || reader.Info.jpeg_color_space == JCS_YCCK) {
        // libjpeg turns YCCK into CMYK but not CMYK into RGB; that step is ours. The inks are taken
        // as Adobe's applications store them, inverted (0 is full ink), with or without Adobe's
        // marker: files are written that way in practice, and other decoders read them so.
        reader.Info.out_color_space = JCS_CMYK;
        output = JpegOutput::InvertedCmyk;
    } else {
        // libjpeg-turbo converts gray and YCbCr straight into our blue, green, red order.
        reader.Info.out_color_space = JCS_EXT_BGR;
        output = JpegOutput::Bgr;
    }
    return true;
}

// The scale (in eighths) a region is decoded at: the smallest at which it is still at least twice
// the size it becomes, so that averaging it down loses little against averaging the full size.
unsigned ScaleFor(const PlacedRegion& region) {
    if (region.OutWidth == region.Width && region.OutHeight == region.Height) {
        return 8;
    }
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        if (std::int64_t{region.Width} * eighths >= 16 * std::int64_t{region.OutWidth} &&
            std::int64_t{region.Height} * eighths >= 16 * std::int64_t{region.OutHeight}) {
            return eighths;
        }
    }
    return 8;
}

// The coefficients a progressive file holds while it decodes: 64 two-byte coefficients a block, every
// block of every component (libjpeg pads each component to whole iMCUs).
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    std::uint64_t total = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        const auto blocks = [](std::uint64_t size, int samp, int maxSamp) {
            const std::uint64_t samples =
                (size * static_cast<std::uint64_t>(samp) + maxSamp - 1) / static_cast<std::uint64_t>(maxSamp);
            const std::uint64_t b = (samples + DCTSIZE - 1) / DCTSIZE;
            return (b + static_cast<std::uint64_t>(samp) - 1) / static_cast<std::uint64_t>(samp) *
                   static_cast<std::uint64_t>(samp);
        };
        total += blocks(info.image_width, comp.h_samp_factor, info.max_h_samp_factor) *
                 blocks(info.image_height, comp.v_samp_factor, info.max_v_samp_factor) * DCTSIZE2 *
                 sizeof(JCOEF);
    }
    return total;
}

// The rows and columns of the (scaled) picture that are decoded, and where the region starts in them.
struct JpegWindow {
    int FirstRow = 0; // of the scaled picture
    int Rows = 0;
    int SkipColumns = 0; // from the left of each decoded row to the region's left edge
    int Columns = 0;
};

bool StartJpeg(JpegReader& reader, unsigned eighths, int x, int width, JpegWindow& window) {
    if (setjmp(reader.Error.Jump)) {
        return false;
    }
    reader.Info.scale_num = eighths;
    reader.Info.scale_denom = 8;
    jpeg_start_decompress(&reader.Info);
    const auto full = static_cast<int>(reader.Info.output_width);
    // Upsampled colour at a crop's edges repeats the edge's samples rather than reading its
    // neighbours, so the crop keeps a margin of two iMCUs on each side of the region: its pixels are
    // then exactly those of the whole picture.
    const int margin = 2 * reader.Info.max_h_samp_factor * reader.Info.min_DCT_scaled_size;
    const int left = std::max(0, x - margin);
    const int right = std::min(full, x + width + margin);
    JDIMENSION offset = static_cast<JDIMENSION>(left);
    JDIMENSION columns = static_cast<JDIMENSION>(right - left);
    if (columns < reader.Info.output_width && width > 0) {
        jpeg_crop_scanline(&reader.Info, &offset, &columns);
    } else {
        offset = 0;
    }
    window.SkipColumns = x - static_cast<int>(offset);
    // Rows above the region are skipped, all but a margin that the vertical upsampling reads.
    const int skipped = std::max(0, window.FirstRow - 2 * reader.Info.max_v_samp_factor * DCTSIZE);
    if (skipped > 0) {
        jpeg_skip_scanlines(&reader.Info, static_cast<JDIMENSION>(skipped));
    }
    return true;
}

std::uint8_t InkToLevel(unsigned ink, unsigned black) {
    return static_cast<std::uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}

// Inverted inks: each sample is 255 minus the ink. A channel is what its ink and the black leave
// of the paper: (255 - ink) (255 - black) / 255, rounded.
void CmykRowToBgr(const std::uint8_t* from, std::uint8_t* to, int width) {
    for (int x = 0; x < width; ++x) {
        const unsigned c = 255u - from[0];
        const unsigned m = 255u - from[1];
        const unsigned y = 255u - from[2];
        const unsigned k = 255u - from[3];
        to[0] = InkToLevel(y, k);
        to[1] = InkToLevel(m, k);
        to[2] = InkToLevel(c, k);
        from += 4;
        to += 3;
    }
}

bool ReadJpegRows(JpegReader& reader, JpegOutput output, std::uint8_t* rowBuffer, std::uint8_t* bgr,
                  const JpegWindow& window, PlacedRows& rows) {
    if (setjmp(reader.Error.Jump)) {
        return false;
    }
    JSAMPROW row = rowBuffer;
    const int end = window.FirstRow + window.Rows;
    const std::size_t from =
        static_cast<std::size_t>(window.SkipColumns) * (output == JpegOutput::Bgr ? 3 : 4);
    for (auto y = static_cast<int>(reader.Info.output_scanline); y < end; ++y) {
        if (jpeg_read_scanlines(&reader.Info, &row, 1) != 1) {
            return false;
        }
        if (y < window.FirstRow) {
            continue;
        }
        if (output == JpegOutput::Bgr) {
            rows.Row(y - window.FirstRow, rowBuffer + from);
        } else {
            CmykRowToBgr(rowBuffer + from, bgr, window.Columns);
            rows.Row(y - window.FirstRow, bgr);
        }
    }
    // The rows below the region are never decoded.
    jpeg_abort_decompress(&reader.Info);
    return true;
}

[[noreturn]] void ThrowFor(JpegFailure failure) {
    switch (failure) {
    case JpegFailure::Memory:
        throw EJpegMemoryLimit();
    case JpegFailure::Scans:
        throw EJpegScanLimit();
    case JpegFailure::Truncated:
        throw ETruncatedGraphic();
    default:
        throw EInvalidGraphic();
    }
}

} // namespace

void DecodeJpegRows(ByteSource& source, PlacedRows& rows) {
    JpegReader reader;
    reader.Info.err = jpeg_std_error(&reader.Error.Base);
    reader.Error.Base.error_exit = JpegErrorExit;
    reader.Error.Base.emit_message = JpegEmitMessage;
    reader.Error.Base.output_message = JpegOutputMessage;
    reader.Progress.progress_monitor = JpegProgress;
    reader.Source.Source = &source;
    reader.Source.Base.init_source = JpegInitSource;
    reader.Source.Base.fill_input_buffer = JpegFill;
    reader.Source.Base.skip_input_data = JpegSkip;
    reader.Source.Base.resync_to_restart = jpeg_resync_to_restart;
    reader.Source.Base.term_source = JpegTermSource;
    JpegOutput output = JpegOutput::Bgr;
    if (!ReadJpegHeader(reader, output)) {
        ThrowFor(reader.Error.Failure);
    }
    if (reader.Info.image_width == 0 || reader.Info.image_height == 0) {
        throw EInvalidGraphic();
    }
    // A progressive file's coefficients are judged from its header, before any of them is read.
    const std::uint64_t held = reader.Info.progressive_mode ? CoefficientBytes(reader.Info) : 0;
    if (held > MaxJpegDecoderMemory) {
        throw EJpegMemoryLimit();
    }
    const PlacedRegion region =
        rows.Begin(static_cast<int>(reader.Info.image_width), static_cast<int>(reader.Info.image_height));
    if (region.Width == 0 || region.Height == 0) {
        return;
    }
    const DecoderMemoryReservation reservation(held);
    const unsigned eighths = ScaleFor(region);
    // The region in the scaled picture: its edges scaled and rounded to the nearest pixel edge, the
    // picture's own edges kept (libjpeg rounds the scaled size up). At least twice the output's size,
    // the region then stays at least as large as the output.
    const auto scaledEdge = [eighths](int edge, int size) {
        return edge == size ? static_cast<int>((std::int64_t{size} * eighths + 7) / 8)
                            : static_cast<int>((std::int64_t{edge} * eighths + 4) / 8);
    };
    const auto width = static_cast<int>(reader.Info.image_width);
    const auto height = static_cast<int>(reader.Info.image_height);
    JpegWindow window;
    const int x = scaledEdge(region.X, width);
    window.FirstRow = scaledEdge(region.Y, height);
    window.Columns = scaledEdge(region.X + region.Width, width) - x;
    window.Rows = scaledEdge(region.Y + region.Height, height) - window.FirstRow;
    if (eighths != 8) {
        rows.DeliverScaled(window.Columns, window.Rows);
    }
    if (!StartJpeg(reader, eighths, x, window.Columns, window)) {
        ThrowFor(reader.Error.Failure);
    }
    const int components = reader.Info.output_components;
    if (components != (output == JpegOutput::Bgr ? 3 : 4) ||
        window.SkipColumns + window.Columns > static_cast<int>(reader.Info.output_width) ||
        window.FirstRow + window.Rows > static_cast<int>(reader.Info.output_height)) {
        throw EInvalidGraphic();
    }
    std::vector<std::uint8_t> row(std::size_t{reader.Info.output_width} *
                                  static_cast<std::size_t>(components));
    std::vector<std::uint8_t> bgr(
        output == JpegOutput::Bgr ? 0 : std::size_t{3} * static_cast<std::size_t>(window.Columns));
    if (!ReadJpegRows(reader, output, row.data(), bgr.data(), window, rows)) {
        ThrowFor(reader.Error.Failure);
    }
}

} // namespace dithora
