// The BMP loader on small files made here, each showing one header field or one encoding rule.

#include "pictures/bitmap.h"
#include "pictures/vcl_errors.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

// Records the largest single allocation while a test watches, to prove that a declared size is
// refused before any buffer for it exists.
namespace {
// The operator new below serves the whole program, so threads other than the test's may reach
// these two; that is why they are atomic. A test sets the largest size to 0 before it turns
// watching on.
std::atomic<bool> watchAllocations{false};
std::atomic<std::size_t> largestAllocation{0};
} // namespace

// Replaces the global allocator of the test program, which standard containers use by default.
// Memory taken straight from malloc isn't seen here.
void* operator new(std::size_t size) {
    if (watchAllocations.load(std::memory_order_relaxed)) {
        std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
        // A failed exchange reloads seen with the value now stored, so the loop ends once this
        // size is recorded or another thread has recorded one at least as large.
        while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc may return null for a size of 0, while operator new must give a real pointer, so at
    // least one byte is requested.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace dithora {
namespace {

using test::BmpSpec;
using test::Bytes;
using test::MakeBmp;
using test::Masks;
using test::Put;

// Palette entries as stored (blue, green, red, reserved) for the colours given as 0xRRGGBB.
Bytes Palette(std::initializer_list<std::uint32_t> colors, int entryBytes = 4) {
    Bytes out;
    for (std::uint32_t c : colors) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        // Palettes of the 12-byte core header have no reserved byte: two colours take 6 bytes
        // there and 8 elsewhere.
        if (entryBytes == 4) {
            out.push_back(0);
        }
    }
    return out;
}

// Lets the 16-bit cases give pixels as whole words, which read directly against the masks. Three
// pixels take 6 bytes, so those cases add a fourth word of 0 to fill the row to 8.
Bytes Le16s(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (std::uint32_t v : values) {
        Put(out, v, 2);
    }
    return out;
}

// The pixels a bitmap must hold: 0xRRGGBB, rows from the top, as the bitmap's full byte image
// (so the row padding is checked to be 0 as well).
Bytes Expected(int width, int height, const std::vector<std::uint32_t>& rgb) {
    // Starting from zeros sets what the padding must be, as the loops write only colour bytes.
    Bytes out(StrideFor(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // at() throws if a case lists fewer colours than width x height, where plain indexing
            // would read past the end.
            const std::uint32_t c = rgb.at(static_cast<std::size_t>(y * width + x));
            std::uint8_t* p = out.data() + static_cast<std::size_t>(y) * StrideFor(width) + 3 * x;
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
    return out;
}

// The three channels of each of these colours differ, so a swapped channel order shows.
constexpr std::uint32_t C0 = 0x102030;
constexpr std::uint32_t C1 = 0xA0B0C0;
constexpr std::uint32_t C2 = 0x0F7F3F;
constexpr std::uint32_t Black = 0x000000;

// Width and Height are what the loaded picture must report, so Height is positive even where Spec
// holds a negative one for top-down rows. Rgb lists Width x Height colours, top row first.
struct DecodeCase {
    const char* Name;
    BmpSpec Spec;
    int Width;
    int Height;
    std::vector<std::uint32_t> Rgb;
};

// GoogleTest names a failing case by this instead of dumping the struct's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.Name;
}

// Starts from the defaults of BmpSpec, so a case states only the fields it is about.
BmpSpec Spec(std::function<void(BmpSpec&)> set) {
    BmpSpec s;
    set(s);
    return s;
}

const DecodeCase decodeCases[] = {
    {"Pal1BottomUp",
     Spec([](BmpSpec& s) {
         s.Width = 3, s.Height = 2, s.BitCount = 1, s.Palette = Palette({C0, C1});
         // The highest bit is the leftmost pixel: 101 gives C1, C0, C1 for the bottom row and 011
         // gives C0, C1, C1 for the top one. Each row fills 4 bytes.
         s.Pixels = {0b10100000, 0, 0, 0, 0b01100000, 0, 0, 0}; // bottom row first
     }),
     3,
     2,
     {C0, C1, C1, C1, C0, C1}},
    {"Pal4IndexBeyondPaletteIsBlack",
     Spec([](BmpSpec& s) {
         s.Width = 3, s.BitCount = 4, s.ColorsUsed = 2, s.Palette = Palette({C0, C1});
         // The high nibble comes first, so the indices are 1, 15 and 0. Only two colours exist,
         // and 15 must give black, not a failed load.
         s.Pixels = {0x1F, 0x00, 0, 0};
     }),
     3,
     1,
     {C1, Black, C0}},
    {"Pal8TopDown",
     Spec([](BmpSpec& s) {
         s.Width = 2, s.Height = -2, s.BitCount = 8, s.ColorsUsed = 3, s.Palette = Palette({C0, C1, C2});
         s.Pixels = {2, 0, 0, 0, 1, 2, 0, 0}; // top row first
     }),
     2,
     2,
     {C2, C0, C1, C2}},
    {"CoreHeaderPaletteEndsAtPixelData",
     Spec([](BmpSpec& s) {
         // A core header has no field for the number of colours, so it follows from the room
         // before the pixel data: 6 bytes at 3 an entry make two.
         s.HeaderSize = 12, s.Width = 3, s.BitCount = 8, s.Palette = Palette({C0, C1}, 3);
         s.Pixels = {1, 0, 5, 0}; // 5 lies past the two entries before the pixel data
     }),
     3,
     1,
     {C1, C0, Black}},
    {"Rgb16Default555",
     Spec([](BmpSpec& s) {
         s.Width = 3, s.BitCount = 16;
         // Without masks each channel has five bits. 0x0200 >> 5 is green 16, and 16 x 255 / 31 is
         // about 131.6, hence 132 or 0x84. The last word is row padding.
         s.Pixels = Le16s({0x7FFF, 0x001F, 0x0200, 0});
     }),
     3,
     1,
     {0xFFFFFF, 0x0000FF, 0x008400}}, // green 16 of 31 widens to 132
    {"Rgb16Bitfields565",
     Spec([](BmpSpec& s) {
         s.Width = 3, s.BitCount = 16, s.Compression = 3;
         s.Masks = Masks({0xF800, 0x07E0, 0x001F});
         s.Pixels = Le16s({0xF800, 0x0400, 0x0001, 0});
     }),
     3,
     1,
     {0xFF0000, 0x008200, 0x000008}}, // green 32 of 63 -> 130, blue 1 of 31 -> 8
    {"Rgb32BitfieldsInV4Header",
     Spec([](BmpSpec& s) {
         s.HeaderSize = 108, s.BitCount = 32, s.Compression = 3;
         // Red is in the lowest byte here, the reverse of the usual blue-first order, so a loader
         // that ignored the masks would give 0x332211. The fourth byte, under the alpha mask, must
         // leave no trace in the colour.
         s.Masks = Masks({0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000});
         s.Pixels = {0x11, 0x22, 0x33, 0x44};
     }),
     1,
     1,
     {0x112233}},
    {"Rgb32TenBitFields",
     Spec([](BmpSpec& s) {
         s.BitCount = 32, s.Compression = 3;
         s.Masks = Masks({0x3FF00000, 0x000FFC00, 0x000003FF});
         // Read as a little-endian word this is 0x3FF80001. Narrowing to 8 bits takes green 512 of
         // 1023 to 128 and blue 1 of 1023 to 0.
         s.Pixels = {0x01, 0x00, 0xF8, 0x3F}; // red 0x3FF, green 0x200, blue 0x001
     }),
     1,
     1,
     {0xFF8000}},
    {"Rgb24TopDownPaddingIsZero",
     Spec([](BmpSpec& s) {
         s.Height = -2;
         // The padding is 0xAA and not 0, so a loader that copied whole stored rows would fail the
         // comparison.
         s.Pixels = {0x11, 0x22, 0x33, 0xAA, 0x44, 0x55, 0x66, 0xAA};
     }),
     1,
     2,
     {0x332211, 0x665544}},
    // Bottom-up, three rows (the middle one stays where it is), the padding dropped.
    {"Rgb24BottomUpPaddingIsZero",
     Spec([](BmpSpec& s) {
         s.Height = 3;
         s.Pixels = {0x11, 0x22, 0x33, 0xAA, 0x44, 0x55, 0x66, 0xAA, 0x77, 0x88, 0x99, 0xAA};
     }),
     1,
     3,
     {0x998877, 0x665544, 0x332211}},
    // The file ends without the padding of its last row, the picture's top row.
    {"Rgb24BottomUpLastRowUnpadded",
     Spec([](BmpSpec& s) {
         s.Width = 2, s.Height = 2;
         // Two pixels take 6 bytes in a row of 8, so 16 bytes would be complete. The 14 here still
         // hold every pixel, which is why the load must succeed.
         s.Pixels = {1, 2, 3, 4, 5, 6, 0xAA, 0xAA, 7, 8, 9, 10, 11, 12};
     }),
     2,
     2,
     {0x090807, 0x0C0B0A, 0x030201, 0x060504}},
    {"Rle8DeltaEndOfLineEndOfBitmap",
     Spec([](BmpSpec& s) {
         s.Width = 4, s.Height = 3, s.BitCount = 8, s.Compression = 1, s.ColorsUsed = 2;
         s.Palette = Palette({C0, C1});
         // End of line leads to column 0 of the middle row; the delta 0, 2, 1, 1 then goes one
         // right and one up. Skipped pixels must be black, not palette entry 0, which is C0.
         s.Pixels = {2, 1, 0, 0, 0, 2, 1, 1, 1, 0, 0, 1}; // bottom row: 2 x C1; skip to (1, top): C0
     }),
     4,
     3,
     {Black, C0, Black, Black, Black, Black, Black, Black, C1, C1, Black, Black}},
    {"Rle8AbsoluteRunAndClippedRun",
     Spec([](BmpSpec& s) {
         s.Width = 3, s.BitCount = 8, s.Compression = 1, s.ColorsUsed = 2, s.Palette = Palette({C0, C1});
         // The absolute run has three indices and a fill byte to reach an even length. The row is
         // then full, so none of the run of 5 may land, neither past the row nor in another one.
         s.Pixels = {0, 3, 1, 7, 0, 0, 5, 1, 0, 1}; // index 7 is past the palette; the run of 5 is cut
     }),
     3,
     1,
     {C1, Black, C0}},
    {"Rle4RunAlternatesNibbles",
     Spec([](BmpSpec& s) {
         s.Width = 5, s.BitCount = 4, s.Compression = 2, s.ColorsUsed = 2, s.Palette = Palette({C0, C1});
         // A run takes the two nibbles of its byte in turn, high one first: 1, 0, 1, 0, 1.
         s.Pixels = {5, 0x10, 0, 1};
     }),
     5,
     1,
     {C1, C0, C1, C0, C1}},
    {"Rle4OddAbsoluteRunThenStreamEnds",
     Spec([](BmpSpec& s) {
         s.Width = 3, s.Height = 2, s.BitCount = 4, s.Compression = 2, s.ColorsUsed = 2;
         s.Palette = Palette({C0, C1});
         // Three nibbles take two bytes, the last nibble being unused, and two is even, so no fill
         // byte follows. The top row gets its two pixels before the data runs out, and the third
         // stays black.
         s.Pixels = {0, 3, 0x10, 0x10, 0, 0, 2, 0x11}; // no end-of-bitmap code
     }),
     3,
     2,
     {C1, C1, Black, C1, C0, C1}},
    {"Rle8StreamCutInsideAbsoluteRun",
     Spec([](BmpSpec& s) {
         s.Width = 4, s.BitCount = 8, s.Compression = 1, s.ColorsUsed = 2, s.Palette = Palette({C0, C1});
         // The run promises four indices and holds two. Those two are kept and the rest stays
         // black, whereas uncompressed pixel data that ends early is a read error.
         s.Pixels = {0, 4, 1, 1};
     }),
     4,
     1,
     {C1, C1, Black, Black}},
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesThePixels) {
    const DecodeCase& c = GetParam();
    TBitmap bitmap;
    bitmap.LoadFromBytes(MakeBmp(c.Spec));
    ASSERT_EQ(bitmap.Width(), c.Width);
    ASSERT_EQ(bitmap.Height(), c.Height);
    EXPECT_EQ(bitmap.Stride(), StrideFor(c.Width));
    const Bytes bits(bitmap.Bits().begin(), bitmap.Bits().end());
    // Comparing the full byte image checks row order, channel order and padding at once.
    EXPECT_EQ(bits, Expected(c.Width, c.Height, c.Rgb));
    // The result is 24-bit whatever depth the file had.
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
}

INSTANTIATE_TEST_SUITE_P(Bmp, DecodeTest, testing::ValuesIn(decodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& caseInfo) {
                             return caseInfo.param.Name;
                         });

// The three kinds of refusal, which LoadErrorTest matches to EFOpenError, EReadError and
// EInvalidGraphic, each with its own text.
enum class Fails { Open, Read, Invalid };

struct ErrorCase {
    const char* Name;
    // A function and not a path, because the scratch folder exists only while its test runs, long
    // after this table is built.
    std::function<std::string(const test::ScratchFolder&)> MakeFile; // returns the path to load
    Fails Expect;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.Name;
}

// The bytes are captured by value, since the returned function is called after this one has ended.
std::function<std::string(const test::ScratchFolder&)> FileWith(Bytes bytes) {
    return [bytes](const test::ScratchFolder& dir) { return dir.Write("picture.bmp", bytes); };
}
std::function<std::string(const test::ScratchFolder&)> BmpWith(std::function<void(BmpSpec&)> set) {
    return FileWith(MakeBmp(Spec(std::move(set))));
}
// Works on its own copy, so the shared picture stays whole for other cases. The drop must not
// exceed the size, or the unsigned subtraction wraps.
Bytes Cut(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Four 24-bit pixels fill 12 bytes with no padding, so cutting even one byte from the end loses
// pixel data. It must stay above errorCases, which reads it while being initialised.
const Bytes rgb24x4{MakeBmp(Spec([](BmpSpec& s) { s.Width = 4, s.Height = 4, s.Pixels = Bytes(48, 0x5A); }))};

// Most cases spoil one thing in a small file, so the expected error has one cause. JustOver128MiB
// sits close to its limit: 2731 rows of 49152 bytes are 134234112, which is 16384 bytes more than
// 128 MiB.
const ErrorCase errorCases[] = {
    {"MissingFile", [](const test::ScratchFolder& dir) { return dir.PathOf("missing.bmp"); }, Fails::Open},
    {"Folder", [](const test::ScratchFolder& dir) { return dir.PathOf(""); }, Fails::Open},
    {"TenBytesWithSignature", FileWith({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}), Fails::Read},
    {"TenZeroBytes", FileWith(Bytes(10, 0)), Fails::Read},
    {"InfoHeaderCut", FileWith(Bytes(rgb24x4.begin(), rgb24x4.begin() + 34)), Fails::Read},
    {"PaletteCut",
     BmpWith([](BmpSpec& s) { s.BitCount = 8, s.Palette = Bytes(40, 0), s.OffBits = 14 + 40 + 1024; }),
     Fails::Read},
    {"PixelDataCutByOneByte", FileWith(Cut(rgb24x4, 1)), Fails::Read},
    {"PixelDataWithoutLastRow", BmpWith([](BmpSpec& s) {
         // Four 8-bit pixels fill a row of 4 bytes, so three rows need 12 and 8 are there: the top
         // row, stored last, is missing altogether.
         s.Width = 4, s.Height = 3, s.BitCount = 8, s.Palette = Palette({C0}), s.Pixels = Bytes(8, 0);
     }),
     Fails::Read},
    {"PixelOffsetPastEnd", BmpWith([](BmpSpec& s) { s.Pixels = Bytes(4, 0), s.OffBits = 4000; }),
     Fails::Read},
    {"PngRenamed",
     FileWith({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
               0,    0,   1,   0,   0,    0,    1,    8,    2, 0, 0, 0,  0x90, 0x77, 0x53, 0xDE}),
     Fails::Invalid},
    {"HugeDeclaredSize", BmpWith([](BmpSpec& s) { s.Width = 100000, s.Height = 100000; }), Fails::Invalid},
    {"JustOver128MiB", BmpWith([](BmpSpec& s) { s.Width = 16384, s.Height = 2731; }), Fails::Invalid},
    {"ZeroWidth", BmpWith([](BmpSpec& s) { s.Width = 0; }), Fails::Invalid},
    {"NegativeWidth", BmpWith([](BmpSpec& s) { s.Width = -5; }), Fails::Invalid},
    {"ZeroHeight", BmpWith([](BmpSpec& s) { s.Height = 0; }), Fails::Invalid},
    {"MostNegativeHeight", BmpWith([](BmpSpec& s) { s.Height = INT32_MIN; }), Fails::Invalid},
    {"SevenBitsAPixel", BmpWith([](BmpSpec& s) { s.BitCount = 7, s.Pixels = Bytes(4, 0); }), Fails::Invalid},
    {"TwoPlanes", BmpWith([](BmpSpec& s) { s.Planes = 2, s.Pixels = Bytes(4, 0); }), Fails::Invalid},
    {"JpegCompression", BmpWith([](BmpSpec& s) { s.Compression = 4, s.Pixels = Bytes(4, 0); }),
     Fails::Invalid},
    {"UnknownHeaderSize", BmpWith([](BmpSpec& s) { s.HeaderSize = 20, s.Pixels = Bytes(4, 0); }),
     Fails::Invalid},
    {"Rle8AtFourBits", BmpWith([](BmpSpec& s) {
         // The stream itself is a valid end-of-bitmap code; only the depth clashes, as this
         // compression is for 8 bits a pixel.
         s.BitCount = 4, s.Compression = 1, s.Palette = Palette({C0}), s.Pixels = {0, 1};
     }),
     Fails::Invalid},
    {"RleTopDown", BmpWith([](BmpSpec& s) {
         // The format allows compressed rows only from the bottom up, so the negative height alone
         // rules this out.
         s.Height = -1, s.BitCount = 8, s.Compression = 1, s.Palette = Palette({C0}), s.Pixels = {0, 1};
     }),
     Fails::Invalid},
    {"BitfieldsAt24Bits", BmpWith([](BmpSpec& s) {
         // Masks apply to 16 and 32 bits a pixel; sound masks at 24 bits are still refused.
         s.Compression = 3, s.Masks = Masks({0xFF0000, 0xFF00, 0xFF}), s.Pixels = Bytes(4, 0);
     }),
     Fails::Invalid},
    {"ScatteredMask", BmpWith([](BmpSpec& s) {
         // 0x0F0F has two separate groups of ones, while a channel must be one unbroken run of
         // bits.
         s.BitCount = 16, s.Compression = 3, s.Masks = Masks({0x0F0F, 0x00F0, 0}), s.Pixels = Bytes(4, 0);
     }),
     Fails::Invalid},
    {"OffsetNearFourGiB", BmpWith([](BmpSpec& s) { s.Pixels = Bytes(4, 0), s.OffBits = 0xFFFFFFF0; }),
     Fails::Invalid},
    {"OffsetInsideHeader", BmpWith([](BmpSpec& s) { s.Pixels = Bytes(4, 0), s.OffBits = 10; }),
     Fails::Invalid},
};

class LoadErrorTest : public testing::TestWithParam<ErrorCase> {};

// Checks three things for each refusal: the exception and its exact text, that no large buffer was
// requested on the way, and that the bitmap still holds what it held before.
TEST_P(LoadErrorTest, ThrowsItsTextAndKeepsThePreviousPicture) {
    const ErrorCase& c = GetParam();
    test::ScratchFolder dir;
    const std::string path = c.MakeFile(dir);

    TBitmap bitmap;
    // A picture of 3 x 2 is loaded first, so that one left untouched can be told from one that was
    // emptied.
    bitmap.LoadFromBytes(MakeBmp(decodeCases[0].Spec));
    const TBitmap before = bitmap;

    // Reset only now, after the file is written and the first picture loaded, so that their
    // allocations don't count.
    largestAllocation = 0;
    watchAllocations = true;
    try {
        bitmap.LoadFromFile(path);
        // Watching stops before the failure message is built, because FAIL leaves the test at once
        // and the flag would stay on for later tests.
        watchAllocations = false;
        FAIL() << "loaded without error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(c.Expect, Fails::Open);
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    } catch (const EReadError& e) {
        EXPECT_EQ(c.Expect, Fails::Read);
        EXPECT_STREQ(e.what(), "Stream read error");
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(c.Expect, Fails::Invalid);
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    // A throw skips the line that clears the flag inside the try block, so it is cleared here for
    // the expected path.
    watchAllocations = false;
    // No refusal needs more than the file's own bytes and their 64 KiB header prefix.
    EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
    EXPECT_TRUE(bitmap == before);
    EXPECT_EQ(bitmap.Width(), 3);
}

INSTANTIATE_TEST_SUITE_P(Bmp, LoadErrorTest, testing::ValuesIn(errorCases),
                         [](const testing::TestParamInfo<ErrorCase>& caseInfo) {
                             return caseInfo.param.Name;
                         });

TEST(LoadFromFile, EmptyFileGivesEmptyPictureWithoutError) {
    test::ScratchFolder dir;
    const std::string path = dir.Write("empty.bmp", Bytes{});
    TBitmap bitmap;
    // Begins with a picture present: an empty file must replace it with an empty one, unlike a
    // refused file, which leaves it alone.
    bitmap.LoadFromBytes(MakeBmp(decodeCases[0].Spec));
    EXPECT_NO_THROW(bitmap.LoadFromFile(path));
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_TRUE(bitmap.Bits().empty());
}

TEST(LoadFromFile, ReadsTheFileAsBmpWhateverItsNameAndAgreesWithTheBytes) {
    test::ScratchFolder dir;
    // This is Pal8TopDown, 2 pixels wide, so the width check below depends on the order of
    // decodeCases.
    const Bytes bytes = MakeBmp(decodeCases[2].Spec);
    TBitmap fromFile;
    fromFile.LoadFromFile(dir.Write("picture.png", bytes));
    TBitmap fromBytes;
    fromBytes.LoadFromBytes(bytes);
    EXPECT_EQ(fromFile.Width(), 2);
    EXPECT_TRUE(fromFile == fromBytes);
}

TEST(LoadFromFile, LargePictureAcrossSeveralReads) {
    // Bigger than the header prefix the file reader takes first, so the rest is read in a second step.
    constexpr int width = 300;
    constexpr int height = 200;
    // A row of 300 pixels is 900 bytes, already a multiple of 4, so there is no padding and the
    // 200 rows make 180000 bytes, well past a 64 KiB prefix.
    Bytes pixels(StrideFor(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // i * 7 alone repeats every 256 bytes, which would hide a second read that began 65536
        // bytes off. The slow term i / 13 breaks that repeat.
        pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
    }
    const Bytes bytes =
        MakeBmp(Spec([&](BmpSpec& s) { s.Width = width, s.Height = height, s.Pixels = pixels; }));
    test::ScratchFolder dir;
    TBitmap fromFile;
    fromFile.LoadFromFile(dir.Write("big.bmp", bytes));
    ASSERT_EQ(fromFile.Height(), height);
    // File row 0 is the bottom row.
    EXPECT_EQ(0, std::memcmp(fromFile.ScanLine(height - 1), pixels.data(), width * 3));
    // The last row in the file is the top of the picture, so the two comparisons cover both ends
    // of the data.
    EXPECT_EQ(0,
              std::memcmp(fromFile.ScanLine(0), pixels.data() + StrideFor(width) * (height - 1), width * 3));
    TBitmap fromBytes;
    fromBytes.LoadFromBytes(bytes);
    EXPECT_TRUE(fromFile == fromBytes);
}

TEST(LoadFromFile, HugeUncompressedPictureReadsOnlyTheKeptRows) {
    // 8000 x 6000 at 24 bits is 144 MB of pixels: a valid picture, of which only the top-left
    // 240 x 128 part is wanted. Only that part may be read and held, bottom-up or top-down.
    for (const bool topDown : {false, true}) {
        test::ScratchFolder dir;
        // The picture in the file must follow the formula checked below, counted from the top row
        // in both directions.
        const std::string path = test::WriteSparseBmp(dir.PathOf("huge.bmp"), 8000, 6000, topDown, 128);
        TBitmap part;
        largestAllocation = 0;
        watchAllocations = true;
        EXPECT_NO_THROW(part.LoadFromFile(path, 240, 128)) << "top-down " << topDown;
        watchAllocations = false;
        // The part kept is 720 x 128 = 92160 bytes and one full row is 24000, so 1 MiB leaves
        // ample room, while a buffer for the whole picture would exceed it by far.
        EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
        ASSERT_EQ(part.Width(), 240);
        ASSERT_EQ(part.Height(), 128);
        for (int y = 0; y < 128; ++y) {
            for (int i = 0; i < 240 * 3; ++i) {
                // Multiplying by 3 gives each of the 128 rows a different first byte, so a row
                // read from the wrong place shows.
                ASSERT_EQ(part.ScanLine(y)[i], static_cast<std::uint8_t>(i * 7 + y * 3))
                    << "top-down " << topDown << " row " << y << " byte " << i;
            }
        }
    }
}

TEST(LoadFromFile, HugeRlePictureCostsOnlyThePartKept) {
    // 8000 x 5000 is a 120 MB 24-bit copy: real enough to accept, far too big to allocate for a
    // 10 KB file when only its top-left 240 x 128 pixels are wanted. The stream steps up through
    // every row to the top one and paints two pixels there.
    constexpr int width = 8000;
    constexpr int height = 5000;
    Bytes stream;
    // Decoding starts at the bottom row, so 4999 line ends lead to the top one. They cost 2 bytes
    // each, which keeps the file near 10 KB.
    for (int row = 0; row < height - 1; ++row) {
        stream.insert(stream.end(), {0, 0}); // end of line
    }
    stream.insert(stream.end(), {2, 1, 0, 1}); // two pixels of index 1, end of bitmap
    const Bytes bytes = MakeBmp(Spec([&](BmpSpec& s) {
        s.Width = width, s.Height = height, s.BitCount = 8, s.Compression = 1;
        s.Palette = Palette({C0, C1}), s.Pixels = stream;
    }));
    test::ScratchFolder dir;
    const std::string path = dir.Write("huge.bmp", bytes);

    TBitmap part;
    largestAllocation = 0;
    watchAllocations = true;
    part.LoadFromFile(path, 240, 128);
    watchAllocations = false;
    EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
    ASSERT_EQ(part.Width(), 240);
    ASSERT_EQ(part.Height(), 128);
    // C1 is 0xA0B0C0, written here blue first as the bitmap stores it.
    const std::uint8_t c1[3] = {0xC0, 0xB0, 0xA0};
    EXPECT_EQ(0, std::memcmp(part.ScanLine(0), c1, 3));
    EXPECT_EQ(0, std::memcmp(part.ScanLine(0) + 3, c1, 3));
    for (int y = 0; y < part.Height(); ++y) {
        // Only row 0 starts at column 2, past the two painted pixels. Everything else was skipped
        // by the stream and must be black, not C0.
        for (int x = y == 0 ? 2 : 0; x < part.Width(); ++x) {
            const std::uint8_t* p = part.ScanLine(y) + 3 * x;
            ASSERT_EQ(p[0] | p[1] | p[2], 0) << x << ", " << y;
        }
    }
}

} // namespace
} // namespace dithora
