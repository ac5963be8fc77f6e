#!/usr/bin/env bash
# Short fuzz run of every target: builds the clang fuzz build if needed, then runs each target for
# FUZZ_SECONDS (default 30) on a copy of its corpus, so the corpus in the repository stays as it is.
# Exits non-zero when a target crashes, leaks, times out or runs out of memory; the input that did it
# is kept under <build>/fuzz-artifacts/<target>/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-30}"
targets=(loader picture pipeline dither cli_args unpack argument_files)

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDITHORA_FUZZ=ON -DDITHORA_BUILD_UI=OFF -DDITHORA_BUILD_BENCH=OFF "${launcher[@]}"
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}" -j "${JOBS:-2}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# ASan's default quarantine alone holds 256 MiB of freed memory; a small one keeps the RSS limit
# about the program's own memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1}"

failed=()
for target in "${targets[@]}"; do
    mkdir -p "$work/$target" "$build/fuzz-artifacts/$target"
    cp -R "$root/fuzz/corpus/$target/." "$work/$target/"
    echo "== fuzz_$target: ${seconds} s"
    # The loader also starts from the BMP suite in the repository (read only: new inputs go to the copy).
    seeds=()
    if [ "$target" = loader ]; then
        seeds=("$root/tests/data/bmpsuite/g" "$root/tests/data/bmpsuite/b")
    fi
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=256 -timeout=1 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target/" "$work/$target" \
        "${seeds[@]}" >"$work/$target.log" 2>&1; then
        failed+=("$target")
        tail -n 40 "$work/$target.log"
    fi
    # libFuzzer prints the final stats twice after a crash.
    grep -E '^stat::' "$work/$target.log" | awk '!seen[$0]++' || true
done

if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzz smoke run failed: ${failed[*]} (inputs in $build/fuzz-artifacts/)" >&2
    exit 1
fi
echo "fuzz smoke run: no crash in ${targets[*]}"
