// Batches run on threads and committed in chunks: the results come in input order, made once each,
// and a batch writes and prints exactly what converting its pictures one at a time does; every file
// it reports written is there, complete, and a failing picture leaves nothing of itself.

#include "cli/driver.h"
#include "cli/options.h"
#include "cli/ordered_pool.h"
#include "cli_test_support.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace dithora::test {
namespace {

using Batch = FolderTest;

TEST(OrderedPool, HandsEveryResultOnceInIndexOrder) {
    struct Case {
        std::size_t Count;
        std::size_t Threads;
        std::size_t Ahead;
    };
    const Case cases[] = {{0, 3, 4}, {1, 0, 1}, {1, 4, 8}, {50, 0, 4}, {50, 1, 1}, {200, 2, 3}, {200, 4, 64}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> made(c.Count);
        std::atomic<std::size_t> madeCount{0};
        std::atomic<std::size_t> takenCount{0};
        std::atomic<bool> tooFarAhead{false};
        std::atomic<bool> badWorker{false};
        {
            cli::OrderedPool<std::size_t> pool(c.Count, c.Threads, c.Ahead,
                                               [&](std::size_t index, std::size_t worker) {
                                                   ++made[index];
                                                   if (worker >= std::max<std::size_t>(c.Threads, 1)) {
                                                       badWorker = true;
                                                   }
                                                   // Made but not taken, this one included.
                                                   if (++madeCount - takenCount > c.Ahead) {
                                                       tooFarAhead = true;
                                                   }
                                                   return index * 7 + 1;
                                               });
            for (std::size_t i = 0; i < c.Count; ++i) {
                EXPECT_TRUE(pool.WaitNext(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
                ++takenCount;
                ASSERT_EQ(pool.TakeNext(), i * 7 + 1) << c.Count << " " << c.Threads;
            }
        }
        for (std::size_t i = 0; i < c.Count; ++i) {
            EXPECT_EQ(made[i], 1) << i << " of " << c.Count << ", " << c.Threads << " threads";
        }
        EXPECT_FALSE(tooFarAhead) << c.Count << " " << c.Threads << " " << c.Ahead;
        EXPECT_FALSE(badWorker);
    }
    // A pool dropped with results not taken stops its workers.
    std::atomic<int> started{0};
    {
        cli::OrderedPool<int> pool(1000, 2, 4, [&](std::size_t, std::size_t) { return ++started; });
        EXPECT_GE(pool.TakeNext(), 1);
    }
    EXPECT_LE(started, 1 + 4 + 2);
}

// What a batch printed and wrote.
struct BatchRun {
    int Status = -1;
    std::string Err;
    std::map<std::string, std::string> Files; // what the output folder holds, by name; folders as "/"
};

std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            contents[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else {
            contents[name] = entry.is_directory() ? "/" : ReadFile(entry.path());
        }
    }
    return contents;
}

// Inputs p000.bmp ... of several sizes, so that outputs swapped between pictures would show; among
// them a missing input, a file that is no picture, an output that is a folder (refused before
// anything is written) and an output that links to /dev/full (failing at the commit).
class MixedBatch {
public:
    MixedBatch(const fs::path& dir, int count) : dir_(dir) {
        for (int i = 0; i < count; ++i) {
            std::string name = "p";
            name += std::to_string(1000 + i).substr(1);
            Inputs.push_back((dir / (name + ".bmp")).string());
            Names.push_back(name);
            if (i % 13 == 5) {
                continue; // missing
            }
            if (i % 17 == 3) {
                WriteFile(Inputs.back(), std::string("not a picture"));
            } else {
                WriteBmp(Inputs.back(), MixedPicture(8 + i % 37, 2 + i % 11));
            }
        }
    }

    // An empty output folder, but for the outputs that fail.
    void ResetOutput() const {
        fs::remove_all(dir_ / "out");
        fs::create_directory(dir_ / "out");
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (i % 19 == 7) {
                fs::create_directory(dir_ / "out" / (Names[i] + ".asm"));
            } else if (i % 23 == 11) {
                fs::create_symlink("/dev/full", dir_ / "out" / (Names[i] + ".asm"));
            }
        }
    }

    BatchRun Run(const std::vector<std::string>& flags, const cli::BatchSettings& settings,
                 bool terminal = false) const {
        ResetOutput();
        std::vector<std::string> args = flags;
        args.insert(args.end(), {"-o", (dir_ / "out").string()});
        args.insert(args.end(), Inputs.begin(), Inputs.end());
        const cli::ParseResult parsed = cli::ParseArguments(args);
        const auto* options = std::get_if<cli::Options>(&parsed);
        EXPECT_NE(options, nullptr);
        cli::StringOutput out;
        cli::StringOutput err;
        cli::DriverStreams streams{out, err, terminal};
        BatchRun run;
        run.Status = options != nullptr ? cli::RunConverter(*options, streams, settings) : -1;
        EXPECT_EQ(out.Text(), "");
        run.Err = err.Text();
        run.Files = FolderContents(dir_ / "out");
        return run;
    }

    std::vector<std::string> Inputs;
    std::vector<std::string> Names;

private:
    fs::path dir_;
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// text with every from replaced by to.
std::string WithEvery(const std::string& text, const std::string& from, const std::string& to) {
    std::string result;
    std::size_t done = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, done)) {
        result.append(text, done, at - done).append(to);
        done = at + from.size();
    }
    return result.append(text, done, std::string::npos);
}

