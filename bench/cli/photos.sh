#!/usr/bin/env bash
# Camera photos fitted to the 240 x 128 screen, whole process, against the tools a user would pick for
# the same job, every figure a ratio of runs alternated in one session:
#
#   dithora-convert -l 4 --dither floyd-steinberg --fit -f bin     (fitted, dithered, exported)
#   GraphicsMagick  gm convert -size 480x256 in.jpg -resize 240x128 out.bmp   (-size: shrink on load)
#   Pillow          Image.open, draft("RGB", (480, 256)), thumbnail((240, 128)), save as BMP
#   libvips         vips thumbnail in.jpg out.bmp 240 --height 128
#   floor (JPEG)    jpeg_floor: libjpeg-turbo alone decoding at 1/8 scale, rows discarded
#
# The photos are made here: 4000 x 3000 (12 MP) and 8000 x 6000 (48 MP) JPEGs, 4:2:0, quality 92, of a
# picture with detail and noise (ImageMagick's plasma and Gaussian noise), and the 12 MP one as a PNG.
# Wall time is the median over rounds of the ratio (ours / theirs); peak memory is the maximum resident
# set of the process, measured by GNU time. A batch of eight 12 MP photos in one dithora-convert gives
# the batch's peak.
#
# Usage: bench/cli/photos.sh [build folder] [rounds] [dithora-convert]
#   (default build, 9 rounds, the build folder's dithora-convert; jpeg_floor from the build folder)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
rounds=${2:-9}
ours=$(realpath "${3:-$build/dithora-convert}")
floor="$build/bench/cli/jpeg_floor"
[ -x "$floor" ] || cmake --build "$build" --target jpeg_floor >/dev/null
for tool in convert gm vips /usr/bin/python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "photos.sh: $tool is missing" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL' || { echo "photos.sh: Pillow is missing (apt-get install python3-pil)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for size in 4000x3000 8000x6000; do
    convert -size "$size" -seed 11 plasma:fractal -attenuate 0.4 +noise Gaussian -sampling-factor 2x2 \
        -quality 92 "photo-$size.jpg"
done
convert photo-4000x3000.jpg -define png:compression-level=6 photo-4000x3000.png
mkdir batch
for i in 1 2 3 4 5 6 7 8; do cp photo-4000x3000.jpg "batch/p$i.jpg"; done

/usr/bin/python3 - "$ours" "$rounds" "$floor" <<'PY'
import os, statistics, subprocess, sys, time

ours, rounds, floor = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def pillow(path):
    return ["/usr/bin/python3", "-c",
            "import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.draft('RGB', (480, 256)); "
            "im.thumbnail((240, 128)); im.save('pil.bmp')", path]

def tools(path):
    extra = {"floor (JPEG)": [floor, path]} if path.endswith(".jpg") else {}
    return extra | {
        "dithora-convert": [ours, "-q", "-l", "4", "--dither", "floyd-steinberg", "--fit", "-f", "bin", "-o", "x.bin", path],
        "GraphicsMagick": ["gm", "convert", "-size", "480x256", path, "-resize", "240x128", "gm.bmp"],
        "Pillow": pillow(path),
        "libvips": ["vips", "thumbnail", path, "vips.bmp", "240", "--height", "128"],
    }

def run(command, peak=False):
    if peak:
        command = ["/usr/bin/time", "-f", "%M", "-o", "peak"] + command
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - start
    if status != 0:
        print(f"  (exit status {status}: {' '.join(command[-6:])})")
    return seconds, (int(open("peak").read().split()[-1]) if peak else 0)

load = lambda: "load %.1f" % os.getloadavg()[0]
for path, megapixels in (("photo-4000x3000.jpg", 12), ("photo-8000x6000.jpg", 48), ("photo-4000x3000.png", 12)):
    commands = tools(path)
    peaks = {name: run(c, True)[1] for name, c in commands.items()}
    times = {name: [] for name in commands}
    for _ in range(rounds):
        for name, c in commands.items():
            times[name].append(run(c)[0])
    ratios = {name: statistics.median(o / t for o, t in zip(times["dithora-convert"], times[name]))
              for name in commands if name != "dithora-convert"}
    mine = statistics.median(times["dithora-convert"])
    print(f"{path} ({megapixels} MP, {load()}): dithora-convert {mine * 1000:.1f} ms, "
          f"{mine * 1000 / megapixels:.2f} ms a megapixel, peak {peaks['dithora-convert'] / 1024:.1f} MiB")
    for name, ratio in ratios.items():
        print(f"  {name}: {statistics.median(times[name]) * 1000:.1f} ms, peak {peaks[name] / 1024:.1f} MiB; "
              f"ours / theirs {ratio:.2f}x")
    fastest = min((n for n in ratios if not n.startswith("floor")), key=lambda n: statistics.median(times[n]))
    print(f"  against the fastest ({fastest}): {ratios[fastest]:.2f}x")

batch = sorted(os.path.join("batch", f) for f in os.listdir("batch"))
os.makedirs("batch-out", exist_ok=True)
seconds, peak = run([ours, "-q", "-l", "4", "--dither", "floyd-steinberg", "--fit", "-f", "bin", "-o", "batch-out"] + batch, True)
print(f"batch of eight 12 MP photos, one process ({load()}): {seconds * 1000:.0f} ms, peak {peak / 1024:.1f} MiB")
PY
