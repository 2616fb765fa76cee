#!/usr/bin/env bash
# Installs what is missing, checks the layering (tools/dependency_arrows.py --check), builds the
# editor and its tests twice (plain, and with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test in both builds. The plain build also builds the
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
# it allows: whether they still work, not what they measure. The editor's log, which they write to
# the console by the hundred megabytes, is dropped; the results (with any benchmark's error) are
# shown from a file of their own, and whatever else a failing program said.
run_benchmarks() {
    local dir exe name
    dir="$(cd "$1" && pwd)"  # the programs run in a directory of their own
    for exe in "$dir"/bench/*_bench; do
        name="$(basename "$exe")"
        echo "== $name =="
        if ! ZV_BENCH_SMALLEST=1 timeout 600 "$exe" --benchmark_min_time=0.001 --benchmark_out="$dir/bench/$name.txt" \
            --benchmark_out_format=console >/dev/null 2>"$dir/bench/$name.err"; then
            cat "$dir/bench/$name.txt" "$dir/bench/$name.err" 2>/dev/null || true
            echo "$name failed" >&2
            return 1
        fi
        cat "$dir/bench/$name.txt"
    done
}

# Runs one step of main and says how long it took, so a slow step shows in the log.
step() {
    local title="$1" start=$SECONDS; shift
    echo "== $title =="
    "$@"
    echo "== $title: $((SECONDS - start)) s =="
}

main() {
    # Before any build: every include comes from a library its target links, and each library's
    # PUBLIC links are what its public headers include (the script prints each offence).
    step "layering" python3 tools/dependency_arrows.py --check
    step "plain build" run_suite build-test -DZV_BENCH=ON
    step "benchmarks" run_benchmarks build-test
    step "sanitizer build" run_suite build-test-sanitize -DZV_BENCH=OFF -DZV_SANITIZE=ON
    step "fuzz targets" bash tools/fuzz.sh 5
}

# The server never resets (-noreset): one that resets each time its last client has gone turns away
# the connections made while it does, and the tests open window after window, in one process and in
# the next.
if [ -z "${DISPLAY:-}" ] && [ -z "${ZV_UNDER_XVFB:-}" ]; then
    export ZV_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" "$@"
fi
main "$@"
