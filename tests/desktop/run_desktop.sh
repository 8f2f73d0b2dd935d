#!/usr/bin/env bash
# The real program on a desktop: its own Xvfb display (1600 x 1200), a real window manager and
# other programs' windows, all started by the test:
#   run_desktop.sh CASE WM HEX_EXECUTABLE DESK_CLIENT COLOUR_PROBE
# WM is openbox or fluxbox. CASE is one of
#   covered         while the pointer steers up, a window comes up over the program's under it:
#                   the plane rests for 3 s, with its mark; once that window is gone, E's
#   grabbed         another client grabs the pointer while it lies over the program's window:
#                   the plane rests for the grab; then E's again
#   window          the window's class and name, process id and icon; asked for 1600 x 1200,
#                   it is set smaller, so that its frame lies within the work area
#   focus_at_start  with --type, a window that has the focus keeps it while the program starts,
#                   and when the program's window is clicked; it receives the E's written
#   focus_moved     with --type, E E typed into window A, the focus moved to window B (which
#                   holds its own text "own"), O and two backspaces: B loses only the O, A keeps
#                   "ee", the program's text is "E"
#   modifiers       with --type, Control held, Alt latched and Caps Lock locked: the focused
#                   window receives plain e's, and the program says it cleared them
# Every process is stopped by its process id when the script ends, also on failure.
set -u
case_name=$1 wm=$2 hex=$(realpath "$3") client=$(realpath "$4") probe=$(realpath "$5")
source "$(dirname "$0")/../e2e/lib.sh"

E2E_SCREEN=1600x1200x24 e2e_init
log=$work/log.csv
others=()
stop_all() {
    [[ -n ${hex_pid:-} ]] && e2e_stop "$hex_pid"
    hex_pid=
    for pid in "${others[@]}"; do
        e2e_stop "$pid"
    done
    [[ -n ${wm_pid:-} ]] && e2e_stop "$wm_pid"
    e2e_cleanup
}
trap stop_all EXIT

# ---- The desktop -----------------------------------------------------------------------------

start_wm() {
    export HOME=$work/home
    mkdir -p "$HOME/.fluxbox"
    # The style's background would be set by a helper that, missing, pops up a message window.
    echo "background: none" >"$HOME/.fluxbox/overlay"
    local attempt
    for attempt in 1 2 3; do
        "$wm" >"$work/wm.log" 2>&1 &
        wm_pid=$!
        for _ in $(seq 100); do
            if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
                # The manager names itself before it has taken over the windows there are: a
                # window mapped meanwhile can be left unmapped.
                sleep 1
                return 0
            fi
            kill -0 "$wm_pid" 2>/dev/null || break
            sleep 0.1
        done
        # Seen under load: the manager's first connection to a server just started refused.
        e2e_stop "$wm_pid"
        echo "note: $wm did not start ($(head -n 1 "$work/wm.log")); starting again" >&2
        sleep 0.5
    done
    fail "$wm did not start: $(head -n 5 "$work/wm.log"); Xvfb: $(tail -n 3 "$work/xvfb.log")"
}

# A window of another program: NAME at (X, Y), holding OWN, that takes the focus (desk_client).
start_window() {
    local name=$1 x=$2 y=$3 own=${4:-}
    "$client" record "$work/$name.txt" "$name" "$x" "$y" "$own" >"$work/$name.out" 2>"$work/$name.err" &
    others+=($!)
    eval "${name}_pid=$!"
    for _ in $(seq 100); do
        grep -q ready "$work/$name.out" 2>/dev/null && break
        sleep 0.1
    done
    grep -q ready "$work/$name.out" || fail "window $name did not start: $(cat "$work/$name.err")"
    eval "${name}_id=$(xdotool search --name "^$name\$" | head -n 1)"
}

received() { cat "$work/$1.txt"; }
# Waits up to 3 s for window $1 to hold $2: keys typed by the program reach a client later on a
# loaded machine or under the sanitizers.
await_received() {
    local _
    for _ in $(seq 30); do
        [[ $(received "$1") == "$2" ]] && return 0
        sleep 0.1
    done
    return 1
}
focus_name() { xdotool getwindowfocus getwindowname 2>/dev/null; }

