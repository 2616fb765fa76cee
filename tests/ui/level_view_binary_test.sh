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
    count_pixels 71 1 560 353 'abs(r - 230) <= 12 and abs(g - 50) <= 12 and abs(b - 50) <= 12'
}

# The valley is the chooser's second entry. Under the editor's first camera the actor
# "Strider01_3" stands at (577, 351) of the window, its origin (and the gizmo's centre) at about
# (547, 353), the x axis running to the right from there.
start_editor
load_level_entry 87
grep -q "^ATR: data/levels/Sample_Valley/Valley.atr" "$work/prog/log.txt" || fail "the valley did not load"
before="$(snapshot)"

# The level view's picture and the sidebar's top.
picture() { crop 900 560 30 40; }
sidebar() { crop 230 120 965 40; }

sidebar_empty="$(sidebar)"
# One quick click, once the editor has drawn the level with the pointer on the actor: press and
# release arrive together.
point_at 577 351
wait_for 'at_rest picture' "the level view to stand still"
xdotool mousedown 1 mouseup 1
wait_for_change sidebar "$sidebar_empty" "the sidebar to show the selection after one click on the actor"
point_at 500 600   # off the gizmo
wait_for 'at_rest sidebar && at_rest picture' "the sidebar and the level view to stand still"
selected="$(sidebar)"
wait_for '[ "$(red_on_axis)" -gt 20 ]' "the gizmo's x axis to be drawn where expected"

file_menu 41                   # Save Level, over the level view
wait_for 'grep -q "^Successfully saved .*valley.ati" "$work/prog/log.txt"' "the level to be saved"
point_at 500 600
wait_for 'at_rest sidebar' "the sidebar to stand still"
[ "$(sidebar)" = "$selected" ] || fail "the click on Save Level changed the selection"
[ "$(snapshot)" = "$before" ] || fail "saving the untouched level changed a file"

# Right click on the actor just up and left of the gizmo's centre: the menu opens there, over the
# start of the x axis.
point_at 537 343
xdotool click 3
wait_for '[ "$(red_on_axis)" -eq 0 ]' "the context menu to cover the gizmo's x axis (the gizmo is drawn over it)"
press_key Escape

# P and O toggle culling and W, A, S, D fly only while no text field has the keyboard: P over the
# picture is the view's, then the selected actor's name field in the sidebar takes the letters
# typed while the pointer rests on the picture.
toggles() { grep -o "Toggling" "$work/prog/log.txt" | wc -l; }  # the messages end in no newline
# The name field: what is typed into it shows there.
name_field() { crop 200 16 965 40; }
point_at 300 500
press_key p
wait_for 'grep -q "Toggling frustum updating: False" "$work/prog/log.txt"' "P over the picture to toggle culling"
field="$(name_field)"
click 1027 48
wait_for_change name_field "$field" "the name field to take the keyboard after a click on it"
press_key End
point_at 300 500
wait_for 'at_rest picture' "the level view to stand still"
still="$(picture)"
field="$(name_field)"
type_text "Pod"
wait_for_change name_field "$field" "the name field to show the letters typed"
# W and A, each held until the editor has drawn the name field anew with the key down (its letter
# goes into the field): flight would have moved the camera in that frame.
for letter in w a; do
    field="$(name_field)"
    xdotool keydown "$letter"
    wait_for_change name_field "$field" "the name field to show the held $letter"
    xdotool keyup "$letter"
done
wait_for 'at_rest picture' "the level view to stand still"
[ "$(picture)" = "$still" ] || fail "typing into the name field moved the camera"
[ "$(toggles)" -eq 1 ] || fail "typing into the name field toggled culling"
exit_editor
echo "PASS"
