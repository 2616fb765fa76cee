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
    exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$@"
fi

editor="$1"
make_sample_data="$2"
editor_data="$3"
for tool in xdotool import identify; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash tools/setup.sh installs it)"; exit 1; }
done

work="$(mktemp -d)"
editor_pid=""
cleanup() {
    [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
    if [ -n "${ZV_KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# A program directory of its own: the editor writes its configuration beside its executable.
mkdir -p "$work/program"
cp "$editor" "$work/program/zveditor"
cp -r "$editor_data" "$work/editor_data"
"$make_sample_data" "$work/game" >/dev/null
cat > "$work/program/config.json" <<JSON
{"game_data_path": "$work/game", "editor_data_path": "$work/editor_data", "res_x": 1200, "res_y": 900, "pos_x": 0, "pos_y": 0}
JSON
echo '{}' > "$work/program/vars.json"

# Started by a bare name from the PATH, from another working directory.
(cd / && PATH="$work/program:$PATH" exec zveditor > "$work/editor.log" 2>&1) &
editor_pid=$!

window="$(timeout 60 xdotool search --sync --name '^Zelvane Editor$' | head -n 1)" || {
    echo "FAIL: no editor window"; cat "$work/editor.log"; exit 1; }

# Per mille of the pixels in a rectangle well inside the level view's picture that show a level:
# neither the grey the scene is cleared to nor the panel's background.
drawn_share() {
    import -window "$window" -crop 880x560+40+60 +repage -depth 8 "ppm:$work/shot.ppm" 2>/dev/null || { echo 0; return; }
    tail -c $((880 * 560 * 3)) "$work/shot.ppm" | od -An -v -tu1 -w3 |
        awk '$0 != "" && !($1 == 128 && $2 == 128 && $3 == 128) && !($1 == 41 && $2 == 38 && $3 == 43) { n++ }
             END { printf "%d", n * 1000 / (880 * 560) }'
}

# Polls until the editor has drawn its first frames: the menu bar's own colour at its left end.
for _ in $(seq 100); do
    import -window "$window" -crop 4x4+0+0 +repage -depth 8 "ppm:$work/corner.ppm" 2>/dev/null &&
        [ "$(tail -c 3 "$work/corner.ppm" | od -An -tu1 | tr -s ' ')" != " 0 0 0" ] && break
    sleep 0.1
done
sleep 0.5
before="$(drawn_share)"
echo "level view before a level is chosen: $before per mille drawn (the hint)"

click() {
    xdotool mousemove --sync --window "$window" "$1" "$2"
    sleep 0.3
    xdotool click 1
    sleep 0.3
}

click 20 8     # File
click 40 28    # Load Level
click 80 90    # the chooser's second level: Valley in the sample data

after=0
for _ in $(seq 50); do
    after="$(drawn_share)"
    [ "$after" -gt 100 ] && break
    sleep 0.1
done
echo "level view after choosing a level: $after per mille drawn"
# The log file, not standard output: that is a file here and flushed only at the end.
grep -q '^ATR: data/levels/' "$work/program/log.txt" || { echo "FAIL: no level was loaded"; cat "$work/program/log.txt"; exit 1; }
[ "$after" -gt 100 ] || { echo "FAIL: the level view shows no drawn level"; exit 1; }
[ "$before" -lt 20 ] || { echo "FAIL: the level view was not showing the hint before"; exit 1; }

click 20 8     # File
click 40 95    # Exit

status=0
for _ in $(seq 100); do
    kill -0 "$editor_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status"; cat "$work/program/log.txt"; exit 1; }
grep -q '"res_x": 1200' "$work/program/config.json" || { echo "FAIL: config.json not written"; cat "$work/program/config.json"; exit 1; }
[ -f "$work/program/vars.json" ] || { echo "FAIL: vars.json missing"; exit 1; }
[ ! -f "$work/game/config.json" ] || { echo "FAIL: config.json written into the game data"; exit 1; }
echo "PASS"
