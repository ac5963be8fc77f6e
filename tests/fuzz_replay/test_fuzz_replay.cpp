// Every stored fuzz input, seed or crash case, run through the same bodies the fuzz targets use.
// A failed check inside a body aborts, which fails that one test (each runs in its own process under
// CTest) with a line naming the check.

#include "fuzz/fuzz_entries.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* Name; // folder name under corpus/ and crashes/
    Entry Body;
};

constexpr Target Targets[] = {
    {"loader", dithora::FuzzLoader},     // BMP files
    {"picture", dithora::FuzzPicture},   // BMP, PNG, JPEG and GIF files
    {"pipeline", dithora::FuzzPipeline}, // settings, then a BMP or raw pixels
    {"dither", dithora::FuzzDither},     // settings with a dither mode, then raw pixels
    {"cli_args", dithora::FuzzCliArgs},  // arguments separated by NUL bytes
};

struct ReplayCase {
    std::string TestName;
    fs::path File;
    Entry Body;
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

std::string Identifier(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return text;
}

// The loader also gets the whole public BMP suite, not only the corpus's pick of it.
std::vector<ReplayCase> AllCases() {
    std::vector<ReplayCase> cases;
    for (const Target& target : Targets) {
        for (const char* kind : {"corpus", "crashes"}) {
            for (const fs::path& file : FilesIn(fs::path(DITHORA_FUZZ_DIR) / kind / target.Name)) {
                cases.push_back(
                    {Identifier(std::string(target.Name) + "_" + kind + "_" + file.filename().string()), file,
                     target.Body});
            }
        }
    }
    for (const char* kind : {"g", "b"}) {
        for (const fs::path& file : FilesIn(fs::path(DITHORA_BMPSUITE_DIR) / kind)) {
            cases.push_back(
                {Identifier(std::string("loader_bmpsuite_") + kind + "_" + file.filename().string()), file,
                 dithora::FuzzLoader});
        }
    }
    return cases;
}

// GoogleTest prints the parameter in the test list; the file says it all.
void PrintTo(const ReplayCase& replay, std::ostream* out) {
    *out << replay.File.string();
}

class FuzzReplay : public testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzReplay, InputIsHandledSoundly) {
    const ReplayCase& replay = GetParam();
    ASSERT_TRUE(fs::is_regular_file(replay.File)) << replay.File;
    const std::vector<std::uint8_t> bytes = dithora::test::ReadBytes(replay.File);
    EXPECT_EQ(replay.Body(bytes.data(), bytes.size()), 0) << replay.File;
}

std::string CaseName(const testing::TestParamInfo<ReplayCase>& replay) {
    return replay.param.TestName;
}

INSTANTIATE_TEST_SUITE_P(Stored, FuzzReplay, testing::ValuesIn(AllCases()), CaseName);

// A moved or emptied folder would otherwise leave nothing to replay and pass silently.
TEST(FuzzCorpus, EveryTargetHasSeeds) {
    for (const Target& target : Targets) {
        EXPECT_FALSE(FilesIn(fs::path(DITHORA_FUZZ_DIR) / "corpus" / target.Name).empty()) << target.Name;
    }
    EXPECT_FALSE(FilesIn(fs::path(DITHORA_BMPSUITE_DIR) / "g").empty());
}

} // namespace