# Starts the program with --log and the given options, and waits for its window and its first
# update. Sets window, and wx, wy: where the window's pixels start on the screen.
start_hex() {
    # The pointer out of the way, so that the plane stays until the test steers it.
    xdotool mousemove 1590 1190
    # Steered by the plain pull and writing capitals, as the runs of tests/e2e are (lib.sh).
    (cd "$(dirname "$hex")" && exec "$hex" --pull 1 --word-stage 0 --no-context --capitals \
        --log "$log" "$@") \
        >"$work/out" 2>"$work/err" &
    hex_pid=$!
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --name "^hex$" 2>/dev/null | head -n 1)
        [[ -n $window && -s $log ]] && e2e_latest | grep -q . && break
        kill -0 "$hex_pid" 2>/dev/null || fail "the program ended at start-up"
        sleep 0.1
    done
    [[ -n $window ]] || fail "no window appeared"
    read -r wx wy < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } END { print x, y }')
    # The graphics library moves the pointer to the window's centre once it has come in: that
    # done first, it does not undo the test's first move.
    xdotool mousemove --window "$window" 400 300
    sleep 0.5
}

# Ends the program with SIGTERM (it prints and keeps the text as at Escape) and leaves its exit
# status in hex_status.
end_hex() {
    kill -TERM "$hex_pid"
    e2e_wait_for_end "SIGTERM"
}

# ---- The plane -------------------------------------------------------------------------------

rows_now() { wc -l <"$log"; }

# With the pointer where it is, checks over $1 seconds that the plane stays and nothing is written.
expect_rest() {
    local seconds=$1 why=$2 first moves written
    sleep 0.3 # the update in flight
    first=$(rows_now)
    sleep "$seconds"
    e2e_update_rows "$first" >"$work/held"
    (($(wc -l <"$work/held") > seconds * 50)) || fail "too few updates logged while $why"
    moves=$(awk 'NR == 1 { x = $1; y = $2 } $1 != x || $2 != y { n++ } END { print n + 0 }' "$work/held")
    written=$(awk '$3 != "" { printf "%s", $3 }' "$work/held")
    ((moves == 0)) || fail "the plane moved in $moves updates while $why"
    [[ -z $written ]] || fail "wrote '$written' while $why"
    echo "rest: $(wc -l <"$work/held") updates while $why, the plane still, nothing written"
}

# The pause mark (two red bars) over the cursor mark at the window's centre.
expect_rest_mark() {
    local count
    count=$("$probe" $((wx + 380)) $((wy + 270)) $((wx + 420)) $((wy + 330)) 255 90 90) ||
        fail "colour probe failed"
    ((count > 0)) || fail "no pause mark at the cursor while $1"
}

# The pointer above the window centre for $1 seconds: E's, as in the pointer-up test.
write_es() {
    xdotool mousemove --window "$window" 400 100
    sleep "$1"
    xdotool mousemove --window "$window" 400 300
    sleep 0.3
}

symbols_since() { e2e_update_rows "$1" | awk '$3 != "" { printf "%s", $3 }'; }

# Moves by direction codes (two per symbol): E up, up; O up, up-right; backspace down-left twice;
# the ending down-left, down ([MORE]), up-left.
moves() {
    for code in "$@"; do
        E2E_REACH=250 e2e_move "$code" ||
            fail "the move with code $code did not happen (at $(e2e_latest)); written: $(e2e_symbols)"
        sleep 0.2
    done
}

# ---- The cases -------------------------------------------------------------------------------

start_wm
case $case_name in
covered)
    start_hex
    # Steering up, when a window comes up under the pointer (the library's own reading of the
    # pointer then stays where it was last seen).
    xdotool mousemove --window "$window" 400 100
    sleep 0.5
    start_window cover $((wx + 250)) $((wy + 20))
    read -r cx cy < <(xwininfo -id "$cover_id" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } END { print x, y }')
    ((cx <= wx + 400 && cx + 300 > wx + 400 && cy <= wy + 100 && cy + 200 > wy + 100)) ||
        fail "the covering window stands at ($cx, $cy), not over the window's (400, 100)"
    expect_rest 3 "a window covers the program's under the pointer"
    expect_rest_mark "the window is covered"
    first=$(rows_now)
    e2e_stop "$cover_pid"
    sleep 0.5
    xdotool mousemove $((wx + 401)) $((wy + 100)) # the same place, now the program's own
    sleep 2.5
    written=$(symbols_since "$first")
    [[ $written =~ ^E{2,}$ ]] || fail "wrote '$written' once the covering window was gone"
    end_hex
    ;;
