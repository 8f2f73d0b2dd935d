# Steering the real program hexagon by hexagon from its log (--log, flushed row by row), for the
# scripts that write with moves rather than by holding the pointer. Source it after lib.sh;
# needs $log and $window. The window is 800 x 600, its centre at (400, 300).

# The latest tick row: mx my hex_column hex_row.
latest() { tail -n 4 "$log" | grep '^tick,' | tail -n 1 | cut -d, -f6-9 | tr , ' '; }

# Where to hold the pointer to carry the screen centre from the plane position (-mx, -my)
# towards the centre of hexagon (column, row); prints "x y distance". Lattice spacing 160 px,
# rows 0.866 of it apart, odd rows shifted by half a spacing. Far from the target the pointer
# stands 250 px out, enough to overcome the attraction of likelier neighbours.
aim() {
    awk -v mx="$1" -v my="$2" -v column="$3" -v row="$4" 'BEGIN {
        cx = (row % 2 != 0 ? column + 0.5 : column) * 160; cy = row * 160 * 0.86602540378
        dx = cx + mx; dy = cy + my; d = sqrt(dx * dx + dy * dy)
        reach = 2 * d; if (reach > 250) reach = 250; if (reach < 60) reach = 60
        if (d < 1) d = 1
        printf "%d %d %d\n", 400 + reach * dx / d, 300 + reach * dy / d, d }'
}

# Unit steps by direction code 1..6 (clockwise from up), from even and from odd rows.
even_dx=(0 0 1 1 0 -2 -2) odd_dx=(0 0 2 2 0 -1 -1) step_dy=(0 -2 -1 1 2 1 -1)

# Brings the screen centre near the middle of the current hexagon.
centre_on_hexagon() {
    local mx my column row x y distance
    for _ in $(seq 200); do
        read -r mx my column row < <(latest)
        read -r x y distance < <(aim "$mx" "$my" "$column" "$row")
        ((distance < 30)) && break
        xdotool mousemove --window "$window" "$x" "$y"
        sleep 0.03
    done
    xdotool mousemove --window "$window" 400 300
}

# Steers into the neighbour in direction code $1 of the current hexagon; true once entered.
move() {
    local code=$1 mx my column row target_column target_row x y
    read -r mx my column row < <(latest)
    if ((row % 2)); then target_column=$((column + odd_dx[code])); else target_column=$((column + even_dx[code])); fi
    target_row=$((row + step_dy[code]))
    for _ in $(seq 200); do
        read -r mx my column row < <(latest)
        if [[ $column == "$target_column" && $row == "$target_row" ]]; then
            xdotool mousemove --window "$window" 400 300
            return 0
        fi
        read -r x y _ < <(aim "$mx" "$my" "$target_column" "$target_row")
        xdotool mousemove --window "$window" "$x" "$y"
        sleep 0.03
    done
    return 1
}

# Waits for the program to end by itself (the quit symbol) and leaves its status in hex_status.
e2e_wait_for_end() {
    for _ in $(seq 100); do
        kill -0 "$hex_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$hex_pid" 2>/dev/null && fail "the program did not end"
    wait "$hex_pid"
    hex_status=$?
    hex_pid=
}
