#pragma once
// The bodies of the fuzz targets. The libFuzzer executables call them from LLVMFuzzerTestOneInput
// and the replay test calls them on every stored corpus and crash file, so a case found by the
// fuzzer stays an ordinary test after it is fixed.
//
// Each returns 0 for an input that was handled soundly (accepted or refused with one of our
// exceptions) and aborts, after a line on stderr saying which check failed, for anything else.
// Exceptions other than ours are left to escape: libFuzzer and GoogleTest both report them.

#include <cstddef>
#include <cstdint>

namespace dithora {

// TBitmap::LoadFromBytes on the whole input, keeping the top-left 240 x 128 part as the program does.
int FuzzLoader(const std::uint8_t* data, std::size_t size);

// LoadPictureFromBytes (BMP, PNG, JPEG or GIF) on the whole input, keeping the top-left 240 x 128
// part; a picture kept cut at 240 columns also matches the left part of the same file kept wider.
int FuzzPicture(const std::uint8_t* data, std::size_t size);

// A picture (the BMP after a small header of settings, or raw pixels when the BMP is refused)
// through admission, conversion and every export form, plain and RLE.
int FuzzPipeline(const std::uint8_t* data, std::size_t size);

// A raw-pixel picture (a small header of settings: brightness, contrast, level count, dither mode,
// inversion and size) converted in its dither mode: the views, the levels alone and the dithering of
// the same grays as a plain array all agree.
int FuzzDither(const std::uint8_t* data, std::size_t size);

// The input split on NUL bytes into an argument vector for the command line's option parser.
int FuzzCliArgs(const std::uint8_t* data, std::size_t size);

// --unpack's reader: after a small header of settings (form, level count and layout; width; height;
// how the text is written again), a plain or RLE binary export for UnpackLayers, or assembler text
// for ParseAsmLayers. Inputs over 64 KiB are skipped: the check decodes RLE without a limit, as the
// reference for the reader's bounded decoding.
int FuzzUnpack(const std::uint8_t* data, std::size_t size);

// Argument files: NUL bytes split the input into the command line (one argument a line) and the
// argument files "1", "2", ... it and they may name, expanded by ExpandArgumentFiles within its caps
// and then parsed.
int FuzzArgumentFiles(const std::uint8_t* data, std::size_t size);

} // namespace dithora
