#!/usr/bin/env bash
# Long run of the real program under its own Xvfb display:
#   soak_hex.sh HEX_EXECUTABLE [FRAME_COUNTER_LIBRARY]
# moves the pointer at random (seeded, within a box around the window centre) for SOAK_SECONDS,
# then holds Escape, and checks that the program exits with status 0, prints one line of text,
# writes no sanitizer report, and that its resident memory, sampled every second, grows by no
# more than SOAK_RSS_GROWTH_KB over its level at the end of the first SOAK_WARMUP_SECONDS.
# With the frame counter (frame_counter.c) preloaded the frames shown are counted; without it
# they are estimated from the 10 ms tick.
#
# Settings (environment):
#   SOAK_SECONDS        length of the pointer motion in seconds (default 60)
#   SOAK_SEED           seed of the motion (default 1)
#   SOAK_WARMUP_SECONDS seconds after which memory must stay flat (default 10)
#   SOAK_RSS_GROWTH_KB  allowed growth after the warm-up, in KiB (default 1024, or 4096 for a
#                       sanitizer build, whose allocator caches and quarantine move more)
#   SOAK_RSS_LOG        file that receives "second rss_kb" lines (optional)
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1")
frame_counter=${2:+$(realpath "$2")}
soak_seconds=${SOAK_SECONDS:-60}
warmup_seconds=${SOAK_WARMUP_SECONDS:-10}
if grep -q __asan_init "$hex"; then
    growth_kb=${SOAK_RSS_GROWTH_KB:-4096}
else
    growth_kb=${SOAK_RSS_GROWTH_KB:-1024}
fi
RANDOM=${SOAK_SEED:-1}

