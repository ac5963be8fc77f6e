#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Dithora need, when missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev libgl-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    libpng-dev libjpeg62-turbo-dev zlib1g-dev libgif-dev
    binutils-z80 binutils-m68k-linux-gnu sdcc
    libz80ex-dev qemu-user
    clang libclang-rt-14-dev
    xvfb xauth hyperfine imagemagick graphicsmagick netpbm valgrind time
    dpkg-dev lintian mandoc desktop-file-utils appstream bash-completion zsh file gzip
    emscripten chromium
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# node and npm (the web page's build and browser tests) may come from elsewhere than Debian, for
# example NodeSource's nodejs, which carries its own npm: Debian's are asked for only when the
# command is missing.
declare -A packageOfCommand=([node]=nodejs [npm]=npm)
for command in node npm; do
    if ! command -v "$command" >/dev/null; then
        missing+=("${packageOfCommand[$command]}")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
