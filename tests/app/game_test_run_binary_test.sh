#!/usr/bin/env bash
# The real editor under the X server of the test run: open the sample valley, choose File > Test
# Level with a stand-in game in the game data directory, check that the editor keeps drawing while
# the game runs (W held over the level view flies the camera, and the picture changes before the
# game has ended), let the game end and check that its lines show in the Logs tab without any input
# and that every file is back; then the same once more, closing the editor (File > Exit) while the
# game runs. Last, a level whose chain holds a file the editor cannot save: the game is played all
# the same, unless the file is the level's own instance file. Input goes through xdotool; a
# screenshot is read for what is drawn.
#
#   game_test_run_binary_test.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR ZV_WRITE_UNSAVEABLE_CHAIN
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
game="$work/game"
# The stand-in game also ends once its directory is gone, so nothing outlives a failed run.
trap 'stop_editor; rm -rf "$work"' EXIT
# shellcheck source=../support/editor_binary.sh
source "$here/../support/editor_binary.sh"

# The editor takes any process of the game's name for its game, and waits for it to end before it
# puts the files back: a game left running by anything else would hold every test run below.
others="$(pgrep -x Zelvane.exe | paste -sd ' ' || true)"
[ -z "$others" ] || fail "a process named Zelvane.exe is already running (pid $others): the editor would wait for it to end"

"$2" "$game" >/dev/null
boot="data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr"
cat > "$game/Zelvane.exe" <<'GAME'
#!/bin/sh
cp data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr seen.tmp && mv seen.tmp seen_by_game
while [ ! -e stop_game ] && [ -e Zelvane.exe ]; do sleep 0.05; done
exit 0
GAME
chmod +x "$game/Zelvane.exe"
cp -r "$3" "$work/editor_data"  # the editor writes its actor cache there
editor_binary_setup "$1" "$work/editor_data"

# The chooser's second entry is the sample valley, its third the sample set's empty room.
load_valley() {
    load_level_entry 87
}
load_room() {
    load_level_entry 104
}

# The level view's picture, and the text of the bottom panel's Logs tab.
view() { crop 900 560 30 40; }
logs() { crop 940 200 5 680; }

# ---- a test run that ends by itself ----
start_editor
load_valley
before="$(snapshot)"
boot_before="$(sha1sum < "$game/$boot")"
file_menu 55                   # Test Level
wait_for '[ -f "$game/seen_by_game" ]'
cmp -s "$game/seen_by_game" "$game/$boot" || fail "the game did not see the level as the boot-up level"
[ "$(sha1sum < "$game/$boot")" != "$boot_before" ] || fail "the boot-up level was not overwritten"
# The editor goes on drawing while the game runs: once it has seen the game run, W held over the
# level view flies the camera forwards, and the picture changes while the game still runs. The game
# ends only after that.
wait_for 'grep -q "^Test run: Zelvane.exe is running" "$work/prog/log.txt"' "the editor to see the game run"
point_at 480 400
wait_for 'at_rest view' "the level view to stand still"
still="$(view)"
xdotool keydown w
wait_for_change view "$still" "the level view to change while W is held during the test run"
xdotool keyup w
[ ! -e "$game/stop_game" ] && ! grep -q "^Restoring previous" "$work/prog/log.txt" ||
    fail "the level view changed only after the game had ended"
# While only the game runs the editor rests; what the watcher logs once the game has ended shows in
# the Logs tab all the same, with no input to wake the editor.
click 113 660                  # the bottom panel's "Logs" tab
point_at 640 800
wait_for 'at_rest logs' "the Logs tab to stand still"
lines="$(logs)"
touch "$game/stop_game"
wait_for_change logs "$lines" "the Logs tab to show the watcher's lines once the game has ended"
wait_for 'grep -q "^Restoring previous bootupsequence.atr" "$work/prog/log.txt"'
# Each file is logged before it is put back, the boot-up level last.
wait_for '[ "$(snapshot)" = "$before" ]'
[ -f "$game/$boot.editorbak" ] || fail "no backup of the boot-up level"

# ---- closing the editor while the game runs ----
rm -f "$game/stop_game" "$game/seen_by_game"
file_menu 55                   # Test Level
wait_for '[ -f "$game/seen_by_game" ]'
exit_editor
grep -q "^The editor is closing during a test run" "$work/prog/log.txt" || fail "no line about the closing"
[ "$(snapshot)" = "$before" ] || fail "files differ after closing during the test run"

# ---- the empty room places a sign whose file cannot be saved ----
room_ati="data/levels/Sample_Empty/EmptyRoom.ati"
sign="data/actors/Signs/Sign.atr"
rm -f "$game/stop_game" "$game/seen_by_game"
"$4" "$game" "$room_ati"
start_editor
load_room
before="$(snapshot)"
sign_before="$(sha1sum < "$game/$sign")"
file_menu 55                   # Test Level
wait_for '[ -f "$game/seen_by_game" ]'
grep -qi "^Not saved: .*/data/actors/signs/sign.atr$" "$work/prog/log.txt" || fail "the save did not name the sign"
! grep -q "^Failed to save current level for testing" "$work/prog/log.txt" || fail "the save counted as failed"
cmp -s "$game/seen_by_game" "$game/$boot" || fail "the game did not see the room as the boot-up level"
[ "$(sha1sum < "$game/$sign")" = "$sign_before" ] || fail "the sign's file changed"
wait_for 'grep -q "^Test run: Zelvane.exe is running" "$work/prog/log.txt"'
touch "$game/stop_game"
wait_for '[ "$(snapshot)" = "$before" ]'
wait_for 'grep -q "^Restoring previous bootupsequence.atr" "$work/prog/log.txt"'
exit_editor

# ---- the room's own instance file cannot be saved: no game ----
rm -f "$game/stop_game" "$game/seen_by_game"
"$4" "$game" "$room_ati" own
start_editor
load_room
before="$(snapshot)"
file_menu 55                   # Test Level
wait_for 'grep -q "^Failed to save current level for testing" "$work/prog/log.txt"'
grep -qi "^Not saved: .*/emptyroom.ati$" "$work/prog/log.txt" || fail "the save did not name the room's instance file"
[ ! -f "$game/seen_by_game" ] || fail "the game was started"
# What the save had replaced is put back at once.
wait_for '[ "$(snapshot)" = "$before" ]'
exit_editor
echo "PASS"
