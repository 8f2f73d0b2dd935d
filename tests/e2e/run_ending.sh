#!/usr/bin/env bash
# One way of ending the real program under its own Xvfb display, after writing "E", a space and
# E's with the pointer, with --out on a file that holds an earlier note, --learn and --log:
#   run_ending.sh HEX_EXECUTABLE CLOSE_REQUEST_EXECUTABLE HOW
# HOW: TERM, INT or HUP (that signal; status 128 + its number), close (the window manager's
# close request; status 0), display (Xvfb goes away; status 1), window (another client destroys
# the window; status 1), KILL (nothing printed: the --out
# file holds the text), stdout-full or stdout-closed (Escape with standard output on /dev/full
# or closed: a message and status 1, the --out file holds the text).
# Every ending but KILL prints the text; the --out file then holds it too, after the earlier note.
# Every ending keeps the committed word in the --learn file and the updates in the log.
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1") close_request=$(realpath "$2") how=$3
source "$(dirname "$0")/lib.sh"

e2e_init
note=$work/note.txt
printf 'an earlier note\n' >"$note"
case $how in
stdout-full) export E2E_STDOUT=/dev/full ;;
stdout-closed) export E2E_STDOUT=closed ;;
esac
log=$work/log.csv personal=$work/personal.mc
e2e_start_hex "$hex" --out "$note" --learn "$personal" --log "$log"

# E: up, up; a space: up-right, up-left (the word is committed and learned).
e2e_centre_in_hexagon
e2e_steer 1 1 2 6
xdotool mousemove --window "$window" 400 100
# Until the file shows the word and more E's: it is written as they are.
for _ in $(seq 100); do
    grep -Eq '^E E+$' "$note" && break
    sleep 0.1
done
grep -Eq '^E E+$' "$note" || fail "the --out file does not follow the text: $(cat "$note")"
xdotool mousemove --window "$window" 400 300
sleep 0.3

case $how in
TERM | INT | HUP | KILL)
    kill -s "$how" "$hex_pid"
    expected_status=$((128 + $(kill -l "$how")))
    e2e_wait_for_end "SIG$how"
    ;;
close)
    "$close_request" "$window" || fail "the close request could not be sent"
    expected_status=0
    e2e_wait_for_end "the close request"
    ;;
display)
    e2e_stop "$xvfb_pid"
    xvfb_pid=
    expected_status=1
    e2e_wait_for_end "the display went away"
    grep -q "display was lost" "$work/err" || fail "no message about the display"
    ;;
window)
    xdotool windowclose "$window" || fail "the window could not be destroyed"
    expected_status=1
    e2e_wait_for_end "the window was destroyed"
    grep -q "window was lost" "$work/err" || fail "no message about the window"
    ;;
stdout-full | stdout-closed)
    e2e_escape_and_wait
    expected_status=1
    grep -Eq "could not be printed|standard output is closed" "$work/err" ||
        fail "no message about standard output"
    ;;
*) fail "unknown ending $how" ;;
esac
[[ $hex_status -eq $expected_status ]] || fail "exit status $hex_status, expected $expected_status"

# The note: the earlier one whole, then the session's text on a line of its own.
[[ $(head -n 1 "$note") == "an earlier note" ]] || fail "the earlier note was changed"
[[ $(wc -l <"$note") -le 2 ]] || fail "the note has more lines than expected: $(cat "$note")"
kept=$(tail -n +2 "$note")
[[ $kept =~ ^E\ E+$ ]] || fail "the --out file holds '$kept'"

# The learned word and the updates were kept, whatever the ending.
[[ -s $personal ]] || fail "the personal model was not saved"
rows=$(e2e_update_rows 1 | wc -l)
((rows > 100)) || fail "the log holds $rows update rows"

if [[ $how == KILL ]]; then
    [[ ! -s $work/out ]] || fail "printed after SIGKILL: $(cat "$work/out")"
    echo "after SIGKILL the --out file holds: $kept"
elif [[ $how == stdout-* ]]; then
    echo "standard output failed as expected; the --out file holds: $kept"
else
    [[ $(tail -c 1 "$note" | od -An -c | tr -d ' ') == '\n' ]] || fail "the kept line is not ended"
    [[ $(wc -l <"$work/out") -eq 1 ]] || fail "expected one line on standard output"
    printed=$(cat "$work/out")
    [[ $printed == "$kept" ]] || fail "printed '$printed', but the --out file holds '$kept'"
    echo "ended by $how with status $hex_status; printed and kept: $printed"
fi
