#include "core/hex.h"

#include "core/editor.h"
#include "granular/sonification.h"
#include "lattice/hexutils.h"
#include "motion/dynamics.h"
#include "platform/sysutils.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

// ---- Interface state --------------------------------------------------------------------

int screen_w = 0, screen_h = 0;
int half_width = 0, half_height = 0;
std::atomic<int> update_now{0};

int select_state = 0;
int cur_hex_x = 1, cur_hex_y = 0;
int old_hex_x = 0, old_hex_y = 0;
int cur_pos_x = 0, cur_pos_y = 0;

int mx = 0, my = 0;
double hex_radius = 0.0;
double dmx = 0.0, dmy = 0.0;
double ddmx = 0.0, ddmy = 0.0;
deriv_estimator *acc = nullptr;
ringbuffer *rxbuf = nullptr, *rybuf = nullptr;
double repel_scale = -10.0, repel_size = 10.0;
double click_prob = 0.5;
double vel_scale = -5.0, acc_scale = 120.0;

spline *cspl = nullptr;
double *letter_probs = nullptr;
double neighbour_probs[6] = {0, 0, 0, 0, 0, 0};
hashtable *word_table = nullptr;
int completion_edges[100] = {0};
ptrie_node *lmodel_root = nullptr;
ptrie_node *lmodel_current = nullptr;

SAMPLE *select_sound = nullptr, *hex_select_sound = nullptr, *back_hex_select_sound = nullptr;

// Group labels by the first move's code - 1, clockwise from straight up.
const char letter_short_names[6][12] = {"AEIOU", "GRTY_", "FHSJZ", "PDCBK", "QX <-", "WVLMN"};

// Labels by [first move - 1][second move - 1]. The entry leading back where the first move
// started is always empty; "_" is a space, "<-" a backspace.
const char letter_names[6][6][5] = {
    {"E", "O", "U", "", "I", "A"}, {"G", "R", "T", "Y", "", "_"}, {"F", "H", "S", "J", "Z", ""},
    {"", "P", "D", "C", "B", "K"}, {"Q", "", "", "", "<-", "X"},  {"W", "V", "", "N", "M", "L"},
};

// ---- Start-up and loop --------------------------------------------------------------------

void load_sounds(void) {
    select_sound = sys_cache_sample("select.wav");
    hex_select_sound = sys_cache_sample("selhex.wav");
    back_hex_select_sound = sys_cache_sample("hexsel.wav");
}

void hex_startup(void) {
    sys_init(&screen_w, &screen_h);
    half_width = screen_w / 2;
    half_height = screen_h / 2;
    hex_radius = 160.0;
    edit_init();
    srand((unsigned)time(nullptr));
    load_sounds();
    sys_update_timer();
}

void hex_main_loop(void) {
    while (!sys_aborted()) {
        sys_rest(5);
        hex_update();
    }
}

void hex_update(void) {
    // Surplus ticks are dropped: one update however many ticks have passed.
    if (update_now.exchange(0) <= 0)
        return;
    dynamics_update_mouse(&mx, &my, &dmx, &dmy, &ddmx, &ddmy, cur_pos_x, cur_pos_y);
    repaint_screen();
}

void repaint_screen(void) {
    sys_clear_to_color(10, 0, 30);
    sys_circlefill(half_width, half_height, 400, 30, 0, 80);
    draw_hex_grid(255, 255, 0);
    sys_circlefill(half_width, half_height, 8, 50, 255, 50);
    sys_shadowtext_small(edit_get_sentence_buf(), 10, 20, 255, 255, 0);
    sys_shadowtext(edit_get_word_buf(), half_width, half_height + 14, 255, 255, 0);
    sys_swap_buffers();
}

