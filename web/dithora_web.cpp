/*
 * Gives a web page a C interface to the converter, with all working data held in one
 * DithoraSession. The page asks for a buffer, fills it with RGBA bytes and opens it; the picture
 * is then placed on the screen size, admitted to the conversion state and converted, and the
 * results are copied back to RGBA for display. Later calls change the grays or settings, place the
 * picture again, or export it or a sheet of sprites. Steps that can be refused run inside Guarded,
 * which turns exceptions into a result of 1 and a message. Refused grays or settings are
 * remembered and block exports until accepted ones replace them.
 */
#include "web/dithora_web.h"

#include "core/conversion_state.h"
#include "core/dither.h"
#include "core/gray_presets.h"
#include "core/placement.h"
#include "core/quantiser.h"
#include "core/shade.h"
#include "core/sprite_sheet.h"
#include "export/c_writer.h"
#include "export/data_names.h"
#include "export/export_command.h"
#include "export/gray_choices.h"
#include "export/sprite_export.h"
#include "export/sprite_layout.h"
#include "pictures/over_white.h"
#include "pictures/placed_picture.h"
#include "pictures/placed_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Owns everything the C functions hand out. The pixel, export and message pointers lead into its
// members, so each holds good until a call rewrites that member or the session is destroyed.
struct DithoraSession {
    dithora::TConversionState State;
    // Brightness and contrast are kept beside the state because ConvertImage takes them as
    // arguments. A picture opened before any dithora_convert is converted with these starting
    // values.
    int Brightness = 0;
    int Contrast = 100;
    // Set by PlaceAndShow at the first accepted picture and not cleared here: a later refused
    // picture leaves the earlier one open. Until it is set, the size getters answer 0 and the
    // pixel getters null.
    bool HasPicture = false;

    // A decoded picture, its width, height and RGBA bytes: the whole of one.
    struct Decoded {
        int Width = 0;
        int Height = 0;
        // Holds Width * Height * 4 bytes without padding between rows. Null means there is no
        // picture, which is what PlaceAndShow tests.
        std::unique_ptr<std::uint8_t[]> Rgba;
    };
    Decoded Pending; // the picture the page decoded, waiting to be opened
    Decoded Open;    // the open picture, kept whole so that it can be placed again
    // The area PlaceOnScreen worked out for the last accepted placement; the dithora_placed_
    // getters read its From rectangle.
    dithora::PlacedArea Placed;

    // RGBA copies of the three bitmaps, refreshed after every conversion.
    std::vector<std::uint8_t> SourceRgba;
    std::vector<std::uint8_t> DestinationRgba;
    std::vector<std::uint8_t> PreviewRgba;

    // The shades and codes as last set, their level count that of the last conversion; while
    // GraysProblem holds the refusal of the last ones set, no conversion or export is made, and while
    // ConversionProblem holds the last conversion's refusal, no export.
    dithora::GrayChoices Grays;
    std::string GraysProblem;
    std::string ConversionProblem;

    // The last export's result. An export refused by its checks leaves the previous one here, so
    // the caller must look at the result code before reading the data.
    dithora::ExportProduct Export;
    std::string Message;

    // The sheet the page decoded for sprites, and the last sprite export's converted sheet.
    int SheetWidth = 0;
    int SheetHeight = 0;
    // A copy made by dithora_sheet_from_picture. Opening or placing another picture does not
    // change it until that function is called again.
    std::vector<std::uint8_t> Sheet;
    int ShownWidth = 0;
    int ShownHeight = 0;
    std::vector<std::uint8_t> ShownSheet;
    int SpriteCount = 0;
};

namespace {

using dithora::TBitmap;

using dithora::OverWhite;

// The bitmap has three bytes a pixel and no room for alpha, so each colour goes through OverWhite
// with its pixel's alpha. Code that still needs the alpha must read it from rgba. The vector must
// hold width * height * 4 bytes.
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
    // Growing the vector can move its storage, so a pointer the page took from it earlier must be
    // fetched again. The sizes are widened before multiplying so that the product is not worked
    // out in int.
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
    // The preview is twice as wide and twice as high: a 96 x 64 picture gives 192 x 128 pixels, or
    // 98304 bytes. The source copy is left alone here, as PlaceAndShow refreshes it when the
    // picture changes.
    RgbaOf(state.Preview, 2 * state.ImageWidth, 2 * state.ImageHeight, session.PreviewRgba);
}

