#include "cli/picture_job.h"

#include "cli/layer_check.h"
#include "cli/picture_io.h"
#include "cli/sprite_job.h"
#include "core/picture_placement.h"
#include "core/placement.h"
#include "export/c_writer.h"
#include "export/export_command.h"
#include "export/export_texts.h"
#include "export/layer_reader.h"
#include "export/layers.h"
#include "file_writing/escape.h"
#include "pictures/placed_picture.h"
#include "pictures/vcl_errors.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace dithora::cli {

namespace {

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The picture as --screen, --crop, --fit and --fill place it, loaded straight into its place: judged
// from its header, then only the rows the placement takes decoded. A crop the placement can't take is
// a usage error of this input.
struct Placed {
    TBitmap Picture;
    std::optional<std::string> UsageProblem;
};

Placement PlacementOf(const Options& options) {
    Placement placement;
    placement.Mode = options.Fit ? PlaceMode::Fit : options.Fill ? PlaceMode::Fill : PlaceMode::TopLeft;
    if (options.Crop) {
        placement.Part =
            PictureRect{options.Crop->X, options.Crop->Y, options.Crop->Width, options.Crop->Height};
    }
    placement.Screen = options.Screen;
    return placement;
}

Placed LoadPlaced(const Options& options, const std::string& input) {
    const PlaceChooser choose = ChooserFor(PlacementOf(options));
    PlacedLoad load = input == StandardStream ? LoadPlacedPictureFromStream(stdin, choose)
                                              : LoadPlacedPicture(input, choose);
    if (auto* reason = std::get_if<std::string>(&load)) {
        return {{}, std::move(*reason)};
    }
    return {std::move(std::get<PlacedPicture>(load).Picture), std::nullopt};
}

TExportTarget TargetFor(OutputFormat format) {
    switch (format) {
    case OutputFormat::Asm:
        return TargetTextFile;
    case OutputFormat::Clip:
        return TargetClipboard;
    case OutputFormat::Bin:
    case OutputFormat::C:
        break;
    }
    return TargetBinaryFile;
}

// The export's bytes: the C source, or what the desktop export builds with the data choices.
ExportProduct BuildProduct(const Options& options, const Job& job, const TConversionState& state,
                           const ExportChoices& choices) {
    ExportProduct product;
    if (job.Format == OutputFormat::C) {
        product.Data = BuildCSource(PictureOf(state), options.Layout, options.Symbol.value_or(""));
        return product;
    }
    DataChoices data;
    data.Symbol = options.Symbol.value_or("");
    data.FinalNewline = options.FinalNewline;
    data.Layout = options.Layout;
    return BuildExport(PictureOf(state), choices, data);
}

// --verify: what the export file holds, read back from the disk before it takes the target's name
// (or, written in place, by the commit once it is written), against the converted layers in the chosen
// layout, with the labels, equates and final line break the options ask for. The line to report when
// they differ.
std::optional<std::string> VerifyExport(const Options& options, const Job& job, const TConversionState& state,
                                        const ExportProduct& product, OutputGroup& outputs) {
    PackedLayers packed = PackPicture(PictureOf(state), options.Layout);
    TextExpectations expect;
    expect.Symbol = job.Format == OutputFormat::C ? options.Symbol.value_or(std::string(DefaultCSymbol))
                                                  : options.Symbol.value_or("");
    expect.FinalNewline = options.FinalNewline;
    if (options.Symbol && job.Format != OutputFormat::C) {
        expect.Equates = DataEquates(*options.Symbol, state.ImageWidth, state.ImageHeight, state.ColorCount,
                                     packed.LayerSize, product.LayerEndOffsets);
    }
    OutputGroup::WrittenCheck check = [format = job.Format, compression = CompressionOf(options),
                                       layers = std::move(packed.Bytes), count = packed.LayerCount,
                                       expect = std::move(expect),
                                       shown = Shown(job.Output)](std::optional<std::string_view> written) {
        const auto problem = written ? CheckExport(*written, format, compression, layers, count, expect)
                                     : std::optional<std::string>("verification failed: can't read it back");
        return problem ? std::optional<std::string>(shown + ": " + *problem) : std::nullopt;
    };
    // The export file is the first output made ready.
    if (!job.ToStandardOutput() && outputs.ReadsBackWhenWritten(0)) {
        outputs.CheckWhenWritten(0, std::move(check));
        return std::nullopt;
    }
    const std::optional<std::string> written =
        job.ToStandardOutput() ? std::optional<std::string>(product.Data) : outputs.ReadBack(0);
    return check(written ? std::optional<std::string_view>(*written) : std::nullopt);
}

JobOutcome ConvertPicture(const Options& options, const Job& job, TConversionState& state,
                          FlushTiming flush) {
    Placed placed = LoadPlaced(options, job.Input);
    if (placed.UsageProblem) {
        return JobOutcome::Failure(Escaped(job.Input) + ": " + *placed.UsageProblem, ExitUsage);
    }

    state.ColorCount = options.Levels;
    state.ScreenShades = options.Shades;
    state.LevelCodes = options.Codes;
    state.RleCompressed = options.Rle;
    state.Zx0Compressed = options.Zx0;
    state.DitherMode = options.Dither;
    state.Inverted = options.Invert;
    if (const auto refusal = state.AdmitPicture(placed.Picture)) {
        return JobOutcome::Failure(AboutInput(job.Input, refusal->Text));
    }
    // The export needs the levels alone; the shaded pictures are made only for the preview.
    if (job.Preview) {
        state.ResizeResultBitmaps();
        state.ConvertImage(options.Brightness, options.Contrast);
    } else {
        state.ConvertLevels(options.Brightness, options.Contrast);
    }

    ExportChoices choices;
    choices.ExportTarget = TargetFor(job.Format);
    choices.AsmDialect = AsmDialectOf(options.Dialect);
    choices.BytesPerLine = std::max(1, state.ImageWidth / 8);
    ExportProduct product = BuildProduct(options, job, state, choices);

    // The export file and the preview are made ready side by side, to be committed together, so that
    // a failing preview leaves no fresh export behind for a build to take as up to date. A preview
    // beside an export to standard output is on the disk before that export is written.
    JobOutcome outcome;
    outcome.Outputs = OutputGroup(job.ToStandardOutput() ? FlushTiming::OnPrepare : flush);
    if (!job.ToStandardOutput()) {
        const std::string shownPath = Shown(job.Output);
        if (const auto failure = outcome.Outputs.Add(job.Output, shownPath, product.Data)) {
            return JobOutcome::Failure(AboutOutput(shownPath, *failure));
        }
    }
    if (job.Preview) {
        const auto type = PictureTypeFor(*job.Preview).value_or(PictureFileType::Png);
        const std::vector<std::uint8_t> picture = EncodePicture(state.Destination, type);
        const std::string shownPreview = Shown(*job.Preview);
        if (const auto failure = outcome.Outputs.Add(*job.Preview, shownPreview, AsText(picture))) {
            return JobOutcome::Failure(AboutOutput(shownPreview, *failure));
        }
    }
    if (options.Verify) {
        if (const auto failure = VerifyExport(options, job, state, product, outcome.Outputs)) {
            return JobOutcome::Failure(*failure);
        }
    }
    if (job.ToStandardOutput()) {
        outcome.ForStandardOutput = std::move(product.Data);
    }

    if (!options.Quiet && job.Format == OutputFormat::C) {
        outcome.SuccessLine = std::string(texts::ExportedAt) + Shown(job.Output);
    } else if (!options.Quiet) {
        // The clipboard text went to a file or standard output instead of a clipboard; it is reported
        // like the text file, since the desktop's clipboard message would tell the user to paste.
        ExportChoices reported = choices;
        if (reported.ExportTarget == TargetClipboard) {
            reported.ExportTarget = TargetTextFile;
        }
        outcome.SuccessLine = SuccessMessage(state, reported, product, Shown(job.Output)).Text;
    }
    return outcome;
}

JobOutcome UnpackPicture(const Options& options, const Job& job, FlushTiming flush) {
    const int width = options.Width.value_or(0);
    const int height = options.Height.value_or(0);
    // No file can hold more than this, so no more is read: a huge or endless input costs nothing.
    const std::size_t largest =
        LargestPackedSizeFor(CompressionOf(options), options.Levels, width, height, options.Layout);
    const auto file = ReadFileHead(job.Input, largest);
    if (!file) {
        return JobOutcome::Failure(WithNameEscaped(EFOpenError(job.Input).what(), job.Input));
    }
    if (file->TooLong) {
        const std::size_t expected = UnpackedSizeFor(options.Levels, width, height, options.Layout);
        const std::string held = file->Size && CompressionOf(options) == TCompression::None
                                     ? std::to_string(*file->Size)
                                     : "more than " + std::to_string(expected);
        return JobOutcome::Failure(
            AboutInput(job.Input, LayerSizeProblem(held, options.Levels, width, height, expected)));
    }
    auto unpacked = UnpackLayers(AsBytes(file->Bytes), CompressionOf(options), options.Levels, width, height,
                                 options.Layout, UnpackGrays{options.Shades, options.Codes});
    if (const auto* problem = std::get_if<std::string>(&unpacked)) {
        return JobOutcome::Failure(AboutInput(job.Input, *problem));
    }
    const std::vector<std::uint8_t> picture = EncodePicture(std::get<TBitmap>(unpacked), job.PictureType);

    const std::string shownPath = Shown(job.Output);
    JobOutcome outcome;
    outcome.Outputs = OutputGroup(flush);
    if (job.ToStandardOutput()) {
        outcome.ForStandardOutput = std::string(AsText(picture));
    } else if (const auto failure = outcome.Outputs.Add(job.Output, shownPath, AsText(picture))) {
        return JobOutcome::Failure(AboutOutput(shownPath, *failure));
    }
    outcome.CommitFailureAbout = shownPath;
    if (!options.Quiet) {
        outcome.SuccessLine = "The picture has been successfully unpacked at " + shownPath;
    }
    return outcome;
}

} // namespace

JobOutcome JobOutcome::Failure(std::string line, int status) {
    JobOutcome outcome;
    outcome.Problem = JobProblem{std::move(line), status};
    return outcome;
}

JobOutcome RunJob(const Options& options, const Job& job, TConversionState& state, FlushTiming flush) {
    try {
        if (options.WritesSprites()) {
            return options.Unpack ? UnpackSprites(options, job, flush) : ConvertSprites(options, job, flush);
        }
        return options.Unpack ? UnpackPicture(options, job, flush)
                              : ConvertPicture(options, job, state, flush);
    } catch (const std::bad_alloc&) {
        return JobOutcome::Failure(AboutInput(job.Input, OutOfMemoryText));
    } catch (const std::exception& error) {
        return JobOutcome::Failure(AboutInput(job.Input, error.what()));
    }
}

} // namespace dithora::cli
