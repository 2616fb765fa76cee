#!/usr/bin/env bash
# Installs what is missing, builds the editor and its tests twice (plain, and with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test in both builds. Tests that need a window run
# under Xvfb when no display is set. Exits non-zero on any build failure, test failure or sanitizer
# report.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash tools/setup.sh

jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8

run_suite() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BENCH=OFF -DZV_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

main() {
    echo "== plain build =="
    run_suite build-test
    echo "== sanitizer build =="
    # llvmpipe's worker threads, still ending while LeakSanitizer stops the world at a test's exit,
    # now and then crash the leak checker's tracer; the software renderer runs single-threaded here.
    LP_NUM_THREADS=0 \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        run_suite build-test-sanitize -DZV_SANITIZE=ON
}

if [ -z "${DISPLAY:-}" ] && [ -z "${ZV_UNDER_XVFB:-}" ]; then
    export ZV_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
main "$@"
