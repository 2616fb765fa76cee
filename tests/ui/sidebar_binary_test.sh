#!/usr/bin/env bash
# The real editor under the X server of the test run: open the sample valley, click an actor in the
# level view, type a new x position into the sidebar's position field, save, exit. Afterwards the
# level's ATI file differs from its original only in that actor's position, which holds the typed
# value, and every other game file is byte-identical. A screenshot shows the sidebar taking up the
# selection. Input goes through xdotool.
#
#   sidebar_binary_test.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR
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
cp "$game/$ati" "$work/original.ati"

# The valley is the chooser's second entry. Under the editor's first camera the actor
# "Strider01_3" stands at (577, 351) of the window; the sidebar's Transform header and the x field of
# the position follow from the sidebar's layout.
start_editor
load_level_entry 87
grep -q "^ATR: data/levels/Sample_Valley/Valley.atr" "$work/prog/log.txt" || fail "the valley did not load"
before="$(snapshot)"

sidebar() { crop 230 120 965 40; }
sidebar_empty="$(sidebar)"
click 577 351
wait_for_change sidebar "$sidebar_empty" "the sidebar to show the selection after one click on the actor"
position="$(crop 230 60 965 85)"
click 990 77                   # Transform
wait_for_change "crop 230 60 965 85" "$position" "the Transform section to open after one click on its header"
wait_for 'at_rest "crop 230 60 965 85"' "the Transform section to stand still"
# The x of the position becomes a text field, which takes the typed value.
ctrl_click 975 95 60 14 962 88
type_text "12.5"
press_key Return

file_menu 41                   # Save Level
wait_for 'grep -q "^Successfully saved .*valley.ati" "$work/prog/log.txt"' "the level to be saved"
exit_editor

python3 - "$work/original.ati" "$game/$ati" <<'PY' || fail "the ATI file does not hold just the new position"
import struct, sys
old = open(sys.argv[1], "rb").read()
new = open(sys.argv[2], "rb").read()
assert len(old) == len(new), "the file changed its size"
name = new.index(b"Strider01_3\x00")
pos = new.index(b"POS\x00", name) + 4
assert struct.unpack("<f", new[pos:pos + 4])[0] == 12.5, "x is not the typed value"
changed = [i for i in range(len(old)) if old[i] != new[i]]
assert changed and all(pos <= i < pos + 4 for i in changed), "bytes changed outside the x position"
PY
after="$(snapshot)"
diff <(echo "$before" | grep -v "$ati") <(echo "$after" | grep -v "$ati") >/dev/null ||
    fail "a file other than the ATI file changed"
echo "PASS"
