#!/usr/bin/env bash
# Drives the real program under its own Xvfb display:
#   run_hex.sh HEX_EXECUTABLE EXPECTED_REGEX STEP...
# where each STEP is
#   X,Y,SECONDS                 hold the pointer at (X, Y) of the window for SECONDS
#   probe:X0,Y0,X1,Y1,R,G,B     fail unless the window shows colour (R, G, B) in that rectangle
# then holds Escape, and checks that the program exits with status 0 and prints one line
# matching EXPECTED_REGEX. HEX_ARGS holds options for the program; when EXPECTED_STDERR is set,
# standard error must hold a line matching it.
# Xvfb and the program are stopped by their process ids, also when the test fails.
set -u
hex=$1 expected=$2
shift 2
probe=$(dirname "$hex")/colour_probe

work=$(mktemp -d)
xvfb_pid= hex_pid=
cleanup() {
    [[ -n $hex_pid ]] && kill "$hex_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [[ -s $work/out ]] && sed 's/^/  stdout: /' "$work/out" >&2; exit 1; }

# A display number that nobody holds; Xvfb writes it back once it is ready.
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
# shellcheck disable=SC2086
"$hex" ${HEX_ARGS:-} >"$work/out" 2>"$work/err" &
hex_pid=$!

# The library marks its window with no process id, only with the program's name.
window=
for _ in $(seq 100); do
    window=$(xdotool search --name "^hex$" 2>/dev/null | head -n 1)
    [[ -n $window ]] && break
    kill -0 "$hex_pid" 2>/dev/null || fail "the program ended at start-up: $(cat "$work/err")"
    sleep 0.1
done
[[ -n $window ]] || fail "no window appeared"

# Shortly after opening its window the library moves the pointer to the window centre (the
# window sits at the screen origin); motion before that it takes as relative to the centre.
centred=
for _ in $(seq 50); do
    [[ $(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ') == "X=400 Y=300 " ]] && centred=1 && break
    sleep 0.1
done
[[ -n $centred ]] || fail "the pointer was never moved to the window centre"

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
        sleep "$seconds"
    fi
done
xdotool keydown Escape
sleep 0.5
xdotool keyup Escape

for _ in $(seq 50); do
    kill -0 "$hex_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$hex_pid" 2>/dev/null && fail "the program did not end after Escape"
wait "$hex_pid"
status=$?
hex_pid=
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(wc -l <"$work/out") -eq 1 ]] || fail "expected one line on standard output"
line=$(cat "$work/out")
[[ $line =~ $expected ]] || fail "printed '$line', expected /$expected/"
echo "printed: $line"
if [[ -n ${EXPECTED_STDERR:-} ]]; then
    grep -Eq "$EXPECTED_STDERR" "$work/err" || fail "standard error lacks /$EXPECTED_STDERR/: $(cat "$work/err")"
fi
