# Helpers for tests that drive the real zveditor binary under the test run's X server with xdotool.
# Source this file after setting `work` (a scratch directory) and `game` (the game data directory);
# the editor runs from "$work/prog", where its configuration, "log.txt" and its console output
# ("output.txt") are.
#
# Nothing here waits a fixed time: each step waits, within a bound, for what the editor shows or
# logs, and fails naming what it waited for. Input is sent once; a click that the editor does not
# take fails the test.
#
#   editor_binary_setup ZVEDITOR EDITOR_DATA_DIR   copy of the editor with its configuration
#   start_editor / stop_editor                     start it and wait for its first frame; end it and wait until it has gone
#   point_at X Y                                   move the pointer and wait until the editor draws it there
#   click X Y, ctrl_click X Y, type_text TEXT, press_key KEY
#   file_menu Y                                    File, then the item at height Y; waits until the menu is gone
#   exit_editor                                    File > Exit; the editor must end with exit status 0
#   load_level_entry Y                             File > Load Level, then the chooser's entry at height Y
#   wait_for CONDITION [WHAT]                      poll a shell condition for at most $wait_seconds (60 s)
#   wait_for_change CROP_COMMAND BEFORE WHAT       poll until the crop differs from BEFORE
#   at_rest CROP_COMMAND                           two successive captures of the crop are the same
#   crop W H X Y                                   checksum of a crop of the editor window
#   snapshot                                       sha1 of every game file (backups excepted)

editor_pid=""
wid=""
wait_seconds="${wait_seconds:-60}"

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/prog/log.txt" ] && grep -v "^Writing block" "$work/prog/log.txt" | tail -15 >&2
    exit 1
}

# Polls CONDITION every tenth of a second until it holds; after $wait_seconds the test fails, saying
# what it waited for (WHAT, else the condition itself).
wait_for() {
    local deadline=$((SECONDS + wait_seconds))
    until eval "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out after $wait_seconds s waiting for: ${2:-$1}"
        sleep 0.1
    done
}

editor_binary_setup() {
    mkdir -p "$work/prog"
    cp "$1" "$work/prog/zveditor"
    cat > "$work/prog/config.json" <<JSON
{"game_data_path": "$game", "editor_data_path": "$2", "res_x": 1200, "res_y": 900, "pos_x": 0, "pos_y": 0}
JSON
    echo '{}' > "$work/prog/vars.json"
}

# The editor's window id; nothing, and success, while there is none.
editor_window() {
    { xdotool search --onlyvisible --name "^Zelvane Editor$" 2>/dev/null || true; } | head -1
}

# The pixels of the crop "W H X Y" of the editor window as raw bytes, red, green and blue each. A
# capture of a window that has just gone can hang; it ends after twenty seconds with nothing.
grab() {
    timeout 20 import -window "$wid" -crop "$1x$2+$3+$4" +repage -depth 8 rgb:- 2>/dev/null || true
}

# The number of pixels of the crop "W H X Y" whose red, green and blue values r, g, b fulfil the
# Python expression TEST: "count_pixels W H X Y TEST".
count_pixels() {
    grab "$1" "$2" "$3" "$4" | python3 -c '
import sys
data = sys.stdin.buffer.read()
test = eval("lambda r, g, b: " + sys.argv[1])
print(sum(1 for i in range(0, len(data) - 2, 3) if test(data[i], data[i + 1], data[i + 2])))' "$5"
}

# The colour of pixel X Y of the editor window as "r,g,b".
pixel() {
    grab 1 1 "$1" "$2" | od -An -tu1 | awk '{ if (NF == 3) print $1 "," $2 "," $3 }'
}

# The menu bar's own colour at the window's left end shows once the editor has drawn a frame.
first_frame_drawn() {
    [ "$(pixel 2 2)" = "26,23,31" ]
}

# Starts the editor and waits for its window and its first frame. An editor that ends before its
# window appears fails the test with its exit status and what it said (GLFW's reason, when the X
# server turned it away: the test's server never resets, so a refusal is a fault to see).
start_editor() {
    local status=0
    "$work/prog/zveditor" > "$work/prog/output.txt" 2>&1 &
    editor_pid=$!
    wait_for '[ -n "$(editor_window)" ] || ! kill -0 "$editor_pid" 2>/dev/null' "the editor's window to appear"
    wid="$(editor_window)"
    if [ -z "$wid" ]; then
        wait "$editor_pid" || status=$?
        editor_pid=""
        echo "the editor's console output:" >&2
        cat "$work/prog/output.txt" >&2
        fail "the editor ended with exit status $status before its window appeared"
    fi
    wait_for first_frame_drawn "the editor's first frame (the menu bar drawn)"
}

# Ends the editor and waits, within a bound, until it has gone: the next test on the same display
# must not find this editor's window, nor look at it while it is being destroyed.
stop_editor() {
    if [ -n "$editor_pid" ]; then
        kill "$editor_pid" 2>/dev/null || true
        local deadline=$((SECONDS + 20))
        while [ "$SECONDS" -lt "$deadline" ] && ps -o stat= -p "$editor_pid" 2>/dev/null | grep -qv '^Z'; do
            sleep 0.1
        done
        kill -9 "$editor_pid" 2>/dev/null || true
        wait "$editor_pid" 2>/dev/null || true
    fi
    editor_pid=""
}

