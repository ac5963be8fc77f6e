#!/usr/bin/env bash
# Makes docs/screenshots/fit-96x64.png and fit-240x128.png: one 1600 x 1200 photograph (the
# landscape the browser tests draw, web/tests/pictures.mjs, 4:3 as a camera's) fitted by
# dithora-convert --fit to the 96 x 64 and the 240 x 128 screen, 4 levels, Floyd-Steinberg, each
# --preview shown at twice its size, pixel for pixel. `make screenshots` runs it with the screenshots.
# Usage: scripts/placed-pictures.sh [build folder]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
if [ ! -x "$build/dithora-convert" ]; then
    echo "placed-pictures: $build/dithora-convert is not built" >&2
    exit 1
fi
for tool in node convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "placed-pictures: $tool is missing (Debian packages nodejs and imagemagick)" >&2
        exit 1
    fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
node --input-type=module -e "
import fs from 'node:fs';
import * as pictures from '$here/web/tests/pictures.mjs';
fs.writeFileSync('$scratch/photo.png', pictures.encodePng(pictures.photo(1600, 1200, 7)));
"
mkdir -p "$here/docs/screenshots"
for screen in 96x64 240x128; do
    "$build/dithora-convert" -q -l 4 --dither floyd-steinberg --screen "$screen" --fit \
        --preview "$scratch/$screen.png" -o "$scratch/$screen.bin" "$scratch/photo.png"
    # No time stamps in the file, so an unchanged picture is the same bytes.
    convert "$scratch/$screen.png" -scale 200% -strip "$here/docs/screenshots/fit-$screen.png"
done
echo "placed-pictures: wrote $here/docs/screenshots/fit-96x64.png and fit-240x128.png"