// What a converter run in this process prints on a single input, and the bytes it writes to output.
std::pair<std::string, std::string> RunSingle(std::vector<std::string> args, const std::string& input,
                                              const fs::path& output) {
    args.insert(args.end(), {"-o", output.string(), input});
    const cli::ParseResult parsed = cli::ParseArguments(args);
    cli::StringOutput out;
    cli::StringOutput err;
    cli::DriverStreams streams{out, err, false};
    cli::RunConverter(std::get<cli::Options>(parsed), streams);
    return {err.Text(), ReadFile(output)};
}

// Threads, chunks of any size and commits forced early by the delay change nothing a batch prints or
// writes, on a terminal or not. The one-at-a-time run shows what that is: a line per input in input
// order, the one a single conversion of that input prints; every file reported written holds what a
// single conversion writes; a failed picture leaves no file, and no temporary file is left.
TEST_F(Batch, ThreadsAndChunksChangeNothingPrintedOrWritten) {
    const MixedBatch batch(Dir, 150);
    const auto fails = [](std::size_t i) {
        return i % 13 == 5 || i % 17 == 3 || i % 19 == 7 || i % 23 == 11;
    };
    const auto blocked = [](std::size_t i) { return i % 19 == 7 || i % 23 == 11; };
    for (const std::vector<std::string>& flags :
         {std::vector<std::string>{"-l", "4"},
          std::vector<std::string>{"-q", "-l", "8", "--dither", "floyd-steinberg"}}) {
        const BatchRun reference = batch.Run(flags, cli::OneAtATime);
        EXPECT_EQ(reference.Status, cli::ExitFailure);
        const bool quiet = flags.front() == "-q";
        const std::vector<std::string> lines = LinesOf(reference.Err);
        std::size_t line = 0;
        std::size_t failed = 0;
        std::size_t blockers = 0;
        for (std::size_t i = 0; i < batch.Names.size(); ++i) {
            const std::string name = batch.Names[i] + ".asm";
            failed += fails(i) ? 1 : 0;
            blockers += blocked(i) ? 1 : 0;
            if (fails(i) || !quiet) {
                ASSERT_LT(line, lines.size()) << reference.Err;
                EXPECT_NE(lines[line].find(batch.Names[i]), std::string::npos) << i << ": " << lines[line];
                EXPECT_EQ(lines[line].starts_with("The file has been successfully exported at "), !fails(i))
                    << lines[line];
                ++line;
            }
            if (blocked(i)) {
                EXPECT_EQ(reference.Files.at(name), i % 19 == 7 ? "/" : "-> /dev/full");
                continue;
            }
            EXPECT_EQ(reference.Files.contains(name), !fails(i)) << name;
            if (!fails(i)) {
                const auto [single, bytes] = RunSingle(flags, batch.Inputs[i], Dir / "single.asm");
                EXPECT_EQ(reference.Files.at(name), bytes) << name;
                if (!quiet) {
                    const std::string shown = lines[line - 1];
                    EXPECT_EQ(shown + "\n", WithEvery(single, (Dir / "single.asm").string(),
                                                      (Dir / "out" / name).string()));
                }
            }
        }
        EXPECT_EQ(lines.size(), line + (quiet ? 0 : 1)) << reference.Err;
        if (!quiet) {
            EXPECT_EQ(lines.back(), cli::BatchSummary(batch.Names.size() - failed, failed, false));
        }
        EXPECT_EQ(reference.Files.size(), batch.Names.size() - failed + blockers);

        const cli::BatchSettings variants[] = {
            {},
            {4, 7, std::chrono::milliseconds{200}, false},
            {2, 1, std::chrono::milliseconds{200}, false},
            {4, 64, std::chrono::milliseconds{0}, false},
            {3, 10, std::chrono::milliseconds{200}, true},
        };
        for (const cli::BatchSettings& settings : variants) {
            const BatchRun run = batch.Run(flags, settings);
            EXPECT_EQ(run.Status, reference.Status);
            EXPECT_EQ(run.Err, reference.Err) << settings.MostThreads << " " << settings.PicturesPerCommit;
            EXPECT_TRUE(run.Files == reference.Files)
                << settings.MostThreads << " " << settings.PicturesPerCommit;
        }
        // A terminal's progress lines come byte for byte as one at a time shows them.
        const BatchRun shown = batch.Run(flags, cli::OneAtATime, true);
        EXPECT_EQ(shown.Err.find("\r[150/150] ") != std::string::npos, !quiet);
        EXPECT_EQ(batch.Run(flags, {}, true).Err, shown.Err);
    }
}

