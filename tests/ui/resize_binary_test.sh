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
    import -window "$wid" -crop "$1x$2+$3+$4" +repage -depth 8 txt:- | tail -n +2 |
        python3 -c '
import re, sys
n = 0
for line in sys.stdin:
    m = re.search(r"\((\d+),(\d+),(\d+)", line)
    if m:
        rgb = tuple(int(v) for v in m.groups())
        n += rgb != (128, 128, 128) and rgb != (41, 38, 43)
print(n)'
}

# The valley is the chooser's second entry.
start_editor
load_level_entry 87
grep -q "^ATR: data/levels/Sample_Valley/Valley.atr" "$work/prog/log.txt" || fail "the valley did not load"
xdotool mousemove --window "$wid" 1150 850   # over the sidebar, away from the picture
sleep 0.5
[ "$(level_pixels 700 400 100 100)" -gt 20000 ] || fail "the level is not drawn before the resize"

# The level view becomes 880 x 532 at (0, 20); the crop lies within it.
xdotool windowsize "$wid" 1100 760
wait_for '[ "$(xdotool getwindowgeometry "$wid" | grep -o "[0-9]*x[0-9]*$")" = "1100x760" ]'
sleep 1
drawn="$(level_pixels 700 400 100 100)"
[ "$drawn" -gt 20000 ] || fail "after the resize the level view shows $drawn level pixels: plain grey"
echo "PASS"
