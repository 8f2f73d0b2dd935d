#!/usr/bin/env bash
# Pointer-only use of the real program under its own Xvfb display:
#   run_pointer_only.sh CASE HEX_EXECUTABLE COLOUR_PROBE KEY_RECORDER
# CASE is one of
#   outside    the pointer outside the window for 3 s: the plane stays put, the pause mark shows;
#              back inside it writes again
#   rest_zone  with --rest-zone, the pointer on the sentence's row for 5 s writes nothing
#   ending     with --quit-symbol, E, a space and the ending symbol: exit status 0, the text
#              printed, the personal model of --learn saved
#   type       with --type, a window of the test's own holds the focus: it receives the keys of
#              E, a space, E, E and a backspace, and the program ends by the ending symbol
#   type_text  the same with the program's defaults (sentence case): "Hello, world?" and Enter,
#              through the symbol table, arrive in the window as written
# Xvfb, the program and the key recorder are stopped by their process ids, also on failure.
set -u
case_name=$1 hex=$(realpath "$2") probe=$(realpath "$3") recorder=$(realpath "$4")
source "$(dirname "$0")/lib.sh"

e2e_init
recorder_pid=
trap '[[ -n $recorder_pid ]] && e2e_stop "$recorder_pid"; e2e_cleanup' EXIT
log=$work/log.csv

rows_now() { wc -l <"$log"; }

# Holds the pointer at absolute screen position ($1, $2) for $3 seconds and checks that the
# plane did not move and nothing was written meanwhile.
expect_rest() {
    local x=$1 y=$2 seconds=$3 first moves written
    xdotool mousemove "$x" "$y"
    sleep 0.3 # the update in flight
    first=$(rows_now)
    sleep "$seconds"
    e2e_update_rows "$first" >"$work/held"
    (($(wc -l <"$work/held") > seconds * 50)) || fail "too few updates logged while held: $(wc -l <"$work/held")"
    moves=$(awk 'NR == 1 { x = $1; y = $2 } $1 != x || $2 != y { n++ } END { print n + 0 }' "$work/held")
    written=$(awk '$3 != "" { printf "%s", $3 }' "$work/held")
    ((moves == 0)) || fail "the plane moved in $moves updates while the pointer was at ($x, $y)"
    [[ -z $written ]] || fail "wrote '$written' while the pointer was at ($x, $y)"
    echo "rest: $(wc -l <"$work/held") updates at ($x, $y), the plane still, nothing written"
}

# The key recorder, holding the focus.
start_recorder() { e2e_start_recorder "$recorder" "$work/received"; }

# The pointer above the window centre: E's, as in the pointer-up test.
write_es() {
    xdotool mousemove --window "$window" 400 100
    sleep "$1"
    xdotool mousemove --window "$window" 400 300
}

# Moves by direction codes; E: up, up. Space: up-right, up-left. Backspace: down-left, down-left.
# The ending: down-left, down ([MORE]), up-left.
# Each move starts from the middle of its hexagon: from the edge where the move before stopped,
# the way to the next hexagon can cut the corner of a third, which a loaded machine's late
# ticks then cross, writing a symbol more.
moves() {
    for code in "$@"; do
        E2E_REACH=250 e2e_move "$code" ||
            fail "the move with code $code did not happen (at $(e2e_latest)); written: $(e2e_symbols)"
        e2e_centre_in_hexagon
    done
}

case $case_name in
outside)
    e2e_start_hex "$hex" --log "$log"
    sleep 0.5
    expect_rest 950 700 3
    count=$("$probe" 380 270 420 330 255 90 90) || fail "colour probe failed"
    ((count > 0)) || fail "no pause mark at the cursor"
    write_es 2
    e2e_escape_and_wait
    [[ $hex_status -eq 0 ]] || fail "exit status $hex_status"
    [[ $(cat "$work/out") =~ ^E+$ ]] || fail "printed '$(cat "$work/out")' after the pointer came back"
    ;;
rest_zone)
    e2e_start_hex "$hex" --rest-zone --log "$log"
    sleep 0.5
    # The sentence's row: the built-in font's 8 pixels from y 8, with a margin.
    expect_rest 200 14 5
    write_es 2
    e2e_escape_and_wait
    [[ $hex_status -eq 0 ]] || fail "exit status $hex_status"
    [[ $(cat "$work/out") =~ ^E+$ ]] || fail "printed '$(cat "$work/out")'"
    ;;
ending)
    e2e_start_hex "$hex" --quit-symbol --learn "$work/personal.txt" --log "$log"
    sleep 0.3
    e2e_centre_in_hexagon
    moves 1 1 2 6 5 4 6
    e2e_wait_for_end "the ending symbol"
    [[ $hex_status -eq 0 ]] || fail "exit status $hex_status"
    [[ $(cat "$work/out") == E ]] || fail "printed '$(cat "$work/out")'"
    [[ -f $work/personal.txt ]] || fail "the personal model was not saved"
    ;;
type)
    start_recorder
    e2e_start_hex "$hex" --type --log "$log"
    sleep 0.3
    e2e_centre_in_hexagon
    moves 1 1 2 6 1 2 1 2 5 5 5 4 6
    e2e_wait_for_end "the ending symbol"
    [[ $hex_status -eq 0 ]] || fail "exit status $hex_status"
    printed=$(cat "$work/out")
    [[ $printed == "E O" ]] || fail "printed '$printed'"
    sleep 0.3 # the last keys on their way
    received=$(cat "$work/received")
    [[ $received == "${printed,,}" ]] || fail "the focused window received '$received', the program printed '$printed'"
    [[ ! -s $work/recorder.err ]] || fail "the key recorder: $(cat "$work/recorder.err")"
    echo "received: '$received'"
    ;;
type_text)
    start_recorder
    E2E_DEFAULTS=1 e2e_start_hex "$hex" --type --log "$log"
    sleep 0.3
    e2e_centre_in_hexagon
    # H (a capital by itself) e l l o, then [MORE] [?123] and ",", a space in the symbol table
    # (which goes back to the letters), w o r l d, the table again and "?", [abc], [MORE]
    # [ENTER], [MORE] [END].
    moves 3 2 1 1 6 6 6 6 1 2 5 4 4 1 1 2 6 6 1 1 2 2 2 6 6 4 3 5 4 4 2 3 5 4 5 4 3 5 4 6
    e2e_wait_for_end "the ending symbol"
    [[ $hex_status -eq 0 ]] || fail "exit status $hex_status"
    printed=$(cat "$work/out")
    [[ $printed == "Hello, world?" ]] || fail "printed '$printed'"
    printf 'Hello, world?\n' >"$work/expected"
    for _ in $(seq 20); do # the last keys on their way
        cmp -s "$work/expected" "$work/received" && break
        sleep 0.1
    done
    cmp -s "$work/expected" "$work/received" ||
        fail "the focused window received '$(cat "$work/received")', not 'Hello, world?' and Return"
    [[ ! -s $work/recorder.err ]] || fail "the key recorder: $(cat "$work/recorder.err")"
    echo "received: '$(cat "$work/received")'"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "$case_name: passed"
