#pragma once
// A scratch folder per test, PNG files made with libpng, the desktop program's conversion and a way
// to run the built dithora-convert, for the CLI tests.

#include "core/conversion_state.h"
#include "export/export_command.h"
#include "pictures/bitmap.h"
#include "pictures/bitmap_writer.h"
#include "tests/support/files.h"
#include "tests/support/full_disk.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dithora::test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class FolderTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return Folder.PathOf(name); }

    ScratchFolder Folder{"dithora-cli"};
    const fs::path Dir = Folder.Path;
};

inline void WriteBmp(const fs::path& path, const TBitmap& bitmap) {
    WriteFile(path, EncodeBmp(bitmap));
}

// An 8-bit PNG from rows of interleaved samples, written with libpng itself (not with the code under test).
inline void WritePng(const fs::path& path, int width, int height, int colorType, int interlace,
                     const std::vector<std::vector<std::uint8_t>>& rows) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& row : rows) {
        pointers.push_back(const_cast<png_bytep>(row.data()));
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// An RGB PNG of a bitmap, through libpng's simplified interface.
inline void WritePngOf(const fs::path& path, const TBitmap& bitmap) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            row.insert(row.end(), {p[2], p[1], p[0]});
        }
        rows.push_back(std::move(row));
    }
    WritePng(path, bitmap.Width(), bitmap.Height(), PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, rows);
}

// A PNG read back with libpng's simplified interface, as a bitmap.
inline std::optional<TBitmap> ReadPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return std::nullopt;
    }
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    return MakePicture(width, height, [&](int x, int y) -> std::array<std::uint8_t, 3> {
        const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    });
}

// What the desktop program holds after admitting and converting this picture.
struct Converted {
    TConversionState State;
    const TBitmap& Destination = State.Destination;
};

inline std::unique_ptr<Converted> ConvertLikeTheProgram(TBitmap picture, int levels, int brightness,
                                                        int contrast, bool rle) {
    auto converted = std::make_unique<Converted>();
    converted->State.ColorCount = levels;
    converted->State.RleCompressed = rle;
    EXPECT_FALSE(converted->State.AdmitPicture(picture).has_value());
    converted->State.ResizeResultBitmaps();
    converted->State.ConvertImage(brightness, contrast);
    return converted;
}

// One line of the program's messages, and a usage error as the program prints it.
inline std::string Line(const std::string& text) {
    return text + "\n";
}

inline std::string Usage(const std::string& reason) {
    return "dithora-convert: " + reason + "\nTry 'dithora-convert --help' for more information.\n";
}

struct RunResult {
    int Status = -1; // exit status, or -1 if the program did not exit normally
    std::string Out;
    std::string Err;
};

struct RunSettings {
    std::optional<fs::path> WorkingDir;
    std::optional<rlim_t> FileSizeLimit; // bytes a file may grow to
    // Opened for writing as the program's standard output instead of a file the result reads.
    std::optional<fs::path> StandardOutput = std::nullopt;
    // Files the program may hold open (ulimit -n); it then starts with only its three streams open.
    std::optional<rlim_t> OpenFileLimit = std::nullopt;
    // Run as this user and group, given up from root.
    std::optional<uid_t> User = std::nullopt;
};

// In a forked child: replaces it with dithora-convert run on args; never returns.
[[noreturn]] inline void ExecConvert(const std::vector<std::string>& args) {
    std::string program = DITHORA_CONVERT_PATH;
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Runs the built dithora-convert with these arguments, capturing both output streams.
inline RunResult RunConvert(const std::vector<std::string>& args, const RunSettings& settings = {}) {
    char outName[] = "/tmp/dithora-cli-out-XXXXXX";
    char errName[] = "/tmp/dithora-cli-err-XXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);
    RunResult result;
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = settings.StandardOutput ? ::open(settings.StandardOutput->c_str(), O_WRONLY) : outFd;
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) {
            ::_exit(127);
        }
        ::dup2(errFd, STDERR_FILENO);
        if (settings.WorkingDir && ::chdir(settings.WorkingDir->c_str()) != 0) {
            ::_exit(127);
        }
        if (settings.FileSizeLimit) {
            LimitFileSize(*settings.FileSizeLimit);
        }
        if (settings.OpenFileLimit) {
            ::close_range(3, ~0U, 0);
            const rlimit limit{*settings.OpenFileLimit, *settings.OpenFileLimit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                ::_exit(127);
            }
        }
        if (settings.User && (::setgid(*settings.User) != 0 || ::setuid(*settings.User) != 0)) {
            ::_exit(127);
        }
        ExecConvert(args);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(outFd);
    ::close(errFd);
    result.Out = ReadFile(outName);
    result.Err = ReadFile(errName);
    ::unlink(outName);
    ::unlink(errName);
    return result;
}

} // namespace dithora::test
