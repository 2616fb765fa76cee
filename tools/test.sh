#!/usr/bin/env bash
# Installs what is missing, builds the editor and its tests twice (plain, and with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test in both builds. The plain build also builds the
# benchmarks and runs each once at its smallest size, and the fuzz targets are built with clang and
# run for a few seconds each, so that neither stops working unseen. Tests that need a window run
# under Xvfb when no display is set. Exits non-zero on any build failure, test, benchmark or fuzz
# failure or sanitizer report. The sanitizers' options are built into the programs
# (tools/sanitizer_options.cpp).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/setup.sh

jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8

run_suite() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

# Each benchmark program once, every benchmark at its smallest size and for as few iterations as
# it allows: whether they still work, not what they measure. The log they write goes to a file,
# shown when one fails.
run_benchmarks() {
    local dir="$1" exe log
    for exe in "$dir"/bench/*_bench; do
        log="$dir/bench/$(basename "$exe").log"
        echo "== $(basename "$exe") =="
        if ! ZV_BENCH_SMALLEST=1 "$exe" --benchmark_min_time=0.001 --benchmark_out=/dev/stderr \
            --benchmark_out_format=console >"$log"; then
            tail -n 40 "$log"
            echo "$(basename "$exe") failed" >&2
            return 1
        fi
    done
}

main() {
    echo "== plain build =="
    run_suite build-test -DZV_BENCH=ON
    echo "== benchmarks =="
    run_benchmarks build-test
    echo "== sanitizer build =="
    run_suite build-test-sanitize -DZV_BENCH=OFF -DZV_SANITIZE=ON
    echo "== fuzz targets =="
    bash tools/fuzz.sh 5
}

if [ -z "${DISPLAY:-}" ] && [ -z "${ZV_UNDER_XVFB:-}" ]; then
    export ZV_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
main "$@"
