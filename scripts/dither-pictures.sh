#!/usr/bin/env bash
# Makes the pictures the dithering benchmark reads (bench/pictures/): ImageMagick's built-in pictures
# fitted to 240 x 128 in 8-bit gray, and ImageMagick's own renderings of them onto the shades of 2, 4
# and 8 gray levels, Floyd-Steinberg and 8 x 8 ordered, to compare against. Run once; the results are
# committed, so the benchmark needs neither ImageMagick nor this script.
# Usage: scripts/dither-pictures.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/bench/pictures"
if ! command -v convert >/dev/null; then
    echo "dither-pictures: ImageMagick's convert is missing (Debian package imagemagick)" >&2
    exit 1
fi
mkdir -p "$out/imagemagick"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Fill 240 x 128 and cut the middle; gray, 8 bits, no gamma or time stamps in the file.
for name in wizard logo rose netscape granite; do
    convert "$name:" -resize '240x128^' -gravity center -extent 240x128 -colorspace Gray -depth 8 \
        -strip -define png:color-type=0 -define png:bit-depth=8 "$out/$name.png"
done

# Smooth photographs: what a camera gives of skies, walls and out-of-focus backgrounds, gradients
# over a few grays a pixel with a little sensor noise. A sky falling from light to mid gray, a
# vignette, and the rose photograph and the wizard blurred as a lens out of focus would.
gray=(-colorspace Gray -depth 8 -strip -define png:color-type=0 -define png:bit-depth=8)
convert -size 128x240 gradient:gray90-gray40 -rotate 90 -seed 3 -attenuate 0.4 +noise Gaussian \
    "${gray[@]}" "$out/sky.png"
convert -size 240x128 radial-gradient:gray85-gray15 -seed 4 -attenuate 0.3 +noise Gaussian \
    "${gray[@]}" "$out/vignette.png"
convert "$out/rose.png" -blur 0x3 -seed 5 -attenuate 0.3 +noise Gaussian "${gray[@]}" "$out/soft-rose.png"
convert "$out/wizard.png" -blur 0x4 "${gray[@]}" "$out/soft-wizard.png"
smooth=(sky vignette soft-rose soft-wizard)

# The shades the program shows: q x (255 / (levels - 1)).
for levels in 2 4 8; do
    step=$((255 / (levels - 1)))
    colours=()
    for ((q = 0; q < levels; q++)); do
        colours+=("xc:gray($((q * step)))")
    done
    convert "${colours[@]}" +append -colorspace Gray -depth 8 "$scratch/palette$levels.png"
    for name in wizard logo rose netscape granite "${smooth[@]}"; do
        # Floyd-Steinberg onto exactly those shades.
        convert "$out/$name.png" -dither FloydSteinberg -remap "$scratch/palette$levels.png" \
            -colorspace Gray -depth 8 -strip -define png:color-type=0 -define png:bit-depth=8 \
            "$out/imagemagick/$name-fs-$levels.png"
        # o8x8 makes evenly spaced levels (k x 255 / (levels - 1)); each lies within 3 of the shade
        # of the same index, which the undithered remap then picks.
        convert "$out/$name.png" -ordered-dither "o8x8,$levels" +dither -remap "$scratch/palette$levels.png" \
            -colorspace Gray -depth 8 -strip -define png:color-type=0 -define png:bit-depth=8 \
            "$out/imagemagick/$name-o8x8-$levels.png"
    done
done
echo "dither-pictures: wrote $out"
