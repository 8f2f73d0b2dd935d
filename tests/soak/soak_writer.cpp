// soak_writer LOG SECONDS: for SECONDS, writes "E", a space and two backspaces again and again
// into the program's window on $DISPLAY (at the screen's origin, 800 x 600), steering hexagon by
// hexagon as tests/e2e/lib.sh does: every 30 ms the pointer is aimed at the centre of the next
// hexagon, as the program's log (--log LOG, flushed row by row) gives the plane's position. A
// move that does not happen within 200 aims is counted, the plane stopped and brought into the
// middle of a hexagon, and the next cycle begins. Prints "CYCLES MOVES MISSED" at the end.
//
// One process for the whole run: an hour of steering from the shell forks hundreds of thousands
// of short commands, and the shell was seen to hang waiting for one of them.
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

constexpr int centre_x = 400, centre_y = 300;

struct plane {
    long mx = 0, my = 0;
    int column = 0, row = 0;
    int select_state = 0; // 0 in the first stage, else the direction of the group chosen
};

Display *display;

void pointer_to(int x, int y) {
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XFlush(display);
}

void pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The latest update row of the log: twelve fields, the first a number.
bool latest(const char *log, plane *at) {
    std::ifstream in(log, std::ios::binary);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(size > 4096 ? size - 4096 : 0);
    std::string line, last;
    while (std::getline(in, line))
        if (!in.eof() && !line.empty() && line[0] >= '0' && line[0] <= '9')
            last = line;
    std::vector<std::string> fields;
    std::stringstream split(last);
    for (std::string field; std::getline(split, field, ',');)
        fields.push_back(field);
    if (fields.size() < 9)
        return false;
    at->mx = std::atol(fields[4].c_str());
    at->my = std::atol(fields[5].c_str());
    at->column = std::atoi(fields[6].c_str());
    at->row = std::atoi(fields[7].c_str());
    at->select_state = std::atoi(fields[8].c_str());
    return true;
}

// Where to hold the pointer to carry the screen centre towards the centre of (column, row): the
// same rule as e2e_aim. Returns the distance in pixels.
double aim(const plane &at, int column, int row, double far, int *x, int *y) {
    double cx = (row % 2 != 0 ? column + 0.5 : column) * 160.0;
    double cy = row * 160.0 * 0.86602540378;
    double dx = cx + at.mx, dy = cy + at.my, d = std::sqrt(dx * dx + dy * dy);
    double reach = std::min(std::max(2 * d, 60.0), far);
    double unit = d < 1 ? 1 : d;
    *x = centre_x + (int)(reach * dx / unit);
    *y = centre_y + (int)(reach * dy / unit);
    return d;
}

// Unit steps by direction code 1..6 (clockwise from up), from even and from odd rows.
const int even_dx[] = {0, 0, 1, 1, 0, -2, -2}, odd_dx[] = {0, 0, 2, 2, 0, -1, -1};
const int step_dy[] = {0, -2, -1, 1, 2, 1, -1};

bool move(const char *log, int code, double far) {
    plane at;
    if (!latest(log, &at))
        return false;
    int column = at.column + (at.row % 2 != 0 ? odd_dx[code] : even_dx[code]);
    int row = at.row + step_dy[code];
    for (int tries = 0; tries < 200; ++tries) {
        if (latest(log, &at) && at.column == column && at.row == row) {
            pointer_to(centre_x, centre_y);
            return true;
        }
        int x, y;
        aim(at, column, row, far, &x, &y);
        pointer_to(x, y);
        pause_ms(30);
    }
    return false;
}

void centre_in_hexagon(const char *log) {
    pause_ms(300);
    plane at;
    for (int tries = 0; tries < 200 && latest(log, &at); ++tries) {
        int x, y;
        if (aim(at, at.column, at.row, 170, &x, &y) < 30)
            break;
        pointer_to(x, y);
        pause_ms(30);
    }
    pointer_to(centre_x, centre_y);
}

// A group left chosen (a move taken twice, a crossing the plane made by itself) would shift
// every later pair by one move: the move opposite the group's writes nothing and goes back to
// the first stage.
void back_to_first_stage(const char *log) {
    plane at;
    if (latest(log, &at) && at.select_state != 0)
        move(log, (at.select_state + 2) % 6 + 1, 170);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: soak_writer LOG SECONDS\n");
        return 2;
    }
    const char *log = argv[1];
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "soak_writer: cannot open the display\n");
        return 1;
    }
    // E (up, up), a space (up-right, up-left), two backspaces (down-left twice each).
    const int codes[] = {1, 1, 2, 6, 5, 5, 5, 5};
    const steady::time_point end = steady::now() + std::chrono::seconds(std::atol(argv[2]));
    long cycles = 0, moves = 0, missed = 0;
    centre_in_hexagon(log);
    while (steady::now() < end) {
        back_to_first_stage(log);
        for (int code : codes) {
            ++moves;
            // After a space the model pulls hard towards the next word: the backspace needs
            // the pointer further out.
            if (!move(log, code, code == 5 ? 290 : 170)) {
                ++missed;
                pointer_to(centre_x, centre_y);
                pause_ms(500);
                centre_in_hexagon(log);
                break;
            }
            pause_ms(200);
        }
        ++cycles;
    }
    pointer_to(centre_x, centre_y);
    XCloseDisplay(display);
    std::printf("%ld %ld %ld\n", cycles, moves, missed);
    return 0;
}
