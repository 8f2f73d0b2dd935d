/*
 * Turns a moving plane of hexagons into typed text: an update on a timer tick moves the plane,
 * redraws it and finds which hexagon lies at the screen centre. Crossing into another hexagon is a
 * move; the first move picks a group, the second an entry in it. The same update samples
 * completions of the unfinished word and turns them into letter probabilities, then into forces
 * for the dynamics. The steps share the globals below, so hex_startup must run before hex_update,
 * and their order matters.
 */
#include "core/hex.h"

#include "core/editor.h"
#include "base/require.h"
#include "base/runfiles.h"
#include "core/session.h"
#include "granular/sonification.h"
#include "lattice/hexutils.h"
#include "lmodel/learner.h"
#include "lmodel/plmodel.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "platform/sysutils.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// ---- Interface state --------------------------------------------------------------------

int screen_w = 0, screen_h = 0;
int half_width = 0, half_height = 0;

// 0 while no group is chosen, else the code 1 to 6 of the first move; tables are therefore indexed
// with select_state - 1.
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
// 27 entries: ptrie_code gives the index of a letter, and 26 stands for the end of the word. Null
// until init_lmodel has run.
double *letter_probs = nullptr;
double neighbour_probs[6] = {0, 0, 0, 0, 0, 0};
hashtable *word_table = nullptr;
int completion_edges[100] = {0};
ptrie_node *lmodel_root = nullptr;
ptrie_node *lmodel_current = nullptr;
// Must be set before init_lmodel, which looks at it once; while it is null no learner is opened
// and personal_model stays null.
const char *learn_file = nullptr;
learner *personal_model = nullptr;

int completion_samples = 200;
int probability_forces_on = 1;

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

// The model is essential: without one the program stops like the other start-up failures.
static void model_failure(const std::string &path, const char *reason) {
    std::printf("Could not read the language model %s: %s\n", path.c_str(), reason);
    // Ends the program, and init_lmodel counts on it: the next check there reads through
    // lmodel_root, which would be null if this returned.
    std::exit(-1);
}

static bool holds_a_word(const ptrie_node *root) {
    for (int i = 0; i <= root->alphabet_size; i++)
        if (root->counts[i] > 0)
            return true;
    return false;
}

void init_lmodel(void) {
    std::string path = find_runtime_file("newmodel.mc");
    lmodel_root = ptrie_read(path.c_str());
    if (!lmodel_root)
        model_failure(path, ptrie_read_error());
    if (!holds_a_word(lmodel_root))
        model_failure(path, "the model holds no word");
    // The learner is opened before ptrie_normalize runs over the same tree, so it is given the
    // model as read from the file. Swapping the two steps would hand it an already normalized
    // tree.
    if (learn_file)
        personal_model = learner_open(learn_file, lmodel_root);
    ptrie_normalize(lmodel_root);
    letter_probs = static_cast<double *>(std::calloc(27, sizeof(double)));
    require(letter_probs != nullptr, "hex", "letter_probs != NULL");
}

void hex_startup(void) {
    acc = create_estimator(6, 0.95);
    rxbuf = ringbuffer_create(1000);
    rybuf = ringbuffer_create(1000);
    sys_init(&screen_w, &screen_h);
    half_width = screen_w / 2;
    half_height = screen_h / 2;
    hex_radius = 160.0;
    edit_init();
    srand((unsigned)time(nullptr));
    cspl = create_partial_spline(20, 20);
    load_sounds();
    init_lmodel();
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
    // The offset moves first, then the new dmx and dmy go through the estimator, whose result
    // lands in ddmx and ddmy. Both rings get the new offset before the repaint, so that the newest
    // dot of the trail is the present position.
    dynamics_update_mouse(&mx, &my, &dmx, &dmy, &ddmx, &ddmy, cur_pos_x, cur_pos_y);
    double unused_z;
    add_deriv_point(acc, dmx, dmy, 0.0);
    get_deriv(acc, &ddmx, &ddmy, &unused_z);
    ringbuffer_write_data(rxbuf, mx);
    ringbuffer_write_data(rybuf, my);
    repaint_screen();
    session_after_update();
}

// Does more than draw: draw_hex_grid also moves the selection and may write a symbol.
// draw_spline_future comes before it because it refreshes the neighbour_probs behind the grid
// pass's forces. The text comes after the grid, so a symbol written in this pass shows in the same
// frame.
void repaint_screen(void) {
    sys_clear_to_color(10, 0, 30);
    sys_circlefill(half_width, half_height, 400, 30, 0, 80);
    draw_trail();
    draw_spline_future(1);
    draw_hex_grid(255, 255, 0);
    session_draw_phrase();
    sys_circlefill(half_width, half_height, 8, 50, 255, 50);
    draw_quickening();
    sys_shadowtext_small(edit_get_sentence_buf(), 10, 20, 255, 255, 0);
    sys_shadowtext(edit_get_word_buf(), half_width, half_height + 14, 255, 255, 0);
    draw_most_probable_word();
    sys_swap_buffers();
}

