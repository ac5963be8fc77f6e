// The loader over the public corpus: good files load, damaged ones are refused with one of the
// loader's three errors or load with every pixel defined (the same bytes on every load).

#include "corpus.h"
#include "pictures/bitmap.h"
#include "pictures/vcl_errors.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace dithora {
namespace {

using test::CorpusFiles;

TEST(BmpCorpus, IsPresent) {
    EXPECT_GE(CorpusFiles("g").size(), 20u) << DITHORA_BMPSUITE_DIR;
    EXPECT_GE(CorpusFiles("b").size(), 10u) << DITHORA_BMPSUITE_DIR;
}

// A clone on its own must test itself: the corpus is part of the repository, not a folder beside it.
TEST(BmpCorpus, LiesInsideTheRepository) {
    const std::filesystem::path source = std::filesystem::weakly_canonical(DITHORA_SOURCE_DIR);
    const std::filesystem::path corpus = std::filesystem::weakly_canonical(DITHORA_BMPSUITE_DIR);
    const std::filesystem::path relative = corpus.lexically_relative(source);
    EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << corpus << " outside " << source;
}

class GoodBmp : public testing::TestWithParam<std::string> {};

TEST_P(GoodBmp, LoadsTheSameFromFileAndFromBytes) {
    TBitmap fromFile;
    ASSERT_NO_THROW(fromFile.LoadFromFile(GetParam()));
    EXPECT_GT(fromFile.Width(), 0);
    EXPECT_GT(fromFile.Height(), 0);
    TBitmap fromBytes;
    fromBytes.LoadFromBytes(test::ReadBytes(GetParam()));
    EXPECT_TRUE(fromFile == fromBytes);
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoodBmp, testing::ValuesIn(CorpusFiles("g")),
                         [](const testing::TestParamInfo<std::string>& caseInfo) {
                             return test::CorpusTestName(caseInfo.param);
                         });

// Loading only the top-left part must give exactly the whole picture cut to that part, for every
// encoding in the corpus (bottom-up, top-down, RLE, palettes, bit fields).
class CorpusRegion : public testing::TestWithParam<std::string> {};

TEST_P(CorpusRegion, EqualsTheWholePictureCut) {
    TBitmap whole;
    try {
        whole.LoadFromFile(GetParam());
    } catch (const Exception& refused) {
        // A file refused as a whole is refused with the same text whatever part is asked for.
        TBitmap part;
        try {
            part.LoadFromFile(GetParam(), 50, 20);
            ADD_FAILURE() << "part loaded, whole refused: " << refused.what();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), refused.what());
        }
        return;
    }
    for (const auto& [maxWidth, maxHeight] : {std::pair{1, 1}, {50, 20}, {127, 63}, {240, 128}}) {
        TBitmap cut = whole;
        cut.SetSize(std::min(cut.Width(), maxWidth), std::min(cut.Height(), maxHeight));
        TBitmap part;
        part.LoadFromFile(GetParam(), maxWidth, maxHeight);
        EXPECT_TRUE(part == cut) << maxWidth << " x " << maxHeight;
        TBitmap fromBytes;
        fromBytes.LoadFromBytes(test::ReadBytes(GetParam()), maxWidth, maxHeight);
        EXPECT_TRUE(fromBytes == cut) << maxWidth << " x " << maxHeight;
    }
}

std::vector<std::string> AllCorpusFiles() {
    std::vector<std::string> files = CorpusFiles("g");
    const std::vector<std::string> bad = CorpusFiles("b");
    files.insert(files.end(), bad.begin(), bad.end());
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRegion, testing::ValuesIn(AllCorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& caseInfo) {
                             const bool good = caseInfo.param.find("/g/") != std::string::npos;
                             return std::string(good ? "g_" : "b_") + test::CorpusTestName(caseInfo.param);
                         });

// What one load of a damaged file gave: the error text, or the picture.
struct Outcome {
    std::string Error;
    TBitmap Bitmap;
};

Outcome LoadFresh(const std::string& path) {
    Outcome outcome;
    try {
        outcome.Bitmap.LoadFromFile(path);
    } catch (const EFOpenError& e) {
        outcome.Error = e.what();
    } catch (const EReadError& e) {
        outcome.Error = e.what();
    } catch (const EInvalidGraphic& e) {
        outcome.Error = e.what();
    }
    return outcome;
}

class BadBmp : public testing::TestWithParam<std::string> {};

TEST_P(BadBmp, RefusedWithOurErrorOrLoadedDefinedPixels) {
    // Any other exception escapes and fails the test.
    const Outcome first = LoadFresh(GetParam());
    const Outcome second = LoadFresh(GetParam());
    EXPECT_EQ(first.Error, second.Error);
    if (first.Error.empty()) {
        EXPECT_EQ(first.Bitmap.Bits().size(),
                  first.Bitmap.Stride() * static_cast<std::size_t>(first.Bitmap.Height()));
        EXPECT_TRUE(first.Bitmap == second.Bitmap);
    } else {
        EXPECT_TRUE(first.Error == "Stream read error" || first.Error == "Bitmap image is not valid")
            << first.Error;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, BadBmp, testing::ValuesIn(CorpusFiles("b")),
                         [](const testing::TestParamInfo<std::string>& caseInfo) {
                             return test::CorpusTestName(caseInfo.param);
                         });

} // namespace
} // namespace dithora
