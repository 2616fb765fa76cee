#!/usr/bin/env bash
# The real editor under the X server of the test run: open the sample valley and click an actor
# once, its press and release sent together; File > Save Level, whose menu item lies over the level
# view, keeps that selection (the sidebar shows the same) and writes the files unchanged; a right
# click on the actor beside the gizmo opens the context menu, and a screenshot shows the menu's
# pixels where it covers the gizmo's red x axis; letters typed into the sidebar's name field while
# the pointer rests on the picture leave the picture as it was and toggle no culling, while P
# pressed there before toggles it. Input goes through xdotool.
#
#   level_view_binary_test.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR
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

# Red pixels of the gizmo's x axis on the row y=353 from x=560 to 630: "red_on_axis".
red_on_axis() {
    import -window "$wid" -crop 71x1+560+353 +repage -depth 8 txt:- | tail -n +2 |
        python3 -c '
import re, sys
n = 0
for line in sys.stdin:
    m = re.search(r"\((\d+),(\d+),(\d+)", line)
    if m:
        r, g, b = (int(v) for v in m.groups())
        n += abs(r - 230) <= 12 and abs(g - 50) <= 12 and abs(b - 50) <= 12
print(n)'
}

# The valley is the chooser's second entry. Under the editor's first camera the actor
# "Strider01_3" stands at (577, 351) of the window, its origin (and the gizmo's centre) at about
# (547, 353), the x axis running to the right from there.
start_editor
load_level_entry 87
grep -q "^ATR: data/levels/Sample_Valley/Valley.atr" "$work/prog/log.txt" || fail "the valley did not load"
before="$(snapshot)"

# The level view's picture stands still: the same in two screenshots a moment apart.
picture() { crop 900 560 30 40; }
at_rest() {
    local first
    first="$(picture)"
    sleep 0.2
    [ "$(picture)" = "$first" ]
}

sidebar_empty="$(crop 230 120 965 40)"
# One quick click, once the editor has drawn the level: press and release arrive together.
xdotool mousemove --window "$wid" 577 351
wait_for at_rest
xdotool mousedown 1 mouseup 1
wait_for '[ "$(crop 230 120 965 40)" != "$sidebar_empty" ]'
xdotool mousemove --window "$wid" 500 600   # off the gizmo
sleep 0.5
selected="$(crop 230 120 965 40)"
[ "$selected" != "$sidebar_empty" ] || fail "the sidebar shows no selection after the click"
[ "$(red_on_axis)" -gt 20 ] || fail "the gizmo's x axis is not drawn where expected"

file_menu 41                   # Save Level, over the level view
wait_for 'grep -q "^Successfully saved .*valley.ati" "$work/prog/log.txt"'
xdotool mousemove --window "$wid" 500 600
sleep 0.5
[ "$(crop 230 120 965 40)" = "$selected" ] || fail "the click on Save Level changed the selection"
[ "$(snapshot)" = "$before" ] || fail "saving the untouched level changed a file"

# Right click on the actor just up and left of the gizmo's centre: the menu opens there, over the
# start of the x axis.
xdotool mousemove --window "$wid" 537 343
sleep 0.3
xdotool mousemove --window "$wid" 538 343
sleep 0.3
xdotool click 3
sleep 0.8
[ "$(red_on_axis)" -eq 0 ] || fail "the gizmo is drawn over the context menu"
press_key Escape

# P and O toggle culling and W, A, S, D fly only while no text field has the keyboard: P over the
# picture is the view's, then the selected actor's name field in the sidebar takes the letters
# typed while the pointer rests on the picture.
toggles() { grep -o "Toggling" "$work/prog/log.txt" | wc -l; }  # the messages end in no newline
xdotool mousemove --window "$wid" 300 500
press_key p
wait_for 'grep -q "Toggling frustum updating: False" "$work/prog/log.txt"'
click 1027 48
press_key End
xdotool mousemove --window "$wid" 300 500
wait_for at_rest
still="$(picture)"
type_text "Pod"
for letter in w a; do
    xdotool keydown "$letter"   # held over several frames, as flight needs
    sleep 0.3
    xdotool keyup "$letter"
done
wait_for at_rest
[ "$(picture)" = "$still" ] || fail "typing into the name field moved the camera"
[ "$(toggles)" -eq 1 ] || fail "typing into the name field toggled culling"
echo "PASS"