# A crop of the editor window as a checksum of its pixels: "crop W H X Y".
crop() {
    local sum
    sum="$(grab "$@" | md5sum)"
    if [ "${sum%% *}" = "d41d8cd98f00b204e9800998ecf8427e" ]; then echo "no capture"; else echo "$sum"; fi
}

# Polls until the output of the command CROP (a crop or any picture of the window) differs from
# BEFORE; fails saying WHAT did not show.
wait_for_change() {
    local deadline=$((SECONDS + wait_seconds))
    local now
    until now="$(eval "$1")" && [ "$now" != "$2" ] && [ "$now" != "no capture" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out after $wait_seconds s waiting for: $3"
        sleep 0.1
    done
}

# True when two successive captures of CROP are the same: the picture there stands still.
at_rest() {
    local first
    first="$(eval "$1")"
    [ "$first" != "no capture" ] && [ "$(eval "$1")" = "$first" ]
}

# The pointer's position in the editor window, as "X Y".
pointer_position() {
    local X Y WINDOW SCREEN
    eval "$(xdotool getmouselocation --shell)"
    local x=$X y=$Y
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    echo "$((x - X)) $((y - Y))"
}

# The square around the pointer's tip at X Y where the GUI draws its own cursor.
cursor_square() {
    local x=$(($1 - 2)) y=$(($2 - 2))
    [ "$x" -ge 0 ] || x=0
    [ "$y" -ge 0 ] || y=0
    crop 16 24 "$x" "$y"
}

# Moves the pointer to X Y and waits until the editor has drawn a frame with its cursor there, so
# that the next button or key goes to what lies under it.
point_at() {
    local before
    [ "$(pointer_position)" != "$1 $2" ] || return 0
    before="$(cursor_square "$1" "$2")"
    xdotool mousemove --window "$wid" "$1" "$2"
    wait_for_change "cursor_square $1 $2" "$before" "the editor to draw its cursor at ($1, $2)"
}

# One click, press and release together as a quick click gives them, once the pointer is drawn at
# X Y. What the click does is the caller's to wait for.
click() {
    point_at "$1" "$2"
    xdotool mousedown 1 mouseup 1
}

# A click with the control key held; control is let go once the crop "W H X Y" of what the click
# changes differs.
ctrl_click() {
    local before
    before="$(crop $3 $4 $5 $6)"
    point_at "$1" "$2"
    xdotool keydown ctrl
    xdotool mousedown 1 mouseup 1
    wait_for_change "crop $3 $4 $5 $6" "$before" "the control-click at ($1, $2) to change the crop $3x$4+$5+$6"
    xdotool keyup ctrl
}

type_text() {
    xdotool type --delay 80 "$1"
}

press_key() {
    xdotool key "$1"
}

# The File menu's popup is drawn: its background colour fills the column at x 4 from the bar down
# to the Exit item.
file_menu_shown() {
    [ "$(count_pixels 1 70 4 25 '(r, g, b) == (18, 18, 23)')" -ge 40 ]
}

# Opens File and picks the entry at height Y (Load Level 28, Save Level 41, Test Level 55, Exit 95),
# each click once the editor shows what it is for; fails when the item's click does not close the
# menu, so that the menu is closed whenever this returns.
file_menu() {
    click 20 8
    wait_for file_menu_shown "the File menu to open after a click on File"
    click 40 "$1"
    wait_for '! kill -0 "$editor_pid" 2>/dev/null || ! file_menu_shown' \
        "the File menu to close after a click on its item at height $1 (the click was not taken)"
}

# Leaves through File > Exit and waits until the editor has ended; an exit status other than 0 (in a
# sanitizer build also a leak the check found at the exit) fails the test.
exit_editor() {
    local status=0
    file_menu 95
    wait_for '! kill -0 "$editor_pid" 2>/dev/null' "the editor to end after File > Exit"
    wait "$editor_pid" || status=$?
    editor_pid=""
    [ "$status" -eq 0 ] || fail "the editor ended with exit status $status after File > Exit"
}

# The level chooser's entries are drawn: the row of its entry at height Y holds the text's colour.
chooser_entry_shown() {
    [ "$(count_pixels 120 5 20 $(($1 - 2)) '(r, g, b) == (153, 153, 161)')" -gt 3 ]
}

# The level chooser's entry at height Y (14 pixels apart from 76), clicked once when it is drawn;
# returns when the level is loaded and the chooser is gone.
load_level_entry() {
    file_menu 28
    wait_for "chooser_entry_shown $1" "the level chooser to show its entry at height $1"
    click 80 "$1"
    wait_for 'grep -q "^ATR: data/levels/" "$work/prog/log.txt"' \
        "a level to load after one click on the chooser's entry at height $1 (the click was not taken)"
    wait_for "! chooser_entry_shown $1" "the level chooser to close"
}

snapshot() {
    (cd "$game" && find data -type f ! -name '*.editorbak' ! -name '*.zvtmp-*' | sort | xargs sha1sum)
}
