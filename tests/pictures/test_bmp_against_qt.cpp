// Every good corpus file against Qt's own BMP reader, pixel by pixel. Qt is right for these files,
// except for one choice: it widens a 5- or 6-bit channel by shifting alone (31 -> 248, so white comes
// out light gray), where we repeat the value's bits below it (31 -> 255). For those files our value
// must be exactly Qt's field value widened our way.

#include "corpus.h"
#include "pictures/bitmap.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <sstream>

namespace dithora {
namespace {

// Bits of the red, green and blue fields of the 16-bit corpus files.
using FieldBits = std::array<int, 3>;
const std::map<std::string, FieldBits> sixteenBitFiles{
    {"rgb16-565", {5, 6, 5}}, {"rgb16-565pal", {5, 6, 5}}, {"rgb16", {5, 5, 5}}, {"rgb16bfdef", {5, 5, 5}}};

// Qt's 8-bit value of a field of `bits` bits, widened by bit repetition.
std::uint8_t Widen(std::uint8_t qtValue, int bits) {
    const unsigned field = qtValue >> (8 - bits);
    unsigned result = field << (8 - bits);
    for (int filled = bits; filled < 8; filled *= 2) {
        result |= result >> filled;
    }
    return static_cast<std::uint8_t>(result);
}

class GoodBmpAgainstQt : public testing::TestWithParam<std::string> {};

TEST_P(GoodBmpAgainstQt, SamePixels) {
    const QImage qt = QImage(QString::fromStdString(GetParam())).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(qt.isNull());
    TBitmap ours;
    ours.LoadFromFile(GetParam());
    ASSERT_EQ(ours.Width(), qt.width());
    ASSERT_EQ(ours.Height(), qt.height());
    const auto sixteen = sixteenBitFiles.find(std::filesystem::path(GetParam()).stem().string());
    const FieldBits bits = sixteen == sixteenBitFiles.end() ? FieldBits{8, 8, 8} : sixteen->second;
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < qt.height(); ++y) {
        const std::uint8_t* mine = ours.ScanLine(y);
        const uchar* theirs = qt.constScanLine(y);
        for (int x = 0; x < qt.width(); ++x) {
            const std::uint8_t* a = mine + 3 * x; // blue, green, red
            const uchar* q = theirs + 3 * x;      // red, green, blue
            const std::array<std::uint8_t, 3> b{Widen(q[0], bits[0]), Widen(q[1], bits[1]),
                                                Widen(q[2], bits[2])};
            if (a[0] != b[2] || a[1] != b[1] || a[2] != b[0]) {
                if (mismatches++ == 0) {
                    std::ostringstream where;
                    where << "(" << x << ", " << y << "): ours rgb " << int{a[2]} << "," << int{a[1]} << ","
                          << int{a[0]} << " Qt " << int{b[0]} << "," << int{b[1]} << "," << int{b[2]};
                    first = where.str();
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at " << first;
    // Our rows are padded with zero bytes to the 4-byte stride.
    for (int y = 0; y < ours.Height(); ++y) {
        for (std::size_t i = static_cast<std::size_t>(ours.Width()) * 3; i < ours.Stride(); ++i) {
            ASSERT_EQ(ours.ScanLine(y)[i], 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoodBmpAgainstQt, testing::ValuesIn(test::CorpusFiles("g")),
                         [](const testing::TestParamInfo<std::string>& caseInfo) {
                             return test::CorpusTestName(caseInfo.param);
                         });

} // namespace
} // namespace dithora
