#!/usr/bin/env bash
# Start-up faults of the real program that must never crash it:
#   run_startup_faults.sh HEX_EXECUTABLE
# No X display (DISPLAY unset, or naming a display that is not there): the message on standard
# error, nothing on standard output, exit status 255. A damaged or planted arial.dat in the
# working directory (cut short, bit-flipped, garbage, a FIFO): the program names it on standard
# error, runs with the built-in font and ends normally on Escape.
# Xvfb and the programs are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1")
font=$(dirname "$hex")/arial.dat
source "$(dirname "$0")/lib.sh"
[[ -s $font ]] || { echo "FAIL: no font beside the program: $font" >&2; exit 1; }

e2e_init

for display in unset ":987"; do
    if [[ $display == unset ]]; then
        (cd "$(dirname "$hex")" && exec env -u DISPLAY "$hex") >"$work/out" 2>"$work/err"
    else
        (cd "$(dirname "$hex")" && DISPLAY=$display exec "$hex") >"$work/out" 2>"$work/err"
    fi
    status=$?
    [[ $status -eq 255 ]] || fail "display $display: exit status $status, expected 255"
    [[ ! -s $work/out ]] || fail "display $display: wrote to standard output"
    grep -q "^Could not create graphics window" "$work/err" ||
        fail "display $display: no message: $(cat "$work/err")"
    echo "ok: display $display: $(grep '^Could not' "$work/err")"
done

# Each damaged font in a folder of its own, which the program runs from (the working directory
# is searched first).
size=$(stat -c %s "$font")
damage() {
    case $1 in
    cut) head -c 30 "$font" ;;
    flip-header)
        # The loader crashes on these two bytes flipped.
        head -c 9 "$font"
        printf '\x01\x01'
        tail -c +12 "$font"
        ;;
    flip-size)
        head -c 20 "$font"
        printf '\xff'
        tail -c +22 "$font"
        ;;
    garbage)
        head -c 8 "$font"
        head -c $((size - 8)) /dev/urandom
        ;;
    esac
}
for kind in cut flip-header flip-size garbage fifo; do
    dir=$work/font-$kind
    mkdir "$dir"
    if [[ $kind == fifo ]]; then
        mkfifo "$dir/arial.dat"
    else
        damage "$kind" >"$dir/arial.dat"
    fi
    # From the font's folder with no option, tried once more should the fresh X server refuse
    # the first start.
    HEX_WORKDIR=$dir E2E_DEFAULTS=1 e2e_start_hex "$hex"
    sleep 0.5
    e2e_escape_and_wait
    [[ $hex_status -eq 0 ]] || fail "font $kind: exit status $hex_status"
    grep -q "font .*arial.dat ignored, the built-in font is used" "$work/err" ||
        fail "font $kind: no message"
    echo "ok: font $kind: $(grep 'arial.dat ignored' "$work/err")"
done
