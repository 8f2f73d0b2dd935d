#!/usr/bin/env bash
# The keys of --type for every character the tables write, under a keyboard map of the test's
# choosing, on an Xvfb display of its own:
#   run_keysyms.sh LAYOUT TYPE_TEXT KEY_RECORDER
# sets the map (setxkbmap LAYOUT), lets the key recorder take the focus, types a text of
# capitals, digits, marks and a line end with the program's own typing and checks that the
# recorder received it as written. us: capitals and most marks with Shift; de: "@" and others
# with AltGr, "?" and "/" shifted digits; "ru,us": the Latin letters in the second group; ru: no
# Latin letter on the map, each given a key of its own, more of them than the map has free.
# Xvfb and the recorder are stopped by their process ids, also on failure.
set -u
layout=$1 typer=$(realpath "$2") recorder=$(realpath "$3")
source "$(dirname "$0")/lib.sh"

e2e_init
recorder_pid=
trap '[[ -n $recorder_pid ]] && e2e_stop "$recorder_pid"; e2e_cleanup' EXIT

e2e_start_recorder "$recorder" "$work/received"
# While a client is connected: the server takes its default map back when the last one leaves.
setxkbmap "$layout" 2>"$work/setxkbmap.err" || fail "setxkbmap $layout: $(cat "$work/setxkbmap.err")"
setxkbmap -query | grep -q "^layout: *$layout\$" || fail "the map is not $layout: $(setxkbmap -query)"

text='Hello, world? 12:30 (a@b.c) "Yes" - 50% & $4/5; don'\''t 6789 stop!'
"$typer" "$text\\nNext line." 2>"$work/err" || fail "type_text failed"
printf '%s\nNext line.' "$text" >"$work/expected"
for _ in $(seq 30); do
    cmp -s "$work/expected" "$work/received" && break
    sleep 0.1
done
cmp -s "$work/expected" "$work/received" ||
    fail "under $layout the window received '$(cat "$work/received")', not '$(cat "$work/expected")'"
[[ ! -s $work/err ]] || fail "type_text said: $(cat "$work/err")"
[[ ! -s $work/recorder.err ]] || fail "the key recorder: $(cat "$work/recorder.err")"
echo "$layout: received as written: $(cat "$work/received")"
