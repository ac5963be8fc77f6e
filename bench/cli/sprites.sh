#!/usr/bin/env bash
# A sheet of sprites against one screenful, whole process, the same command on both:
#
#   dithora-convert -q --sprite 16x16 --mask --dedup -l 4 -o out.asm PICTURE
#
# on a 512 x 512 PNG (1024 sprites of 16 x 16, discs on transparent corners, a quarter of them
# repeats) and on a 240 x 128 PNG of the same kind (120 sprites), for three kinds of sheet:
#   gradient  RGBA, each disc a gradient of all grays (the most the PNG decoder has to inflate);
#   grays     RGBA, each disc drawn in the screen's 4 grays, as sheets for these screens are drawn;
#   indexed   the same drawing as a 4-colour palette PNG, clear through its tRNS entry.
# Runs alternate (each kind's sheet, then its screenful); a figure is the median of the ratios of
# wall times (sheet / screenful) over the rounds; the goal is at most 2. Both runs end by syncing
# their output to the disk, which a busy disk makes the larger part of the wall time, so the
# processor time (user and system, the mean of the rounds) is printed beside it.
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

GRAYS = (255, 170, 85, 0)

def pixel(kind, x, y):
    """(gray, opaque) of a sheet's pixel; for the drawn kinds the gray is an index into GRAYS."""
    cell = (x // 16) + (y // 16) * 97
    cell = cell % 13 if cell % 4 == 0 else cell  # a quarter of the cells repeat
    cx, cy = x % 16 - 8, y % 16 - 8
    opaque = cx * cx + cy * cy < 48
    if kind == "gradient":
        return (x % 16 * 13 + y % 16 * 7 + cell * 29) % 256, opaque
    # Drawn: rings of the 4 grays about a centre that moves from cell to cell.
    ring = ((cx - cell % 3) ** 2 + (cy - cell % 5) ** 2) // 9
    return (ring + cell) % 4, opaque

def write_png(path, kind, width, height):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            gray, opaque = pixel(kind, x, y)
            if kind == "indexed":
                row.append(gray + 1 if opaque else 0)
            else:
                value = gray if kind == "gradient" else GRAYS[gray]
                row += bytes((value, value, value, 255 if opaque else 0))
        rows.append(bytes(row))
    def chunk(name, data):
        return struct.pack(">I", len(data)) + name + data + struct.pack(">I", zlib.crc32(name + data))
    colour = 3 if kind == "indexed" else 6
    chunks = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
    if kind == "indexed":
        chunks += chunk(b"PLTE", bytes([0, 0, 0]) + b"".join(bytes((g, g, g)) for g in GRAYS))
        chunks += chunk(b"tRNS", bytes([0]))
    chunks += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunks)

KINDS = ("gradient", "grays", "indexed")
for kind in KINDS:
    write_png(f"{kind}-sheet.png", kind, 512, 512)
    write_png(f"{kind}-screen.png", kind, 240, 128)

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

for kind in KINDS:  # warm the page cache and the loader
    wall(f"{kind}-sheet.png")
    wall(f"{kind}-screen.png")
times = {kind: {"sheet": [], "screen": [], "sheet cpu": [], "screen cpu": [], "ratio": []} for kind in KINDS}
for _ in range(rounds):
    for kind in KINDS:
        t = times[kind]
        a, a_cpu = wall(f"{kind}-sheet.png")
        b, b_cpu = wall(f"{kind}-screen.png")
        t["sheet"].append(a)
        t["screen"].append(b)
        t["sheet cpu"].append(a_cpu)
        t["screen cpu"].append(b_cpu)
        t["ratio"].append(a / b)
for kind in KINDS:
    t = times[kind]
    quartiles = statistics.quantiles(t["ratio"], n=4)
    print(f"{kind}: 512 x 512 sheet median {statistics.median(t['sheet']) * 1e3:.2f} ms wall, "
          f"{statistics.mean(t['sheet cpu']) * 1e3:.2f} ms processor; 240 x 128 screenful "
          f"{statistics.median(t['screen']) * 1e3:.2f} ms wall, {statistics.mean(t['screen cpu']) * 1e3:.2f} ms "
          f"processor")
    print(f"{kind}: ratio sheet / screenful median {statistics.median(t['ratio']):.2f} (quartiles "
          f"{quartiles[0]:.2f} .. {quartiles[2]:.2f}), goal at most 2; processor time "
          f"{statistics.mean(t['sheet cpu']) / statistics.mean(t['screen cpu']):.2f}; {rounds} rounds")
PY
