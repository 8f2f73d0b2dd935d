#!/usr/bin/env bash
# Long run of the real program under its own Xvfb display:
#   soak_hex.sh HEX_EXECUTABLE [FRAME_COUNTER_LIBRARY [PERSONAL_MODEL_MAKER SOAK_WRITER]]
# moves the pointer at random (seeded, within a box around the window centre) for SOAK_SECONDS,
# then holds Escape, and checks that the program exits with status 0, prints the text (in the
# characters of the tables, its lines as Enter made them), writes no sanitizer report, and that
# its resident memory, sampled every second, does not
# grow: after the first SOAK_WARMUP_SECONDS, the median of the last third of the samples may
# exceed the median of the first third by SOAK_RSS_GROWTH_KB at most. Medians, because a
# sanitizer build's allocator moves its memory up and down by megabytes with no trend.
# With the frame counter (frame_counter.c) preloaded the frames the graphics library copies to
# the window are counted (frames sent as changed tiles through shared memory are not).
#
# With SOAK_FILES=1 the program keeps its files: --out, --log and --learn with a personal model
# of SOAK_PERSONAL_BYTES made by PERSONAL_MODEL_MAKER (personal_model.cpp), and instead of moving
# at random SOAK_WRITER (soak_writer.cpp) writes "E", a space, and two backspaces, again and
# again, steering by the log: every space commits a word that the personal model saves, and
# every backspace that steps back into the word takes it back and saves again. Memory is then
# held to SOAK_RSS_GROWTH_PERCENT of what the program has at the end of the warm-up (the median
# of the last third against that sample), and the personal model must have been saved.
#
# Settings (environment):
#   SOAK_SECONDS        length of the pointer motion in seconds (default 60)
#   SOAK_SEED           seed of the motion (default 1)
#   SOAK_WARMUP_SECONDS seconds after which memory must stay flat (default 10)
#   SOAK_RSS_GROWTH_KB  allowed growth after the warm-up, in KiB (default 1024, or 4096 for a
#                       sanitizer build)
#   SOAK_FILES          1: keep the files and write words, as above (default 0)
#   SOAK_PERSONAL_BYTES size of the personal model with SOAK_FILES (default 7 MiB)
#   SOAK_RSS_GROWTH_PERCENT  with SOAK_FILES, the allowed growth (default 10)
#   SOAK_RSS_LOG        file that receives "second rss_kb" lines (optional)
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1")
frame_counter=${2:+$(realpath "$2")}
personal_maker=${3:+$(realpath "$3")}
writer=${4:+$(realpath "$4")}
with_files=${SOAK_FILES:-0}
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

source "$(dirname "$0")/../e2e/lib.sh"
# Beside the executable rather than in /tmp, which others may clear during an hour-long run.
e2e_init "$(dirname "$hex")"

files=()
if ((with_files)); then
    [[ -n $personal_maker && -n $writer ]] ||
        fail "SOAK_FILES needs the personal model maker and the writer"
    personal=$work/personal.mc log=$work/log.csv
    "$personal_maker" "$personal" "${SOAK_PERSONAL_BYTES:-$((7 << 20))}" ||
        fail "the personal model could not be made"
    echo "soak: a personal model of $(stat -c %s "$personal") bytes"
    files=(--out "$work/note.txt" --log "$log" --learn "$personal")
fi
cd "$(dirname "$hex")"
if [[ -n $frame_counter ]]; then
    # A preloaded library comes before the sanitizer runtime, which would refuse to start.
    HEX_FRAME_COUNT_FILE=$work/frames LD_PRELOAD=$frame_counter \
        ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 "$hex" "${files[@]}" >"$work/out" \
        2>"$work/err" &
else
    "$hex" "${files[@]}" >"$work/out" 2>"$work/err" &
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
end_us=$((start_us + soak_seconds * 1000000))
moves=0 missed=0 cycles=0

# Resident memory once a second, "second rss_kb", while the motion goes on.
(
    next_us=$((start_us + 1000000)) second=0
    while kill -0 "$hex_pid" 2>/dev/null; do
        now=$(now_us)
        ((now < next_us)) && { sleep 0.05; continue; }
        second=$((second + 1)) next_us=$((next_us + 1000000))
        if ((with_files)); then
            echo "$second $(rss_kb) $(stat -c %i "$personal" 2>/dev/null)"
        else
            echo "$second $(rss_kb)"
        fi
    done
) >"$work/rss" &
sampler_pid=$!
trap '[[ -n ${sampler_pid:-} ]] && e2e_stop "$sampler_pid"; e2e_cleanup' EXIT

if ((with_files)); then
    "$writer" "$log" "$soak_seconds" >"$work/writer" || fail "the writer failed"
    read -r cycles moves missed <"$work/writer"
    kill -0 "$hex_pid" 2>/dev/null || fail "the program ended during the writing"
else
    # Motion: a new target every 40 to 400 ms, at most 300 pixels across and 250 down from the
    # centre, so that the plane moves at speeds a user reaches, in every direction.
    while (($(now_us) < end_us)); do
        x=$((400 + RANDOM % 601 - 300))
        y=$((300 + RANDOM % 501 - 250))
        xdotool mousemove --window "$window" "$x" "$y" || fail "xdotool could not move the pointer"
        moves=$((moves + 1))
        sleep "0.$(printf '%03d' $((40 + RANDOM % 361)))"
        kill -0 "$hex_pid" 2>/dev/null || fail "the program ended during the motion"
    done
