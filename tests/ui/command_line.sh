#!/usr/bin/env bash
# dithora's command line as a process. --help and --version must answer with no display: DISPLAY
# and WAYLAND_DISPLAY are removed and the X11 platform forced, so making the application object
# would fail. Bad usage runs offscreen. Usage: command_line.sh DITHORA VERSION
set -uo pipefail
program=$1
version=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)

for option in --help -h; do
    out=$("${nodisplay[@]}" "$program" "$option" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "$option: exit status $status: $out"
    [[ "$out" == "Usage: dithora [PICTURE]"* ]] || fail "$option printed: $out"
done

out=$("${nodisplay[@]}" "$program" --version 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "--version: exit status $status"
[ "$out" = "dithora $version" ] || fail "--version printed: $out"

# Help wins over a picture named beside it, and still needs no display.
out=$("${nodisplay[@]}" "$program" picture.bmp --help 2>&1)
[ $? -eq 0 ] || fail "picture.bmp --help: $out"

for bad in --bogus "a.bmp b.bmp"; do
    # shellcheck disable=SC2086 # the second case is two arguments
    err=$(QT_QPA_PLATFORM=offscreen "$program" $bad 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "$bad: exit status $status, expected 2"
    # The toolkit may add notes of its own on standard error; ours are the last two lines.
    [[ "$(tail -2 <<<"$err" | head -1)" == "dithora: "* ]] || fail "$bad: standard error: $err"
    [ "$(tail -1 <<<"$err")" = "Try 'dithora --help'." ] || fail "$bad: standard error: $err"
done

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "dithora command line: all cases passed"
