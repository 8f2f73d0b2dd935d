#!/usr/bin/env bash
# The program started in a folder whose newmodel.mc is damaged (or holds no word) must stop at
# start-up with one line on standard output naming the file and the reason, and exit status -1.
#   run_bad_model.sh HEX_EXECUTABLE KIND      KIND: junk | empty
set -u
hex=$(realpath "$1") kind=$2
source "$(dirname "$0")/lib.sh"

e2e_init
case $kind in
junk) printf '\x1a\x00\x00\x00*\x01' >"$work/newmodel.mc"; reason="the file ends early" ;;
# A root with no word: size entry 26, the letter, 27 zero counts, word id 0, 27 empty slots.
empty) { printf '\x1a\x00\x00\x00*'; head -c $((4 * 55)) /dev/zero; } >"$work/newmodel.mc"
       reason="the model holds no word" ;;
*) fail "unknown kind $kind" ;;
esac

(cd "$work" && exec "$hex") >"$work/out" 2>"$work/err" &
hex_pid=$!
for _ in $(seq 100); do
    kill -0 "$hex_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$hex_pid" 2>/dev/null && fail "the program did not stop"
wait "$hex_pid"
status=$?
hex_pid=
[[ $status -eq 255 ]] || fail "exit status $status, expected 255 (-1)"
[[ $(wc -l <"$work/out") -eq 1 ]] || fail "expected one line on standard output"
line=$(cat "$work/out")
[[ $line == *"newmodel.mc"*"$reason"* ]] || fail "printed '$line'"
echo "printed: $line"