// "mask,1,2": the planes in order, mask and the layer numbers 1 to 3 each at most once.
std::vector<int> PlanesOf(const char* text) {
    std::vector<int> planes;
    std::string list = text != nullptr ? text : "";
    if (list.empty()) {
        return planes;
    }
    // The added comma ends the last name like the others, so the loop needs no special case after
    // it. "mask,1,2" becomes "mask,1,2," and yields mask, 1 and 2.
    list += ',';
    std::size_t from = 0;
    for (std::size_t comma = list.find(','); comma != std::string::npos; comma = list.find(',', from)) {
        const std::string name = list.substr(from, comma - from);
        // Anything but mask or a single digit from 1 to 3 becomes -1 and is refused: "4", "12", "
        // 1" with its space, and the empty name in "1,,2" or after the last comma of "1,".
        const int plane = name == "mask"                                         ? dithora::MaskPlane
                          : name.size() == 1 && name[0] >= '1' && name[0] <= '3' ? name[0] - '0'
                                                                                 : -1;
        if (plane < 0 || std::find(planes.begin(), planes.end(), plane) != planes.end()) {
            throw std::invalid_argument("invalid planes '" + std::string(text) +
                                        "': use mask and the layer numbers 1 to 3, each once, e.g. mask,1,2");
        }
        planes.push_back(plane);
        from = comma + 1;
    }
    return planes;
}

// Stops a conversion or an export while the grays last set are refused.
void RequireGrays(const DithoraSession& session) {
    if (!session.GraysProblem.empty()) {
        throw std::invalid_argument(session.GraysProblem);
    }
}

// Stops an export of a conversion made with other settings than the last ones asked for.
void RequireConversion(const DithoraSession& session) {
    // The grays come first, so their refusal is the one reported when both are set. Accepting new
    // grays clears that one alone; the conversion's refusal stays until a dithora_convert
    // succeeds.
    RequireGrays(session);
    if (!session.ConversionProblem.empty()) {
        throw std::invalid_argument(session.ConversionProblem);
    }
}

// Runs a step, turning any exception into the session's message and the result 1.
template <typename Step> int Guarded(DithoraSession* session, Step step) {
    // Without a session there is nowhere to keep a message, so the caller gets just the 1.
    if (session == nullptr) {
        return 1;
    }
    // Cleared first, so that after a success the message is empty and not the text of an earlier
    // failure.
    session->Message.clear();
    // Exceptions are stopped here because the callers use a C interface. bad_alloc derives from
    // std::exception, so its handler must stand first or the general one would take it. Nothing is
    // rolled back: a step must make its checks before it changes the session.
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

// Gives null when there is no memory for the session. The other functions accept a null session
// and answer with 0, null, an empty text or their failure value.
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

// First half of opening a picture: the page writes the RGBA bytes into the returned buffer, then
// calls dithora_open_picture. A refused size returns null and keeps the buffer from an earlier
// call; an accepted one releases that buffer, so its pointer must no longer be used.
uint8_t* dithora_picture_buffer(DithoraSession* session, int width, int height) {
    if (session == nullptr || width <= 0 || height <= 0 || width > dithora::MaxScaledSide ||
        height > dithora::MaxScaledSide) {
        return nullptr;
    }
    // Left unset: the page fills every byte.
    session->Pending = {};
    // The old buffer is released above before this one is allocated, so the two never take up
    // memory together. A 320 x 200 picture needs 256000 bytes. new without parentheses leaves the
    // bytes unset, and nothrow makes a failure a null instead of an exception, as this function
    // runs outside Guarded.
    session->Pending.Rgba.reset(new (
        std::nothrow) std::uint8_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4]);
    if (!session->Pending.Rgba) {
        return nullptr;
    }
    // Set after the allocation succeeded, so a failure leaves a Pending that is empty in all its
    // members.
    session->Pending.Width = width;
    session->Pending.Height = height;
    return session->Pending.Rgba.get();
}

} // extern "C"

