#include "web/dithora_web.h"

#include "core/conversion_state.h"
#include "core/dither.h"
#include "core/quantiser.h"
#include "export/c_writer.h"
#include "export/data_names.h"
#include "export/export_command.h"
#include "pictures/over_white.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

struct DithoraSession {
    dithora::TConversionState State;
    int Brightness = 0;
    int Contrast = 100;
    bool HasPicture = false;

    // The picture the page decoded, waiting to be opened.
    int InputWidth = 0;
    int InputHeight = 0;
    std::vector<std::uint8_t> Input;

    // RGBA copies of the three bitmaps, refreshed after every conversion.
    std::vector<std::uint8_t> SourceRgba;
    std::vector<std::uint8_t> DestinationRgba;
    std::vector<std::uint8_t> PreviewRgba;

    dithora::ExportProduct Export;
    std::string Message;
};

namespace {

using dithora::TBitmap;

using dithora::OverWhite;

TBitmap BitmapOf(const std::vector<std::uint8_t>& rgba, int width, int height) {
    TBitmap bitmap(width, height);
    const std::uint8_t* from = rgba.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* to = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, from += 4, to += 3) {
            // The bitmap holds blue, green, red.
            to[0] = OverWhite(from[2], from[3]);
            to[1] = OverWhite(from[1], from[3]);
            to[2] = OverWhite(from[0], from[3]);
        }
    }
    return bitmap;
}

void RgbaOf(const TBitmap& bitmap, int width, int height, std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* to = rgba.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, from += 3, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
    }
}

// Converts with the session's settings and refreshes the RGBA copies.
void ConvertAndShow(DithoraSession& session) {
    auto& state = session.State;
    state.ConvertImage(session.Brightness, session.Contrast);
    RgbaOf(state.Destination, state.ImageWidth, state.ImageHeight, session.DestinationRgba);
    RgbaOf(state.Preview, 2 * state.ImageWidth, 2 * state.ImageHeight, session.PreviewRgba);
}

// Runs a step, turning any exception into the session's message and the result 1.
template <typename Step> int Guarded(DithoraSession* session, Step step) {
    if (session == nullptr) {
        return 1;
    }
    session->Message.clear();
    try {
        step(*session);
        return 0;
    } catch (const std::bad_alloc&) {
        session->Message = "Out of memory! Cannot load image!";
    } catch (const std::exception& error) {
        session->Message = error.what();
    }
    return 1;
}

} // namespace