// Strips spaces at both ends only: "  the cat " becomes "the cat". Text of spaces alone must be
// caught before substr, since first would be npos.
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
    // A centre has to lie closer than four spacings, 640 pixels at a spacing of 160, to be taken
    // at all; with none the search ends on hexagon (0, 0).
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

// The projected lattice points of one grid pass, each computed once.
struct projected_block {
    int first_column, first_row, rows;
    std::vector<int> xs, ys;

    // Column by column, the layout hex_pts_block has to fill: with 10 rows, the next column's
    // point lies 10 entries on. The point must lie inside the block.
    int at(int column, int row) const { return (column - first_column) * rows + row - first_row; }
    void get(int column, int row, int *x, int *y) const {
        *x = xs[at(column, row)];
        *y = ys[at(column, row)];
    }
};

static void draw_corner_edges(const projected_block &points, int i, int j, int px, int py, int r,
                              int g, int b) {
    int qx, qy, sx, sy, tx, ty, ux, uy;
    bool odd = is_up(i, j);
    points.get(odd ? i + 1 : i - 1, j, &qx, &qy);
    points.get(odd ? i + 2 : i - 2, j + 1, &sx, &sy);
    points.get(i, j + 1, &tx, &ty);
    points.get(i, j - 1, &ux, &uy);
    sys_line(px, py, qx, qy, r, g, b);
    sys_line(sx, sy, qx, qy, r, g, b);
    sys_line(px, py, tx, ty, r, g, b);
    sys_line(px, py, ux, uy, r, g, b);
}

static void update_selection(const nearest_centre *search) {
    if (search->column != cur_hex_x || search->row != cur_hex_y) {
        old_hex_x = cur_hex_x;
        old_hex_y = cur_hex_y;
        session_hexagon_crossed();
        // state_changed needs the step from the old hexagon to the new one, so cur_hex_x and
        // cur_hex_y are overwritten only after it: from (1, 0) to (2, 1) it gets (1, 1).
        state_changed(search->column - cur_hex_x, search->row - cur_hex_y);
    }
    cur_hex_x = search->column;
    cur_hex_y = search->row;
    hex_pts(cur_hex_x, cur_hex_y, &cur_pos_x, &cur_pos_y);
}

void draw_hex_grid(int r, int g, int b) {
    // At 800 x 600 and a spacing of 160 the reaches are 6 columns and 4 rows (600 / 160 + 1 =
    // 4.75, cut to 4), so the scan covers 12 columns by 8 rows and the block 16 by 10.
    int column_reach = (int)(screen_w / hex_radius + 1);
    int row_reach = (int)(screen_h / hex_radius + 1);
    int centre_column = (int)(-mx / hex_radius);
    int centre_row = (int)(my * -1.1547005383851696 / hex_radius);

    nearest_centre search;
    nearest_start(&search);
    dynamics_clear_forces();

    // The scan window, and around it the two columns and the row that the corners' edges reach.
    projected_block points;
    points.first_column = centre_column - column_reach - 2;
    points.first_row = centre_row - row_reach - 1;
    points.rows = 2 * row_reach + 2;
    int columns = 2 * column_reach + 4;
    points.xs.resize((size_t)columns * points.rows);
    points.ys.resize((size_t)columns * points.rows);
    hex_pts_block(points.first_column, columns, points.first_row, points.rows, points.xs.data(),
                  points.ys.data());

    for (int i = centre_column - column_reach; i < centre_column + column_reach; i++) {
        for (int j = centre_row - row_reach; j < centre_row + row_reach; j++) {
            int px, py;
            points.get(i, j, &px, &py);
            if (is_centre(i, j)) {
                nearest_offer(&search, i, j, px, py);
                continue;
            }
            repel_corner(px, py);
            if (i % 3 == 0)
                draw_corner_edges(points, i, j, px, py, r, g, b);
        }
    }

    draw_neighbours();
    update_selection(&search);
    if (probability_forces_on)
        add_probability_forces();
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
    // How far the labels stand out, as a multiple of the spacing: 78.3 when the group's hexagon is
    // at the screen centre, about 0.83 at 100 pixels and close to 0.3 beyond 150.
    double s = std::exp(d * d / -2000.0) * 60 * 1.3 + 0.3;
    for (int k = 0; k < 6; k++) {
        int nx, ny;
        neighbour(gi, gj, k, &nx, &ny);
        // Each label is placed on the side away from neighbour k (hx - nx), so it is the entry for
        // the opposite direction, k + 3.
        const char *label = letter_names[group][(k + 3) % 6];
        if (label[0] == '\0')
            continue;
        sys_shadowtext(label, (int)(hx + s * (hx - nx)), (int)(hy + s * (hy - ny)), 200, 200, 200);
    }
}