namespace {

// Checks the page's plain numbers and turns them into a Placement. It throws on bad ones, so it
// must be called inside a Guarded step.
dithora::Placement PlacementOf(int mode, int partX, int partY, int partWidth, int partHeight, int screenWidth,
                               int screenHeight) {
    if (mode < 0 || mode > 2) {
        throw std::invalid_argument("Unknown placement");
    }
    if (screenWidth < 1 || screenWidth > dithora::MaxImageWidth || screenHeight < 1 ||
        screenHeight > dithora::MaxImageHeight) {
        throw std::invalid_argument("invalid screen size '" + std::to_string(screenWidth) + "x" +
                                    std::to_string(screenHeight) + "': use WxH, W from 1 to " +
                                    std::to_string(dithora::MaxImageWidth) + " and H from 1 to " +
                                    std::to_string(dithora::MaxImageHeight) + ", e.g. 96x64");
    }
    dithora::Placement placement;
    placement.Mode = mode == 1   ? dithora::PlaceMode::Fit
                     : mode == 2 ? dithora::PlaceMode::Fill
                                 : dithora::PlaceMode::TopLeft;
    // A part with no width or no height means that no part was asked for: Part keeps its default
    // and partX and partY are not looked at. The part's far edges are not checked here, as the
    // picture's size is not known until PlaceOnScreen.
    if (partWidth > 0 && partHeight > 0) {
        if (partX < 0 || partY < 0) {
            throw std::invalid_argument("The part must start inside the picture");
        }
        placement.Part = dithora::PictureRect{partX, partY, partWidth, partHeight};
    }
    placement.Screen = {screenWidth, screenHeight};
    return placement;
}

// Places the picture (the pending one or the open one again) and, unless it is refused, makes it the
// open picture and converts it.
void PlaceAndShow(DithoraSession& s, DithoraSession::Decoded& picture, const dithora::Placement& placement) {
    // The caller passes s.Pending or s.Open itself, not a copy. Up to the admission below, each
    // refusal throws before the session is changed, so the open picture and its placement survive.
    if (!picture.Rgba) {
        throw std::logic_error("Open a picture first");
    }
    const auto area = dithora::PlaceOnScreen(picture.Width, picture.Height, placement);
    if (const auto* reason = std::get_if<std::string>(&area)) {
        throw std::invalid_argument(*reason);
    }
    // Bytes from one row to the next, with no padding: 1280 for a picture 320 wide.
    const std::size_t stride = std::size_t{4} * static_cast<std::size_t>(picture.Width);
    auto load =
        dithora::PlaceRgbaPicture({picture.Rgba.get(), stride * static_cast<std::size_t>(picture.Height)},
                                  picture.Width, picture.Height, stride, dithora::ChooserFor(placement));
    if (const auto* reason = std::get_if<std::string>(&load)) {
        throw std::invalid_argument(*reason);
    }
    // The state keeps the previous picture whole when it refuses this one.
    if (const auto refusal = s.State.AdmitPicture(std::get<dithora::PlacedPicture>(load).Picture)) {
        throw std::runtime_error(refusal->Text);
    }
    // When the open picture is placed again, picture is s.Open, and the reset below would throw it
    // away. For a pending one the move empties the pointer but leaves the two sizes, so the reset
    // clears them as well.
    if (&picture != &s.Open) {
        s.Open = std::move(picture);
        picture = {};
    }
    s.Placed = std::get<dithora::PlacedArea>(area);
    // Must come after the admission, which sets the picture, and before ConvertAndShow, which
    // reads Destination and Preview at the new picture's size.
    s.State.ResizeResultBitmaps();
    s.HasPicture = true;
    RgbaOf(s.State.Source, s.State.ImageWidth, s.State.ImageHeight, s.SourceRgba);
    ConvertAndShow(s);
}

} // namespace

