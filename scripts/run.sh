#!/usr/bin/env bash
# Starts the desktop program from the folder that holds its start-up picture.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$build/dithora" ]; then
    echo "dithora: the desktop program is not built yet ($build/dithora is missing)."
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "dithora: no display found (DISPLAY is not set); start it from a desktop session."
    exit 1
fi
cd "$here/resources"
exec "$build/dithora"
