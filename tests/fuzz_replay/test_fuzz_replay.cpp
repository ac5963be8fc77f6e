// Every stored fuzz input, seed or crash case, run through the same bodies the fuzz targets use: one
// test a target, replaying all of its inputs in one process. A failed check inside a body aborts the
// process; the handlers below first write which input was being replayed, so the failure still
// names it.

#include "fuzz/fuzz_entries.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// Provided by the sanitizer runtimes when the build has one; null otherwise.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* Name; // folder name under corpus/ and crashes/
    Entry Body;
};

constexpr Target Targets[] = {
    {"loader", dithora::FuzzLoader},                // BMP files
    {"picture", dithora::FuzzPicture},              // BMP, PNG, JPEG and GIF files
    {"pipeline", dithora::FuzzPipeline},            // settings, then a BMP or raw pixels
    {"dither", dithora::FuzzDither},                // settings with a dither mode, then raw pixels
    {"cli_args", dithora::FuzzCliArgs},             // arguments separated by NUL bytes
    {"unpack", dithora::FuzzUnpack},                // settings, then a binary, RLE or assembler export
    {"argument_files", dithora::FuzzArgumentFiles}, // arguments, then argument files, NUL between
};

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec)) {
        if (item.is_regular_file() && item.path().filename().string().front() != '.') {
            files.push_back(item.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The target's corpus and crash cases; the loader also gets the whole public BMP suite, not only the
// corpus's pick of it.
std::vector<fs::path> InputsOf(const Target& target) {
    std::vector<fs::path> inputs;
    std::vector<fs::path> folders = {fs::path(DITHORA_FUZZ_DIR) / "corpus" / target.Name,
                                     fs::path(DITHORA_FUZZ_DIR) / "crashes" / target.Name};
    if (target.Body == dithora::FuzzLoader) {
        folders.push_back(fs::path(DITHORA_BMPSUITE_DIR) / "g");
        folders.push_back(fs::path(DITHORA_BMPSUITE_DIR) / "b");
    }
    for (const fs::path& folder : folders) {
        const std::vector<fs::path> files = FilesIn(folder);
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

// The path of the input being replayed, for the handlers; kept alive by the replay loop.
const char* volatile CurrentInput = nullptr;

// Only async-signal-safe calls: this runs from a signal handler or a sanitizer's death callback.
void SayCurrentInput() {
    const char* input = CurrentInput;
    if (input == nullptr) {
        return;
    }
    static constexpr char Prefix[] = "\nfuzz replay: the failing input is ";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, Prefix, sizeof Prefix - 1);
    written = write(STDERR_FILENO, input, std::strlen(input));
    written = write(STDERR_FILENO, "\n", 1);
}

extern "C" void OnFatalSignal(int signal) {
    SayCurrentInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// SIGABRT is how a body's failed check ends, and how an escaped exception ends once terminate is
// called. A sanitizer keeps its own handlers for the memory faults and reports through its death
// callback; without one, those signals get the handler too.
void NameInputOnCrash() {
    std::signal(SIGABRT, OnFatalSignal);
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(SayCurrentInput);
        return;
    }
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(signal, OnFatalSignal);
    }
}

class FuzzReplay : public testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryStoredInputIsHandledSoundly) {
    const Target& target = GetParam();
    const std::vector<fs::path> inputs = InputsOf(target);
    // A moved or emptied folder would otherwise leave nothing to replay and pass silently.
    ASSERT_FALSE(FilesIn(fs::path(DITHORA_FUZZ_DIR) / "corpus" / target.Name).empty()) << "no seeds";
    NameInputOnCrash();
    std::chrono::steady_clock::duration slowestTime{};
    fs::path slowest;
    for (const fs::path& input : inputs) {
        const std::string shown = input.string();
        const std::vector<std::uint8_t> bytes = dithora::test::ReadBytes(input);
        CurrentInput = shown.c_str();
        const auto start = std::chrono::steady_clock::now();
        try {
            EXPECT_EQ(target.Body(bytes.data(), bytes.size()), 0) << input;
        } catch (const std::exception& e) {
            ADD_FAILURE() << input << ": exception escaped: " << e.what();
        }
        const auto time = std::chrono::steady_clock::now() - start;
        CurrentInput = nullptr;
        if (time >= slowestTime) {
            slowestTime = time;
            slowest = input;
        }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(slowestTime).count() / 1000.0;
    std::printf("%zu inputs replayed; the slowest, %.1f ms: %s\n", inputs.size(), ms, slowest.c_str());
}

// GoogleTest prints the parameter in the test list.
void PrintTo(const Target& target, std::ostream* out) {
    *out << target.Name;
}

std::string TargetName(const testing::TestParamInfo<Target>& target) {
    return target.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Stored, FuzzReplay, testing::ValuesIn(Targets), TargetName);

TEST(FuzzCorpus, TheBmpSuiteIsThere) {
    EXPECT_FALSE(FilesIn(fs::path(DITHORA_BMPSUITE_DIR) / "g").empty());
}

} // namespace