extern "C" {

// Second half of opening. The placement is worked out inside the step so that its refusals become
// messages, and before PlaceAndShow looks for a picture. On a refused placement the pending buffer
// stays, so the page can try another one without decoding again.
int dithora_open_picture(DithoraSession* session, int mode, int partX, int partY, int partWidth,
                         int partHeight, int screenWidth, int screenHeight) {
    return Guarded(session, [=](DithoraSession& s) {
        PlaceAndShow(s, s.Pending,
                     PlacementOf(mode, partX, partY, partWidth, partHeight, screenWidth, screenHeight));
    });
}

// Starts from the whole open picture and not from the placed result, so going from a small part to
// a larger one, or from one screen size to another, loses nothing.
int dithora_place_picture(DithoraSession* session, int mode, int partX, int partY, int partWidth,
                          int partHeight, int screenWidth, int screenHeight) {
    return Guarded(session, [=](DithoraSession& s) {
        PlaceAndShow(s, s.Open,
                     PlacementOf(mode, partX, partY, partWidth, partHeight, screenWidth, screenHeight));
    });
}

// The size of the whole open picture. dithora_width and dithora_height give the size after
// placing, which is the one the pixel buffers have.
int dithora_source_width(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->Open.Width : 0;
}

int dithora_source_height(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->Open.Height : 0;
}

int dithora_placed_x(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->Placed.From.X : 0;
}

int dithora_placed_y(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->Placed.From.Y : 0;
}

int dithora_placed_width(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->Placed.From.Width : 0;
}

int dithora_placed_height(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->Placed.From.Height : 0;
}

int dithora_dither_mode_count(void) {
    return static_cast<int>(std::size(dithora::AllDitherModes));
}

// mode is a position in AllDitherModes, the same number that dithora_convert takes, so reordering
// that array changes what the page's numbers select.
const char* dithora_dither_mode_name(int mode) {
    if (mode < 0 || mode >= dithora_dither_mode_count()) {
        return nullptr;
    }
    // The names are string literals, so their views end in a terminating zero.
    return dithora::DitherModeName(dithora::AllDitherModes[mode]).data();
}

} // extern "C"

namespace {

// The presets' shades and codes spelt as lists, made once: the page asks for them as C strings.
struct PresetLists {
    std::string Shades;
    std::string Codes;
};
const PresetLists* PresetListsOf(int preset) {
    // A local static is made at the first call and lives until the program ends, so the C strings
    // taken from it stay valid without a session.
    static const auto lists = [] {
        std::array<PresetLists, std::size(dithora::GrayPresets)> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i] = {dithora::NumberListText(dithora::GrayPresets[i].LevelShades()),
                       dithora::NumberListText(dithora::GrayPresets[i].LevelCodes())};
        }
        return made;
    }();
    // The one range check for preset numbers: the functions below use a null result to answer 0 or
    // null for a number outside the table.
    return preset >= 0 && preset < dithora_gray_preset_count() ? &lists[static_cast<std::size_t>(preset)]
                                                               : nullptr;
}

// Parses a list the page gave (null or "" for none) into list; the refusal, or "".
template <typename Parse>
std::string ParseList(const char* text, Parse parse, std::vector<std::uint8_t>& list) {
    // A string_view must not be made from a null pointer, hence the empty text in its place. No
    // list given is not a refusal: the result is "" and list stays as the caller made it.
    const std::string_view given = text != nullptr ? text : "";
    if (given.empty()) {
        return "";
    }
    // parse gives either a refusal text or the values. On a refusal list is not touched.
    auto parsed = parse(given);
    if (auto* refusal = std::get_if<std::string>(&parsed)) {
        return *refusal;
    }
    list = std::move(std::get<std::vector<std::uint8_t>>(parsed));
    return "";
}

} // namespace

