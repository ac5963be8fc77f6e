// The option parser on its own: argument lists in, options or a usage error out.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace dithora::cli {
namespace {

// Runs argument lists through the parser in-process and compares the returned variant, which holds
// either Options or a UsageError. Accepted lists are checked against a default Options changed by
// a small function per case, refused ones against the exact message. Argument files are expanded
// by a separate step that has to run before ParseArguments; its test supplies the file contents
// from a map, so no disk is touched. The last test covers the plain functions that relate file
// names to formats and extensions.
ParseResult Parse(std::initializer_list<std::string> args) {
    const std::vector<std::string> list(args);
    return ParseArguments(list);
}

// Starts from a default-constructed Options with only the inputs set, so the later comparison also
// shows an option that the parser changed without being asked.
Options Defaults(std::vector<std::string> inputs) {
    Options options;
    options.Inputs = std::move(inputs);
    return options;
}

// One accepted argument list. Expect edits the defaults in place, so a case names only the fields
// its arguments should change, and an empty function means that nothing but the input is set.
struct GoodCase {
    std::vector<std::string> Args;
    std::function<void(Options&)> Expect; // changes from the defaults with input "in.bmp"
};

// Compares whole Options values rather than single fields, so a case also fails when an option has
// a side effect on another field. The table covers separate values ("-l 2"), attached ones ("-l4",
// "-oout.asm") and the "=" form of long options.
TEST(ParseArguments, AcceptsEveryOptionInEachSpelling) {
    const GoodCase cases[] = {
        {{"in.bmp"}, [](Options&) {}},
        {{"-o", "out.asm", "in.bmp"}, [](Options& o) { o.Output = "out.asm"; }},
        {{"--output", "out.bin", "in.bmp"}, [](Options& o) { o.Output = "out.bin"; }},
        // Assigned as a string, not a literal: GCC 12 at -O3 warns falsely (-Wrestrict) on the literal here.
        {{"--output=-", "in.bmp"}, [](Options& o) { o.Output = std::string("-"); }},
        {{"-oout.asm", "in.bmp"}, [](Options& o) { o.Output = "out.asm"; }},
        {{"-f", "asm", "in.bmp"}, [](Options& o) { o.Format = OutputFormat::Asm; }},
        {{"--format", "clip", "in.bmp"}, [](Options& o) { o.Format = OutputFormat::Clip; }},
        {{"--format=bin", "in.bmp"}, [](Options& o) { o.Format = OutputFormat::Bin; }},
        {{"-l", "2", "in.bmp"}, [](Options& o) { o.Levels = 2, o.LevelsGiven = true; }},
        {{"--levels", "8", "in.bmp"}, [](Options& o) { o.Levels = 8, o.LevelsGiven = true; }},
        {{"-l4", "in.bmp"}, [](Options& o) { o.Levels = 4, o.LevelsGiven = true; }},
        {{"-l", "3", "in.bmp"}, [](Options& o) { o.Levels = 3, o.LevelsGiven = true; }},
        {{"-l7", "in.bmp"}, [](Options& o) { o.Levels = 7, o.LevelsGiven = true; }},
        // The shades or the codes alone give the level count.
        {{"--shades", "255,176,96,0", "in.bmp"},
         [](Options& o) {
             // Four grays give Levels 4, and LevelsGiven is set although no -l was written. The
             // rest of the parser can't tell a derived count from a typed one by this flag.
             o.Levels = 4, o.LevelsGiven = true, o.Shades = {255, 176, 96, 0};
         }},
        {{"--shades=255,0", "-l", "2", "in.bmp"},
         [](Options& o) {
             // Giving -l as well is fine as long as it agrees with the length of the list, here 2
             // and 2. A differing count is among the refused cases below.
             o.Levels = 2, o.LevelsGiven = true, o.Shades = {255, 0};
         }},
        {{"--codes", "1,2,3", "in.bmp"},
         [](Options& o) {
             // Three codes mean three levels. These need two layers, so codes up to 3 fit, and the
             // list need not start at 0 or use all four values.
             o.Levels = 3, o.LevelsGiven = true, o.Codes = {1, 2, 3};
         }},
        // A preset fills in what the other options leave out, wherever it stands.
        {{"--gray", "3-level", "in.bmp"},
         [](Options& o) {
             // The preset alone sets the level count, the shades and the codes together. Its codes
             // skip 1, so the levels map to 0, 2 and 3 rather than to their own indexes.
             o.Levels = 3, o.LevelsGiven = true, o.Shades = {255, 128, 0}, o.Codes = {0, 2, 3};
         }},
        {{"--shades", "255,200,0", "--gray", "3-level", "-l", "3", "in.bmp"},
         [](Options& o) {
             // The typed shades win even though --gray comes after them, so a preset can't simply
             // overwrite fields as it is read. Only the codes still come from the preset, and -l 3
             // agrees with its count.
             o.Levels = 3, o.LevelsGiven = true, o.Shades = {255, 200, 0}, o.Codes = {0, 2, 3};
         }},
        {{"--gray", "7-level", "--codes", "0,1,2,3,4,5,6", "in.bmp"},
         [](Options& o) {
             // The reverse order with the other list: the codes follow the preset and replace its
             // own. The seven shades are 255 x 6/6, 5/6 and so on down to 0, rounded: 212.5 gives
             // 213 and 42.5 gives 43.
             o.Levels = 7, o.LevelsGiven = true, o.Shades = {255, 213, 170, 128, 85, 43, 0},
             o.Codes = {0, 1, 2, 3, 4, 5, 6};
         }},
        {{"-b", "-255", "in.bmp"}, [](Options& o) { o.Brightness = -255; }},
        {{"--brightness", "255", "in.bmp"}, [](Options& o) { o.Brightness = 255; }},
        {{"--brightness=+12", "in.bmp"}, [](Options& o) { o.Brightness = 12; }},
        {{"-c", "80", "in.bmp"}, [](Options& o) { o.Contrast = 80; }},
        {{"--contrast", "200", "in.bmp"}, [](Options& o) { o.Contrast = 200; }},
        {{"-d", "68k", "in.bmp"}, [](Options& o) { o.Dialect = 1; }},
        {{"--dialect", "z80", "in.bmp"}, [](Options& o) { o.Dialect = 0; }},
        {{"-r", "in.bmp"}, [](Options& o) { o.Rle = true; }},
        {{"--rle", "in.bmp"}, [](Options& o) { o.Rle = true; }},
        {{"--preview", "p.PNG", "in.bmp"}, [](Options& o) { o.Preview = "p.PNG"; }},
        {{"--preview=p.bmp", "in.bmp"}, [](Options& o) { o.Preview = "p.bmp"; }},
        {{"--verify", "in.bmp"}, [](Options& o) { o.Verify = true; }},
        {{"--dither", "none", "in.bmp"}, [](Options& o) { o.Dither = TDitherMode::None; }},
        {{"--dither", "ordered", "in.bmp"}, [](Options& o) { o.Dither = TDitherMode::Ordered; }},
        {{"--dither=floyd-steinberg", "in.bmp"}, [](Options& o) { o.Dither = TDitherMode::FloydSteinberg; }},
        {{"--dither", "atkinson", "in.bmp"}, [](Options& o) { o.Dither = TDitherMode::Atkinson; }},
        {{"in.bmp", "--dither", "dbs"}, [](Options& o) { o.Dither = TDitherMode::Dbs; }},
        {{"-q", "in.bmp"}, [](Options& o) { o.Quiet = true; }},
        {{"--quiet", "in.bmp"}, [](Options& o) { o.Quiet = true; }},
        // Bundled flags, and a value option ending the bundle.
        {{"-rq", "in.bmp"}, [](Options& o) { o.Rle = o.Quiet = true; }},
        {{"-rql8", "in.bmp"}, [](Options& o) { o.Rle = o.Quiet = true, o.Levels = 8, o.LevelsGiven = true; }},
        // The last of a repeated option counts.
        {{"-l", "2", "-l", "8", "in.bmp"}, [](Options& o) { o.Levels = 8, o.LevelsGiven = true; }},
        // Options after the inputs, and "--" ending the options.
        {{"in.bmp", "-q"}, [](Options& o) { o.Quiet = true; }},
        {{"--", "-q"}, [](Options& o) { o.Inputs = {"-q"}; }},
        {{"a.bmp", "b.png", "-o", "dir"},
         [](Options& o) {
             // With several inputs the output is still kept as typed. The parser stores "dir"
             // without asking whether such a folder exists.
             o.Inputs = {"a.bmp", "b.png"}, o.Output = "dir";
         }},
        {{"--unpack", "-l", "2", "--width", "240", "--height=128", "x.bin"},
         [](Options& o) {
             // Unpacking needs the level count, width and height from the user; leaving out one of
             // the three is refused below. 240 and 128 are the largest sizes accepted.
             o.Inputs = {"x.bin"}, o.Unpack = true, o.Levels = 2, o.LevelsGiven = true, o.Width = 240,
             o.Height = 128;
         }},
        {{"-f", "c", "in.bmp"}, [](Options& o) { o.Format = OutputFormat::C; }},
        {{"--symbol", "logo", "in.bmp"}, [](Options& o) { o.Symbol = "logo"; }},
        {{"--symbol=_Logo_2", "in.bmp"}, [](Options& o) { o.Symbol = "_Logo_2"; }},
        {{"--final-newline", "in.bmp"}, [](Options& o) { o.FinalNewline = true; }},
        {{"--invert", "in.bmp"}, [](Options& o) { o.Invert = true; }},
        {{"--bit-order", "lsb", "in.bmp"}, [](Options& o) { o.Layout.Order = BitOrder::LsbFirst; }},
        {{"--bit-order=msb", "in.bmp"}, [](Options& o) { o.Layout.Order = BitOrder::MsbFirst; }},
        {{"--row-pad", "in.bmp"}, [](Options& o) { o.Layout.RowPad = true; }},
        {{"--crop", "0,0,1,1", "in.bmp"},
         [](Options& o) {
             // The smallest crop: X and Y may be 0, but W and H start at 1.
             o.Crop = CropRect{0, 0, 1, 1};
         }},
        // Without --fit only the crop's first 240 x 128 are kept, so a wide crop is fine.
        {{"--crop", "5760,0,99999,99999", "in.bmp"},
         [](Options& o) {
             o.Crop = CropRect{5760, 0, 99999, 99999};
         }},
        {{"--crop=100,40,240,128", "--fit", "in.bmp"},
         [](Options& o) {
             // --crop and --fit may be combined, and both end up in the options. Neither cancels
             // the other.
             o.Crop = CropRect{100, 40, 240, 128}, o.Fit = true;
         }},
        // No bound on where a crop lies: only the rows it takes are decoded.
        {{"--crop", "50000,40000,99999,99999", "--fit", "in.bmp"},
         [](Options& o) {
             o.Crop = CropRect{50000, 40000, 99999, 99999}, o.Fit = true;
         }},
        {{"--fill", "in.bmp"}, [](Options& o) { o.Fill = true; }},
        {{"--screen", "96x64", "in.bmp"},
         [](Options& o) {
             // The size is stored as width, then height, the order in which it is typed.
             o.Screen = ScreenSize{96, 64};
         }},
        {{"--screen=1X1", "--fit", "in.bmp"},
         [](Options& o) {
             // A capital X separates the numbers as well, and 1 is the lower bound both ways. The
             // case after this one gives 240x128 and expects only Fill to change, because that
             // size is the default.
             o.Screen = ScreenSize{1, 1}, o.Fit = true;
         }},
        {{"--screen", "240x128", "--fill", "in.bmp"}, [](Options& o) { o.Fill = true; }},
        {{"-f", "c", "--final-newline", "in.bmp"},
         [](Options& o) { o.Format = OutputFormat::C, o.FinalNewline = true; }},
        {{"--unpack", "-l", "4", "--width", "10", "--height", "2", "--row-pad", "--bit-order", "lsb",
          "x.bin"},
         [](Options& o) {
             // --row-pad and --bit-order stay allowed with --unpack, unlike --invert or --format.
             // The braces fill Layout in the order bit order, row padding.
             o.Inputs = {"x.bin"}, o.Unpack = true, o.Levels = 4, o.LevelsGiven = true, o.Width = 10,
             o.Height = 2, o.Layout = {BitOrder::LsbFirst, true};
         }},
        {{"--unpack", "-r", "-l8", "--width", "1", "--height", "1", "-o", "p.bmp", "x.bin"},
         [](Options& o) {
             // -r is also accepted with --unpack. The attached "-l8" counts as giving the levels,
             // and 1 x 1 is the smallest size allowed.
             o.Inputs = {"x.bin"}, o.Unpack = o.Rle = true, o.Levels = 8, o.LevelsGiven = true, o.Width = 1,
             o.Height = 1, o.Output = "p.bmp";
         }},
    };
    for (const auto& c : cases) {
        const ParseResult result = ParseArguments(c.Args);
        // The input "in.bmp" is only the starting point. A case with other inputs replaces the
        // list in its Expect function.
        Options expected = Defaults({"in.bmp"});
        c.Expect(expected);
        // ASSERT and not EXPECT: after a refusal the std::get<Options> below would throw. The
        // streamed text is evaluated only on failure, which is when the variant does hold a
        // UsageError.
        ASSERT_TRUE(std::holds_alternative<Options>(result))
            << c.Args.front() << ": " << std::get<UsageError>(result).Message;
        // front() needs at least one argument, which holds for each accepted case. A new case with
        // an empty list would break this line.
        EXPECT_EQ(std::get<Options>(result), expected) << "arguments starting " << c.Args.front();
    }
}

// None of these lists has an input file, which would otherwise be refused with "no input file".
// Success therefore shows that --help and --version skip that final check.
TEST(ParseArguments, HelpAndVersionWinOverWhatFollows) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"--help", "--levels", "3"}}) {
        // The second list carries another option after --help, and the result must still be an
        // Options with Help set.
        const auto result = ParseArguments(args);
        ASSERT_TRUE(std::holds_alternative<Options>(result));
        EXPECT_TRUE(std::get<Options>(result).Help);
    }
    const auto result = Parse({"--version"});
    ASSERT_TRUE(std::holds_alternative<Options>(result));
    EXPECT_TRUE(std::get<Options>(result).Version);
    // Looks for one option name only, so the wording of the help can change without touching this
    // test.
    EXPECT_NE(HelpText().find("--unpack"), std::string::npos);
}