// Among a long batch's outputs, the first one in input order that another before it also names is the
// usage error, with the first of those before it; then the first input that an output would replace.
TEST_F(Batch, TheFirstClashInInputOrderIsReported) {
    fs::create_directories(Dir / "one");
    fs::create_directories(Dir / "two");
    fs::create_directories(Dir / "out");
    std::vector<std::string> inputs;
    for (int i = 0; i < 300; ++i) {
        inputs.push_back("one/p" + std::to_string(i) + ".bmp");
    }
    // two/p70.bmp and two/p250.bmp meet one/p70.bmp and one/p250.bmp; two/p70 comes first in the
    // batch, though its output's name sorts after the other's.
    inputs.insert(inputs.begin() + 280, "two/p70.bmp");
    inputs.push_back("two/p250.bmp");
    struct Case {
        std::vector<std::string> Extra;
        std::string Reason;
    };
    const Case cases[] = {
        {{"-o", "out"}, "inputs one/p70.bmp and two/p70.bmp would both be written to " + Path("out/p70.asm")},
        // Into the inputs' own folder, a .asm input is replaced by its own export; the first such is told.
        {{"-o", "one", "-f", "asm"}, "the output would replace the input one/p3.asm"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Extra;
        if (c.Reason.find("replace") != std::string::npos) {
            args.insert(args.end(), {"one/p1.bmp", "one/p2.bmp", "one/p3.asm", "one/p4.asm"});
            WriteFile(Dir / "one" / "p3.asm", std::string("x"));
            WriteFile(Dir / "one" / "p4.asm", std::string("x"));
        } else {
            args.insert(args.end(), inputs.begin(), inputs.end());
        }
        const RunResult run = RunConvert(args, {Dir, {}});
        EXPECT_EQ(run.Status, cli::ExitUsage);
        EXPECT_EQ(run.Err,
                  "dithora-convert: " + c.Reason + "\nTry 'dithora-convert --help' for more information.\n");
    }
}

// Messages as they are printed, for a test to wait on from another thread.
class WatchedText : public cli::OutputStream {
public:
    // Whether text has turned up by the deadline.
    bool WaitFor(const std::string& text, std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return text_.find(text) != std::string::npos; });
    }
    std::string Text() {
        const std::lock_guard lock(mutex_);
        return text_;
    }

    bool Write(std::string_view bytes) override {
        {
            const std::lock_guard lock(mutex_);
            text_ += bytes;
        }
        changed_.notify_all();
        return true;
    }
    bool Flush() override { return true; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
};

// A pipe among the inputs is read in its turn, once the messages before it are out, however long the
// batch may wait to commit: its writer may be waiting for them.
TEST_F(Batch, APipeIsReadAfterTheMessagesBeforeIt) {
    fs::create_directories(Dir / "out");
    WriteBmp(Dir / "a.bmp", MixedPicture(16, 4));
    WriteBmp(Dir / "c.bmp", MixedPicture(24, 4));
    ASSERT_EQ(::mkfifo(Path("b.bmp").c_str(), 0600), 0);
    cli::Options options;
    options.Output = Path("out");
    options.Inputs = {Path("a.bmp"), Path("b.bmp"), Path("c.bmp")};
    WatchedText watched;
    cli::StringOutput out;
    cli::DriverStreams streams{out, watched, false};
    int status = -1;
    std::thread batch([&] {
        status = cli::RunConverter(options, streams, {4, 64, std::chrono::hours{1}, false});
    });
    const bool first = watched.WaitFor(Path("out/a.asm"), std::chrono::seconds{20});
    WriteFile(Dir / "b.bmp", EncodeBmp(MixedPicture(8, 4))); // opening the pipe lets the batch go on
    batch.join();
    EXPECT_TRUE(first) << "the batch read the pipe before reporting what came before it";
    EXPECT_EQ(status, cli::ExitSuccess) << watched.Text();
    const std::vector<std::string> lines = LinesOf(watched.Text());
    ASSERT_EQ(lines.size(), 4U) << watched.Text();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(lines[i].find(Path(std::string("out/") + "abc"[i] + ".asm")), std::string::npos)
            << lines[i];
    }
}