extern "C" {

int dithora_gray_preset_count(void) {
    return static_cast<int>(std::size(dithora::GrayPresets));
}

// The names and the suits texts are string literals, so their views end in a terminating zero.
const char* dithora_gray_preset_name(int preset) {
    // PresetListsOf serves here just as the range check; the name itself comes from the preset
    // table.
    return PresetListsOf(preset) ? dithora::GrayPresets[static_cast<std::size_t>(preset)].Name.data()
                                 : nullptr;
}

int dithora_gray_preset_levels(int preset) {
    return PresetListsOf(preset) ? dithora::GrayPresets[static_cast<std::size_t>(preset)].Levels : 0;
}

const char* dithora_gray_preset_shades(int preset) {
    const PresetLists* lists = PresetListsOf(preset);
    return lists ? lists->Shades.c_str() : nullptr;
}

const char* dithora_gray_preset_codes(int preset) {
    const PresetLists* lists = PresetListsOf(preset);
    return lists ? lists->Codes.c_str() : nullptr;
}

const char* dithora_gray_preset_suits(int preset) {
    return PresetListsOf(preset) ? dithora::GrayPresets[static_cast<std::size_t>(preset)].Suits.data()
                                 : nullptr;
}

// Sets the lists for later conversions without converting, so dithora_convert must follow for them
// to show. Returns -1 when refused, 0 when neither list was given, and otherwise the level count
// SettleGrays arrived at.
int dithora_screen_grays(DithoraSession* session, const char* shades, const char* codes) {
    int levels = 0;
    const int failed = Guarded(session, [&](DithoraSession& s) {
        dithora::GrayChoices grays;
        // Stored in the session before anything is thrown, so that the refusal outlives this call
        // and stops later conversions and exports. Codes are parsed only once the shades pass, and
        // the two are settled together only when both parse, so the first problem found is the one
        // reported.
        s.GraysProblem = ParseList(shades, dithora::ParseShades, grays.Shades);
        if (s.GraysProblem.empty()) {
            s.GraysProblem = ParseList(codes, dithora::ParseCodes, grays.Codes);
        }
        if (s.GraysProblem.empty()) {
            s.GraysProblem = dithora::SettleGrays(grays, std::nullopt).value_or("");
        }
        RequireGrays(s);
        // Reached when the grays are accepted. A refusal leaves the last accepted ones in s.Grays,
        // and GraysProblem keeps them from being used until a later call succeeds.
        levels = grays.Shades.empty() && grays.Codes.empty() ? 0 : grays.Levels;
        s.Grays = std::move(grays);
    });
    return failed != 0 ? -1 : levels;
}

// Takes over all the settings or, when one is refused, none of them: the checks work on the
// arguments and on a copy of the grays, and the session is first written after the last check.
int dithora_convert(DithoraSession* session, int levels, int brightness, int contrast, int dither,
                    int invert) {
    const int failed = Guarded(session, [=](DithoraSession& s) {
        RequireGrays(s);
        if (levels < dithora::MinColorCount || levels > dithora::MaxColorCount) {
            throw std::invalid_argument("The levels must be 2 to 8");
        }
        // The lists settled again with this level count, as with --levels beside them.
        dithora::GrayChoices grays = s.Grays;
        grays.Levels = levels;
        grays.LevelsGiven = true;
        if (const auto problem = dithora::SettleGrays(grays, std::nullopt)) {
            throw std::invalid_argument(*problem);
        }
        if (brightness < dithora::MinBrightness || brightness > dithora::MaxBrightness) {
            throw std::invalid_argument("The brightness must be within -255..255");
        }
        if (contrast < dithora::MinContrast || contrast > dithora::MaxContrast) {
            throw std::invalid_argument("The contrast must be within 80..200");
        }
        // Must come before the array below is indexed with dither.
        if (dither < 0 || dither >= dithora_dither_mode_count()) {
            throw std::invalid_argument("Unknown dithering mode");
        }
        s.State.DitherMode = dithora::AllDitherModes[dither];
        s.State.Inverted = invert != 0;
        s.State.ColorCount = levels;
        s.State.ScreenShades = grays.Shades;
        s.State.LevelCodes = grays.Codes;
        s.Grays = std::move(grays);
        s.Brightness = brightness;
        s.Contrast = contrast;
        // Without a picture the settings are still kept and the call succeeds; PlaceAndShow uses
        // them when a picture is opened.
        if (s.HasPicture) {
            ConvertAndShow(s);
        }
    });
    if (session != nullptr) {
        // Done after Guarded because it needs the message Guarded has just written. It covers
        // failures of the checks and of the conversion alike, and a success empties it, which lets
        // exports run again.
        session->ConversionProblem = failed != 0 ? session->Message : "";
    }
    return failed;
}

int dithora_width(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->State.ImageWidth : 0;
}

int dithora_height(const DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->State.ImageHeight : 0;
}

// Four bytes a pixel, dithora_width by dithora_height. Fetch the pointer again after placing a
// picture, as the copy may then have moved.
const uint8_t* dithora_source_rgba(DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->SourceRgba.data() : nullptr;
}

const uint8_t* dithora_destination_rgba(DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->DestinationRgba.data() : nullptr;
}

const uint8_t* dithora_preview_rgba(DithoraSession* session) {
    return session != nullptr && session->HasPicture ? session->PreviewRgba.data() : nullptr;
}

// Exports the conversion already made, with no new one. rle is 1 for RLE and 2 for ZX0; other
// values leave the data uncompressed.
int dithora_export(DithoraSession* session, int form, int dialect, int rle, const char* symbol, int lsbFirst,
                   int rowPad, int finalNewline) {
    return Guarded(session, [=](DithoraSession& s) {
        if (!s.HasPicture) {
            throw std::logic_error("Open a picture first");
        }
        RequireConversion(s);
        if (form != DithoraAsmFile && form != DithoraClipboard && form != DithoraBinary &&
            form != DithoraCSource) {
            throw std::invalid_argument("Unknown export form");
        }
        // Both flags are written at each export, so at most one is set and an earlier export's
        // choice does not carry over.
        s.State.RleCompressed = rle == 1;
        s.State.Zx0Compressed = rle == 2;
        dithora::DataChoices data;
        data.Layout.Order = lsbFirst != 0 ? dithora::BitOrder::LsbFirst : dithora::BitOrder::MsbFirst;
        data.Layout.RowPad = rowPad != 0;
        // A binary file has no text to carry a name or a newline, so for that form the symbol is
        // not even checked and a bad one causes no refusal.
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
            // The reset clears the sizes and the percentage of an earlier export, because this
            // branch fills in Data alone. The dialect plays no part in C source.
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
    // Read it with the length from dithora_export_size: binary output may contain zero bytes, so a
    // zero does not mark the end.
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

int dithora_max_sheet_side(void) {
    return dithora::MaxSheetSide;
}

// Must be called before dithora_export_sprites, which refuses an empty sheet. It takes the whole
// open picture, not the placed part, cut at the right and bottom to MaxSheetSide, and keeps the
// alpha for the mask.
int dithora_sheet_from_picture(DithoraSession* session) {
    return Guarded(session, [](DithoraSession& s) {
        if (!s.HasPicture) {
            throw std::logic_error("Open a picture first");
        }
        const int width = std::min(s.Open.Width, dithora::MaxSheetSide);
        const int height = std::min(s.Open.Height, dithora::MaxSheetSide);
        const std::size_t row = std::size_t{4} * static_cast<std::size_t>(width);
        s.Sheet.resize(row * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            // Rows are copied one by one because a cut sheet has shorter rows than the picture.
            // The source offset therefore uses the picture's width and the target offset the
            // sheet's.
            const std::uint8_t* from = s.Open.Rgba.get() + std::size_t{4} *
                                                               static_cast<std::size_t>(s.Open.Width) *
                                                               static_cast<std::size_t>(y);
            std::copy(from, from + row,
                      s.Sheet.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
        }
        // Set after the resize, so that running out of memory leaves the old sheet with its own
        // size.
        s.SheetWidth = width;
        s.SheetHeight = height;
    });
}

// Converts the sheet afresh with the settings last accepted by dithora_convert, then lays the
// cells out in the chosen form. It needs a sheet, and the open picture's own conversion is not
// used.
int dithora_export_sprites(DithoraSession* session, int form, int dialect, const char* symbol, int lsbFirst,
                           int finalNewline, int cellWidth, int cellHeight, int columnsFirst, int mask,
                           int opaqueMask, int transparentRgb, const char* planes, int rowInterleave,
                           int grouping, int transparentCode) {
    return Guarded(session, [=](DithoraSession& s) {
        if (s.Sheet.empty()) {
            throw std::logic_error("Open a picture first");
        }
        RequireConversion(s);
        if (form != DithoraAsmFile && form != DithoraClipboard && form != DithoraBinary &&
            form != DithoraCSource) {
            throw std::invalid_argument("Unknown export form");
        }
        if (cellWidth < 1 || cellHeight < 1 || cellWidth > dithora::MaxSpriteWidth ||
            cellHeight > dithora::MaxSpriteHeight) {
            throw std::invalid_argument("invalid sprite size '" + std::to_string(cellWidth) + "x" +
                                        std::to_string(cellHeight) + "': use WxH, from 1x1 to 240x128");
        }
        if (const auto problem = dithora::SheetProblem(s.SheetWidth, s.SheetHeight, cellWidth, cellHeight)) {
            throw std::invalid_argument(*problem);
        }
        // 1 shares equal sprites, 2 makes a tile map, and other values write each sprite.
        const auto grouped = grouping == 1   ? dithora::SpriteGrouping::Dedup
                             : grouping == 2 ? dithora::SpriteGrouping::TileMap
                                             : dithora::SpriteGrouping::Every;
        if (grouped == dithora::SpriteGrouping::TileMap && columnsFirst != 0) {
            throw std::invalid_argument(
                "--tilemap reads the map in rows: --sprite-order columns has no meaning with it");
        }
        if (grouped != dithora::SpriteGrouping::Every && form == DithoraBinary) {
            throw std::invalid_argument(
                std::string(grouped == dithora::SpriteGrouping::Dedup ? "--dedup" : "--tilemap") +
                " needs a text or C output: a binary file of sprites has no table to share them through");
        }
        std::optional<std::uint8_t> clear;
        // A negative number means that no code was given, so 0 is a real code. The optional keeps
        // the two apart further down.
        if (transparentCode >= 0) {
            if (transparentCode >= dithora::MaxColorCount) {
                throw std::invalid_argument("Unknown transparent code");
            }
            if (mask == 0) {
                throw std::invalid_argument("--transparent-code needs --mask");
            }
            if (opaqueMask != 0) {
                throw std::invalid_argument(
                    "--mask-polarity has no meaning with --transparent-code: no mask plane is written");
            }
            clear = static_cast<std::uint8_t>(transparentCode);
            if (const auto problem = dithora::TransparentCodeProblem(s.Grays, *clear)) {
                throw std::invalid_argument(*problem);
            }
        }
        const int levels = s.State.ColorCount;
        // Coded transparency writes no mask plane.
        const bool maskPlane = mask != 0 && !clear;
        dithora::SpriteSheetData data;
        data.Layout.Planes = PlanesOf(planes);
        // No list from the page means the default planes for this level count. A given list has
        // passed PlanesOf for its spelling, and is checked here against the levels and the mask.
        if (data.Layout.Planes.empty()) {
            data.Layout.Planes = dithora::DefaultPlanes(levels, maskPlane);
        } else if (const auto problem = dithora::PlanesProblem(data.Layout.Planes, levels, maskPlane)) {
            throw std::invalid_argument(*problem);
        }
        data.Layout.TransparentCode = clear;
        data.Layout.Codes = dithora::LayoutCodes(levels, s.Grays.Codes, clear.has_value());
        data.Layout.Interleave =
            rowInterleave != 0 ? dithora::PlaneInterleave::Row : dithora::PlaneInterleave::Plane;
        data.Layout.Polarity =
            opaqueMask != 0 ? dithora::MaskPolarity::Opaque : dithora::MaskPolarity::Transparent;
        data.Layout.Order = lsbFirst != 0 ? dithora::BitOrder::LsbFirst : dithora::BitOrder::MsbFirst;

        const TBitmap sheet = BitmapOf(s.Sheet, s.SheetWidth, s.SheetHeight);
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(s.SheetWidth) *
                                        static_cast<std::size_t>(s.SheetHeight));
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            // Alpha is the fourth byte of each pixel: for pixel 2 that is byte 11. It is taken
            // from the sheet because BitmapOf has already blended it into the colours.
            alpha[i] = s.Sheet[4 * i + 3];
        }
        dithora::SheetTransparency transparency;
        transparency.Masked = mask != 0;
        transparency.Alpha = alpha;
        // Negative means no transparent colour. 0 is a colour like any other and is passed on.
        if (transparentRgb >= 0) {
            transparency.Colour = static_cast<std::uint32_t>(transparentRgb);
        }
        dithora::SheetSettings settings;
        settings.CellWidth = cellWidth;
        settings.CellHeight = cellHeight;
        settings.Order = columnsFirst != 0 ? dithora::SpriteOrder::Columns : dithora::SpriteOrder::Rows;
        settings.ColorCount = levels;
        // The sprites take the same dithering, inversion, brightness, contrast and shades as the
        // picture, so a sheet matches what the page shows for it.
        settings.DitherMode = s.State.DitherMode;
        settings.Inverted = s.State.Inverted;
        settings.Brightness = s.Brightness;
        settings.Contrast = s.Contrast;
        settings.ScreenShades = s.Grays.Shades;
        const dithora::ConvertedSheet converted = dithora::ConvertSheet(sheet, transparency, settings);
        dithora::AppendSheet(data, converted);

        dithora::SpriteTextChoices choices;
        if (form != DithoraBinary) {
            choices.Symbol = symbol != nullptr ? symbol : "";
            if (!choices.Symbol.empty() && !dithora::IsValidSymbol(choices.Symbol)) {
                throw std::invalid_argument(
                    "Invalid symbol '" + choices.Symbol +
                    "': use a letter or _ followed by letters, digits or _ (at most " +
                    std::to_string(dithora::MaxSymbolLength) + " characters)");
            }
            choices.FinalNewline = finalNewline != 0;
        }
        choices.AsmDialect = dialect == 0 ? dithora::DialectZ80 : dithora::Dialect68k;
        choices.Uppercase = form == DithoraClipboard;
        choices.Grouping = grouped;
        // As with C source, Data alone is filled, so the reset keeps an earlier export's sizes
        // from being read as this one's.
        s.Export = {};
        s.Export.Data = form == DithoraBinary    ? dithora::BuildSpriteBinary(data)
                        : form == DithoraCSource ? dithora::BuildSpriteC(data, choices)
                                                 : dithora::BuildSpriteAsm(data, choices);
        const TBitmap shown = dithora::SheetPicture(converted);
        // Replaced after the output was built, so an export refused earlier leaves the previous
        // sheet on show.
        s.ShownWidth = shown.Width();
        s.ShownHeight = shown.Height();
        RgbaOf(shown, shown.Width(), shown.Height(), s.ShownSheet);
        // Counts the converted cells. Grouping is not part of the conversion settings, so sprites
        // that it shares are still counted one by one.
        s.SpriteCount = static_cast<int>(converted.Cells.size());
    });
}

const uint8_t* dithora_sheet_rgba(const DithoraSession* session) {
    // Null until a sprite export has succeeded; its size comes from the two functions below, not
    // from the sheet that was read.
    return session != nullptr && !session->ShownSheet.empty() ? session->ShownSheet.data() : nullptr;
}

int dithora_sheet_width(const DithoraSession* session) {
    return session != nullptr ? session->ShownWidth : 0;
}

int dithora_sheet_height(const DithoraSession* session) {
    return session != nullptr ? session->ShownHeight : 0;
}

int dithora_sprite_count(const DithoraSession* session) {
    return session != nullptr ? session->SpriteCount : 0;
}

// Empty after a guarded call that succeeded. The text lasts until the next guarded call, which
// clears it, so the page must copy what it wants to keep. A null session gives "" even though its
// calls fail.
const char* dithora_message(const DithoraSession* session) {
    return session != nullptr ? session->Message.c_str() : "";
}

} // extern "C"