std::string hex_written_text(void) {
    std::string text = std::string(edit_get_sentence_buf()) + edit_get_word_buf();
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// ---- Grid pass and selection -------------------------------------------------------------

// Nearest-centre search of one grid pass: the hexagon whose drawn centre lies nearest to the
// screen centre becomes the current hexagon.
struct nearest_centre {
    int column, row;
    double best;
};

static void nearest_start(nearest_centre *search) {
    search->column = 0;
    search->row = 0;
    search->best = 4 * hex_radius;
}

static void nearest_offer(nearest_centre *search, int column, int row, int x, int y) {
    double d = distance(x, y, half_width, half_height);
    if (d < search->best) { // on a tie the centre scanned first wins
        search->column = column;
        search->row = row;
        search->best = d;
    }
}

static void repel_corner(int x, int y) {
    dynamics_add_force(cur_hex_x, cur_hex_y, x - half_width, y - half_height, repel_scale,
                       repel_size);
}

static void draw_corner_edges(int i, int j, int px, int py, int r, int g, int b) {
    int qx, qy, sx, sy, tx, ty, ux, uy;
    bool odd = is_up(i, j);
    hex_pts(odd ? i + 1 : i - 1, j, &qx, &qy);
    hex_pts(odd ? i + 2 : i - 2, j + 1, &sx, &sy);
    hex_pts(i, j + 1, &tx, &ty);
    hex_pts(i, j - 1, &ux, &uy);
    sys_line(px, py, qx, qy, r, g, b);
    sys_line(sx, sy, qx, qy, r, g, b);
    sys_line(px, py, tx, ty, r, g, b);
    sys_line(px, py, ux, uy, r, g, b);
}

static void update_selection(const nearest_centre *search) {
    if (search->column != cur_hex_x || search->row != cur_hex_y) {
        old_hex_x = cur_hex_x;
        old_hex_y = cur_hex_y;
        state_changed(search->column - cur_hex_x, search->row - cur_hex_y);
    }
    cur_hex_x = search->column;
    cur_hex_y = search->row;
    hex_pts(cur_hex_x, cur_hex_y, &cur_pos_x, &cur_pos_y);
}

void draw_hex_grid(int r, int g, int b) {
    int column_reach = (int)(screen_w / hex_radius + 1);
    int row_reach = (int)(screen_h / hex_radius + 1);
    int centre_column = (int)(-mx / hex_radius);
    int centre_row = (int)(my * -1.1547005383851696 / hex_radius);

    nearest_centre search;
    nearest_start(&search);
    dynamics_clear_forces();

    for (int i = centre_column - column_reach; i < centre_column + column_reach; i++) {
        for (int j = centre_row - row_reach; j < centre_row + row_reach; j++) {
            int px, py;
            hex_pts(i, j, &px, &py);
            if (is_centre(i, j)) {
                nearest_offer(&search, i, j, px, py);
                continue;
            }
            repel_corner(px, py);
            if (i % 3 == 0)
                draw_corner_edges(i, j, px, py, r, g, b);
        }
    }

    draw_neighbours();
    update_selection(&search);
}

void draw_neighbours(void) {
    for (int k = 0; k < 6; k++) {
        const char *label =
            select_state == 0 ? letter_short_names[k] : letter_names[select_state - 1][k];
        if (label[0] == '\0')
            continue;
        int x, y;
        neighbour(cur_hex_x, cur_hex_y, k, &x, &y);
        sys_shadowtext(label, x, y, 255, 255, 255);
    }
}

void draw_zero_state(int group) {
    int gi, gj, hx, hy;
    neighbour_index(cur_hex_x, cur_hex_y, group, &gi, &gj);
    hex_pts(gi, gj, &hx, &hy);
    double d = distance(hx, hy, half_width, half_height);
    double s = std::exp(d * d / -2000.0) * 60 * 1.3 + 0.3;
    for (int k = 0; k < 6; k++) {
        int nx, ny;
        neighbour(gi, gj, k, &nx, &ny);
        const char *label = letter_names[group][(k + 3) % 6];
        if (label[0] == '\0')
            continue;
        sys_shadowtext(label, (int)(hx + s * (hx - nx)), (int)(hy + s * (hy - ny)), 200, 200, 200);
    }
}

void state_changed(int dx, int dy) {
    int code = get_code(dx, dy);
    if (select_state == 0) {
        select_state = code;
        return;
    }
    const char *entry = letter_names[select_state - 1][code - 1];
    if (entry[0] == '_')
        edit_space();
    else if (entry[0] == '<')
        edit_backspace();
    else if (entry[0] != '\0')
        edit_add_string(entry);
    select_state = 0;
}

// ---- Sound mode ------------------------------------------------------------------------------

// The engine passes each chunk's length in bytes; one interface step needs none.
static void hex_update_per_chunk(int) {
    hex_update();
}

double pdf_update(grain_source *source) {
    return weigh_by_click_prob(source, click_prob);
}

void init_granular(void) {
    configure_sonification(pdf_update, hex_update_per_chunk);
    SAMPLE *click = sys_cache_sample("click.wav");
    SAMPLE *silent = sys_cache_sample("silent.wav");
    add_click_source(click ? sys_sample_buffer(click) : nullptr, click ? sys_sample_len(click) : 0,
                     "click.wav");
    add_silent_source(silent ? sys_sample_buffer(silent) : nullptr,
                      silent ? sys_sample_len(silent) : 0, "silent.wav");
}