fi
elapsed_s=$((($(now_us) - start_us) / 1000000))
frames_during_motion=$(($(frames_now) - frames_at_start))

# Back to the centre, where the plane rests, before ending.
xdotool mousemove --window "$window" 400 300
e2e_escape_and_wait
status=$hex_status
wait "$sampler_pid" 2>/dev/null
sampler_pid=
# The samples of the motion, the ending's left out; with the files, how often the personal
# model was replaced (each save renames a new file over it).
if ((with_files)); then
    saves_seen=$(awk -v last="$elapsed_s" '$1 <= last && NF == 3 && $3 != inode { n++; inode = $3 }
                                           END { print n - 1 }' "$work/rss")
fi
awk -v last="$elapsed_s" 'NF >= 2 && $1 <= last { print $1, $2 }' "$work/rss" >"$work/rss.motion"
mv "$work/rss.motion" "$work/rss"
[[ -n ${SOAK_RSS_LOG:-} ]] && cp "$work/rss" "$SOAK_RSS_LOG"
baseline_kb=$(awk -v at="$warmup_seconds" '$1 == at { print $2 }' "$work/rss")
peak_kb=$(awk '$2 > peak { peak = $2 } END { print peak + 0 }' "$work/rss")
last_kb=$(tail -n 1 "$work/rss" | cut -d ' ' -f 2)

if ((with_files)); then
    echo "soak: ${elapsed_s} s of writing, $cycles cycles of E, space and two backspaces," \
        "$moves moves ($missed missed)"
    echo "soak: $(e2e_symbols | grep -o _ | wc -l) words committed and" \
        "$(e2e_symbols | grep -o '<-' | wc -l) backspaces, as the log has them;" \
        "the personal model saved $saves_seen times (seen once a second)"
else
    echo "soak: ${elapsed_s} s of motion, $moves pointer moves (seed ${SOAK_SEED:-1})"
fi
# The counter sees the copies the graphics library makes; frames sent as changed tiles through
# shared memory pass it by, and it then counts none.
if [[ -s $work/frames ]] && (($(frames_now) > 0)); then
    # The count file is brought up to date every hundred frames.
    echo "soak: $frames_during_motion frames shown during the motion (to within 100)," \
        "$((frames_during_motion / (elapsed_s > 0 ? elapsed_s : 1))) a second;" \
        "$(frames_now) in all (the 10 ms tick allows 100 a second)"
else
    echo "soak: frames not counted (sent as changed tiles, past the counter)"
fi
# Medians of the first and the last third of the samples after the warm-up.
read -r early_kb late_kb < <(awk -v warmup="$warmup_seconds" '
    $1 > warmup { kb[n++] = $2 }
    function median(from, to,   count, i, j, t, v) {
        count = 0
        for (i = from; i < to; i++) v[count++] = kb[i]
        for (i = 1; i < count; i++)
            for (j = i; j > 0 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return count ? v[int(count / 2)] : 0
    }
    END { third = int(n / 3); print median(0, third), median(n - third, n) }' "$work/rss")
growth=$((late_kb - early_kb))
if ((with_files)) && [[ -n $baseline_kb ]]; then
    # Against the sample at the end of the warm-up.
    growth=$((late_kb - baseline_kb))
    growth_kb=$((baseline_kb * ${SOAK_RSS_GROWTH_PERCENT:-10} / 100))
fi
echo "soak: resident memory: ${baseline_kb:-?} KiB after ${warmup_seconds} s, peak ${peak_kb} KiB," \
    "final ${last_kb} KiB; medians ${early_kb} KiB early and ${late_kb} KiB late after the" \
    "warm-up (growth ${growth} KiB, bound ${growth_kb} KiB)"

if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|UndefinedBehavior)Sanitizer' \
    "$work/err"; then
    fail "sanitizer report on standard error"
fi
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(wc -l <"$work/out") -ge 1 ]] || fail "expected the text on standard output"
# What the tables write: letters, digits, spaces, the symbol table's marks, and line ends.
LC_ALL=C grep -q '[^A-Za-z0-9 .,?!'\''"():;/@&%$-]' "$work/out" &&
    fail "the printed text holds more than the letters, digits and marks of the tables"
echo "soak: printed $(wc -c <"$work/out") characters on $(wc -l <"$work/out") lines"
[[ -n $baseline_kb ]] || fail "the run was shorter than the warm-up of $warmup_seconds s"
((growth <= growth_kb)) ||
    fail "resident memory grew by $growth KiB after the warm-up (bound $growth_kb KiB)"
if ((with_files)); then
    # Saving went on for the whole run: a save a minute at the least.
    ((saves_seen >= elapsed_s / 60)) ||
        fail "the personal model was saved $saves_seen times in $elapsed_s s"
    grep -q "could not save\|waits:" "$work/err" && fail "saving failed or waited"
    echo "soak: the personal model is $(stat -c %s "$personal") bytes at the end"
fi
exit 0