// One refused argument list with its complete message. The text is compared whole, so rewording a
// message in the parser means changing it here too.
struct BadCase {
    std::vector<std::string> Args;
    std::string Message;
};

// Covers three kinds of refusal: a malformed option or value, values that disagree with each
// other, and options that have no meaning together. Control characters are shown escaped in the
// messages, a line feed as \n and an escape as \x1b, so the message stays on one line and can't
// steer the terminal. In "--lev\nels=4" the name ends at the "=", so the value isn't quoted.
TEST(ParseArguments, RefusesBadUsageWithOneLineSayingWhy) {
    // In a bundle only the unknown letter is named: "-rx" reports '-x'. Limits are tested just
    // outside, as with 1 and 9 for levels 2 to 8, or 79 and 201 for contrast 80 to 200. The
    // highest code follows from the layers: 3 levels take 2 layers, so codes run from 0 to 3 and 4
    // is refused, while 2 levels take 1 layer and allow only 0 and 1. Shades must fall strictly,
    // so 128,128 is refused like a rising list.
    const BadCase cases[] = {
        {{}, "no input file"},
        {{"-q"}, "no input file"},
        {{"--frobnicate", "in.bmp"}, "unknown option '--frobnicate'"},
        {{"-x", "in.bmp"}, "unknown option '-x'"},
        {{"--lev\nels=4", "in.bmp"}, "unknown option '--lev\\nels'"},
        {{"--\x1b[2J", "in.bmp"}, "unknown option '--\\x1b[2J'"},
        {{"-rx", "in.bmp"}, "unknown option '-x'"},
        {{"in.bmp", "-o"}, "option '-o' needs a value"},
        {{"in.bmp", "--levels"}, "option '--levels' needs a value"},
        {{"--rle=yes", "in.bmp"}, "option '--rle' takes no value"},
        {{"-o", "", "in.bmp"}, "invalid output '': give a file or folder name, or - for standard output"},
        {{"-f", "txt", "in.bmp"}, "invalid format 'txt': use asm, clip, bin or c"},
        {{"--dither", "fs", "in.bmp"},
         "invalid dither 'fs': use none, ordered, floyd-steinberg, atkinson or dbs"},
        {{"--dither=DBS", "in.bmp"},
         "invalid dither 'DBS': use none, ordered, floyd-steinberg, atkinson or dbs"},
        {{"--dither", "", "in.bmp"},
         "invalid dither '': use none, ordered, floyd-steinberg, atkinson or dbs"},
        {{"in.bmp", "--dither"}, "option '--dither' needs a value"},
        {{"--unpack", "-l", "2", "--width", "8", "--height", "1", "--dither", "dbs", "x.bin"},
         "--dither has no meaning with --unpack"},
        {{"-f", "ASM", "in.bmp"}, "invalid format 'ASM': use asm, clip, bin or c"},
        {{"-l", "1", "in.bmp"}, "invalid levels '1': use a whole number from 2 to 8"},
        {{"-l", "9", "in.bmp"}, "invalid levels '9': use a whole number from 2 to 8"},
        {{"-l", "16", "in.bmp"}, "invalid levels '16': use a whole number from 2 to 8"},
        {{"-l", "4.0", "in.bmp"}, "invalid levels '4.0': use a whole number from 2 to 8"},
        {{"-l", "", "in.bmp"}, "invalid levels '': use a whole number from 2 to 8"},
        {{"--shades", "255", "in.bmp"},
         "invalid shades '255': use 2 to 8 grays from 0 to 255 separated by commas, white first, e.g. "
         "255,176,96,0"},
        {{"--shades", "255,,0", "in.bmp"},
         "invalid shades '255,,0': use 2 to 8 grays from 0 to 255 separated by commas, white first, e.g. "
         "255,176,96,0"},
        {{"--shades", "255,256,0", "in.bmp"},
         "invalid shades '255,256,0': use 2 to 8 grays from 0 to 255 separated by commas, white first, "
         "e.g. 255,176,96,0"},
        {{"--shades", "255,200,180,160,140,120,100,80,0", "in.bmp"},
         "invalid shades '255,200,180,160,140,120,100,80,0': use 2 to 8 grays from 0 to 255 separated by "
         "commas, white first, e.g. 255,176,96,0"},
        {{"--shades", "0,128,255", "in.bmp"},
         "invalid shades '0,128,255': each gray must be darker than the one before it"},
        {{"--shades", "255,128,128,0", "in.bmp"},
         "invalid shades '255,128,128,0': each gray must be darker than the one before it"},
        {{"-l", "4", "--shades", "255,128,0", "in.bmp"}, "--shades 255,128,0 gives 3 grays for 4 levels"},
        {{"--codes", "1,8", "in.bmp"},
         "invalid codes '1,8': use 2 to 8 whole numbers from 0 to 7 separated by commas, one a level, white "
         "first, e.g. 1,2,3"},
        {{"-l", "3", "--codes", "1,2", "in.bmp"}, "--codes 1,2 gives 2 codes for 3 levels"},
        {{"-l", "3", "--codes", "1,2,4", "in.bmp"},
         "--codes 1,2,4: code 4 does not fit the 2 layers of 3 levels (0 to 3)"},
        {{"--codes", "1,2", "in.bmp"}, "--codes 1,2: code 2 does not fit the 1 layer of 2 levels (0 to 1)"},
        {{"-l", "3", "--codes", "1,3,1", "in.bmp"}, "--codes 1,3,1: code 1 is given to levels 0 and 2"},
        {{"--gray", "4-level", "in.bmp"}, "invalid gray '4-level': use 3-level, 7-level or 8-level"},
        {{"--gray", "7-level", "-l", "8", "in.bmp"}, "--gray 7-level has 7 levels, not the 8 of --levels"},
        {{"-b", "256", "in.bmp"}, "invalid brightness '256': use a whole number from -255 to 255"},
        {{"-b", "-256", "in.bmp"}, "invalid brightness '-256': use a whole number from -255 to 255"},
        {{"-b", "12x", "in.bmp"}, "invalid brightness '12x': use a whole number from -255 to 255"},
        {{"-b", "", "in.bmp"}, "invalid brightness '': use a whole number from -255 to 255"},
        {{"-b", " 5", "in.bmp"}, "invalid brightness ' 5': use a whole number from -255 to 255"},
        {{"-b", "+-5", "in.bmp"}, "invalid brightness '+-5': use a whole number from -255 to 255"},
        {{"-b", "99999999999", "in.bmp"},
         "invalid brightness '99999999999': use a whole number from -255 to 255"},
        {{"-c", "79", "in.bmp"}, "invalid contrast '79': use a whole number from 80 to 200"},
        {{"-c", "201", "in.bmp"}, "invalid contrast '201': use a whole number from 80 to 200"},
        {{"--contrast=0x64", "in.bmp"}, "invalid contrast '0x64': use a whole number from 80 to 200"},
        {{"-d", "6502", "in.bmp"}, "invalid dialect '6502': use z80 or 68k"},
        {{"--preview", "p.jpg", "in.bmp"},
         "invalid preview 'p.jpg': give a file name ending in .png or .bmp"},
        {{"--preview", ".png", "in.bmp"}, "invalid preview '.png': give a file name ending in .png or .bmp"},
        {{"", "in.bmp"}, "invalid input '': give a file name"},
        {{"-"}, "input '-' (standard input) needs --output and no other input"},
        {{"-o", "out/", "-", "b.bmp"}, "input '-' (standard input) needs --output and no other input"},
        {{"-o", "x.asm", "-", "-"}, "input '-' (standard input) can be read only once"},
        {{"--unpack", "-l", "2", "--width", "8", "--height", "8", "-o", "x.png", "-"},
         "--unpack reads files, not standard input"},
        {{"-o", "-", "a.bmp", "b.bmp"}, "output '-' (standard output) takes a single input"},
        {{"--preview", "p.png", "a.bmp", "b.bmp"}, "--preview takes a single input"},
        {{"--width", "8", "in.bmp"}, "--width and --height are only used with --unpack"},
        {{"--height", "8", "in.bmp"}, "--width and --height are only used with --unpack"},
        {{"--unpack", "--width", "8", "--height", "8", "x.bin"}, "--unpack needs --levels"},
        {{"--unpack", "-l", "2", "--height", "8", "x.bin"}, "--unpack needs --width"},
        {{"--unpack", "-l", "2", "--width", "8", "x.bin"}, "--unpack needs --height"},
        {{"--unpack", "-l2", "--width", "0", "--height", "8", "x.bin"},
         "invalid width '0': use a whole number from 1 to 240"},
        {{"--unpack", "-l2", "--width", "241", "--height", "8", "x.bin"},
         "invalid width '241': use a whole number from 1 to 240"},
        {{"--unpack", "-l2", "--width", "8", "--height", "129", "x.bin"},
         "invalid height '129': use a whole number from 1 to 128"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "-c", "90", "x.bin"},
         "--contrast has no meaning with --unpack"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "--verify", "x.bin"},
         "--verify has no meaning with --unpack"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "-f", "bin", "x.bin"},
         "--format has no meaning with --unpack"},
        {{"--symbol", "9lives", "in.bmp"},
         "invalid symbol '9lives': use a letter or _ followed by letters, digits or _ (at most 64 "
         "characters)"},
        {{"--symbol", "a-b", "in.bmp"},
         "invalid symbol 'a-b': use a letter or _ followed by letters, digits or _ (at most 64 characters)"},
        {{"--symbol=", "in.bmp"},
         "invalid symbol '': use a letter or _ followed by letters, digits or _ (at most 64 characters)"},
        {{"--bit-order", "MSB", "in.bmp"}, "invalid bit order 'MSB': use msb or lsb"},
        {{"--crop", "1,2,3", "in.bmp"},
         "invalid crop '1,2,3': use X,Y,W,H, whole numbers with X and Y from 0 "
         "and W and H from 1, up to 1000000"},
        {{"--crop", "1,2,3,4,5", "in.bmp"},
         "invalid crop '1,2,3,4,5': use X,Y,W,H, whole numbers with X and Y "
         "from 0 and W and H from 1, up to 1000000"},
        {{"--crop", "0,0,0,4", "in.bmp"},
         "invalid crop '0,0,0,4': use X,Y,W,H, whole numbers with X and Y from 0 "
         "and W and H from 1, up to 1000000"},
        {{"--crop", "-1,0,4,4", "in.bmp"},
         "invalid crop '-1,0,4,4': use X,Y,W,H, whole numbers with X and Y from "
         "0 and W and H from 1, up to 1000000"},
        {{"--crop", "0, 0,4,4", "in.bmp"},
         "invalid crop '0, 0,4,4': use X,Y,W,H, whole numbers with X and Y from "
         "0 and W and H from 1, up to 1000000"},
        {{"--crop", "+1,0,4,4", "in.bmp"},
         "invalid crop '+1,0,4,4': use X,Y,W,H, whole numbers with X and Y from "
         "0 and W and H from 1, up to 1000000"},
        {{"--crop", "0,0,4,1000001", "in.bmp"},
         "invalid crop '0,0,4,1000001': use X,Y,W,H, whole numbers with X "
         "and Y from 0 and W and H from 1, up to 1000000"},
        {{"-f", "bin", "--symbol", "pic", "in.bmp"},
         "--symbol has no meaning with --format bin: binary data has no labels"},
        {{"--final-newline", "-f", "bin", "in.bmp"}, "--final-newline has no meaning with --format bin"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "--symbol", "a", "x.bin"},
         "--symbol has no meaning with --unpack"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "--invert", "x.bin"},
         "--invert has no meaning with --unpack"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "--crop", "0,0,1,1", "x.bin"},
         "--crop has no meaning with --unpack"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "--fit", "x.bin"},
         "--fit has no meaning with --unpack"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "--final-newline", "x.bin"},
         "--final-newline has no meaning with --unpack"},
        {{"--screen", "0x64", "in.bmp"},
         "invalid screen size '0x64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "241x64", "in.bmp"},
         "invalid screen size '241x64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "96x0", "in.bmp"},
         "invalid screen size '96x0': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "96x129", "in.bmp"},
         "invalid screen size '96x129': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "96", "in.bmp"},
         "invalid screen size '96': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "x64", "in.bmp"},
         "invalid screen size 'x64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "96x", "in.bmp"},
         "invalid screen size '96x': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "96x64x1", "in.bmp"},
         "invalid screen size '96x64x1': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "+96x64", "in.bmp"},
         "invalid screen size '+96x64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "96x+64", "in.bmp"},
         "invalid screen size '96x+64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "-1x64", "in.bmp"},
         "invalid screen size '-1x64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "96 x64", "in.bmp"},
         "invalid screen size '96 x64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--screen", "a96x64", "in.bmp"},
         "invalid screen size 'a96x64': use WxH, W from 1 to 240 and H from 1 to 128, e.g. 96x64"},
        {{"--sprite", "16x16", "--fill", "in.bmp"},
         "--fill has no meaning with --sprite: the whole sheet is cut"},
        {{"--sprite", "16x16", "--screen", "96x64", "in.bmp"},
         "--screen has no meaning with --sprite: the whole sheet is cut"},
        {{"--fit", "--fill", "in.bmp"},
         "--fit and --fill can't be used together: --fit shows the whole picture, --fill covers the screen"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "--fill", "x.bin"},
         "--fill has no meaning with --unpack"},
        {{"--unpack", "-l2", "--width", "8", "--height", "8", "--screen", "96x64", "x.bin"},
         "--screen has no meaning with --unpack"},
    };
    for (const auto& c : cases) {
        const ParseResult result = ParseArguments(c.Args);
        // Prints the expected message and not the first argument as above, because the first case
        // has no arguments at all and front() would be invalid on it.
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.Message;
        // An exact match also fixes which problem is reported when a list has several. For
        // "--unpack" with only --levels and --height given, for instance, the missing width is
        // what the user reads.
        EXPECT_EQ(std::get<UsageError>(result).Message, c.Message);
    }
}

