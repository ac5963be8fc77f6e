#!/usr/bin/env bash
# Makes docs/screenshots/dithering.png: one photograph (bench/pictures/rose.png, ImageMagick's rose:
# fitted to 240 x 128) converted by dithora-convert at 4 levels in each dithering mode, side by side
# at its own size, left to right: none, ordered, floyd-steinberg, atkinson, dbs. `make screenshots`
# runs it with the screenshots.
# Usage: scripts/dithering-picture.sh [build folder]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out="$here/docs/screenshots/dithering.png"
if [ ! -x "$build/dithora-convert" ]; then
    echo "dithering-picture: $build/dithora-convert is not built" >&2
    exit 1
fi
if ! command -v convert >/dev/null; then
    echo "dithering-picture: ImageMagick's convert is missing (Debian package imagemagick)" >&2
    exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
views=()
for mode in none ordered floyd-steinberg atkinson dbs; do
    "$build/dithora-convert" -q -l 4 --dither "$mode" --preview "$scratch/$mode.png" -o "$scratch/$mode.bin" \
        "$here/bench/pictures/rose.png"
    views+=("$scratch/$mode.png")
done
mkdir -p "$(dirname "$out")"
# 8 white pixels between the views; no time stamps in the file, so an unchanged picture is the same bytes.
convert "${views[@]}" -bordercolor white -border 4x0 +append -strip "$out"
echo "dithering-picture: wrote $out"
