#!/usr/bin/env bash
# The real editor under the X server of the test run: open a level, choose File > Test Level with a
# stand-in game in the game data directory, check that the editor keeps drawing while the game runs,
# let the game end and check that every file is back; then the same once more, closing the editor
# (File > Exit) while the game runs. Input goes through xdotool; a screenshot is read for what is drawn.
#
#   test_run_binary_test.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR
set -euo pipefail
editor="$1"
make_sample_data="$2"
editor_data="$3"

work="$(mktemp -d)"
editor_pid=""
# The stand-in game also ends once its directory is gone, so nothing outlives a failed run.
cleanup() {
    [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/prog/log.txt" ] && grep -v "^Writing block" "$work/prog/log.txt" | tail -15 >&2
    exit 1
}

# Polls a condition for at most 30 seconds.
wait_for() {
    local i
    for i in $(seq 1 300); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for: $1"
}

"$make_sample_data" "$work/game" >/dev/null
game="$work/game"
boot="data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr"
cat > "$game/Zelvane.exe" <<'GAME'
#!/bin/sh
cp data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr seen.tmp && mv seen.tmp seen_by_game
while [ ! -e stop_game ] && [ -e Zelvane.exe ]; do sleep 0.05; done
exit 0
GAME
chmod +x "$game/Zelvane.exe"

# The editor reads its configuration beside its executable, so it runs from a copy of its own.
mkdir "$work/prog"
cp "$editor" "$work/prog/zveditor"
cat > "$work/prog/config.json" <<JSON
{"game_data_path": "$game", "editor_data_path": "$editor_data", "res_x": 1200, "res_y": 900, "pos_x": 0, "pos_y": 0}
JSON
echo '{}' > "$work/prog/vars.json"

# Every game file by content, backups and what the stand-in game leaves aside excepted.
snapshot() {
    (cd "$game" && find data -type f ! -name '*.editorbak' ! -name '*.zvtmp-*' | sort | xargs sha1sum)
}

start_editor() {
    "$work/prog/zveditor" > /dev/null 2>&1 &
    editor_pid=$!
    wid=""
    wait_for '[ -n "$(xdotool search --onlyvisible --name "Zelvane Editor" 2>/dev/null | head -1)" ]'
    wid="$(xdotool search --onlyvisible --name "Zelvane Editor" | head -1)"
    sleep 0.5
}

# A press and a release a few frames apart, after the pointer has rested for a few frames.
click() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.5
}

file_menu() {
    click 20 8
    click 40 "$1"
}

# The chooser's third entry, the sample set's empty room; a click that lands while the chooser is
# still appearing is tried again.
load_level() {
    local i
    file_menu 28               # Load Level
    for i in 1 2 3; do
        click 80 104
        grep -q "^ATR: data/levels/" "$work/prog/log.txt" && break
        xdotool mousemove --window "$wid" 500 500
        sleep 0.3
    done
    wait_for 'grep -q "^ATR: data/levels/" "$work/prog/log.txt"'
    sleep 0.5
}

# The colour at the middle of the level view, read from a screenshot of the editor window, as "r,g,b".
view_colour() {
    import -window "$wid" -crop 1x1+480+400 +repage -depth 8 txt:- |
        sed -n 's/^0,0: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# ---- a test run that ends by itself ----
start_editor
placeholder="$(view_colour)"
load_level
before="$(snapshot)"
boot_before="$(sha1sum < "$game/$boot")"
file_menu 55                   # Test Level
wait_for '[ -f "$game/seen_by_game" ]'
cmp -s "$game/seen_by_game" "$game/$boot" || fail "the game did not see the level as the boot-up level"
[ "$(sha1sum < "$game/$boot")" != "$boot_before" ] || fail "the boot-up level was not overwritten"
# The editor goes on drawing while the game runs: the level view shows the scene's grey, not the
# placeholder it shows without a level.
sleep 0.5
colour="$(view_colour)"
[ "$colour" = "128,128,128" ] || fail "the level view shows $colour during the run (placeholder: $placeholder)"
# The game ends only once the editor has seen it run.
wait_for 'grep -q "^Test run: Zelvane.exe is running" "$work/prog/log.txt"'
touch "$game/stop_game"
wait_for 'grep -q "^Restoring previous bootupsequence.atr" "$work/prog/log.txt"'
sleep 0.3
[ "$(snapshot)" = "$before" ] || fail "files differ after the test run"
[ -f "$game/$boot.editorbak" ] || fail "no backup of the boot-up level"

# ---- closing the editor while the game runs ----
rm -f "$game/stop_game" "$game/seen_by_game"
file_menu 55                   # Test Level
wait_for '[ -f "$game/seen_by_game" ]'
file_menu 97                   # Exit
wait_for '! kill -0 "$editor_pid" 2>/dev/null'
status=0
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || fail "the editor ended with status $status"
grep -q "^The editor is closing during a test run" "$work/prog/log.txt" || fail "no line about the closing"
[ "$(snapshot)" = "$before" ] || fail "files differ after closing during the test run"
echo "PASS"
