#!/usr/bin/env bash
# A sheet of sprites against one screenful, whole process, the same command on both:
#
#   dithora-convert -q --sprite 16x16 --mask --dedup -l 4 -o out.asm PICTURE
#
# on a 512 x 512 RGBA PNG (1024 sprites of 16 x 16, discs on transparent corners, a quarter of them
# repeats) and on a 240 x 128 RGBA PNG of the same kind (120 sprites). Runs alternate, the figure is the
# median of the ratios of wall times (sheet / screenful) over the rounds; the goal is at most 2. Both
# runs end by syncing their output to the disk, which a busy disk makes the larger part of the wall
# time, so the processor time (user and system, the mean of the rounds) is printed beside it.
#
# Usage: bench/cli/sprites.sh [build folder] [rounds]   (default build, rounds 31)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
rounds=${2:-31}
[ -x "$build/dithora-convert" ] || { echo "sprites.sh: build $build/dithora-convert first" >&2; exit 1; }
command -v python3 >/dev/null || { echo "sprites.sh: python3 is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$build/dithora-convert" "$rounds" <<'PY'
import resource, statistics, struct, subprocess, sys, time, zlib

program, rounds = sys.argv[1], int(sys.argv[2])

def sheet(path, width, height):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            cell = (x // 16) + (y // 16) * 97
            cell = cell % 13 if cell % 4 == 0 else cell  # a quarter of the cells repeat
            cx, cy = x % 16 - 8, y % 16 - 8
            gray = (x % 16 * 13 + y % 16 * 7 + cell * 29) % 256
            alpha = 255 if cx * cx + cy * cy < 48 else 0
            row += bytes((gray, gray, gray, alpha))
        rows.append(bytes(row))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 6))
                  + chunk(b"IEND", b""))

sheet("sheet.png", 512, 512)
sheet("screen.png", 240, 128)

def command(picture):
    return [program, "-q", "--sprite", "16x16", "--mask", "--dedup", "-l", "4", "-o", "out.asm", picture]

def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

def wall(picture):
    """Wall seconds of one run, and the processor seconds (user and system) it took."""
    cpu = children_cpu()
    start = time.perf_counter()
    subprocess.run(command(picture), check=True)
    return time.perf_counter() - start, children_cpu() - cpu

for picture in ("sheet.png", "screen.png"):  # warm the page cache and the loader
    wall(picture)
ratios, sheets, screens, sheet_cpu, screen_cpu = [], [], [], [], []
for _ in range(rounds):
    a, a_cpu = wall("sheet.png")
    b, b_cpu = wall("screen.png")
    sheets.append(a)
    screens.append(b)
    sheet_cpu.append(a_cpu)
    screen_cpu.append(b_cpu)
    ratios.append(a / b)
quartiles = statistics.quantiles(ratios, n=4)
print(f"512 x 512 sheet, 1024 sprites: median {statistics.median(sheets) * 1e3:.2f} ms wall, "
      f"{statistics.mean(sheet_cpu) * 1e3:.2f} ms processor")
print(f"240 x 128 screenful, 120 sprites: median {statistics.median(screens) * 1e3:.2f} ms wall, "
      f"{statistics.mean(screen_cpu) * 1e3:.2f} ms processor")
print(f"ratio sheet / screenful: median {statistics.median(ratios):.2f} (quartiles {quartiles[0]:.2f} .. "
      f"{quartiles[2]:.2f}), goal at most 2; processor time {statistics.mean(sheet_cpu) / statistics.mean(screen_cpu):.2f}; "
      f"{rounds} rounds")
PY
