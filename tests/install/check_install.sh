#!/usr/bin/env bash
# Installs this build into a scratch prefix and checks one side of what is there.
# Usage: check_install.sh CHECK BUILD SOURCE
#   files        every installed file is where the README says
#   programs     both installed programs run: versions, one conversion, the desktop program
#                offscreen from a folder without a start-up picture (it finds its installed copy)
#   man          the manual pages pass mandoc -Tlint
#   desktop      the .desktop file passes desktop-file-validate
#   metainfo     the AppStream file passes appstreamcli validate --no-net
#   icons        each PNG icon has its folder's size; the SVG is one
#   completions  the bash and zsh completions load and complete options and values
#   options      every option dithora-convert --help and dithora --help list is in the manual pages
#                and both completions; the picture formats it names are in its manual page
# Exit 77 (skipped) with a message when the checker a test needs is not installed.
set -euo pipefail
check=$1
build=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
need() {
    if ! command -v "$1" >/dev/null; then
        echo "SKIPPED: $1 is not installed (Debian package $2); scripts/install-deps.sh installs it"
        exit 77
    fi
}

man1=$prefix/share/man/man1
data=$prefix/share/dithora
appid=org.dithora.Dithora
bash_completion=$prefix/share/bash-completion/completions/dithora-convert
zsh_completion=$prefix/share/zsh/vendor-completions/_dithora-convert

case $check in
files)
    expected=(
        bin/dithora bin/dithora-convert
        share/man/man1/dithora.1 share/man/man1/dithora-convert.1
        share/applications/$appid.desktop share/metainfo/$appid.metainfo.xml
        share/icons/hicolor/scalable/apps/dithora.svg
        share/bash-completion/completions/dithora-convert share/zsh/vendor-completions/_dithora-convert
        share/dithora/qorlogo.bmp share/dithora/using-the-data.md
        share/dithora/decoders/z80/rle_decode.asm share/dithora/decoders/m68k/rle_decode.s
        share/dithora/decoders/z80/zx0_decode.asm share/dithora/decoders/m68k/zx0_decode.s
        share/doc/dithora/copyright share/doc/dithora/changelog.gz
    )
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/dithora.png")
    done
    for file in "${expected[@]}"; do
        [ -f "$prefix/$file" ] || fail "$file is not installed"
    done
    for program in dithora dithora-convert; do
        [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
    done
    # Nothing installed that the list above does not know.
    installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
    known=$(printf '%s\n' "${expected[@]}" | sort)
    [ "$installed" = "$known" ] || fail "installed files differ from the expected list:
$(diff <(echo "$known") <(echo "$installed"))"
    cmp -s "$data/qorlogo.bmp" "$source/resources/qorlogo.bmp" || fail "qorlogo.bmp differs from resources/"
    cmp -s "$data/decoders/z80/rle_decode.asm" "$source/decoders/z80/rle_decode.asm" || fail "Z80 decoder differs"
    cmp -s "$data/decoders/m68k/zx0_decode.s" "$source/decoders/m68k/zx0_decode.s" || fail "68000 ZX0 decoder differs"
    ;;
programs)
    version=$(sed -n 's/^project(dithora VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
    [ "$("$prefix/bin/dithora-convert" --version)" = "dithora-convert $version" ] || fail "dithora-convert --version"
    [ "$("$prefix/bin/dithora" --version)" = "dithora $version" ] || fail "dithora --version"
    work=$scratch/work
    mkdir -p "$work"
    (cd "$work" && "$prefix/bin/dithora-convert" -q -l 4 -o logo.asm "$data/qorlogo.bmp") || fail "conversion"
    # Two empty lines, then the first layer's label, CR LF line ends.
    cmp -s <(head -c 13 "$work/logo.asm") <(printf '\r\n\r\nLayer1:\r\n') || fail "the conversion's text does not start with Layer1:"
    # No qorlogo.bmp in the current folder: the installed copy is the start-up picture.
    [ ! -e "$work/qorlogo.bmp" ] || fail "the work folder has a start-up picture"
    (cd "$work" && DITHORA_EXIT_AFTER_SHOW=1 timeout 60 "$prefix/bin/dithora") ||
        fail "the installed desktop program did not start from a folder without qorlogo.bmp"
    ;;
man)
    need mandoc mandoc
    # Style notes are not faults (a page naming the other is one: "referenced manual not found").
    mandoc -Tlint -W warning "$man1/dithora.1" "$man1/dithora-convert.1" || fail "mandoc -Tlint"
    ;;