// A space. The editor refuses the word when the sentence is full: then nothing is learned.
static void commit_word(void) {
    // Copied first, because edit_space may change the editor's buffer; word_ptr at 0 afterwards is
    // the sign that the word was taken.
    std::string word = edit_get_word_buf();
    edit_space();
    if (personal_model && word_ptr == 0)
        learner_commit(personal_model, word.c_str());
}

// A backspace. One that steps back into the previous word takes that word's commit back, so
// that what is learned is the text as it stands.
static void delete_back(void) {
    // Has to be read before edit_backspace can move word_ptr, whereas the word passed to
    // learner_withdraw is the one in the buffer after the step back.
    bool steps_back = word_ptr < 2;
    edit_backspace();
    if (personal_model && steps_back)
        learner_withdraw(personal_model, edit_get_word_buf());
}

// The first move stores its code as the group; the second picks the entry. Codes 2 and 6 give
// letter_names[1][5], the "_" that commits the word. An empty entry, such as the way back, writes
// nothing and only returns to the choice of group.
void state_changed(int dx, int dy) {
    int code = get_code(dx, dy);
    if (select_state == 0) {
        select_state = code;
        return;
    }
    const char *entry = letter_names[select_state - 1][code - 1];
    if (entry[0] == '_')
        commit_word();
    else if (entry[0] == '<')
        delete_back();
    else if (entry[0] != '\0')
        edit_add_string(entry);
    if (entry[0] != '\0')
        session_symbol_written(entry);
    // Cleared last, so select_state still holds the group during the editor and session calls
    // above.
    select_state = 0;
}

// ---- Trail and quickening ------------------------------------------------------------------

// Colour of each trail dot, counted from the old end: it pulses along the trail with a period
// of 20 pi dots.
struct trail_colour {
    int red, blue;
};
enum { TRAIL_DOTS = 998 };

static const trail_colour *trail_colours(void) {
    static trail_colour colours[TRAIL_DOTS];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < TRAIL_DOTS; i++) {
            double s = 0.25 * std::sin(i / 10.0) + 0.25;
            colours[i] = {(int)((s + 0.5) * 120), (int)((s + 0.5) * 240)};
        }
        ready = true;
    }
    return colours;
}

// The values that count calls of ringbuffer_read_next would return, in order, leaving the read
// position where they would: each read advances over the ring's size + 1 slots, then takes the
// slot. One call after another would wait for each other's stored position.
static void read_ring(ringbuffer *ring, double *values, int count) {
    int position = ring->read_pos;
    for (int i = 0; i < count; i++) {
        position = position == ring->size ? 0 : position + 1;
        values[i] = ring->data[position];
    }
    ring->read_pos = position;
}

void draw_trail(void) {
    const trail_colour *colours = trail_colours();
    // The first read lands on the third-oldest slot; skip it so the 998 dots end at the newest.
    double past_x[TRAIL_DOTS + 1], past_y[TRAIL_DOTS + 1];
    read_ring(rxbuf, past_x, TRAIL_DOTS + 1);
    read_ring(rybuf, past_y, TRAIL_DOTS + 1);
    int xs[TRAIL_DOTS], ys[TRAIL_DOTS];
    for (int i = 0; i < TRAIL_DOTS; i++) {
        // Where the screen centre was at that time, seen from the present offset: the newest value
        // equals mx and lands in the middle of the window, and one 30 lower stands 30 pixels to
        // its right, before the distortion.
        xs[i] = (int)((half_width - past_x[i + 1]) + mx);
        ys[i] = (int)((half_height - past_y[i + 1]) + my);
    }
    distort_points(xs, ys, TRAIL_DOTS);
    for (int i = 0; i < TRAIL_DOTS; i++)
        sys_circlefill(xs[i], ys[i], 2, colours[i].red, 0, colours[i].blue);
}