// Expansion works on the raw list before any option is understood, so its results are plain
// strings in order. The test first checks that list, then the errors, and last that the parser
// accepts what came out.
TEST(ArgumentFiles, HoldOneArgumentALineWithComments) {
    // The contents mix the cases that matter: a carriage return before the line feed, leading
    // blanks, an empty line, whole-line and trailing comments, a nested file and a file that names
    // itself.
    const std::map<std::string, std::string> files = {
        {"settings", "# logo settings\n--levels=4\r\n  --symbol\n  logo   # the labels' stem\n\n-r\n@more\n"},
        {"more", "--invert\n#--fit\nname with blanks.png\nhash#inside.png\n"},
        {"loop", "@loop\n"},
    };
    // Stands in for reading from disk. An empty optional tells the expansion that the file can't
    // be read, which is different from a file with no content.
    const ArgumentFileReader reader = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = files.find(name);
        // The second branch spells out std::optional<std::string>, since std::nullopt and a plain
        // string have no common type for the conditional.
        return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    using Expanded = std::variant<std::vector<std::string>, UsageError>;
    // The list is taken by value so that the calls below can pass braces directly.
    const auto expand = [&](std::vector<std::string> args) { return ExpandArgumentFiles(args, reader); };
    // The contents take the place of the @ argument: "-q" stays in front and "in.bmp" behind, and
    // the lines of "more" stand where "@more" was. Blanks and the carriage return around a line
    // are removed, but blanks inside it don't split it, so "name with blanks.png" is one argument.
    // A # starts a comment at the beginning of a line or after a blank, hence "logo   # ..." gives
    // "logo" while "hash#inside.png" stays whole.
    EXPECT_EQ(expand({"-q", "@settings", "in.bmp"}),
              Expanded(std::vector<std::string>{"-q", "--levels=4", "--symbol", "logo", "-r", "--invert",
                                                "name with blanks.png", "hash#inside.png", "in.bmp"}));
    // After "--" (given or read from a file) an @ name is a plain input.
    EXPECT_EQ(expand({"--", "@settings"}), Expanded(std::vector<std::string>{"--", "@settings"}));
    // Without an @ argument the list comes back unchanged.
    EXPECT_EQ(expand({"a.bmp"}), Expanded(std::vector<std::string>{"a.bmp"}));
    // The reader's empty optional becomes a usage error, which quotes the name without its @.
    EXPECT_EQ(expand({"@missing"}), Expanded(UsageError{"can't read argument file 'missing'"}));
    // A lone @ leaves an empty name, and this gets its own message instead of the one for an
    // unreadable file.
    EXPECT_EQ(expand({"@"}), Expanded(UsageError{"invalid argument file '': give a file name after @"}));
    // The file includes itself, so only the depth limit ends the expansion. Nothing tracks which
    // files are open as far as the message shows: it speaks of depth, not of a cycle.
    EXPECT_EQ(expand({"@loop"}), Expanded(UsageError{"argument file 'loop' is nested more than 8 deep"}));
    // What a file holds is parsed like the command line.
    const auto args = std::get<std::vector<std::string>>(expand({"@settings", "in.bmp"}));
    // The arguments here hold three inputs: the two names from "more" and "in.bmp". No --output is
    // given, and several inputs are fine without one.
    const ParseResult parsed = ParseArguments(args);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    // The option and its value stood on separate lines of the file, so this shows that they join
    // up again as they would on the command line.
    EXPECT_EQ(std::get<Options>(parsed).Symbol, "logo");
    // --invert comes from the nested file, so options two files deep reach the parser too.
    EXPECT_TRUE(std::get<Options>(parsed).Invert);
}