// A batch process writes the bytes and prints the lines that a process a picture does, with the
// batch's summary after them, converting or unpacking.
TEST_F(Batch, WritesWhatOneProcessAPictureWrites) {
    fs::create_directories(Dir / "batch");
    fs::create_directories(Dir / "single");
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.emplace_back("q");
        names.back() += std::to_string(10 + i);
        if (i != 4) {
            WriteBmp(Dir / (names.back() + ".bmp"), MixedPicture(16 + 8 * (i % 3), 3 + i % 4));
        }
    }
    struct Case {
        std::vector<std::string> Flags;
        std::string InputExtension;
        std::string OutputExtension;
    };
    const Case cases[] = {
        {{"-l", "4", "-f", "bin"}, ".bmp", ".bin"},
        {{"-l", "8", "-f", "c", "--dither", "atkinson", "--verify"}, ".bmp", ".c"},
        {{"-l", "2", "--symbol", "art", "--final-newline", "-d", "68k"}, ".bmp", ".asm"},
        // The binary exports of the first case, unpacked (one is missing): those of the 16 x 3 pictures
        // unpack, the others hold more bytes than 16 x 3 pixels and are refused.
        {{"--unpack", "-l", "4", "--width", "16", "--height", "3"}, ".bin", ".png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> batchArgs = c.Flags;
        batchArgs.insert(batchArgs.end(), {"-o", "batch"});
        std::string singleErr;
        for (const std::string& name : names) {
            const std::string input = (c.InputExtension == ".bin" ? "batch/" : "") + name + c.InputExtension;
            batchArgs.push_back(input);
            std::vector<std::string> single = c.Flags;
            single.insert(single.end(), {"-o", "single", input});
            singleErr += RunConvert(single, {Dir, {}}).Err;
        }
        const RunResult run = RunConvert(batchArgs, {Dir, {}});
        EXPECT_EQ(run.Status, cli::ExitFailure) << run.Err;
        const std::vector<std::string> singleLines = LinesOf(singleErr);
        const auto failed = static_cast<std::size_t>(
            std::count_if(singleLines.begin(), singleLines.end(), [](const std::string& line) {
                return line.find("successfully") == std::string::npos;
            }));
        EXPECT_GT(failed, 0U);
        EXPECT_LT(failed, names.size());
        const std::string summary =
            cli::BatchSummary(names.size() - failed, failed, c.Flags.front() == "--unpack") + "\n";
        // The single runs name their folder "single"; the batch's lines name "batch".
        EXPECT_EQ(run.Err, WithEvery(singleErr, "/single/", "/batch/") + summary);
        for (const std::string& name : names) {
            const fs::path single = Dir / "single" / (name + c.OutputExtension);
            const fs::path batched = Dir / "batch" / (name + c.OutputExtension);
            EXPECT_EQ(fs::exists(single), fs::exists(batched)) << batched;
            EXPECT_EQ(ReadFile(single), ReadFile(batched)) << batched;
        }
    }
}

// A batch under a low limit on open files takes fewer pictures at a time: what converts alone within
// a limit converts in a batch within a little more, replacing existing outputs (each of which holds
// its folder, its new file and the file it replaces open until it is committed) or with previews.
TEST_F(Batch, ALowLimitOnOpenFilesTakesFewerAtATime) {
    fs::create_directories(Dir / "out");
    std::vector<std::string> inputs;
    for (int i = 0; i < 40; ++i) {
        inputs.push_back("in" + std::to_string(i) + ".bmp");
        WriteBmp(Dir / inputs.back(), MixedPicture(16 + i % 5, 4 + i % 3));
    }
    RunSettings alone{Dir, {}};
    alone.OpenFileLimit = 6;
    const RunResult single = RunConvert({"-q", "-f", "bin", "-o", "out/in0.bin", inputs[0]}, alone);
    ASSERT_EQ(single.Status, cli::ExitSuccess) << single.Err;
    const std::string first = ReadFile(Dir / "out" / "in0.bin");
    fs::remove(Dir / "out" / "in0.bin");
    RunSettings batch{Dir, {}};
    batch.OpenFileLimit = 8;
    std::vector<std::string> args{"-q", "-f", "bin", "-o", "out"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    for (int run = 0; run < 2; ++run) { // new outputs, then replacing them
        const RunResult result = RunConvert(args, batch);
        EXPECT_EQ(result.Status, cli::ExitSuccess) << result.Err;
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(ReadFile(Dir / "out" / "in0.bin"), first);
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "out"), fs::directory_iterator()), 40);
    }
}

} // namespace
} // namespace dithora::test