grabbed)
    start_hex
    xdotool mousemove --window "$window" 400 100
    sleep 1
    "$client" grab 4 >"$work/grab.out" 2>"$work/grab.err" &
    others+=($!)
    for _ in $(seq 50); do
        grep -q grabbed "$work/grab.out" && break
        sleep 0.1
    done
    grep -q grabbed "$work/grab.out" || fail "the pointer was not grabbed: $(cat "$work/grab.err")"
    xdotool mousemove --window "$window" 400 101 # motion during the grab goes to the grabber
    expect_rest 3 "another client grabs the pointer"
    sleep 1.5 # the grab ends
    first=$(rows_now)
    xdotool mousemove --window "$window" 400 100
    sleep 2
    written=$(symbols_since "$first")
    [[ $written =~ ^E+$ ]] || fail "wrote '$written' after the grab"
    end_hex
    ;;
window)
    start_hex --window 1600x1200
    xprop -id "$window" WM_CLASS | grep -q '"hexwrite", "hexwrite"' ||
        fail "class: $(xprop -id "$window" WM_CLASS)"
    [[ $(xprop -id "$window" _NET_WM_PID) == "_NET_WM_PID(CARDINAL) = $hex_pid" ]] ||
        fail "process id: $(xprop -id "$window" _NET_WM_PID), not $hex_pid"
    xprop -id "$window" _NET_WM_ICON | grep -q "Icon (48 x 48)" || fail "no 48 x 48 icon"
    read -r w h < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 }
        END { print w, h }')
    read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
        sed 's/.*= //; s/,//g')
    read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)
    ((wx - left >= ax && wy - top >= ay && wx + w + right <= ax + aw && wy + h + bottom <= ay + ah)) ||
        fail "the frame ($((wx - left)), $((wy - top))) to ($((wx + w + right)), $((wy + h + bottom))) leaves the work area $ax $ay $aw $ah"
    grep -q "hex: the window is ${w}x$h, not 1600x1200" "$work/err" || fail "the smaller window was not said"
    echo "window: ${w}x$h at ($wx, $wy), frame $left $right $top $bottom, work area $aw x $ah"
    end_hex
    ;;
focus_at_start)
    start_window A 1250 950
    start_hex --type
    sleep 1
    xdotool mousemove --window "$window" 400 300 click 1
    sleep 1
    [[ $(focus_name) == A ]] || fail "the focus is on '$(focus_name)', not A"
    [[ ! -s $work/A.err ]] || fail "A: $(cat "$work/A.err")"
    write_es 2
    sleep 0.3
    end_hex
    printed=$(cat "$work/out")
    [[ $printed =~ ^E+$ ]] || fail "printed '$printed'"
    [[ $(received A) == "${printed,,}" ]] || fail "A received '$(received A)', the program printed '$printed'"
    [[ ! -s $work/A.err ]] || fail "A: $(cat "$work/A.err")"
    echo "A kept the focus and received '$(received A)'"
    ;;
focus_moved)
    start_window B 1250 700 own
    start_window A 1250 950
    start_hex --type
    e2e_centre_in_hexagon
    moves 1 1 1 1
    await_received A ee || fail "A received '$(received A)' for E E"
    xdotool windowactivate --sync "$B_id" 2>/dev/null || xdotool windowfocus --sync "$B_id"
    [[ $(focus_name) == B ]] || fail "the focus went to '$(focus_name)', not B"
    moves 1 2
    await_received B owno || fail "B received '$(received B)' for O"
    moves 5 5 5 5 5 4 6
    e2e_wait_for_end "the ending symbol"
    [[ $hex_status -eq 0 ]] || fail "exit status $hex_status"
    [[ $(cat "$work/out") == E ]] || fail "printed '$(cat "$work/out")'"
    await_received B own || fail "B holds '$(received B)', not 'own'"
    [[ $(received A) == ee ]] || fail "A holds '$(received A)', not 'ee'"
    echo "A: '$(received A)', B: '$(received B)', printed: '$(cat "$work/out")'"
    ;;
modifiers)
    start_window A 1250 950
    xdotool key Caps_Lock
    "$client" latch 8 || fail "Alt could not be latched"
    xdotool keydown Control_L
    start_hex --type
    write_es 2
    sleep 0.3
    end_hex
    [[ $(received A) =~ ^e+$ ]] || fail "A received '$(received A)'"
    grep -q "cleared so that the keys typed are not shortcuts" "$work/err" ||
        fail "the program did not say it cleared the modifiers"
    echo "A received '$(received A)'; $(grep cleared "$work/err")"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "$wm $case_name: passed"
