#!/usr/bin/env bash
# The real editor under the X server of the test run: it builds actor_cache.bin at its first start,
# the import browser lists "Actor [page: 1] (70)", its tiles show pictures (the screenshot of the
# tile row holds many colours, not the panel's plain background), a click on a tile, a move over
# the level view and a click there place a new actor, and "Save Level" writes it: the level's ATI
# file grows. Input goes through xdotool.
#
#   import_browser_binary_test.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
game="$work/game"
trap 'stop_editor; rm -rf "$work"' EXIT
# shellcheck source=../support/editor_binary.sh
source "$here/../support/editor_binary.sh"

"$2" "$game" >/dev/null
cp -r "$3" "$work/editor_data"
rm -f "$work/editor_data/actor_cache.bin"
editor_binary_setup "$1" "$work/editor_data"
ati="data/levels/Sample_Valley/Valley.ati"
size_before="$(stat -c %s "$game/$ati")"

# Colours in a crop of the editor window: "colours W H X Y".
colours() {
    grab "$@" | od -An -v -tx1 -w3 | sort -u | wc -l
}

start_editor
wait_for '[ -f "$work/editor_data/actor_cache.bin" ]' "the actor cache to be written"
load_level_entry 87

# The bottom panel starts at y = 0.7 x 900 + 20 = 650; its category list's first row is at y 700,
# the first tile of the row spans x 326 to 518. The list shows once the browser has read the cache.
wait_for '[ "$(count_pixels 140 5 4 698 "(r, g, b) == (153, 153, 161)")" -gt 3 ]' "the category list to show its first row"
tiles_before="$(colours 500 150 330 720)"
click 40 700
wait_for '[ "$(colours 500 150 330 720)" -gt 40 ]' "the tile row to show pictures after a click on the first category"
[ "$(colours 500 150 330 720)" -gt "$tiles_before" ] || fail "the tile row shows no pictures"

# The import gesture as the editor has it: a click (press and release) on a tile picks its actor
# up, the pointer moves over the level view with nothing held down, and the release of a click
# there places it. The picture at the place, with the pointer there, before the pick up:
picture() { crop 900 560 30 40; }
point_at 480 330
wait_for 'at_rest picture' "the level view to stand still"
empty_place="$(picture)"
click 420 790                  # the first tile: its preview is now being placed
point_at 450 340
point_at 480 330
wait_for_change picture "$empty_place" "the picked up actor's preview to show in the level view (the click on the tile was not taken)"
click 480 330                  # over the level view: placed there
file_menu 41                   # Save Level
wait_for 'grep -q "^Successfully saved .*valley.ati" "$work/prog/log.txt"' "the level to be saved"
exit_editor

size_after="$(stat -c %s "$game/$ati")"
[ "$size_after" -gt "$size_before" ] || fail "the saved level holds no new actor ($size_before -> $size_after bytes)"
echo "PASS"
