#!/usr/bin/env bash
# A short copy-task session of the real program under its own Xvfb display:
#   run_session.sh HEX_EXECUTABLE HEXPLOT_EXECUTABLE
# Two one-letter phrases are copied by steering the plane hexagon by hexagon (e2e_steer) with the
# moves that write "E", a space, "O" and a space. Then the log's rows, the metrics table, the
# log's refusal to be replaced and the plot are checked.
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1") hexplot=$(realpath "$2")

source "$(dirname "$0")/lib.sh"

e2e_init
printf 'e\no\n' >"$work/phrases.txt"
log=$work/session.csv

e2e_start_hex "$hex" --phrases "$work/phrases.txt" --log "$log"

e2e_centre_in_hexagon

# E: up, up. Space: up-right, up-left. O: up, up-right. Space.
e2e_steer 1 1 2 6 1 2 2 6

e2e_escape_and_wait
[[ $hex_status -eq 0 ]] || fail "exit status $hex_status"

# The log: one header, tick rows numbered 1, 2, ... with the symbols written, a phrase row
# after each finishing space, and the session row last.
header=$(head -n 1 "$log")
[[ $header == kind,time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,click_prob,symbol,phrase,target,transcribed,seconds,wpm,error_rate,crossings_per_character,backspaces ]] ||
    fail "header: $header"
awk -F, 'NR > 1 && NF != 20 { print "row " NR " has " NF " fields"; bad = 1 }
         $1 == "tick" && $3 != ++ticks { print "row " NR " is tick " $3; bad = 1 }
         END { exit bad }' "$log" || fail "malformed log rows"
symbols=$(awk -F, '$1 == "tick" && $12 != "" { printf "%s", $12 }' "$log")
[[ $symbols == "E_O_" ]] || fail "symbols written: '$symbols'"
pointers=$(awk -F, '$1 == "tick" && ($4 != 400 || $5 != 300)' "$log" | wc -l)
((pointers > 0)) || fail "no tick row shows the pointer away from the centre"
kinds=$(awk -F, 'NR > 1 && $1 != prev { printf "%s ", $1; prev = $1 }' "$log")
[[ $kinds == "tick phrase tick phrase tick session " ]] || fail "row kinds in order: $kinds"
phrases=$(awk -F, '$1 == "phrase" { printf "%s:%s:%s:%s;", $13, $14, $15, $18 }' "$log")
[[ $phrases == "1:e:E:0.0000;2:o:O:0.0000;" ]] || fail "phrase rows: $phrases"
session=$(awk -F, '$1 == "session" { print $13 ":" $18 }' "$log")
[[ $session == "2:0.0000" ]] || fail "session row: $session"

# The table on standard error, and the program's usual line on standard output (empty: the
# buffers start afresh after each phrase).
grep -q '^ *1 .* E$' "$work/err" && grep -q '^ *2 .* O$' "$work/err" && grep -q '^ *all ' "$work/err" ||
    fail "metrics table missing"
[[ $(cat "$work/out") == "" && $(wc -l <"$work/out") -eq 1 ]] || fail "standard output: $(cat "$work/out")"

# The log is never replaced without --force; the program stops before opening a window.
cp "$log" "$work/kept.csv"
"$hex" --log "$log" >/dev/null 2>"$work/refusal"
status=$?
[[ $status -eq 2 ]] || fail "a second run on the same log ended with status $status"
grep -q "exists" "$work/refusal" || fail "no reason given: $(cat "$work/refusal")"
cmp -s "$log" "$work/kept.csv" || fail "the log was changed"

"$hexplot" "$log" -o "$work/session.svg" || fail "hexplot failed"
rsvg-convert "$work/session.svg" -o "$work/session.png" || fail "the plot does not render"

echo "copied: $symbols; $(grep -c '^tick' "$log") updates logged"
grep -E '^ *(phrase|all) ' "$work/err"
