#!/usr/bin/env bash
# The real editor under the X server of the test run: open the sample valley, click an actor in the
# level view, ctrl+click the sidebar's ID field and type 70000, beyond the field's range of 0 to
# 2048, then save. The saved ATI file holds the ID 2048, and a screenshot of the field shows what it
# shows after 2048 itself is typed there. Input goes through xdotool.
#
#   sidebar_id_range_binary_test.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
game="$work/game"
trap 'stop_editor; rm -rf "$work"' EXIT
# shellcheck source=../support/editor_binary.sh
source "$here/../support/editor_binary.sh"

"$2" "$game" >/dev/null
cp -r "$3" "$work/editor_data"  # the editor writes its actor cache there
editor_binary_setup "$1" "$work/editor_data"
ati="data/levels/Sample_Valley/Valley.ati"

# The valley is the chooser's second entry. Under the editor's first camera the actor
# "Strider01_3" (ID 3) stands at (577, 351) of the window; the ID field is the sidebar's second row.
start_editor
load_level_entry 87
grep -q "^ATR: data/levels/Sample_Valley/Valley.atr" "$work/prog/log.txt" || fail "the valley did not load"

sidebar() { crop 230 120 965 40; }
id_field() { crop 100 14 977 58; }
sidebar_empty="$(sidebar)"
click 577 351
wait_for_change sidebar "$sidebar_empty" "the sidebar to show the selection after one click on the actor"
wait_for 'at_rest sidebar' "the sidebar to stand still"
[ "$(count_pixels 100 14 977 58 'r > 150 and g > 150 and b > 150')" -gt 5 ] ||
    fail "the ID field shows no digits"
shown_before="$(id_field)"

# Saves and waits for the count of saves of the valley's ATI file in the log to reach $1.
save_number() {
    file_menu 41               # Save Level
    wait_for "[ \"\$(grep -c '^Successfully saved .*valley.ati' \"\$work/prog/log.txt\")\" -ge $1 ]" \
        "save number $1 of the level"
}

# Return ends the field's edit. The GUI sees a key only while it is down at a frame, so Return is
# held until the field has left its text edit, whose digits start at the field's left edge (the drag
# field centres them).
end_edit() {
    xdotool keydown Return
    wait_for '[ "$(count_pixels 20 14 977 58 "r > 150 and g > 150 and b > 150")" -eq 0 ]' \
        "the ID field to end its edit on Return"
    xdotool keyup Return
}

# The field becomes a text field, which takes the typed value.
ctrl_click 1000 65 100 14 977 58
type_text "70000"
end_edit
save_number 1
shown_typed="$(id_field)"      # the pointer stands over the menu bar, away from the field

python3 - "$game/$ati" <<'PY' || fail "the saved ID of Strider01_3 is not 2048"
import sys
data = open(sys.argv[1], "rb").read()
name = data.index(b"Strider01_3\x00")
id_at = data.rindex(b"ID\x00", 0, name) + 3  # the ID block comes just before the name's
assert data[id_at:id_at + 2] == (2048).to_bytes(2, "little"), data[id_at:id_at + 2].hex()
PY

# The field as it shows 2048: the same pixels as after 70000 was typed.
ctrl_click 1000 65 100 14 977 58
type_text "2048"
end_edit
point_at 40 41                 # where the pointer stood for the first capture
wait_for '[ "$(id_field)" = "$shown_typed" ]' "the field to show after 2048 is typed what it showed after 70000"
[ "$shown_typed" != "$shown_before" ] || fail "the ID field still shows the old ID"

exit_editor
echo "PASS"
