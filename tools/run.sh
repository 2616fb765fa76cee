#!/usr/bin/env bash
# Installs what is missing, builds the editor, writes the sample game data into the build tree when
# it is not there, writes a default config.json and vars.json beside the program (pointing at that
# game data and at editor_data/) when there are none, and starts the editor.
#
#   bash tools/run.sh
#
# To edit your own game data, change "game_data_path" in build/src/config.json (the script never
# overwrites an existing one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
No display: the Zelvane Editor opens a window and needs a graphical session (DISPLAY is not set).
Run it from a desktop session, or, to try it without a screen, under a virtual X server:

    xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" bash tools/run.sh
MSG
    exit 1
fi

bash "$root/tools/setup.sh"

jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF -DZV_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target zveditor zv_make_sample_data

sample="$build/sample_data"
if [ ! -f "$sample/zv_sample_data.txt" ]; then
    echo "Writing sample game data to $sample"
    "$build/tools/zv_make_sample_data" "$sample"
fi

program_dir="$build/src"
json_text() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
if [ ! -f "$program_dir/config.json" ]; then
    echo "Writing $program_dir/config.json"
    printf '{\n    "editor_data_path": "%s",\n    "game_data_path": "%s"\n}' \
        "$(json_text "$root/editor_data")" "$(json_text "$sample")" > "$program_dir/config.json"
fi
if [ ! -f "$program_dir/vars.json" ]; then
    printf '{}' > "$program_dir/vars.json"
fi

exec "$program_dir/zveditor"
