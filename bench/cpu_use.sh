#!/usr/bin/env bash
# CPU use of the running program under its own Xvfb display, as a share of one core, from the
# user + system time in /proc/PID/stat over a span of seconds: the program's, the X server's, and
# the program's wake-ups a second (its threads' voluntary context switches).
#   bench/cpu_use.sh HEX MODE [SECONDS] [-- extra hex arguments]
#   bench/cpu_use.sh --compare BEFORE AFTER [SECONDS [ROUNDS]] [-- extra hex arguments]
# MODE: rest (pointer at the window centre) or write (pointer switched between 180 px above and
# 180 px below the centre every second, which writes E's and C's). --compare runs both modes
# with both programs, alternating (before rest, after rest, before write, after write) for
# ROUNDS rounds (3), each run on an Xvfb of its own, and prints every run and the medians.
# HEX_XVFB_ARGS: more arguments for Xvfb ("-extension MIT-SHM": a display without shared memory).
set -euo pipefail

stop() { [[ -n $1 ]] && { kill "$1" 2>/dev/null; sleep 0.3; kill -9 "$1" 2>/dev/null; wait "$1" 2>/dev/null; } || true; }

# One run, in a subshell of its own, which stops its program and its X server by their process
# ids however it ends: prints "HEX_SHARE X_SHARE WAKEUPS SECONDS".
measure() (
    hex=$(realpath "$1") mode=$2 seconds=$3
    shift 3
    work=$(mktemp -d) xvfb_pid='' hex_pid=''
    trap 'stop "$hex_pid"; stop "$xvfb_pid"; rm -rf "$work"' EXIT
    # shellcheck disable=SC2086 # HEX_XVFB_ARGS: more arguments for Xvfb, as words
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp ${HEX_XVFB_ARGS:-} 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
    export DISPLAY=:$(head -n 1 "$work/display")
    export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
    (cd "$(dirname "$hex")" && exec "$hex" "$@") >"$work/out" 2>"$work/err" &
    hex_pid=$!
    for _ in $(seq 100); do xdotool search --name '^hex' >/dev/null 2>&1 && break; sleep 0.1; done
    window=$(xdotool search --name '^hex' | head -n 1)
    sleep 1
    xdotool mousemove --window "$window" 400 300
    ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
    wakeups() { cat /proc/"$hex_pid"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
    start=$(ticks "$hex_pid") x_start=$(ticks "$xvfb_pid") w_start=$(wakeups) t0=$(date +%s.%N)
    for ((i = 0; i < seconds; i++)); do
        if [[ $mode == write ]]; then
            xdotool mousemove --window "$window" 400 $((i % 2 ? 480 : 120))
        fi
        sleep 1
    done
    end=$(ticks "$hex_pid") x_end=$(ticks "$xvfb_pid") w_end=$(wakeups) t1=$(date +%s.%N)
    awk -v a="$start" -v b="$end" -v xa="$x_start" -v xb="$x_end" -v wa="$w_start" -v wb="$w_end" \
        -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" 'BEGIN {
            t = t1 - t0
            printf "%.1f %.1f %.0f %.1f\n", 100 * (b - a) / hz / t, 100 * (xb - xa) / hz / t, (wb - wa) / t, t
        }'
)

report() { # report LABEL "HEX_SHARE X_SHARE WAKEUPS SECONDS"
    read -r share x_share wakes span <<<"$2"
    printf "%-16s %5.1f %% of one core, X server %5.1f %%, %5.0f wake-ups/s over %.1f s\n" \
        "$1" "$share" "$x_share" "$wakes" "$span"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

if [[ ${1:-} != --compare ]]; then
    hex=$1 mode=$2 seconds=30
    shift 2
    if [[ $# -gt 0 && $1 != -- ]]; then
        seconds=$1
        shift
    fi
    [[ ${1:-} == -- ]] && shift
    report "$mode" "$(measure "$hex" "$mode" "$seconds" "$@")"
    exit 0
fi

shift
before=$1 after=$2 seconds=30 rounds=3
shift 2
if [[ $# -gt 0 && $1 != -- ]]; then
    seconds=$1
    shift
fi
if [[ $# -gt 0 && $1 != -- ]]; then
    rounds=$1
    shift
fi
[[ ${1:-} == -- ]] && shift
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; round++)); do
    for mode in rest write; do
        for which in before after; do
            program=$before
            [[ $which == after ]] && program=$after
            line=$(measure "$program" "$mode" "$seconds" "$@")
            report "$which $mode" "$line"
            echo "$which $mode $line" >>"$results"
        done
    done
done
echo "medians of $rounds rounds:"
for mode in rest write; do
    for which in before after; do
        pick() { awk -v w="$which" -v m="$mode" -v f="$1" '$1 == w && $2 == m { print $f }' "$results" | median; }
        report "$which $mode" "$(pick 3) $(pick 4) $(pick 5) $seconds"
    done
done
