#!/usr/bin/env bash
# The personal model's lock held by another program while the real program writes, under its own
# Xvfb display:
#   run_lock_held.sh HEX_EXECUTABLE COLOUR_PROBE_EXECUTABLE
# With --out, --learn and --log, and FILE.lock held: a committed word is learned, the save waits
# (said once on standard error, and by a line at the bottom of the window) and the plane goes on
# moving; once the lock is free the save follows and the line goes. Held again, SIGTERM still ends
# the program at once: the text is printed and kept, the log closed, the loss of the words told,
# status 1. Xvfb, the program and the lock's holder are stopped by their process ids.
set -u
hex=$(realpath "$1") probe=$(realpath "$2")
source "$(dirname "$0")/lib.sh"

e2e_init
note=$work/note.txt log=$work/log.csv personal=$work/personal.mc
holder_pid=
release_lock() {
    [[ -n $holder_pid ]] && e2e_stop "$holder_pid"
    holder_pid=
}
hold_lock() {
    rm -f "$work/held"
    (exec 9>"$personal.lock" && flock -x 9 && : >"$work/held" && exec sleep 600) &
    holder_pid=$!
    for _ in $(seq 50); do
        [[ -e $work/held ]] && return 0
        sleep 0.1
    done
    fail "the lock could not be taken"
}
trap 'release_lock; e2e_cleanup' EXIT

# The line at the bottom left, in its own colour.
mark_pixels() { "$probe" 0 560 600 600 255 120 40; }
wait_for_stderr() {
    for _ in $(seq 100); do
        grep -q "$1" "$work/err" && return 0
        sleep 0.1
    done
    fail "standard error never said '$1'"
}

hold_lock
e2e_start_hex "$hex" --out "$note" --learn "$personal" --log "$log"
e2e_centre_in_hexagon
e2e_steer 1 1 2 6 # E, a space: the word is learned, its save finds the lock held
wait_for_stderr "personal model $personal waits: another program holds its lock $personal.lock"
sleep 0.2
(($(mark_pixels) > 0)) || fail "no line says that the personal model waits"
# The interface goes on: steering reads the plane back from the log.
e2e_steer 1 1 2 6
grep -qx "E E" <(tail -n 1 "$note") || fail "the --out file holds '$(tail -n 1 "$note")'"
[[ -e $personal ]] && fail "the personal model was written while the lock was held"

release_lock
wait_for_stderr "personal model $personal is saved"
sleep 0.3
(($(mark_pixels) == 0)) || fail "the line stayed after the save"
[[ -s $personal ]] || fail "the personal model was not saved"
[[ $(grep -c "waits: another program" "$work/err") -eq 1 ]] ||
    fail "the wait was told more than once"

# Held again: the next word waits, and a signal still ends the program.
hold_lock
e2e_steer 1 1 2 6
wait_for_stderr "waits: another program holds its lock"
saved=$(od -An -tx1 "$personal" | tr -d ' \n')
started=$(date +%s%N)
kill -TERM "$hex_pid"
e2e_wait_for_end "SIGTERM"
ended=$(date +%s%N)
[[ $hex_status -eq 1 ]] || fail "exit status $hex_status, expected 1 (the words were not kept)"
grep -q "the words learned in this session were not kept: .*held its lock $personal.lock" \
    "$work/err" || fail "the loss was not told"
[[ $(cat "$work/out") == "E E E" ]] || fail "printed '$(cat "$work/out")'"
[[ $(tail -n 1 "$note") == "E E E" ]] || fail "the --out file holds '$(tail -n 1 "$note")'"
[[ $(od -An -tx1 "$personal" | tr -d ' \n') == "$saved" ]] || fail "the personal model changed"
grep -q '^# ' "$work/log.phrases.csv" || fail "the log's phrase file was not written"
echo "ended $(((ended - started) / 1000000)) ms after SIGTERM with the lock held" \
    "(polled every 100 ms)"
