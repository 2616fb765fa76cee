#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds (default 60).
#   bash tools/fuzz.sh [SECONDS] [TARGET ...]      targets: block_read mesh_load actor_definition_load ...
# A target with seeds under fuzz/seeds/<target>/ (small valid files) gets them in its corpus first.
# A crash, leak or sanitizer report stops the run with a non-zero status; the failing input is kept
# in build-fuzz/. The targets are built with the project's warnings as errors; the sanitizers' options
# are built into them (tools/sanitizer_options.cpp).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/setup.sh

seconds="${1:-60}"
shift || true
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ=ON -DZV_TESTS=OFF -DZV_BENCH=OFF \
    -DZV_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target zv_fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for exe in "$build"/fuzz/fuzz_*; do
        targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
    done
fi

for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    if [ -d "fuzz/seeds/$t" ]; then
        cp -n "fuzz/seeds/$t"/* "$corpus"/
    fi
    echo "== fuzz_$t for ${seconds}s =="
    (cd "$build" && "./fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=65536 \
        -print_final_stats=1 "corpus/$t")
done
