#!/usr/bin/env bash
# Whole-process figures against other tools, every one a ratio of runs alternated in one session:
#
#   one 240 x 128 picture, binary export out (dithora-convert) against
#     floor (b)            floor_convert, static, one read, one lookup a pixel, one write, one fsync
#     ImageMagick          convert in.bmp -colorspace Gray +dither -posterize 4 out.bmp   (the same levels)
#     ImageMagick, dither  convert in.bmp -colorspace Gray -posterize 4 out.bmp           (dithered: other work)
#     GraphicsMagick       gm convert in.bmp -colorspace Gray -operator All Depth 2 out.bmp
#                          (GraphicsMagick has no -posterize; two bits a sample are the four gray levels)
#     netpbm               bmptopnm in.bmp | ppmtopgm | pamdepth 3 > out.pgm
#   a batch of 1000 pictures (copies of the one picture) in one process, binary exports into a folder
#   that holds the last round's, per picture, against gm mogrify on all cores: one process a core
#   (`nproc`), each on its share of the pictures, all at once, each on one thread (OMP_NUM_THREADS=1;
#   OpenMP threads on top of a process a core only contend for the cores and make gm several times
#   slower). dithora-convert's batch uses its own threads, and flushes every file and syncs the folder
#   before it reports; gm syncs nothing.
#
# Wall time is the median over rounds of the ratio (theirs / ours); peak memory is the maximum resident
# set of the whole process (pipelines: the largest member). The machine's load is printed with them.
#
# Usage: bench/cli/compare.sh [build folder] [rounds]   (default build-cli-rel, configured Release, no Qt)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-cli-rel}")
rounds=${2:-15}
if [ ! -x "$build/dithora-convert" ] || [ ! -x "$build/bench/cli/floor_convert" ]; then
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDITHORA_BUILD_UI=OFF >/dev/null
    fi
    cmake --build "$build" --target dithora-convert floor_convert -j 2 >/dev/null
fi
for tool in convert gm bmptopnm ppmtopgm pamdepth python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# A 240 x 128 picture with gradients and texture, stored as an uncompressed 24-bit BMP.
convert -size 240x128 -seed 7 plasma:fractal -type TrueColor BMP3:in.bmp
mkdir batch ours-out gm-out
for i in $(seq -w 0 999); do cp in.bmp "batch/p$i.bmp"; done

python3 - "$build" "$rounds" <<'PY'
import os, statistics, subprocess, sys, time

build, rounds = sys.argv[1], int(sys.argv[2])
ours = [f"{build}/dithora-convert", "-q", "-l", "4", "-f", "bin", "-o", "x.bin", "in.bmp"]
single = {
    "dithora-convert": ours,
    "floor (b)": [f"{build}/bench/cli/floor_convert", "4", "in.bmp", "floor.bin"],
    "ImageMagick +dither": ["convert", "in.bmp", "-colorspace", "Gray", "+dither", "-posterize", "4", "out.bmp"],
    "ImageMagick dithered": ["convert", "in.bmp", "-colorspace", "Gray", "-posterize", "4", "out-d.bmp"],
    "GraphicsMagick": ["gm", "convert", "in.bmp", "-colorspace", "Gray", "-operator", "All", "Depth", "2", "out-gm.bmp"],
    "netpbm": ["sh", "-c", "bmptopnm in.bmp 2>/dev/null | ppmtopgm | pamdepth 3 > out.pgm"],
}

def run(command, peak_file=None):
    """Wall seconds of one run of command (several commands at once: a list of lists), and with
    peak_file the largest peak KiB among them, measured by GNU time: the kernel would count this
    script's own memory in the peak of a child it starts directly."""
    commands = command if isinstance(command[0], list) else [command]
    if peak_file:
        commands = [["/usr/bin/time", "-f", "%M", "-o", f"{peak_file}.{i}"] + c for i, c in enumerate(commands)]
    start = time.perf_counter()
    children = [subprocess.Popen(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for c in commands]
    for child in children:
        if child.wait() != 0:
            sys.exit(f"compare.sh: failed: {' '.join(child.args[:12])} ...")
    seconds = time.perf_counter() - start
    if not peak_file:
        return seconds, 0
    return seconds, max(int(open(f"{peak_file}.{i}").read().split()[-1]) for i in range(len(commands)))

def alternate(commands, rounds):
    names = list(commands)
    times = {n: [] for n in names}
    peaks = {}
    for n in names:  # warm-up (page cache, first-run costs), measuring the peak memory
        peaks[n] = run(commands[n], "peak")[1]
    for r in range(rounds):
        for k in range(len(names)):
            n = names[(k + r) % len(names)]  # the order rotates from round to round
            times[n].append(run(commands[n])[0])
    return times, peaks

def report(times, peaks, first, per=1):
    for n in times:
        ms = statistics.median(times[n]) * 1e3 / per
        line = f"  {n:22s} {ms:8.2f} ms   peak {peaks[n] / 1024:6.1f} MiB"
        if n.startswith("floor"):  # how far ours is above the floor
            ratio = statistics.median(o / t for t, o in zip(times[n], times[first]))
            line += f"   {first} / {n}: time {ratio:5.2f}x, memory {peaks[first] / peaks[n]:5.2f}x"
        elif n != first:  # how much more the other tool costs
            ratio = statistics.median(t / o for t, o in zip(times[n], times[first]))
            line += f"   {n} / {first}: time {ratio:5.2f}x, memory {peaks[n] / peaks[first]:5.2f}x"
        print(line)

print(f"load average before: {os.getloadavg()[0]:.2f}, {rounds} rounds")
print("one 240 x 128 picture, medians of alternated runs:")
times, peaks = alternate(single, rounds)
report(times, peaks, "dithora-convert")

inputs = sorted(f"batch/{f}" for f in os.listdir("batch"))
cores = os.cpu_count()
shares = [inputs[i::cores] for i in range(cores)]
batch = {
    "dithora-convert batch": [f"{build}/dithora-convert", "-q", "-l", "4", "-f", "bin", "-o", "ours-out/"] + inputs,
    f"gm mogrify, {cores} at once": [["env", "OMP_NUM_THREADS=1", "gm", "mogrify", "-output-directory", "gm-out", "-create-directories", "-colorspace", "Gray",
                               "-operator", "All", "Depth", "2"] + share for share in shares],
}
batch_rounds = max(3, rounds // 3)
print(f"batch of {len(inputs)} pictures, per picture, {batch_rounds} rounds:")
times, peaks = alternate(batch, batch_rounds)
report(times, peaks, "dithora-convert batch", len(inputs))
print(f"load average after: {os.getloadavg()[0]:.2f}")
PY