extern "C" {

DithoraSession* dithora_create(void) {
    return new (std::nothrow) DithoraSession;
}

void dithora_destroy(DithoraSession* session) {
    delete session;
}

int dithora_max_width(void) {
    return dithora::MaxImageWidth;
}

int dithora_max_height(void) {
    return dithora::MaxImageHeight;
}

uint8_t* dithora_picture_buffer(DithoraSession* session, int width, int height) {
    if (session == nullptr || width <= 0 || height <= 0 || width > dithora::MaxImageWidth ||
        height > dithora::MaxImageHeight) {
        return nullptr;
    }
    try {
        session->Input.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    session->InputWidth = width;
    session->InputHeight = height;
    return session->Input.data();
}

int dithora_open_picture(DithoraSession* session) {
    return Guarded(session, [](DithoraSession& s) {
        TBitmap candidate = BitmapOf(s.Input, s.InputWidth, s.InputHeight);
        // The state keeps the previous picture whole when it refuses this one.
        if (const auto refusal = s.State.AdmitPicture(candidate)) {
            throw std::runtime_error(refusal->Text);
        }
        s.State.ResizeResultBitmaps();
        s.HasPicture = true;
        RgbaOf(s.State.Source, s.State.ImageWidth, s.State.ImageHeight, s.SourceRgba);
        ConvertAndShow(s);
    });
}

int dithora_dither_mode_count(void) {
    return static_cast<int>(std::size(dithora::AllDitherModes));
}

const char* dithora_dither_mode_name(int mode) {
    if (mode < 0 || mode >= dithora_dither_mode_count()) {
        return nullptr;
    }
    // The names are string literals, so their views end in a terminating zero.
    return dithora::DitherModeName(dithora::AllDitherModes[mode]).data();
}

int dithora_convert(DithoraSession* session, int levels, int brightness, int contrast, int dither,
                    int invert) {
    return Guarded(session, [=](DithoraSession& s) {
        if (levels != 2 && levels != 4 && levels != 8) {
            throw std::invalid_argument("The levels must be 2, 4 or 8");
        }
        if (brightness < dithora::MinBrightness || brightness > dithora::MaxBrightness) {
            throw std::invalid_argument("The brightness must be within -255..255");
        }
        if (contrast < dithora::MinContrast || contrast > dithora::MaxContrast) {
            throw std::invalid_argument("The contrast must be within 80..200");
        }
        if (dither < 0 || dither >= dithora_dither_mode_count()) {
            throw std::invalid_argument("Unknown dithering mode");
        }
        s.State.DitherMode = dithora::AllDitherModes[dither];
        s.State.Inverted = invert != 0;
        s.State.ColorCount = levels;
        s.Brightness = brightness;
        s.Contrast = contrast;
        if (s.HasPicture) {
            ConvertAndShow(s);
        }
    });
}

int dithora_width(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->State.ImageWidth : 0;
}

int dithora_height(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->State.ImageHeight : 0;
}

const uint8_t* dithora_source_rgba(DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->SourceRgba.data() : nullptr;
}

const uint8_t* dithora_destination_rgba(DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->DestinationRgba.data() : nullptr;
}

const uint8_t* dithora_preview_rgba(DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->PreviewRgba.data() : nullptr;
}

int dithora_export(DithoraSession* session, int form, int dialect, int rle, const char* symbol, int lsbFirst,
                   int rowPad, int finalNewline) {
    return Guarded(session, [=](DithoraSession& s) {
        if (!s.HasPicture) {
            throw std::logic_error("Open a picture first");
        }
        if (form != DithoraAsmFile && form != DithoraClipboard && form != DithoraBinary &&
            form != DithoraCSource) {
            throw std::invalid_argument("Unknown export form");
        }
        s.State.RleCompressed = rle == 1;
        s.State.Zx0Compressed = rle == 2;
        dithora::DataChoices data;
        data.Layout.Order = lsbFirst != 0 ? dithora::BitOrder::LsbFirst : dithora::BitOrder::MsbFirst;
        data.Layout.RowPad = rowPad != 0;
        if (form != DithoraBinary) {
            data.Symbol = symbol != nullptr ? symbol : "";
            if (!data.Symbol.empty() && !dithora::IsValidSymbol(data.Symbol)) {
                throw std::invalid_argument(
                    "Invalid symbol '" + data.Symbol +
                    "': use a letter or _ followed by letters, digits or _ (at most " +
                    std::to_string(dithora::MaxSymbolLength) + " characters)");
            }
            data.FinalNewline = finalNewline != 0;
        }
        if (form == DithoraCSource) {
            s.Export = {};
            s.Export.Data = dithora::BuildCSource(dithora::PictureOf(s.State), data.Layout, data.Symbol);
            return;
        }
        dithora::ExportChoices choices;
        choices.ExportTarget = form == DithoraAsmFile     ? dithora::TargetTextFile
                               : form == DithoraClipboard ? dithora::TargetClipboard
                                                          : dithora::TargetBinaryFile;
        choices.AsmDialect = dialect == 0 ? dithora::DialectZ80 : dithora::Dialect68k;
        // A data line holds one picture row's worth of bytes, as in the desktop export.
        choices.BytesPerLine = std::max(1, s.State.ImageWidth / 8);
        s.Export = dithora::BuildExport(dithora::PictureOf(s.State), choices, data);
    });
}

const uint8_t* dithora_export_data(const DithoraSession* session) {
    return session != nullptr ? reinterpret_cast<const uint8_t*>(session->Export.Data.data()) : nullptr;
}

size_t dithora_export_size(const DithoraSession* session) {
    return session != nullptr ? session->Export.Data.size() : 0;
}

double dithora_raw_size(const DithoraSession* session) {
    return session != nullptr ? static_cast<double>(session->Export.RawSize) : 0;
}

double dithora_encoded_size(const DithoraSession* session) {
    return session != nullptr ? static_cast<double>(session->Export.EncodedSize) : 0;
}

int dithora_percent(const DithoraSession* session) {
    return session != nullptr ? session->Export.Percent : 0;
}

const char* dithora_message(const DithoraSession* session) {
    return session != nullptr ? session->Message.c_str() : "";
}

} // extern "C"