// The two directions are not inverses of each other: several formats can share an extension, and
// an extension doesn't have to select its format.
TEST(OutputNaming, FormatFollowsTheOutputNameAndExtensionsFollowTheFormat) {
    EXPECT_EQ(DefaultFormatFor("x.bin"), OutputFormat::Bin);
    // The case of the extension doesn't matter.
    EXPECT_EQ(DefaultFormatFor("X.BIN"), OutputFormat::Bin);
    EXPECT_EQ(DefaultFormatFor("x.asm"), OutputFormat::Asm);
    // Only the last extension counts, so a ".bin" in the middle of the name doesn't select binary.
    EXPECT_EQ(DefaultFormatFor("x.bin.txt"), OutputFormat::Asm);
    // Standard output has no extension and gets the assembler text.
    EXPECT_EQ(DefaultFormatFor("-"), OutputFormat::Asm);
    EXPECT_EQ(ExtensionFor(OutputFormat::Asm), ".asm");
    // Clip text shares ".asm" with the Asm format, so a name ending in .asm can't tell the two
    // apart; DefaultFormatFor settles on Asm.
    EXPECT_EQ(ExtensionFor(OutputFormat::Clip), ".asm");
    EXPECT_EQ(ExtensionFor(OutputFormat::Bin), ".bin");
    EXPECT_EQ(ExtensionFor(OutputFormat::C), ".c");
    EXPECT_EQ(DefaultFormatFor("x.c"), OutputFormat::Asm) << "C only when asked for, as before";
    // Picture types ignore the case of the extension as well, which is why "p.PNG" passes as a
    // preview name above.
    EXPECT_EQ(PictureTypeFor("a.Png"), PictureFileType::Png);
    EXPECT_EQ(PictureTypeFor("a.bmp"), PictureFileType::Bmp);
    // An extension other than the supported ones gives an empty optional rather than a default
    // type, unlike DefaultFormatFor, which falls back to Asm.
    EXPECT_EQ(PictureTypeFor("a.gif"), std::nullopt);
}

} // namespace
} // namespace dithora::cli