# A sanitizer build keeps freed memory in a quarantine of 256 MiB by default, which would read
# as growth for many minutes; a small one keeps the use-after-free checks and lets memory settle.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=4:detect_leaks=1
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Beside the executable rather than in /tmp, which others may clear during an hour-long run.
work=$(mktemp -d "$(dirname "$hex")/soak.XXXXXX")
xvfb_pid= hex_pid=
# Stops a process by its id: asked first, forced when it has not ended after three seconds.
stop() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 30); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
}
cleanup() {
    [[ -n $hex_pid ]] && stop "$hex_pid"
    [[ -n $xvfb_pid ]] && stop "$xvfb_pid"
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
fail() {
    echo "FAIL: $*" >&2
    [[ -s $work/out ]] && sed 's/^/  stdout: /' "$work/out" >&2
    [[ -s $work/err ]] && head -n 60 "$work/err" | sed 's/^/  stderr: /' >&2
    exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=
for _ in $(seq 200); do
    display_number=$(head -n 1 "$work/display" 2>/dev/null)
    [[ -n $display_number ]] && break
    sleep 0.1
done
[[ -n $display_number ]] || fail "Xvfb did not start"
export DISPLAY=:$display_number

cd "$(dirname "$hex")"
if [[ -n $frame_counter ]]; then
    # A preloaded library comes before the sanitizer runtime, which would refuse to start.
    HEX_FRAME_COUNT_FILE=$work/frames LD_PRELOAD=$frame_counter \
        ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 "$hex" >"$work/out" 2>"$work/err" &
else
    "$hex" >"$work/out" 2>"$work/err" &
fi
hex_pid=$!

# The library names its window after the program and gives it no process id.
window=
for _ in $(seq 300); do
    window=$(xdotool search --name "^hex$" 2>/dev/null | head -n 1)
    [[ -n $window ]] && break
    kill -0 "$hex_pid" 2>/dev/null || fail "the program ended at start-up"
    sleep 0.1
done
[[ -n $window ]] || fail "no window appeared"

# The library centres the pointer shortly after opening the window; motion before that would be
# taken relative to the centre.
centred=
for _ in $(seq 100); do
    [[ $(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ') == "X=400 Y=300 " ]] &&
        centred=1 && break
    sleep 0.1
done
[[ -n $centred ]] || fail "the pointer was never moved to the window centre"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$hex_pid/status" 2>/dev/null; }
now_us() { echo "${EPOCHREALTIME/./}"; }

frames_now() { cat "$work/frames" 2>/dev/null || echo 0; }
frames_at_start=$(frames_now)
start_us=$(now_us)
next_sample_us=$((start_us + 1000000))
end_us=$((start_us + soak_seconds * 1000000))
second=0 baseline_kb= peak_kb=0 last_kb=0 worst_after_warmup=0 moves=0
: >"$work/rss"

# Motion: a new target every 40 to 400 ms, at most 300 pixels across and 250 down from the
# centre, so that the plane moves at speeds a user reaches, in every direction.
while (($(now_us) < end_us)); do
    x=$((400 + RANDOM % 601 - 300))
    y=$((300 + RANDOM % 501 - 250))
    xdotool mousemove --window "$window" "$x" "$y" || fail "xdotool could not move the pointer"
    moves=$((moves + 1))
    sleep "0.$(printf '%03d' $((40 + RANDOM % 361)))"

    while (($(now_us) >= next_sample_us)); do
        kill -0 "$hex_pid" 2>/dev/null || fail "the program ended after $second seconds"
        second=$((second + 1))
        next_sample_us=$((next_sample_us + 1000000))
        last_kb=$(rss_kb)
        [[ -n $last_kb ]] || fail "no memory figure for the program"
        echo "$second $last_kb" >>"$work/rss"
        ((last_kb > peak_kb)) && peak_kb=$last_kb
        if ((second == warmup_seconds)); then
            baseline_kb=$last_kb
        elif [[ -n $baseline_kb ]] && ((last_kb - baseline_kb > worst_after_warmup)); then
            worst_after_warmup=$((last_kb - baseline_kb))
        fi
    done
done
elapsed_s=$((($(now_us) - start_us) / 1000000))
frames_during_motion=$(($(frames_now) - frames_at_start))

# Back to the centre, where the plane rests, before ending.
xdotool mousemove --window "$window" 400 300
xdotool keydown Escape
sleep 0.5
xdotool keyup Escape
for _ in $(seq 100); do
    kill -0 "$hex_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$hex_pid" 2>/dev/null && fail "the program did not end after Escape"
wait "$hex_pid"
status=$?
hex_pid=
[[ -n ${SOAK_RSS_LOG:-} ]] && cp "$work/rss" "$SOAK_RSS_LOG"

echo "soak: ${elapsed_s} s of motion, $moves pointer moves (seed ${SOAK_SEED:-1})"
if [[ -s $work/frames ]]; then
    # The count file is brought up to date every hundred frames.
    echo "soak: $frames_during_motion frames shown during the motion (to within 100)," \
        "$((frames_during_motion / (elapsed_s > 0 ? elapsed_s : 1))) a second;" \
        "$(frames_now) in all (the 10 ms tick allows 100 a second)"
else
    echo "soak: about $((elapsed_s * 100)) frames at the 10 ms tick (not counted)"
fi
echo "soak: resident memory: ${baseline_kb:-?} KiB after ${warmup_seconds} s, peak ${peak_kb} KiB," \
    "final ${last_kb} KiB, largest growth after the warm-up ${worst_after_warmup} KiB"

if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|UndefinedBehavior)Sanitizer' \
    "$work/err"; then
    fail "sanitizer report on standard error"
fi
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(wc -l <"$work/out") -eq 1 ]] || fail "expected one line on standard output"
line=$(cat "$work/out")
[[ $line =~ ^[A-Za-z\ ]*$ ]] || fail "the printed text holds more than letters and spaces"
echo "soak: printed ${#line} characters"
[[ -n $baseline_kb ]] || fail "the run was shorter than the warm-up of $warmup_seconds s"
((worst_after_warmup <= growth_kb)) ||
    fail "resident memory grew by $worst_after_warmup KiB after the warm-up (bound $growth_kb KiB)"
exit 0
