#!/usr/bin/env bash
# Starts the desktop program's screenshot build (dithora-screenshots) under a virtual X display (Xvfb),
# lets it walk through its windows
# (main window, image-mode menu, preview window at 2x and 4x, export dialog, export options, screen grays,
# screen menu, place dialog, open dialog) and saves a PNG of each in docs/screenshots/.
# Usage: scripts/screenshots.sh [build folder]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out="$here/docs/screenshots"
if [ ! -x "$build/dithora-screenshots" ]; then
    echo "screenshots: $build/dithora-screenshots is not built" >&2
    exit 1
fi
if ! command -v xvfb-run >/dev/null; then
    echo "screenshots: xvfb-run is missing (Debian package xvfb)" >&2
    exit 1
fi
mkdir -p "$out"
shots="main preview preview-4x export export-options screen-grays screen-menu place open image-mode-menu"
for shot in $shots; do
    rm -f "$out/$shot.png"
done
# The program reads its start-up picture from the current folder.
cd "$here/resources"
export QT_QPA_PLATFORM=xcb
# A sanitizer build would report what the system's D-Bus library keeps at exit; that is not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$build/dithora-screenshots" "$out"
for shot in $shots; do
    if [ ! -s "$out/$shot.png" ]; then
        echo "screenshots: $out/$shot.png was not written" >&2
        exit 1
    fi
done
echo "screenshots: wrote $(for shot in $shots; do printf '%s.png ' "$shot"; done)in $out"
