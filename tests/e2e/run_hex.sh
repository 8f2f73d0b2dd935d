#!/usr/bin/env bash
# Drives the real program under its own Xvfb display:
#   run_hex.sh HEX_EXECUTABLE EXPECTED_REGEX STEP...
# where each STEP is
#   X,Y,SECONDS                 hold the pointer at (X, Y) of the window for SECONDS
#   probe:X0,Y0,X1,Y1,R,G,B     fail unless the window shows colour (R, G, B) in that rectangle
# then holds Escape, and checks that the program exits with status 0 and prints one line
# matching EXPECTED_REGEX. The last hold lasts its SECONDS and, on a machine too loaded for the
# program to keep its pace, up to three times as long again until the text (followed through
# --out) matches. HEX_ARGS holds options for the program; when EXPECTED_STDERR is set,
# standard error must hold a line matching it, and when UNEXPECTED_STDERR is set, none matching
# that. With E2E_NULL_SOUND=1 the sound library's default device is its null device, which
# takes every sample: the sound mode then runs its stream without a sound card.
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$1 expected=$2
shift 2
probe=$(dirname "$hex")/colour_probe
source "$(dirname "$0")/lib.sh"

e2e_init
if [[ ${E2E_NULL_SOUND:-} == 1 ]]; then
    mkdir "$work/home"
    printf 'pcm.!default { type null }\n' >"$work/home/.asoundrc"
    export HOME=$work/home
fi
progress=$work/progress.txt
# shellcheck disable=SC2086
e2e_start_hex "$hex" ${HEX_ARGS:-} --out "$progress"

last_hold=
for step in "$@"; do
    [[ $step == probe:* ]] || last_hold=$step
done
for step in "$@"; do
    if [[ $step == probe:* ]]; then
        IFS=, read -r x0 y0 x1 y1 r g b <<<"${step#probe:}"
        # The pointer is centred before the model is read, so the first frame can come later,
        # most of all on a loaded machine or in a sanitizer build: look again for a while.
        for _ in $(seq 50); do
            count=$("$probe" "$x0" "$y0" "$x1" "$y1" "$r" "$g" "$b") || fail "colour probe failed"
            [[ $count -gt 0 ]] && break
            sleep 0.1
        done
        [[ $count -gt 0 ]] || fail "no pixel of ($r, $g, $b) in ($x0, $y0)-($x1, $y1)"
        echo "probe: $count pixels of ($r, $g, $b)"
    else
        IFS=, read -r x y seconds <<<"$step"
        xdotool mousemove --window "$window" "$x" "$y"
        # The library centres the pointer once its window is up, which on a screen of the
        # window's size the wait at the start cannot see: the pointer is put back where held.
        sleep 0.5
        xdotool mousemove --window "$window" "$x" "$y"
        sleep "$seconds"
        if [[ $step == "$last_hold" ]]; then
            for _ in $(seq $((30 * ${seconds%.*}))); do
                [[ $(tail -n 1 "$progress" 2>/dev/null) =~ $expected ]] && break
                sleep 0.1
            done
        fi
    fi
done
e2e_escape_and_wait
[[ $hex_status -eq 0 ]] || fail "exit status $hex_status"
[[ $(wc -l <"$work/out") -eq 1 ]] || fail "expected one line on standard output"
line=$(cat "$work/out")
[[ $line =~ $expected ]] || fail "printed '$line', expected /$expected/"
echo "printed: $line"
if [[ -n ${EXPECTED_STDERR:-} ]]; then
    grep -Eq -- "$EXPECTED_STDERR" "$work/err" || fail "standard error lacks /$EXPECTED_STDERR/: $(cat "$work/err")"
fi
if [[ -n ${UNEXPECTED_STDERR:-} ]] && grep -Eq -- "$UNEXPECTED_STDERR" "$work/err"; then
    fail "standard error holds /$UNEXPECTED_STDERR/: $(cat "$work/err")"
fi