desktop)
    need desktop-file-validate desktop-file-utils
    out=$(desktop-file-validate "$prefix/share/applications/$appid.desktop" 2>&1) || fail "$out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    grep -qx 'Exec=dithora %f' "$prefix/share/applications/$appid.desktop" || fail "Exec line"
    ;;
metainfo)
    need appstreamcli appstream
    appstreamcli validate --no-net --explain "$prefix/share/metainfo/$appid.metainfo.xml" ||
        fail "appstreamcli validate"
    version=$(sed -n 's/^project(dithora VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
    grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$appid.metainfo.xml" ||
        fail "the metainfo has no release $version"
    ;;
icons)
    need file file
    for png in "$prefix"/share/icons/hicolor/*x*/apps/dithora.png; do
        size=$(basename "$(dirname "$(dirname "$png")")")
        file "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not a ${size} PNG: $(file "$png")"
    done
    grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$prefix/share/icons/hicolor/scalable/apps/dithora.svg" ||
        fail "the scalable icon is not SVG"
    ;;
completions)
    [ -f /usr/share/bash-completion/bash_completion ] ||
        { echo "SKIPPED: bash-completion is not installed; scripts/install-deps.sh installs it"; exit 77; }
    need zsh zsh
    got=$(bash "$source/tests/install/complete.sh" "$bash_completion" "dithora-convert --fo")
    [ "$got" = "--format" ] || fail "bash: --fo completes to '$got'"
    got=$(bash "$source/tests/install/complete.sh" "$bash_completion" "dithora-convert -d ")
    [ "$got" = "68k z80" ] || fail "bash: -d completes to '$got'"
    got=$(bash "$source/tests/install/complete.sh" "$bash_completion" "dithora-convert --levels ")
    [ "$got" = "2 3 4 5 6 7 8" ] || fail "bash: --levels completes to '$got'"
    zsh -n "$zsh_completion" || fail "zsh: syntax"
    head -1 "$zsh_completion" | grep -qx '#compdef dithora-convert' || fail "zsh: no #compdef line"
    ;;
options)
    need mandoc mandoc
    [ -f /usr/share/bash-completion/bash_completion ] ||
        { echo "SKIPPED: bash-completion is not installed; scripts/install-deps.sh installs it"; exit 77; }
    # The options as the help texts list them: long ones anywhere, short ones at a line's start.
    options_of() {
        "$1" --help | grep -oE '(^ +-[a-zA-Z0-9]\b|--[a-z][a-z0-9-]+)' | tr -d ' ' | sort -u
    }
    convert_options=$(options_of "$prefix/bin/dithora-convert")
    [ -n "$convert_options" ] || fail "dithora-convert --help lists no option"
    page=$(mandoc -Tascii "$man1/dithora-convert.1" | col -b)
    bash_words=$(bash "$source/tests/install/complete.sh" "$bash_completion" "dithora-convert -")
    missing=()
    for option in $convert_options; do
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$page" || missing+=("man page: $option")
        grep -qwE -- "$option" <<<"$(tr ' ' '\n' <<<"$bash_words")" || missing+=("bash: $option")
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$zsh_completion" || missing+=("zsh: $option")
    done
    # The picture formats the help names are the ones the page names.
    formats=$("$prefix/bin/dithora-convert" --help | sed -n 's/^Converts pictures (\([^;]*\);.*/\1/p' |
        grep -oE '\b[A-Z]{3,4}\b')
    [ -n "$formats" ] || fail "dithora-convert --help names no picture format"
    for format in $formats; do
        grep -qw -- "$format" <<<"$page" || missing+=("man page: format $format")
    done
    page=$(mandoc -Tascii "$man1/dithora.1" | col -b)
    for option in $(options_of "$prefix/bin/dithora"); do
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$page" || missing+=("dithora man page: $option")
    done
    ((${#missing[@]} == 0)) || fail "options missing: ${missing[*]}
(describe them in packaging/man/*.1 and add them to packaging/completions/)"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "install $check: passed"
