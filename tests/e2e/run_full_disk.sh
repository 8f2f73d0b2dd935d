#!/usr/bin/env bash
# --out, --log and --learn on a file system that fills up: a small tmpfs, mounted by the test (so
# only as root; exit status 77, skipped, otherwise), filled to the last byte before the program
# writes.
#   run_full_disk.sh HEX_EXECUTABLE
# The first failed write of each is told on standard error at once, while the program runs; the
# program goes on, prints the text at the end and exits with status 1.
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1")
source "$(dirname "$0")/lib.sh"

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: mounting a tmpfs needs root"
    exit 77
fi
e2e_init
small=$work/small
mkdir "$small"
mount -t tmpfs -o size=64k,nr_inodes=16 tmpfs "$small" || { echo "skipped: no tmpfs"; exit 77; }
full_disk_cleanup() {
    [[ -n ${hex_pid:-} ]] && e2e_stop "$hex_pid"
    hex_pid=
    umount "$small"
    e2e_cleanup
}
trap full_disk_cleanup EXIT

dd if=/dev/zero of="$small/filler" bs=4096 >/dev/null 2>&1
e2e_start_hex "$hex" --out "$small/note.txt" --log "$small/log.csv"
xdotool mousemove --window "$window" 400 100
for _ in $(seq 100); do
    grep -q "could not be kept" "$work/err" && break
    sleep 0.1
done
grep -q "^hex: --out $small/note.txt: the text could not be kept: No space left on device$" \
    "$work/err" || fail "no message while running: $(grep -v ALSA "$work/err")"
xdotool mousemove --window "$window" 400 300
sleep 0.3
e2e_escape_and_wait
[[ $hex_status -eq 1 ]] || fail "exit status $hex_status, expected 1"
[[ $(cat "$work/out") =~ ^E+$ ]] || fail "printed '$(cat "$work/out")'"
[[ $(grep -c "could not be kept" "$work/err") -eq 1 ]] || fail "told more than once"
grep -q "cannot write the log file '$small/log.csv': No space left on device" "$work/err" ||
    fail "the full log was not told: $(grep -v ALSA "$work/err")"
echo "told: $(grep 'could not be kept' "$work/err"); printed: $(cat "$work/out")"

# The personal model on the full file system, the log beside the test to steer by: a committed
# word cannot be saved, which is told at once; the session goes on and ends with status 1.
log=$work/log.csv
e2e_start_hex "$hex" --learn "$small/personal.mc" --log "$log"
e2e_centre_in_hexagon
e2e_steer 1 1 2 6 # E, then a space: the word is committed and saved
for _ in $(seq 50); do
    grep -q "could not save the personal model" "$work/err" && break
    sleep 0.1
done
grep -q "could not save the personal model $small/personal.mc: .*No space left on device" \
    "$work/err" || fail "the failed save was not told: $(grep -v ALSA "$work/err")"
e2e_escape_and_wait
[[ $hex_status -eq 1 ]] || fail "exit status $hex_status after a failed save, expected 1"
[[ $(cat "$work/out") == E ]] || fail "printed '$(cat "$work/out")'"
echo "told: $(grep -m1 'could not save' "$work/err")"
