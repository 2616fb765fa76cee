#!/usr/bin/env bash
# The real editor started with an empty actor_cache.bin (no categories: the browser would wait for
# them for ever): it builds the file anew at its start, and the import browser then lists the
# categories of the new file: the first row picks "Actor [page: 1]", whose tiles show pictures (the
# tile row holds many colours, not the panel's plain background). Input goes through xdotool.
#
#   import_browser_empty_cache_binary_test.sh ZVEDITOR ZV_MAKE_SAMPLE_DATA EDITOR_DATA_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
game="$work/game"
trap 'stop_editor; rm -rf "$work"' EXIT
# shellcheck source=../support/editor_binary.sh
source "$here/../support/editor_binary.sh"

"$2" "$game" >/dev/null
cp -r "$3" "$work/editor_data"
: > "$work/editor_data/actor_cache.bin"
editor_binary_setup "$1" "$work/editor_data"

# Colours in a crop of the editor window: "colours W H X Y".
colours() {
    grab "$@" | od -An -v -tx1 -w3 | sort -u | wc -l
}

start_editor
wait_for '[ -s "$work/editor_data/actor_cache.bin" ]'
wait_for 'grep -q "^WARNING: Actor cache .* is empty" "$work/prog/log.txt"'

# The bottom panel starts at y = 0.7 x 900 + 20 = 650; its category list's first row is at y 700,
# the first tile of the row spans x 326 to 518.
wait_for '[ "$(count_pixels 140 5 4 698 "(r, g, b) == (153, 153, 161)")" -gt 3 ]' "the category list to show its first row"
tiles_before="$(colours 500 150 330 720)"
click 40 700
wait_for '[ "$(colours 500 150 330 720)" -gt 40 ]' "the tile row to show pictures after a click on the first category"
[ "$(colours 500 150 330 720)" -gt "$tiles_before" ] || fail "the tile row shows no pictures"
exit_editor
echo "PASS"
