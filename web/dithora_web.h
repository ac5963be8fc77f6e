#pragma once
// The C interface the web page calls through WebAssembly: one session owns one conversion, fed with
// pixels the browser has decoded, and hands out the converted pictures and the export's bytes. No
// file system and no window: the page does the reading, showing and saving.
//
// Every pointer returned stays valid until the next call on the same session that changes what it
// points to (a new picture, a conversion, an export) or until dithora_destroy.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DithoraSession DithoraSession;

// Export forms, as the page's buttons name them.
enum DithoraExportForm {
    DithoraAsmFile = 0,   // the text file's bytes (CR LF line ends, lowercase digits)
    DithoraClipboard = 1, // the clipboard text (uppercase digits)
    DithoraBinary = 2,    // the layers, or their RLE stream
    DithoraCSource = 3,   // a C source (LF line ends), as the command line's -f c writes it
};

// A session holding the default picture size and no pixels; null if memory runs out.
DithoraSession* dithora_create(void);
void dithora_destroy(DithoraSession* session);

// The largest screen: a placed picture is at most this size.
int dithora_max_width(void);
int dithora_max_height(void);

// Room for a whole width x height picture as RGBA bytes (4 a pixel, rows top first, not
// premultiplied), which the page fills and then opens with dithora_open_picture. Null if the size is
// refused or memory runs out.
uint8_t* dithora_picture_buffer(DithoraSession* session, int width, int height);

// Placing the picture on a screenWidth x screenHeight screen (1..240 by 1..128), as the command line's
// --screen, --fit, --fill and --crop: mode 0 keeps the top-left part, 1 fits the picture (or the part)
// into the screen, 2 fills the screen with it; partWidth and partHeight above 0 choose the part at
// partX, partY first (--crop; with mode 1 the part is scaled as a whole and must lie inside).
// dithora_open_picture admits the picture in the buffer so placed (transparent pixels shown over
// white) and converts it with the last settings; dithora_place_picture places the open picture again.
// Both return 0, or 1 with the refusal in dithora_message; on refusal the previous picture stays, with
// its placement and conversion.
int dithora_open_picture(DithoraSession* session, int mode, int partX, int partY, int partWidth,
                         int partHeight, int screenWidth, int screenHeight);
int dithora_place_picture(DithoraSession* session, int mode, int partX, int partY, int partWidth,
                          int partHeight, int screenWidth, int screenHeight);
// The open picture's whole size, and the part of it the placement takes (which is scaled to
// dithora_width x dithora_height).
int dithora_source_width(const DithoraSession* session);
int dithora_source_height(const DithoraSession* session);
int dithora_placed_x(const DithoraSession* session);
int dithora_placed_y(const DithoraSession* session);
int dithora_placed_width(const DithoraSession* session);
int dithora_placed_height(const DithoraSession* session);

// The dithering modes, numbered from 0 ("none", the conversion without dithering); their names are
// the command line's --dither names. Null for a number out of range.
int dithora_dither_mode_count(void);
const char* dithora_dither_mode_name(int mode);

// The screen's grays, as the command line's --gray presets, --shades and --codes.
// The presets, numbered from 0: their names (--gray NAME), level counts, shades and codes spelt as
// --shades and --codes take them ("255,128,0"), and the machine and routine each suits. Null, or 0,
// for a number out of range.
int dithora_gray_preset_count(void);
const char* dithora_gray_preset_name(int preset);
int dithora_gray_preset_levels(int preset);
const char* dithora_gray_preset_shades(int preset);
const char* dithora_gray_preset_codes(int preset);
const char* dithora_gray_preset_suits(int preset);
// Sets the shades and codes the next conversions and exports use (UTF-8, null or "" for none: the
// evenly spaced shades, each level written as its own index). Returns the level count the lists give
// (as --shades and --codes without --levels), 0 when both are empty, or -1 with the command line's
// refusal in dithora_message; after a refusal every conversion and export is refused with it until
// the grays are set again.
int dithora_screen_grays(DithoraSession* session, const char* shades, const char* codes);

