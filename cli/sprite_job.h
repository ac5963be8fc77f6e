#pragma once
// One sprite sheet on the command line: loaded with its transparency, cut and converted, written in
// the chosen layout and format; and the reverse, the sheet picture that written sprites hold.

#include "cli/job_plan.h"
#include "cli/options.h"
#include "cli/picture_job.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dithora::cli {

struct SpriteJobResult {
    // A problem of this input: the line's text after the input's name, and whether it is a usage
    // problem (the options don't fit the picture) rather than a failure.
    std::optional<std::string> Problem;
    std::string ProblemInput; // the input it is about
    bool UsageProblem = false;
    std::string Data; // the output's bytes
    std::optional<std::vector<std::uint8_t>> Preview;
    std::size_t SpriteCount = 0; // table entries
};

// inputs: file names, or "-" for standard input; several only with --join, their sprites one after
// another in input order. With --frames each frame of a GIF is a sheet of its own, frame after frame;
// the preview then shows the sheets one below another. preview: the type of --preview's file, if any.
SpriteJobResult ConvertSpriteSheet(const Options& options, std::span<const std::string> inputs,
                                   OutputFormat format, std::optional<PictureFileType> preview);

// --verify: the written output read back against what was meant to be written; what is wrong, if
// anything.
std::optional<std::string> CheckSpriteOutput(const Options& options, std::string_view written,
                                             OutputFormat format, std::string_view expected);

// The most bytes an export of the sprites the options describe can hold, in any format: --unpack reads
// no more.
std::size_t LargestSpriteFileFor(const Options& options);

// --unpack: the sheet picture the bytes of an assembler text, a C source or a binary file of sprites
// hold (told apart by their contents), or the error text.
std::variant<TBitmap, std::string> UnpackSpriteSheet(const Options& options,
                                                     std::span<const std::uint8_t> file);

// The job of a sheet (or with --join of all inputs): its export and preview made ready together, as a
// picture's are.
JobOutcome ConvertSprites(const Options& options, const Job& job, FlushTiming flush);
// --unpack of sprites: the sheet picture made ready.
JobOutcome UnpackSprites(const Options& options, const Job& job, FlushTiming flush);

} // namespace dithora::cli
