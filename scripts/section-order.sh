#!/usr/bin/env bash
# Writes cli/section_order.txt: the code sections of every C++ function that a few typical
# dithora-convert runs reach (a binary export, an assembler text export, an error-diffused one), in
# the order they are first reached. The build's static dithora-convert is linked with these side by
# side (gold's --section-ordering-file): a run then touches a few 64 KB stretches of code instead of
# one or two in each of its libraries, and on this project's machines every page a process touches
# for the first time costs it microseconds. A function missing from the list is only placed
# elsewhere; a name no longer in the program is ignored. Run it again after large changes.
# Usage: scripts/section-order.sh [build folder]   (default: build; needs valgrind)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out="$here/cli/section_order.txt"
if [ ! -x "$build/dithora-convert" ]; then
    echo "section-order: $build/dithora-convert is not built" >&2
    exit 1
fi
if ! command -v valgrind >/dev/null; then
    echo "section-order: valgrind is missing (Debian package valgrind)" >&2
    exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
picture="$here/resources/qorlogo.bmp"
run() {
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$scratch/run$1.out" \
        "$build/dithora-convert" "${@:2}" >/dev/null 2>&1
}
run 1 -q -l 4 -f bin -o "$scratch/a.bin" "$picture"
run 2 -q -l 4 -f asm -o "$scratch/a.asm" "$picture"
run 3 -q -l 4 --dither floyd-steinberg -f bin -o "$scratch/b.bin" "$picture"
# callgrind names a function once, at its first mention ("fn=(id) name"); only C++ functions have
# sections of their own. A constructor or destructor is reached under one name (C1, D1) and placed
# under another (C2, D2): list both.
cat "$scratch"/run1.out "$scratch"/run2.out "$scratch"/run3.out |
    sed -n -E 's/^c?fn=\([0-9]+\) (_Z[^ ]*)$/\1/p' |
    sed -E 'p; /C1[EI]|D[01]E/ { s/C1([EI])/C2\1/; s/D[01]E/D2E/; p; }' |
    awk '!seen[$0]++ { print ".text." $0 }' >"$out"
echo "section-order: wrote $out ($(wc -l <"$out") sections)"
