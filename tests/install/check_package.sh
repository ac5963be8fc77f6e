#!/usr/bin/env bash
# Builds the Debian package with CPack into a scratch folder, checks it with lintian, unpacks it into
# a scratch root (dpkg -x) and runs both programs from there: versions, one conversion, the desktop
# program offscreen from a folder without a start-up picture.
# Usage: check_package.sh BUILD. Exit 77 (skipped) with a message when a tool it needs is missing.
set -euo pipefail
build=$(cd "$1" && pwd)

for tool in cpack:cmake dpkg-shlibdeps:dpkg-dev dpkg-deb:dpkg lintian:lintian; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        echo "SKIPPED: ${tool%%:*} is not installed (Debian package ${tool##*:}); scripts/install-deps.sh installs it"
        exit 77
    fi
done
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb=$scratch/out/dithora_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); CPack wrote: $(ls "$scratch/out")"

# The dependencies dpkg-shlibdeps computed from the programs' libraries, the picture codecs among them.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libpng16-16 libjpeg62-turbo libgif7 libc6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# Errors fail the package; warnings are printed for the reader.
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
if grep -q '^E: ' "$scratch/lintian.log"; then
    fail "lintian reports errors"
fi

root=$scratch/root
dpkg -x "$deb" "$root"
[ "$("$root/usr/bin/dithora-convert" --version)" = "dithora-convert $version" ] || fail "dithora-convert --version"
[ "$("$root/usr/bin/dithora" --version)" = "dithora $version" ] || fail "dithora --version"
work=$scratch/work
mkdir -p "$work"
(cd "$work" && "$root/usr/bin/dithora-convert" -q -f bin -l 4 -o logo.bin "$root/usr/share/dithora/qorlogo.bmp") ||
    fail "conversion"
# 128 x 64 in 4 levels: two one-bit layers of 16 x 64 bytes.
[ "$(stat -c %s "$work/logo.bin")" -eq 2048 ] || fail "logo.bin holds $(stat -c %s "$work/logo.bin") bytes, not 2048"
(cd "$work" && DITHORA_EXIT_AFTER_SHOW=1 QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/dithora") ||
    fail "the packaged desktop program did not start"
echo "package $(basename "$deb"): passed"
