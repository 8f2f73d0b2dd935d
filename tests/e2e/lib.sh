# Shared steps of the scripts that drive the real program under their own Xvfb display.
# Source it, then call e2e_init; every process it starts is stopped by its pid when the script
# exits, also on failure. Sets: work (a scratch folder), DISPLAY, hex_pid, window.

# Asks a process to end, and forces it after two seconds.
e2e_stop() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 20); do
        [[ $(ps -o stat= -p "$1" 2>/dev/null) == Z* || -z $(ps -o pid= -p "$1") ]] && break
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

e2e_cleanup() {
    [[ -n ${hex_pid:-} ]] && e2e_stop "$hex_pid"
    [[ -n ${xvfb_pid:-} ]] && e2e_stop "$xvfb_pid"
    rm -rf "$work"
}

fail() {
    echo "FAIL: $*" >&2
    [[ -s $work/out ]] && sed 's/^/  stdout: /' "$work/out" >&2
    [[ -s $work/err ]] && sed 's/^/  stderr: /' "$work/err" >&2
    exit 1
}

# A scratch folder (in /tmp, or in the folder given) and a display number that nobody holds:
# Xvfb writes it back once it is ready.
e2e_init() {
    work=$(mktemp -d "${1:-${TMPDIR:-/tmp}}/e2e.XXXXXX")
    # The user's own settings file and data folder stay out of the runs.
    export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
    xvfb_pid= hex_pid= window=
    trap e2e_cleanup EXIT
    trap 'exit 143' TERM INT HUP
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local display_number=
    for _ in $(seq 200); do
        display_number=$(head -n 1 "$work/display" 2>/dev/null)
        [[ -n $display_number ]] && break
        sleep 0.1
    done
    [[ -n $display_number ]] || fail "Xvfb did not start"
    export DISPLAY=:$display_number
}

# Starts the program with the given arguments from its own folder (where the build put its
# run-time files) or from $HEX_WORKDIR when set, stdout and stderr to $work/out and $work/err,
# and waits for its window.
# Under heavy load the graphics library has been seen to die of a signal while it connects to
# the display, before the program's own code runs; such a start is tried once more, and said so.
e2e_start_hex() {
    local attempt
    for attempt in 1 2; do
        e2e_try_start_hex "$@" && return 0
        [[ $hex_status -gt 128 && $attempt -eq 1 ]] || break
        echo "note: the program died of signal $((hex_status - 128)) at start-up; starting again" >&2
    done
    fail "the program ended at start-up (status $hex_status)"
}

e2e_try_start_hex() {
    local hex=$1
    shift
    (cd "${HEX_WORKDIR:-$(dirname "$hex")}" && exec "$hex" "$@") >"$work/out" 2>"$work/err" &
    hex_pid=$!
    # The library marks its window with no process id, only with the program's name.
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --name "^hex$" 2>/dev/null | head -n 1)
        [[ -n $window ]] && break
        if ! kill -0 "$hex_pid" 2>/dev/null; then
            wait "$hex_pid"
            hex_status=$? hex_pid=
            return 1
        fi
        sleep 0.1
    done
    [[ -n $window ]] || fail "no window appeared"
    # Shortly after opening its window the library moves the pointer to the window centre (the
    # window sits at the screen origin); motion before that it takes as relative to the centre.
    # E2E_CENTRE: "X Y" of that centre for a window other than 800 x 600.
    local centre=${E2E_CENTRE:-400 300} centred=
    for _ in $(seq 50); do
        [[ $(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ') == "X=${centre% *} Y=${centre#* } " ]] && centred=1 && break
        sleep 0.1
    done
    [[ -n $centred ]] || fail "the pointer was never moved to the window centre"
}

# Holds Escape long enough for the loop's key test, waits for the program to end and leaves its
# exit status in hex_status.
e2e_escape_and_wait() {
    xdotool keydown Escape
    sleep 0.5
    xdotool keyup Escape
    # A sanitizer build checks its heap for leaks at exit, which takes a few seconds.
    for _ in $(seq 100); do
        kill -0 "$hex_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$hex_pid" 2>/dev/null && fail "the program did not end after Escape"
    wait "$hex_pid"
    hex_status=$?
    hex_pid=
}