void draw_quickening(void) {
    // With vel_scale at -5 a dmx of 2 reaches 10 pixels to the left of the centre. The
    // acceleration line starts where this one ends.
    int vx = (int)(half_width + vel_scale * dmx);
    int vy = (int)(half_height + vel_scale * dmy);
    sys_line(half_width, half_height, vx, vy, 0, 0, 250);
    int ax = (int)(half_width + vel_scale * dmx + acc_scale * ddmx);
    int ay = (int)(half_height + vel_scale * dmy + acc_scale * ddmy);
    sys_line(vx, vy, ax, ay, 250, 0, 0);
}

// ---- Letter probabilities and attraction forces ------------------------------------------

void clear_letter_probs(void) {
    if (letter_probs)
        std::memset(letter_probs, 0, 27 * sizeof(double));
}

void clear_neighbour_probabilities(void) {
    for (double &p : neighbour_probs)
        p = 1.0 / 6.0;
}

// Probability of a label by its first character: a letter, "_" (end of word) or nothing.
static double label_probability(const char *label) {
    // "<-" starts with neither a letter nor "_", so a backspace counts as 0, as an empty label
    // does.
    char ch = (char)std::tolower((unsigned char)label[0]);
    if (ptrie_isletter(ch))
        return letter_probs[ptrie_code(ch)];
    if (ch == '_')
        return letter_probs[26];
    return 0.0;
}

void calculate_neighbour_probabilities(void) {
    if (!letter_probs)
        return;
    if (select_state == 0) {
        for (int g = 0; g < 6; g++) {
            double group = 0.0;
            for (int d = 0; d < 6; d++)
                group += label_probability(letter_names[g][d]);
            neighbour_probs[g] = group;
        }
        return;
    }
    double total = 0.0;
    for (int d = 0; d < 6; d++) {
        // The empty way-back label gets 0 here, and the line after the loop replaces it: in group
        // 2 with G, R, T, Y and "_" at 0.1 each, entry (2 + 2) % 6 = 4 becomes 0.5.
        neighbour_probs[d] = label_probability(letter_names[select_state - 1][d]);
        total += neighbour_probs[d];
    }
    // The way back carries every character outside the chosen group.
    neighbour_probs[(select_state + 2) % 6] = 1.0 - total;
}

void add_probability_forces(void) {
    for (int d = 0; d < 6; d++) {
        int x, y;
        neighbour(cur_hex_x, cur_hex_y, d, &x, &y);
        // Likelier neighbours get a weaker scale: probability 0 gives -32, 0.125 gives a spread of
        // 2 and -8, and 1 gives -32 / 81, about -0.4.
        double spread = 8.0 * neighbour_probs[d] + 1.0;
        double scale = -32.0 / (spread * spread);
        dynamics_add_force(cur_hex_x, cur_hex_y, x - half_width, y - half_height, scale, 70.0);
    }
}

void update_lmodel_onestep(void) {
    // Walks the whole unfinished word from the root each time. If the walk ends on null, the six
    // neighbours share 1/6 each and letter_probs keeps its former contents.
    lmodel_current = lmodel_root;
    for (const char *c = edit_get_word_buf(); *c && lmodel_current; c++)
        lmodel_current = plmodel_walk_tree(lmodel_current, *c);
    if (lmodel_current && letter_probs) {
        std::memcpy(letter_probs, lmodel_current->probs, 27 * sizeof(double));
        calculate_neighbour_probabilities();
    } else {
        clear_neighbour_probabilities();
    }
}

// ---- Predicted path ------------------------------------------------------------------------

enum { COMPLETION_EDGE_CAPACITY = 100 };

// Codes are directions plus 1, the form state_changed works with. From select_state 0, "at" gives
// 1 6 for A, 2 3 for T and 2 6 for the space; with group 1 already chosen the leading 1 is left
// out. Returns 0 when the next character is not in the chosen group, and skips later characters
// that have no label.
int compute_selection_edges(const char *completion, int *codes) {
    int n = 0;
    const char *c = completion;
    if (select_state != 0) {
        // The first character must be one of the chosen group's labels; the end of the word
        // matches the group's first empty label, the way back.
        char first = (char)std::toupper((unsigned char)*c);
        int d = 0;
        while (d < 6 && letter_names[select_state - 1][d][0] != first)
            d++;
        if (d == 6)
            return 0;
        codes[n++] = d + 1;
        if (*c)
            c++;
    }
    // Two codes per character and two for the closing space must fit.
    for (; *c && n + 4 <= COMPLETION_EDGE_CAPACITY; c++) {
        char upper = (char)std::toupper((unsigned char)*c);
        for (int g = 0; g < 6; g++) {
            int d = 0;
            while (d < 6 && letter_names[g][d][0] != upper)
                d++;
            if (d < 6) {
                codes[n++] = g + 1;
                codes[n++] = d + 1;
                break;
            }
        }
    }
    codes[n++] = 2; // the space: group 2, then up-left
    codes[n++] = 6;
    return n;
}

