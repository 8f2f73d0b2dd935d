#!/usr/bin/env bash
# Writes "HELLO WORLD " with the real program under its own Xvfb display, steering hexagon by
# hexagon (e2e_steer), then a backspace that steps back into "WORLD": the sentence is then
# " HELLO" and the word "WORLD". The text printed at the end and the --out file must read
# "HELLO WORLD", as the screen does.
#   run_step_back.sh HEX_EXECUTABLE
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1")
source "$(dirname "$0")/lib.sh"

e2e_init
log=$work/session.csv note=$work/note.txt
e2e_start_hex "$hex" --log "$log" --out "$note"
e2e_centre_in_hexagon

# Group then letter: H 3 2, E 1 1, L 6 6, O 1 2, space 2 6, W 6 1, R 2 2, D 4 3.
e2e_steer 3 2 1 1 6 6 6 6 1 2 2 6 6 1 1 2 2 2 6 6 4 3 2 6
# The backspace, 5 5: after a space the model pulls hard towards the next word's letters, so the
# pointer stands further out.
E2E_REACH=290 e2e_steer 5 5
sleep 0.3
symbols=$(e2e_symbols)
[[ $symbols == "HELLO_WORLD_<-" ]] || fail "symbols written: '$symbols'"
[[ $(cat "$note") == "HELLO WORLD" ]] || fail "the --out file holds '$(cat "$note")' while writing"

e2e_escape_and_wait
[[ $hex_status -eq 0 ]] || fail "exit status $hex_status"
[[ $(cat "$work/out") == "HELLO WORLD" ]] || fail "printed '$(cat "$work/out")'"
[[ $(cat "$note") == "HELLO WORLD" && $(wc -l <"$note") -eq 1 ]] ||
    fail "the --out file holds '$(cat "$note")'"
echo "printed and kept: HELLO WORLD"
