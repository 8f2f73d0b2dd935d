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

# Those of the log files a start may create that are there now: the CSV files of the test's
# folder and those that --log, among the arguments, names (the update file and its phrase file),
# wherever they are; one a line.
e2e_log_files() {
    local file named
    {
        printf '%s\n' "$work"/*.csv
        while [[ $# -gt 0 ]]; do
            named=
            case $1 in
            --log) [[ $# -gt 1 ]] && named=$2 && shift ;;
            --log=*) named=${1#--log=} ;;
            esac
            if [[ -n $named ]]; then printf '%s\n%s\n' "$named" "${named%.csv}.phrases.csv"; fi
            shift
        done
    } | while IFS= read -r file; do
        if [[ -e $file || -L $file ]]; then printf '%s\n' "$file"; fi
    done
}

# Starts the program with the given arguments from its own folder (where the build put its
# run-time files) or from $HEX_WORKDIR when set, stdout and stderr to $work/out and $work/err,
# and waits for its window. E2E_STDOUT names another standard output ("closed" for none).
# Under heavy load the graphics library has been seen to fail while it connects to the display
# (a signal, or status 255 now that the failure is checked); such a start is tried once more,
# and said so with the first start's message.
e2e_start_hex() {
    local attempt file before
    before=$(e2e_log_files "$@")
    for attempt in 1 2; do
        e2e_try_start_hex "$@" && return 0
        [[ $hex_status -gt 128 && $attempt -eq 1 ]] || break
        echo "note: the program ended with status $hex_status at start-up" \
            "($(head -n 1 "$work/err" 2>/dev/null)); starting again" >&2
        # The logs the first start created would be refused as existing files; what was there
        # before it (a log the test made, a link to a full device) stays.
        e2e_log_files "$@" | while IFS= read -r file; do
            if [[ -f $file && ! -L $file ]] && ! grep -qxF -- "$file" <<<"$before"; then
                rm -f -- "$file"
            fi
        done
    done
    fail "the program ended at start-up (status $hex_status)"
}

# The runs steer as they were laid out for, with the model's plain pull at full strength and no
# word stage and no context model, and write every letter a capital (--pull 1 --word-stage 0
# --no-context --capitals); E2E_DEFAULTS=1 starts the program with its defaults.
e2e_try_start_hex() {
    local hex=$1
    shift
    [[ ${E2E_DEFAULTS:-} == 1 ]] || set -- --pull 1 --word-stage 0 --no-context --capitals "$@"
    local dir=${HEX_WORKDIR:-$(dirname "$hex")}
    if [[ ${E2E_STDOUT:-} == closed ]]; then
        (cd "$dir" && exec "$hex" "$@" >&-) 2>"$work/err" &
    else
        (cd "$dir" && exec "$hex" "$@") >"${E2E_STDOUT:-$work/out}" 2>"$work/err" &
    fi
    hex_pid=$!
    # The window is found by its name.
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
    e2e_wait_for_end "Escape"
}

# Waits for the program to end after what $1 names, and leaves its exit status in hex_status.
e2e_wait_for_end() {
    # A sanitizer build checks its heap for leaks at exit, which takes a few seconds.
    for _ in $(seq 100); do
        kill -0 "$hex_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$hex_pid" 2>/dev/null && fail "the program did not end after $1"
    wait "$hex_pid"
    hex_status=$?
    hex_pid=
}

# ---- Steering by the log ---------------------------------------------------------------------
# With the program started with --log "$log", these steer the plane hexagon by hexagon: the
# pointer is aimed, every 30 ms, at the centre of the next hexagon, as read back from the log,
# which the program flushes row by row.

# The update rows of the log's update file from line $1 on: "mx my symbol" each.
e2e_update_rows() {
    tail -n +"$1" "$log" | awk -F, 'NF >= 15 && $1 ~ /^[0-9]+$/ { print $5, $6, $11 }'
}

# The symbols written so far, from the log's update file, one after the other.
e2e_symbols() { e2e_update_rows 1 | awk '$3 != "" { printf "%s", $3 }'; }

# The latest update row of the log's update file: mx my hex_column hex_row.
e2e_latest() {
    tail -n 4 "$log" | awk -F, 'NF >= 15 && $1 ~ /^[0-9]+$/ { last = $5 " " $6 " " $7 " " $8 }
                                 END { print last }'
}

# Where to hold the pointer to carry the screen centre from the plane position (-mx, -my)
# towards the centre of hexagon (column, row); prints "x y distance". Lattice spacing 160 px,
# rows 0.866 of it apart, odd rows shifted by half a spacing. Far from the target the pointer
# stands 170 px out (E2E_REACH), enough to overcome the attraction of likelier neighbours.
e2e_aim() {
    awk -v mx="$1" -v my="$2" -v column="$3" -v row="$4" -v far="${E2E_REACH:-170}" 'BEGIN {
        cx = (row % 2 != 0 ? column + 0.5 : column) * 160; cy = row * 160 * 0.86602540378
        dx = cx + mx; dy = cy + my; d = sqrt(dx * dx + dy * dy)
        reach = 2 * d; if (reach > far) reach = far; if (reach < 60) reach = 60
        if (d < 1) d = 1
        printf "%d %d %d\n", 400 + reach * dx / d, 300 + reach * dy / d, d }'
}

# Unit steps by direction code 1..6 (clockwise from up), from even and from odd rows.
e2e_even_dx=(0 0 1 1 0 -2 -2) e2e_odd_dx=(0 0 2 2 0 -1 -1) e2e_step_dy=(0 -2 -1 1 2 1 -1)

# Steers into the neighbour in direction code $1 of the current hexagon; true once entered.
e2e_move() {
    local code=$1 mx my column row target_column target_row x y
    read -r mx my column row < <(e2e_latest)
    if ((row % 2)); then
        target_column=$((column + e2e_odd_dx[code]))
    else
        target_column=$((column + e2e_even_dx[code]))
    fi
    target_row=$((row + e2e_step_dy[code]))
    for _ in $(seq 200); do
        read -r mx my column row < <(e2e_latest)
        if [[ $column == "$target_column" && $row == "$target_row" ]]; then
            xdotool mousemove --window "$window" 400 300
            return 0
        fi
        read -r x y _ < <(e2e_aim "$mx" "$my" "$target_column" "$target_row")
        xdotool mousemove --window "$window" "$x" "$y"
        sleep 0.03
    done
    return 1
}

# Into the middle of the first hexagon, so that the moves start away from its corners.
e2e_centre_in_hexagon() {
    local mx my column row x y distance
    sleep 0.3
    for _ in $(seq 200); do
        read -r mx my column row < <(e2e_latest)
        read -r x y distance < <(e2e_aim "$mx" "$my" "$column" "$row")
        ((distance < 30)) && break
        xdotool mousemove --window "$window" "$x" "$y"
        sleep 0.03
    done
    xdotool mousemove --window "$window" 400 300
}

# Makes the moves of the direction codes given, in order (two per symbol: group, then letter).
e2e_steer() {
    local code
    for code in "$@"; do
        e2e_move "$code" || fail "the move with code $code did not happen"
        sleep 0.2
    done
}

# Starts the key recorder (key_recorder.cpp: $1) writing what it receives to $2, holding the
# focus, and waits until it is ready; its process id is left in recorder_pid.
e2e_start_recorder() {
    "$1" "$2" >"$work/recorder.out" 2>"$work/recorder.err" &
    recorder_pid=$!
    for _ in $(seq 50); do
        grep -q ready "$work/recorder.out" 2>/dev/null && break
        sleep 0.1
    done
    grep -q ready "$work/recorder.out" || fail "the key recorder did not start"
}
