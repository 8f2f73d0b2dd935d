#!/usr/bin/env bash
# CPU use of the running program under its own Xvfb display, as a share of one core, from the
# process's user + system time in /proc/PID/stat over a span of seconds.
#   bench/cpu_use.sh HEX MODE [SECONDS] [-- extra hex arguments]
# MODE: rest (pointer at the window centre) or write (pointer switched between 180 px above and
# 180 px below the centre every second, which writes E's and C's).
set -euo pipefail
hex=$(realpath "$1") mode=$2 seconds=30
shift 2
if [[ $# -gt 0 && $1 != -- ]]; then
    seconds=$1
    shift
fi
if [[ ${1:-} == -- ]]; then
    shift
fi
work=$(mktemp -d) xvfb_pid= hex_pid=
stop() { [[ -n $1 ]] && { kill "$1" 2>/dev/null; sleep 0.3; kill -9 "$1" 2>/dev/null; wait "$1" 2>/dev/null; } || true; }
trap 'stop "$hex_pid"; stop "$xvfb_pid"; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
(cd "$(dirname "$hex")" && exec "$hex" "$@") >"$work/out" 2>"$work/err" &
hex_pid=$!
for _ in $(seq 100); do xdotool search --name '^hex' >/dev/null 2>&1 && break; sleep 0.1; done
window=$(xdotool search --name '^hex' | head -n 1)
sleep 1
ticks() { awk '{ print $14 + $15 }' "/proc/$hex_pid/stat"; }
hz=$(getconf CLK_TCK)
xdotool mousemove --window "$window" 400 300
start=$(ticks) t0=$(date +%s.%N)
for ((i = 0; i < seconds; i++)); do
    if [[ $mode == write ]]; then
        xdotool mousemove --window "$window" 400 $((i % 2 ? 480 : 120))
    fi
    sleep 1
done
end=$(ticks) t1=$(date +%s.%N)
awk -v a="$start" -v b="$end" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    'BEGIN { printf "%.1f %% of one core over %.1f s\n", 100 * (b - a) / hz / (t1 - t0), t1 - t0 }'
