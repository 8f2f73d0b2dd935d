#!/usr/bin/env bash
# What the real program does with bad run-time files and bad options, each case in a directory
# of its own holding a copy of the program and only the files the case gives it:
#   startup_cases.sh HEX_EXECUTABLE
# A model that is missing or damaged stops the start-up with one line on standard error, nothing
# on standard output, and exit status 255; a missing font or missing sounds change nothing that the user needs; bad
# options give status 2 and the usage. No case may leave a sanitizer report.
# Xvfb and the programs are stopped by their process ids, also when the test fails.
set -u
hex=$(realpath "$1")
model=$(dirname "$hex")/newmodel.mc

source "$(dirname "$0")/../e2e/lib.sh"
[[ -s $model ]] || { echo "FAIL: no model beside the program: $model" >&2; exit 1; }
# Beside the program: the cases copy it, and the copies find nothing else there.
e2e_init "$(dirname "$hex")"

failures=0
fail_case() {
    echo "FAIL: $case_name: $*" >&2
    [[ -s $dir/out ]] && sed 's/^/  stdout: /' "$dir/out" >&2
    [[ -s $dir/err ]] && grep -v '^ALSA lib' "$dir/err" | head -n 30 | sed 's/^/  stderr: /' >&2
    failures=$((failures + 1))
}
sanitizer_report() {
    grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$dir/err"
}

# A directory holding only a copy of the program; the case adds its files.
new_case() {
    case_name=$1
    dir=$work/case$((++case_number))
    mkdir "$dir"
    cp "$hex" "$dir/hex"
}
case_number=0

# Runs the copy from its own directory and waits for it to end by itself.
run_to_end() {
    (cd "$dir" && exec ./hex "$@" >"$dir/out" 2>"$dir/err") &
    hex_pid=$!
    for _ in $(seq 300); do
        kill -0 "$hex_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$hex_pid" 2>/dev/null; then
        e2e_stop "$hex_pid"
        hex_pid=
        status=timeout
        return
    fi
    wait "$hex_pid"
    status=$?
    hex_pid=
}

# The model cases: status 255 and exactly one line on standard error (apart from the sound
# library's) that names the file and the reason.
expect_model_refused() {
    local reason=$1
    run_to_end
    local line
    line=$(grep -v '^ALSA lib' "$dir/err")
    if [[ $status != 255 ]]; then
        fail_case "exit status $status, expected 255"
    elif [[ -s $dir/out ]]; then
        fail_case "wrote to standard output"
    elif [[ $(wc -l <<<"$line") -ne 1 ]]; then
        fail_case "expected one line on standard error"
    elif ! [[ $line =~ ^"Could not read the language model newmodel.mc: "$reason ]]; then
        fail_case "printed '$line', expected the reason /$reason/"
    elif sanitizer_report; then
        fail_case "sanitizer report"
    else
        echo "ok: $case_name: $line"
    fi
}

new_case "missing model"
expect_model_refused "cannot be opened: No such file or directory"

# Cut in the middle of the tree: what was built is released before the message.
new_case "model cut short"
head -c 100000 "$model" >"$dir/newmodel.mc"
expect_model_refused "the file ends early, at byte 100000"

new_case "model of another alphabet"
{ printf '\x1b\0\0\0'; tail -c +5 "$model"; } >"$dir/newmodel.mc"
expect_model_refused "a size entry is 27, not 26 \(byte 0\)"

new_case "model of random bytes after a good size entry"
RANDOM=7
{
    printf '\x1a\0\0\0'
    for _ in $(seq 4000); do
        printf -v byte '%02x' $((RANDOM % 256))
        printf "\\x$byte"
    done
} >"$dir/newmodel.mc"
expect_model_refused ".+"

# A root with no word: size entry 26, the letter, 27 zero counts, word id 0, 27 empty slots.
new_case "model without words"
{ printf '\x1a\0\0\0*'; head -c $((4 * 55)) /dev/zero; } >"$dir/newmodel.mc"
expect_model_refused "the model holds no word"

new_case "model followed by more bytes"
{ cat "$model"; printf 'x'; } >"$dir/newmodel.mc"
expect_model_refused "bytes follow the root's block"

# Without the font and the sounds the program runs as usual: the built-in font stands in, and
# the selection sounds are never played.
new_case "missing font and sounds"
cp "$model" "$dir/newmodel.mc"
(cd "$dir" && exec ./hex >"$dir/out" 2>"$dir/err") &
hex_pid=$!
window=
for _ in $(seq 300); do
    window=$(xdotool search --name "^hex$" 2>/dev/null | head -n 1)
    [[ -n $window ]] && break
    kill -0 "$hex_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z $window ]]; then
    fail_case "no window appeared"
else
    sleep 1
    e2e_escape_and_wait
    if [[ $hex_status -ne 0 ]]; then
        fail_case "exit status $hex_status"
    elif [[ $(wc -l <"$dir/out") -ne 1 ]]; then
        fail_case "expected the one line of text written"
    elif sanitizer_report; then
        fail_case "sanitizer report"
    else
        echo "ok: $case_name: ran and ended normally"
    fi
fi
[[ -n $window ]] || e2e_stop "$hex_pid"
hex_pid=

# Bad options: status 2, the reason and the usage on standard error, nothing on standard output.
for options in "--bogus" "--speed 9" "--speed" "--log"; do
    new_case "options $options"
    # shellcheck disable=SC2086 # the options are meant to split into words
    run_to_end $options
    if [[ $status != 2 ]]; then
        fail_case "exit status $status, expected 2"
    elif [[ -s $dir/out ]]; then
        fail_case "wrote to standard output"
    elif ! grep -q '^hex: ' "$dir/err" || ! grep -q '^usage: hex' "$dir/err"; then
        fail_case "expected the reason and the usage on standard error"
    elif sanitizer_report; then
        fail_case "sanitizer report"
    else
        echo "ok: $case_name: $(head -n 1 "$dir/err")"
    fi
done

((failures == 0))
