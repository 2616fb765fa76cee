#!/usr/bin/env bash
# Starts the real editor as a user would, on sample game data, under its own Xvfb display; chooses a
# level through File > Load Level with real pointer input (xdotool), takes screenshots (ImageMagick's
# import) until the level view shows a drawn level, then leaves through File > Exit and checks the
# exit code and the configuration written beside the program.
#
#   editor_as_user.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR
# Re-runs itself under xvfb-run. Positions are window pixels with the built-in font: the menu bar's
# "File" at (20, 8), its items 13.5 pixels apart from y = 28 ("Exit" the sixth at y = 95), and the
# level chooser's entries 14 pixels apart from y = 76.
set -euo pipefail

if [ -z "${ZV_AS_USER_DISPLAY:-}" ]; then
    export ZV_AS_USER_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" bash "$0" "$@"
fi

editor="$1"
make_sample_data="$2"
editor_data="$3"
for tool in xdotool import identify; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash tools/setup.sh installs it)"; exit 1; }
done

work="$(mktemp -d)"
game="$work/game"
trap 'stop_editor; if [ -n "${ZV_KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi' EXIT
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/editor_binary.sh
source "$here/../support/editor_binary.sh"

# A program directory of its own: the editor writes its configuration beside its executable.
cp -r "$editor_data" "$work/editor_data"
"$make_sample_data" "$game" >/dev/null
editor_binary_setup "$editor" "$work/editor_data"

# Started by a bare name from the PATH, from another working directory.
(cd / && PATH="$work/prog:$PATH" exec zveditor > "$work/prog/output.txt" 2>&1) &
editor_pid=$!
wait_for '[ -n "$(editor_window)" ] || ! kill -0 "$editor_pid" 2>/dev/null' "the editor's window to appear"
wid="$(editor_window)"
[ -n "$wid" ] || { cat "$work/prog/output.txt" >&2; fail "the editor ended before its window appeared"; }
wait_for first_frame_drawn "the editor's first frame (the menu bar drawn)"

# Per mille of the pixels in a rectangle well inside the level view's picture that show a level:
# neither the grey the scene is cleared to nor the panel's background.
drawn_share() {
    grab 880 560 40 60 | od -An -v -tu1 -w3 |
        awk '$0 != "" && !($1 == 128 && $2 == 128 && $3 == 128) && !($1 == 41 && $2 == 38 && $3 == 43) { n++ }
             END { printf "%d", n * 1000 / (880 * 560) }'
}
picture() { crop 880 560 40 60; }

wait_for 'at_rest picture' "the level view to stand still before a level is chosen"
before="$(drawn_share)"
echo "level view before a level is chosen: $before per mille drawn (the hint)"
[ "$before" -lt 20 ] || fail "the level view was not showing the hint before"

load_level_entry 87   # the chooser's second level: Valley in the sample data
wait_for '[ "$(drawn_share)" -gt 100 ]' "the level view to show a drawn level"
echo "level view after choosing a level: $(drawn_share) per mille drawn"

file_menu 95          # Exit
wait_for '! kill -0 "$editor_pid" 2>/dev/null' "the editor to end after File > Exit"
status=0
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q '"res_x": 1200' "$work/prog/config.json" || { cat "$work/prog/config.json"; fail "config.json not written"; }
[ -f "$work/prog/vars.json" ] || fail "vars.json missing"
[ ! -f "$game/config.json" ] || fail "config.json written into the game data"
echo "PASS"