// Converts the current picture: levels 2 to 8, brightness -255..255, contrast 80..200, dithering
// mode 0..dithora_dither_mode_count() - 1; invert 1 swaps white and black (level q becomes
// levels - 1 - q, after dithering), as the command line's --invert; in the shades and codes last
// set, which must be one a level (as with --levels). Returns 0, or 1 with the reason in
// dithora_message (settings out of range, the command line's refusal of the grays).
int dithora_convert(DithoraSession* session, int levels, int brightness, int contrast, int dither,
                    int invert);

int dithora_width(const DithoraSession* session);
int dithora_height(const DithoraSession* session);
// The kept source picture, the converted one and its double-size preview, as RGBA bytes (alpha 255),
// width x height, width x height and 2 width x 2 height pixels.
const uint8_t* dithora_source_rgba(DithoraSession* session);
const uint8_t* dithora_destination_rgba(DithoraSession* session);
const uint8_t* dithora_preview_rgba(DithoraSession* session);

// Builds one export form of the current conversion. dialect: 0 Z80 (".db"), 1 68k ("dc.b").
// rle: 0 plain layers, 1 RLE, 2 each layer a ZX0 stream (--compress none|rle|zx0).
// The rest are the command line's choices for a build, with the same results:
// - symbol (UTF-8, null or "" for none): --symbol, the labels' and equates' name in the text forms
//   and the names in the C source ("dithora" without one); the binary form has no names and
//   ignores it. A name that is no identifier is refused with the command line's reason.
// - lsbFirst: --bit-order lsb (the leftmost pixel in bit 0, not bit 7); rowPad: --row-pad (each row
//   starts on a new byte). Both hold for every form and the RLE stream alike.
// - finalNewline: --final-newline, a line break after the last line of the text forms.
// Returns 0, or 1 with the reason in dithora_message.
int dithora_export(DithoraSession* session, int form, int dialect, int rle, const char* symbol, int lsbFirst,
                   int rowPad, int finalNewline);
const uint8_t* dithora_export_data(const DithoraSession* session);
size_t dithora_export_size(const DithoraSession* session);
// The last export's figures: layer bytes in all (LayerSize x LayerCount), compressed bytes (RLE or
// ZX0) and the percent they save (both 0 uncompressed); all 0 after a C source.
double dithora_raw_size(const DithoraSession* session);
double dithora_encoded_size(const DithoraSession* session);
int dithora_percent(const DithoraSession* session);

// Sprites: the whole picture as a sheet, cut into cells and converted with the last conversion's
// settings (its shades and codes included), each cell on its own, as the command line's --sprite does.
// The largest side of a sheet: of a larger picture the top-left part this size is the sheet.
int dithora_max_sheet_side(void);
// The open picture (up to the largest sheet) as the sheet for dithora_export_sprites. Returns 0, or 1
// with the reason in dithora_message.
int dithora_sheet_from_picture(DithoraSession* session);
// Builds one export form of the sheet's sprites, with the command line's choices: cellWidth x
// cellHeight (--sprite), columnsFirst (--sprite-order columns), mask (--mask), opaqueMask
// (--mask-polarity opaque), transparentRgb (--transparent, 0xRRGGBB, or -1 for none), planes
// (--planes, e.g. "mask,1,2"; null or "" for the default), rowInterleave (--interleave row), grouping
// (0 every sprite, 1 --dedup, 2 --tilemap), transparentCode (--transparent-code, 0..7, or -1 for
// none: with mask, the code written for transparent pixels instead of a mask plane), and as
// dithora_export symbol, lsbFirst, finalNewline.
// The form is never RLE encoded. Returns 0, or 1 with the reason in dithora_message (the command
// line's usage texts where it has one).
int dithora_export_sprites(DithoraSession* session, int form, int dialect, const char* symbol, int lsbFirst,
                           int finalNewline, int cellWidth, int cellHeight, int columnsFirst, int mask,
                           int opaqueMask, int transparentRgb, const char* planes, int rowInterleave,
                           int grouping, int transparentCode);
// The sheet of the last sprite export as converted, RGBA, transparent pixels as the checkerboard;
// its size; and the number of sprites (cells) it holds.
const uint8_t* dithora_sheet_rgba(const DithoraSession* session);
int dithora_sheet_width(const DithoraSession* session);
int dithora_sheet_height(const DithoraSession* session);
int dithora_sprite_count(const DithoraSession* session);

// The text of the last refusal or failure, "" when there was none.
const char* dithora_message(const DithoraSession* session);

#ifdef __cplusplus
}
#endif
