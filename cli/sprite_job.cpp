/*
 * Converts pictures into tables of sprites, and such exports back into a picture. ConvertSprites
 * has ConvertSpriteSheet gather the sprites of its inputs into one SpriteSheetData and write that
 * out as binary, C or assembler text, then makes the file and any preview ready in the outcome's
 * output group. UnpackSprites goes the other way: it reads a bounded file, splits it into sprites
 * and draws the sheet. No layout is passed between the two directions: each derives it from the
 * options through LayoutOf, so an export has to be unpacked with the options that made it. Sizes
 * that can't be cut come back as text, while exceptions other than ESheetRefused pass on to the
 * caller.
 */
#include "cli/sprite_job.h"

#include "cli/file_output.h"
#include "cli/messages.h"
#include "cli/picture_io.h"
#include "core/conversion_state.h"
#include "core/sprite_sheet.h"
#include "export/export_texts.h"
#include "export/sprite_export.h"
#include "export/sprite_reader.h"
#include "file_writing/escape.h"
#include "pictures/byte_source.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_rows.h"
#include "pictures/vcl_errors.h"

#include <algorithm>

#include <cstdio>

namespace dithora::cli {

namespace {

// Clipboard text differs from the assembler file only in being uppercase. Dialect 0 is the Z80
// one; any other number gives 68k.
SpriteTextChoices TextChoices(const Options& options, OutputFormat format) {
    SpriteTextChoices choices;
    choices.Symbol = options.Symbol.value_or("");
    choices.AsmDialect = options.Dialect == 0 ? DialectZ80 : Dialect68k;
    choices.Uppercase = format == OutputFormat::Clip;
    choices.FinalNewline = options.FinalNewline;
    choices.Grouping = options.Sprites.Grouping;
    return choices;
}

// Assembler and clipboard text share one writer, reached by leaving the switch.
std::string Written(const SpriteSheetData& data, const Options& options, OutputFormat format) {
    switch (format) {
    case OutputFormat::Bin:
        return BuildSpriteBinary(data);
    case OutputFormat::C:
        return BuildSpriteC(data, TextChoices(options, format));
    case OutputFormat::Asm:
    case OutputFormat::Clip:
        break;
    }
    return BuildSpriteAsm(data, TextChoices(options, format));
}

// Tells the format from the contents, as no format is passed in. A file opening with the C include
// line is parsed as C and nothing else, so a failure there is final. Otherwise assembler text is
// tried, and if that gives no sprite the bytes are split as a binary, which is why the binary
// reading has to come last.
std::optional<ReadSprites> ReadBack(std::string_view file, const Options& options, std::size_t spriteSize) {
    const std::string symbol = options.Symbol.value_or("");
    if (file.starts_with("#include <stdint.h>\n")) {
        return ParseSpriteC(file, symbol, spriteSize);
    }
    if (auto text = ParseSpriteAsm(file, symbol, spriteSize); text && !text->Sprites.empty()) {
        return text;
    }
    return SplitSpriteBinary({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, spriteSize);
}

// One pixel more than a sheet may have shows a sheet too large, without loading all of it.
constexpr int KeptSide = MaxSheetSide + 1;

// Each frame of an animated input (--frames).
std::vector<PictureFrame> LoadFrames(const std::string& input) {
    if (input == "-") {
        return LoadPictureFramesFromBytes(ReadWholeStream(stdin), KeptSide, KeptSide);
    }
    return LoadPictureFrames(input, KeptSide, KeptSide);
}

// The cell size is a parameter rather than read from the options, because a frame converted
// without --sprite is a cell of its own size.
SheetSettings SettingsFor(const Options& options, int cellWidth, int cellHeight) {
    SheetSettings settings;
    settings.CellWidth = cellWidth;
    settings.CellHeight = cellHeight;
    settings.Order = options.Sprites.Order;
    settings.ColorCount = options.Levels;
    settings.DitherMode = options.Dither;
    settings.Inverted = options.Invert;
    settings.Brightness = options.Brightness;
    settings.Contrast = options.Contrast;
    settings.ScreenShades = options.Shades;
    return settings;
}

// The sheet of one input, converted as it is read, each cell packed into data's layout as soon as
// its rows are in, and appended to data; the reason when its size can't be cut. Unless keepCells
// (for the preview), a cell's pixels are let go once packed: only a row of cells is held at a time.
std::variant<ConvertedSheet, std::string> ReadSheet(const Options& options, const std::string& input,
                                                    SpriteSheetData& data, bool keepCells) {
    const SpriteOptions& sprite = options.Sprites;
    // The packed sprites gather here and not in data, so a sheet refused while its rows are read
    // or finished leaves data as it was.
    std::vector<std::vector<std::uint8_t>> sprites;
    TSheetRows rows(SettingsFor(options, sprite.CellWidth, sprite.CellHeight), sprite.Mask,
                    sprite.TransparentColour, [&](std::size_t n, SheetCell& cell) {
                        // Cells are stored by their number, so they need not arrive in that order.
                        // If cell 5 comes first, the vector grows to six entries, and 0 to 4 stay
                        // empty until their own calls fill them.
                        if (n >= sprites.size()) {
                            sprites.resize(n + 1);
                        }
                        sprites[n] = PackSprite(cell.Levels, cell.Transparent, sprite.CellWidth,
                                                sprite.CellHeight, data.Layout);
                        if (!keepCells) {
                            // Moved from, a vector gives its bytes back (assigning {} would keep them).
                            cell.Levels = std::vector<std::uint8_t>();
                            cell.Transparent = std::vector<std::uint8_t>();
                        }
                    });
    try {
        if (input == "-") {
            ReadPictureRowsFromBytes(ReadWholeStream(stdin), KeptSide, KeptSide, rows);
        } else {
            ReadPictureRows(input, KeptSide, KeptSide, rows);
        }
        // Finish comes after the last row and before the append, which needs both the finished
        // sheet and the sprites the callback packed.
        ConvertedSheet sheet = rows.Finish();
        AppendPackedSheet(data, sheet, std::move(sprites));
        return sheet;
    } catch (const ESheetRefused& refused) {
        // Only a refusal of the sheet becomes a returned reason; a failure to open or decode the
        // picture leaves as its own exception.
        return std::string(refused.what());
    }
}

// The sheets one below another, as wide as the widest.
TBitmap Stacked(const std::vector<TBitmap>& pictures) {
    int width = 0;
    int height = 0;
    for (const TBitmap& picture : pictures) {
        width = std::max(width, picture.Width());
        height += picture.Height();
    }
    TBitmap out(width, height);
    // The rows below are written as three bytes a pixel, so the format has to be 24-bit before any
    // ScanLine is asked for.
    out.SetPixelFormat(TPixelFormat::pf24bit);
    out.SetHandleType(TBitmapHandleType::bmDIB);
    int top = 0;
    for (const TBitmap& picture : pictures) {
        for (int y = 0; y < picture.Height(); ++y) {
            std::uint8_t* row = out.ScanLine(top + y);
            // The whole row is made white before the picture is copied over its left part, so a
            // narrower picture gets a white margin on the right. With pictures 16 and 24 pixels
            // wide, a row of the first has 72 bytes filled and then 48 overwritten.
            std::fill(row, row + 3 * static_cast<std::size_t>(width), std::uint8_t{0xFF});
            std::copy_n(picture.ScanLine(y), 3 * static_cast<std::size_t>(picture.Width()), row);
        }
        top += picture.Height();
    }
    return out;
}

} // namespace

// Puts the sprites of all inputs, in the order given, into one table. It stops at the first input
// refused, and the result then carries the problem and the input's name but no Data, since the
// export is written only after the last input.
SpriteJobResult ConvertSpriteSheet(const Options& options, std::span<const std::string> inputs,
                                   OutputFormat format, std::optional<PictureFileType> preview) {
    SpriteJobResult result;
    const SpriteOptions& sprite = options.Sprites;
    SpriteSheetData data;
    data.ColorCount = options.Levels;
    // The layout is settled before any input is read, because ReadSheet packs each cell into it as
    // the rows come in.
    data.Layout = LayoutOf(sprite, options.Levels, options.Layout.Order, options.Codes);
    std::vector<TBitmap> pictures;
    std::string firstInput;
    // Each refusal made here counts as a usage problem, which ConvertSprites turns into the
    // ExitUsage status.
    const auto refuse = [&](std::string problem, const std::string& input) {
        result.Problem = std::move(problem);
        result.ProblemInput = input;
        result.UsageProblem = true;
    };
    const auto shown = [&](const ConvertedSheet& converted) {
        if (preview) {
            pictures.push_back(SheetPicture(converted));
        }
    };
    for (const std::string& input : inputs) {
        if (!sprite.Frames) {
            // The pixels of the cells are kept only when a preview is wanted, since SheetPicture
            // draws from the converted sheet after the reading is over.
            auto sheet = ReadSheet(options, input, data, preview.has_value());
            if (auto* problem = std::get_if<std::string>(&sheet)) {
                refuse(std::move(*problem), input);
                return result;
            }
            shown(std::get<ConvertedSheet>(sheet));
            continue;
        }
        // Frames are loaded as whole pictures and converted one at a time, each as a sheet of its
        // own, so their sprites follow one another in frame order.
        for (const PictureFrame& frame : LoadFrames(input)) {
            // Without --sprite a frame is one sprite of its own size.
            const int cellWidth = options.SpriteSheet() ? sprite.CellWidth : frame.Picture.Width();
            const int cellHeight = options.SpriteSheet() ? sprite.CellHeight : frame.Picture.Height();
            // The size is judged before the conversion, so ConvertSheet gets only sheets that can
            // be cut into these cells.
            if (auto problem =
                    SheetProblem(frame.Picture.Width(), frame.Picture.Height(), cellWidth, cellHeight)) {
                refuse(std::move(*problem), input);
                return result;
            }
            // The first frame sets the size of the table and has nothing to be compared with.
            // Under --sprite the cell size is the same for each frame, so a difference arises only
            // when frames are their own cells: after a 24 by 24 frame, one of 16 by 16 is refused,
            // whether it comes from the same input or a later one.
            if (!data.Sprites.empty() && (cellWidth != data.Width || cellHeight != data.Height)) {
                refuse("its frames are " + SizeText(cellWidth, cellHeight) + ", but those of " +
                           Escaped(firstInput) + " are " + SizeText(data.Width, data.Height) +
                           ": one table holds sprites of one size",
                       input);
                return result;
            }
            // Remembers which input opened the table, for the message above; it must be set before
            // the append, while the table is still empty.
            if (data.Sprites.empty()) {
                firstInput = input;
            }
            const SheetTransparency transparency{sprite.Mask, frame.Alpha, sprite.TransparentColour};
            const ConvertedSheet converted =
                ConvertSheet(frame.Picture, transparency, SettingsFor(options, cellWidth, cellHeight));
            AppendSheet(data, converted);
            shown(converted);
        }
    }
    result.Data = Written(data, options, format);
    result.SpriteCount = data.Sprites.size();
    if (preview) {
        // A lone sheet is encoded as it is; several are first stacked into one picture, in the
        // order they were converted.
        result.Preview = EncodePicture(pictures.size() == 1 ? pictures.front() : Stacked(pictures), *preview);
    }
    return result;
}

// Checks an export in two steps and returns the line to report, or nothing when it passes. The
// bytes are compared first; once they are known to match, what is left to ask is whether ReadBack
// finds sprites in them.
std::optional<std::string> CheckSpriteOutput(const Options& options, std::string_view written,
                                             OutputFormat format, std::string_view expected) {
    if (written != expected) {
        return std::string("verification failed: the file does not hold what was written");
    }
    const SpriteLayout layout =
        LayoutOf(options.Sprites, options.Levels, options.Layout.Order, options.Codes);
    const std::size_t size = SpriteSize(options.Sprites.CellWidth, options.Sprites.CellHeight, layout);
    const auto read = ReadBack(written, options, size);
    // Text has to give at least one sprite, while for a binary an empty list is accepted.
    if (!read || (format != OutputFormat::Bin && read->Sprites.empty())) {
        return std::string("verification failed: the sprites can't be read back");
    }
    return std::nullopt;
}

// An upper bound for the file to unpack, used before its format is known, so the roomy text forms
// set it for binaries too. A 64 by 32 sheet of 16 by 16 cells has 4 * 2 = 8 cells; at 32 bytes a
// sprite that allows 8 * (32 * 8 + 1024) + 65536 = 75776 bytes.
std::size_t LargestSpriteFileFor(const Options& options) {
    const SpriteOptions& sprite = options.Sprites;
    const SpriteLayout layout = LayoutOf(sprite, options.Levels, options.Layout.Order, options.Codes);
    const std::size_t size = SpriteSize(sprite.CellWidth, sprite.CellHeight, layout);
    // This runs before SheetProblem has judged the sizes, so a cell side of 0 is taken as 1 to
    // keep the division defined.
    const std::size_t cells =
        static_cast<std::size_t>(options.Width.value_or(0) / std::max(sprite.CellWidth, 1)) *
        static_cast<std::size_t>(options.Height.value_or(0) / std::max(sprite.CellHeight, 1));
    // C takes six characters a byte ("0xhh, "), assembler text four ("$hh,") and a line start a row;
    // each sprite, its planes' labels, its table entry and map entry well under 1 KiB more; the
    // equates and the heads of the blocks under 64 KiB.
    constexpr std::size_t TextPerByte = 8;
    constexpr std::size_t TextPerSprite = 1024;
    constexpr std::size_t TextAround = 65536;
    return cells * (size * TextPerByte + TextPerSprite) + TextAround;
}

std::variant<TBitmap, std::string> UnpackSpriteSheet(const Options& options,
                                                     std::span<const std::uint8_t> file) {
    const SpriteOptions& sprite = options.Sprites;
    const SpriteLayout layout = LayoutOf(sprite, options.Levels, options.Layout.Order, options.Codes);
    const std::size_t size = SpriteSize(sprite.CellWidth, sprite.CellHeight, layout);
    const int width = options.Width.value_or(0);
    const int height = options.Height.value_or(0);
    // The sizes are judged before the file is parsed and before they are divided into columns and
    // rows below; 64 by 32 with 16 by 16 cells gives 4 columns and 2 rows.
    if (auto problem = SheetProblem(width, height, sprite.CellWidth, sprite.CellHeight)) {
        return *problem;
    }
    const auto read = ReadBack({reinterpret_cast<const char*>(file.data()), file.size()}, options, size);
    if (!read) {
        return "the file holds no sprites of " + std::to_string(size) + " bytes laid out as the options say";
    }
    auto sheet = SheetOfSprites(*read, sprite.CellWidth, sprite.CellHeight, options.Levels, layout,
                                width / sprite.CellWidth, height / sprite.CellHeight, sprite.Order);
    if (const auto* problem = std::get_if<std::string>(&sheet)) {
        return *problem;
    }
    auto& converted = std::get<ConvertedSheet>(sheet);
    // SheetOfSprites is not given the screen's shades, so they are set here, before SheetPicture,
    // which takes nothing but the sheet.
    converted.ScreenShades = options.Shades;
    return SheetPicture(converted);
}

JobOutcome ConvertSprites(const Options& options, const Job& job, FlushTiming flush) {
    std::optional<PictureFileType> previewType;
    if (job.Preview) {
        previewType = PictureTypeFor(*job.Preview).value_or(PictureFileType::Png);
    }
    // Joined inputs go into one table; a single input is viewed as a list of one. The span copies
    // nothing and points into job, which outlives the call.
    const std::span<const std::string> inputs = job.Joined.empty()
                                                    ? std::span<const std::string>(&job.Input, 1)
                                                    : std::span<const std::string>(job.Joined);
    SpriteJobResult result = ConvertSpriteSheet(options, inputs, job.Format, previewType);
    if (result.Problem) {
        return JobOutcome::Failure(AboutInput(result.ProblemInput, *result.Problem),
                                   result.UsageProblem ? ExitUsage : ExitFailure);
    }
    JobOutcome outcome;
    // With the export bound for standard output, this group holds at most the preview.
    outcome.Outputs = OutputGroup(job.ToStandardOutput() ? FlushTiming::OnPrepare : flush);
    const std::string shownPath = Shown(job.Output);
    if (!job.ToStandardOutput()) {
        // The export is added before the preview so that it is output 0, the one --verify reads
        // back.
        if (const auto failure = outcome.Outputs.Add(job.Output, shownPath, result.Data)) {
            return JobOutcome::Failure(AboutOutput(shownPath, *failure));
        }
    }
    if (result.Preview) {
        const std::string shownPreview = Shown(*job.Preview);
        const std::string_view bytes(reinterpret_cast<const char*>(result.Preview->data()),
                                     result.Preview->size());
        if (const auto failure = outcome.Outputs.Add(*job.Preview, shownPreview, bytes)) {
            return JobOutcome::Failure(AboutOutput(shownPreview, *failure));
        }
    }
    if (options.Verify) {
        // An export to standard output has no file to read back, so its own bytes are checked,
        // which leaves the parsing as the real test.
        const std::optional<std::string> written =
            job.ToStandardOutput() ? std::optional<std::string>(result.Data) : outcome.Outputs.ReadBack(0);
        const auto problem = written ? CheckSpriteOutput(options, *written, job.Format, result.Data)
                                     : std::optional<std::string>("verification failed: can't read it back");
        if (problem) {
            return JobOutcome::Failure(shownPath + ": " + *problem);
        }
    }
    if (job.ToStandardOutput()) {
        // Moved only now, because the check above still reads result.Data.
        outcome.ForStandardOutput = std::move(result.Data);
    }
    if (!options.Quiet) {
        outcome.SuccessLine = std::string(texts::ExportedAt) + shownPath + " (" +
                              std::to_string(result.SpriteCount) +
                              (result.SpriteCount == 1 ? " sprite)" : " sprites)");
    }
    return outcome;
}

JobOutcome UnpackSprites(const Options& options, const Job& job, FlushTiming flush) {
    // The read is capped at the largest export the options allow, so an oversized input is refused
    // without being loaded whole.
    const auto file = ReadFileHead(job.Input, LargestSpriteFileFor(options));
    if (!file) {
        return JobOutcome::Failure(WithNameEscaped(EFOpenError(job.Input).what(), job.Input));
    }
    if (file->TooLong) {
        return JobOutcome::Failure(AboutInput(job.Input, "is larger than any export of these sprites"));
    }
    auto unpacked = UnpackSpriteSheet(
        options, {reinterpret_cast<const std::uint8_t*>(file->Bytes.data()), file->Bytes.size()});
    if (const auto* problem = std::get_if<std::string>(&unpacked)) {
        return JobOutcome::Failure(AboutInput(job.Input, *problem));
    }
    const std::vector<std::uint8_t> picture = EncodePicture(std::get<TBitmap>(unpacked), job.PictureType);
    const std::string_view bytes(reinterpret_cast<const char*>(picture.data()), picture.size());
    const std::string shownPath = Shown(job.Output);
    JobOutcome outcome;
    outcome.Outputs = OutputGroup(flush);
    // For standard output the bytes travel in the outcome and the output group stays empty;
    // otherwise the picture is made ready as its one file.
    if (job.ToStandardOutput()) {
        outcome.ForStandardOutput = std::string(bytes);
    } else if (const auto failure = outcome.Outputs.Add(job.Output, shownPath, bytes)) {
        return JobOutcome::Failure(AboutOutput(shownPath, *failure));
    }
    outcome.CommitFailureAbout = shownPath;
    if (!options.Quiet) {
        outcome.SuccessLine = "The picture has been successfully unpacked at " + shownPath;
    }
    return outcome;
}

} // namespace dithora::cli