// Lays the path of n codes through the hexagon centres from the current hexagon into cspl.
static void build_path(const int *codes, int n) {
    // The first and last centres go in twice, which makes n + 3 points; draw_path leaves out the
    // ends. x and y still hold the start when n is 0.
    reset_spline(cspl);
    int x, y;
    hex_pts(cur_hex_x, cur_hex_y, &x, &y);
    add_spline_point(cspl, x, y);
    add_spline_point(cspl, x, y);
    int column = cur_hex_x, row = cur_hex_y;
    for (int k = 0; k < n; k++) {
        neighbour(column, row, codes[k] - 1, &x, &y);
        add_spline_point(cspl, x, y);
        neighbour_index(column, row, codes[k] - 1, &column, &row);
    }
    add_spline_point(cspl, x, y);
}

static void draw_path(double prob) {
    // A completion with probability 1 gets radius 10, one at 0.1 gets 3 (10 / 3.3), and very rare
    // ones fall to 0. prob must be above 0.
    int radius = (int)(10.0 / (1.0 - std::log(prob)));
    int resolution = cspl->resolution;
    for (int s = 2; s <= cspl->n_pts - 2; s++) {
        int prev_x = cspl->x_int_pts[s * resolution];
        int prev_y = cspl->y_int_pts[s * resolution];
        for (int i = 0; i < resolution; i++) {
            int t = s * resolution + i;
            int x = cspl->x_int_pts[t], y = cspl->y_int_pts[t];
            int g = (int)(150 + 100 * std::sin(t / 20.0));
            sys_circlefill(x, y, radius, 0, 250 - g, g);
            sys_line(x, y, prev_x, prev_y, 0, 250 - g, g);
            prev_x = x;
            prev_y = y;
        }
    }
}

// The new word_table stays until the next call, because draw_most_probable_word reads it later in
// the repaint. Each completion adds its probability to the character after the typed part: with
// "th" typed, "the" at 0.3 adds 0.3 to E, and "th" itself adds to entry 26.
void draw_spline_future(int paths) {
    clear_letter_probs();
    plmodel_release_completions(word_table);
    word_table = nullptr;
    const char *word = edit_get_word_buf();
    if (lmodel_root)
        word_table = plmodel_monte_carlo(lmodel_root, word, completion_samples);
    size_t length = std::strlen(word);
    for (int k = 0; word_table && k < 200 && k < word_table->size; k++) {
        const word_entry *entry = static_cast<const word_entry *>(word_table->slots[k].value);
        if (!entry)
            continue;
        const char *sampled = std::strlen(entry->word) > length ? entry->word + length : "";
        if (letter_probs) {
            if (*sampled && ptrie_isletter(*sampled))
                letter_probs[ptrie_code(*sampled)] += entry->prob;
            else if (!*sampled)
                letter_probs[26] += entry->prob;
        }
        if (k < paths) {
            int n = compute_selection_edges(sampled, completion_edges);
            build_path(completion_edges, n);
            if (n >= 2)
                draw_path(entry->prob);
        }
    }
    calculate_neighbour_probabilities();
}

void draw_most_probable_word(void) {
    if (!word_table || word_table->size == 0 || !word_table->slots[0].value)
        return;
    const word_entry *first = static_cast<const word_entry *>(word_table->slots[0].value);
    sys_shadowtext(first->word, half_width, 50, 200, 150, 160);
}

// ---- Sound mode ------------------------------------------------------------------------------

// The engine passes each chunk's length in bytes; one interface step needs none.
static void hex_update_per_chunk(int) {
    // hex_update still returns at once without a waiting tick, so chunks that come faster than the
    // timer do not speed up the movement.
    hex_update();
}

double pdf_update(grain_source *source) {
    return weigh_by_click_prob(source, click_prob);
}

void init_granular(void) {
    configure_sonification(pdf_update, hex_update_per_chunk);
    SAMPLE *click = sys_cache_sample("click.wav");
    SAMPLE *silent = sys_cache_sample("silent.wav");
    // A null sample goes in as a null buffer of length 0, so add_click_source is called either
    // way.
    add_click_source(click ? sys_sample_buffer(click) : nullptr, click ? sys_sample_len(click) : 0,
                     "click.wav");
    add_silent_source(silent ? sys_sample_buffer(silent) : nullptr,
                      silent ? sys_sample_len(silent) : 0, "silent.wav");
}
