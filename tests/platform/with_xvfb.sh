#!/usr/bin/env bash
# Runs a command on a display of its own: starts Xvfb on a display number it finds free, runs
# the command with DISPLAY set to it, and stops that Xvfb by its process id however the command
# ends. The command's exit status is the script's. HEX_XVFB_ARGS: more arguments for Xvfb, such
# as "-extension MIT-SHM" for a display without shared memory.
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# -displayfd makes Xvfb pick an unused display and write its number once it accepts clients.
# shellcheck disable=SC2086 # the extra arguments are words
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp ${HEX_XVFB_ARGS:-} 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb exited:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
display=$(head -n 1 "$work/display")
if [[ -z $display ]]; then
    echo "Xvfb did not report a display" >&2
    exit 1
fi

DISPLAY=:$display "$@"
