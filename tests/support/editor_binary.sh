# Helpers for tests that drive the real zveditor binary under the test run's X server with xdotool.
# Source this file after setting `work` (a scratch directory) and `game` (the game data directory);
# the editor runs from "$work/prog", where its configuration and "log.txt" are.
#
#   editor_binary_setup ZVEDITOR EDITOR_DATA_DIR   copy of the editor with its configuration
#   start_editor / stop_editor                     start it and wait for its window; kill it
#   click X Y, ctrl_click X Y, type_text TEXT, press_key KEY, file_menu Y
#   wait_for CONDITION                             poll a shell condition for at most 30 s
#   snapshot                                       sha1 of every game file (backups excepted)

editor_pid=""
wid=""

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/prog/log.txt" ] && grep -v "^Writing block" "$work/prog/log.txt" | tail -15 >&2
    exit 1
}

wait_for() {
    local i
    for i in $(seq 1 300); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for: $1"
}

editor_binary_setup() {
    mkdir -p "$work/prog"
    cp "$1" "$work/prog/zveditor"
    cat > "$work/prog/config.json" <<JSON
{"game_data_path": "$game", "editor_data_path": "$2", "res_x": 1200, "res_y": 900, "pos_x": 0, "pos_y": 0}
JSON
    echo '{}' > "$work/prog/vars.json"
}

start_editor() {
    local attempt
    for attempt in 1 2; do
        "$work/prog/zveditor" > /dev/null 2>&1 &
        editor_pid=$!
        # Now and then the shared X server turns a new client away ("Failed to initialize GLFW"):
        # an editor that ends before its window shows is started once more, its log kept aside.
        wait_for '[ -n "$(xdotool search --onlyvisible --name "Zelvane Editor" 2>/dev/null | head -1)" ] ||
                  ! kill -0 "$editor_pid" 2>/dev/null'
        kill -0 "$editor_pid" 2>/dev/null && break
        wait "$editor_pid" || true
        echo "the editor ended before its window appeared (attempt $attempt):" >&2
        cat "$work/prog/log.txt" >&2
        [ "$attempt" -eq 2 ] && fail "the editor did not start"
    done
    wait_for '[ -n "$(xdotool search --onlyvisible --name "Zelvane Editor" 2>/dev/null | head -1)" ]'
    wid="$(xdotool search --onlyvisible --name "Zelvane Editor" | head -1)"
    sleep 0.5
}

stop_editor() {
    [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
    editor_pid=""
}

# A press and a release a few frames apart, after the pointer has rested for a few frames.
click() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.5
}

ctrl_click() {
    xdotool keydown ctrl
    sleep 0.15
    click "$1" "$2"
    xdotool keyup ctrl
    sleep 0.3
}

type_text() {
    xdotool type --delay 80 "$1"
    sleep 0.3
}

press_key() {
    xdotool key "$1"
    sleep 0.3
}

# Opens File and picks the entry at height Y (Load Level 28, Save Level 41, Test Level 55, Exit 95).
file_menu() {
    click 20 8
    click 40 "$1"
}

# The level chooser's entry at height Y (17 pixels apart from 70); a click that lands while the
# chooser is still appearing is tried again.
load_level_entry() {
    local i
    file_menu 28
    for i in 1 2 3; do
        click 80 "$1"
        grep -q "^ATR: data/levels/" "$work/prog/log.txt" && break
        xdotool mousemove --window "$wid" 500 500
        sleep 0.3
    done
    wait_for 'grep -q "^ATR: data/levels/" "$work/prog/log.txt"'
    sleep 0.5
}

snapshot() {
    (cd "$game" && find data -type f ! -name '*.editorbak' ! -name '*.zvtmp-*' | sort | xargs sha1sum)
}

# A crop of the editor window as text of its pixels: "crop W H X Y".
crop() {
    import -window "$wid" -crop "$1x$2+$3+$4" +repage -depth 8 txt:- | tail -n +2 | md5sum
}
