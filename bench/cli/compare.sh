#!/usr/bin/env bash
# Whole-process figure: dithora-convert on one 240 x 128 picture against ImageMagick's
#   convert in.bmp -colorspace Gray -posterize 4 out.bmp
# on the same picture, side by side in one hyperfine run, plus the peak memory (maximum resident set)
# of each from GNU time. Goal: ours at most 1/50 of ImageMagick's wall time and 1/5 of its memory.
#
# Usage: bench/cli/compare.sh [build folder]   (default build-cli-rel, configured Release, no Qt)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-cli-rel}")
if [ ! -x "$build/dithora-convert" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDITHORA_BUILD_UI=OFF >/dev/null
    cmake --build "$build" --target dithora-convert -j 2 >/dev/null
fi
for tool in hyperfine convert /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# A 240 x 128 picture with gradients and texture, stored as an uncompressed 24-bit BMP.
convert -size 240x128 -seed 7 plasma:fractal -type TrueColor BMP3:in.bmp

ours="$build/dithora-convert -q -o $work/x.asm in.bmp"
theirs="convert in.bmp -colorspace Gray -posterize 4 out.bmp"

hyperfine --warmup 3 --export-json times.json "$ours" "$theirs"

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
ours_kib=$(peak_kib $ours)
theirs_kib=$(peak_kib $theirs)

python3 - "$ours_kib" "$theirs_kib" <<'PY'
import json, sys
runs = json.load(open("times.json"))["results"]
ours_kib, theirs_kib = int(sys.argv[1]), int(sys.argv[2])
def figures(run):
    return run["mean"], min(run["times"]), run["user"] + run["system"]
(om, omin, ocpu), (tm, tmin, tcpu) = figures(runs[0]), figures(runs[1])
# On a busy machine the mean wall time mostly measures waiting for a core; the fastest run and the
# CPU time (user + system) show what each process itself costs.
print(f"wall time, mean: dithora-convert {om*1e3:.2f} ms, ImageMagick {tm*1e3:.1f} ms, ratio 1/{tm/om:.0f}"
      " (goal 1/50 or better)")
print(f"wall time, fastest run: dithora-convert {omin*1e3:.2f} ms, ImageMagick {tmin*1e3:.1f} ms, "
      f"ratio 1/{tmin/omin:.0f}")
print(f"CPU time (user + system): dithora-convert {ocpu*1e3:.2f} ms, ImageMagick {tcpu*1e3:.1f} ms, "
      f"ratio 1/{tcpu/ocpu:.0f}")
print(f"peak memory: dithora-convert {ours_kib/1024:.1f} MiB, ImageMagick {theirs_kib/1024:.1f} MiB, "
      f"ratio 1/{theirs_kib/ours_kib:.1f} (goal 1/5 or better)")
PY
