#!/usr/bin/env bash
# The real editor under the X server of the test run: open the sample valley, resize the window to
# 1100 x 760 with xdotool and take a screenshot: the level view shows the level at its new size, not
# the plain grey of an empty picture, without the camera having moved.
#
#   resize_binary_test.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
game="$work/game"
trap 'stop_editor; rm -rf "$work"' EXIT
# shellcheck source=../support/editor_binary.sh
source "$here/../support/editor_binary.sh"

"$2" "$game" >/dev/null
cp -r "$3" "$work/editor_data"
editor_binary_setup "$1" "$work/editor_data"

# Pixels of the crop "W H X Y" that are neither the grey the scene is cleared to nor the panels'
# background: what of a level is drawn there.
level_pixels() {
    count_pixels "$1" "$2" "$3" "$4" '(r, g, b) not in ((128, 128, 128), (41, 38, 43))'
}

# The valley is the chooser's second entry.
start_editor
load_level_entry 87
grep -q "^ATR: data/levels/Sample_Valley/Valley.atr" "$work/prog/log.txt" || fail "the valley did not load"
point_at 1150 850   # over the sidebar, away from the picture
wait_for '[ "$(level_pixels 700 400 100 100)" -gt 20000 ]' "the level to be drawn before the resize"

# The level view becomes 880 x 532 at (0, 20); the crop lies within it. The editor draws the new
# size in the frames after the resize: the level shows there within the bound, else the view stays
# plain grey.
xdotool windowsize "$wid" 1100 760
wait_for '[ "$(xdotool getwindowgeometry "$wid" | grep -o "[0-9]*x[0-9]*$")" = "1100x760" ]' "the window's new size"
wait_for '[ "$(level_pixels 700 400 100 100)" -gt 20000 ]' \
    "the level view to show the level after the resize, not plain grey"
exit_editor
echo "PASS"
