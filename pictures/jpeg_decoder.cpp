// JPEG through libjpeg-turbo. Only the kept part is decoded: columns beyond it are cropped off before
// any row is read (to the next iMCU boundary), and decoding stops after the last kept row. A
// progressive file holds the coefficients of the whole picture while it decodes; that memory and the
// number of scans are bounded, each with its own message.

#include "pictures/picture_decoders.h"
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
constexpr long MaxJpegDecoderMemory = 320L << 20;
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

bool StartJpeg(JpegReader& reader, int keptWidth) {
    if (setjmp(reader.Error.Jump)) {
        return false;
    }
    jpeg_start_decompress(&reader.Info);
    // Upsampled colour at a crop's right edge repeats the edge's samples rather than reading its
    // neighbours, so the crop keeps a margin of two iMCUs beyond the kept part: the kept pixels are
    // then exactly those of the whole picture.
    const int margin = 2 * reader.Info.max_h_samp_factor * DCTSIZE;
    if (static_cast<int>(reader.Info.output_width) > keptWidth + margin && keptWidth > 0) {
        JDIMENSION offset = 0;
        JDIMENSION width = static_cast<JDIMENSION>(keptWidth + margin);
        jpeg_crop_scanline(&reader.Info, &offset, &width);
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

bool ReadJpegRows(JpegReader& reader, JpegOutput output, std::uint8_t* rowBuffer, TBitmap& bitmap) {
    if (setjmp(reader.Error.Jump)) {
        return false;
    }
    const int width = bitmap.Width();
    JSAMPROW row = rowBuffer;
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (jpeg_read_scanlines(&reader.Info, &row, 1) != 1) {
            return false;
        }
        if (output == JpegOutput::Bgr) {
            std::copy(rowBuffer, rowBuffer + std::size_t{3} * static_cast<std::size_t>(width),
                      bitmap.ScanLine(y));
        } else {
            CmykRowToBgr(rowBuffer, bitmap.ScanLine(y), width);
        }
    }
    // The rows below the kept part are never decoded.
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

TBitmap DecodeJpeg(ByteSource& source, int maxWidth, int maxHeight) {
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
    TBitmap bitmap = KeptBitmap(reader.Info.image_width, reader.Info.image_height, maxWidth, maxHeight);
    if (bitmap.Width() == 0 || bitmap.Height() == 0) {
        return bitmap;
    }
    if (!StartJpeg(reader, bitmap.Width())) {
        ThrowFor(reader.Error.Failure);
    }
    const int components = reader.Info.output_components;
    if (components != (output == JpegOutput::Bgr ? 3 : 4)) {
        throw EInvalidGraphic();
    }
    std::vector<std::uint8_t> row(std::size_t{reader.Info.output_width} *
                                  static_cast<std::size_t>(components));
    if (!ReadJpegRows(reader, output, row.data(), bitmap)) {
        ThrowFor(reader.Error.Failure);
    }
    return bitmap;
}

} // namespace dithora
