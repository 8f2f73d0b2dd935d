// The interface's spine: its state, the start-up in its fixed order, the timer-paced loop, the
// tick and the frame. The frame's passes are in grid.cpp, prediction.cpp and trail.cpp.
#include "interface/hex.h"

#include "base/require.h"
#include "base/runfiles.h"
#include "granular/sonification.h"
#include "interface/editor.h"
#include "interface/layout.h"
#include "interface/pointer_control.h"
#include "interface/take_word.h"
#include "interface/texts.h"
#include "interface/word_stage.h"
#include "lmodel/context_model.h"
#include "lmodel/learner.h"
#include "lmodel/pair_learner.h"
#include "lmodel/plmodel.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

// ---- State ----------------------------------------------------------------------------------

int screen_w = 0, screen_h = 0;
int half_width = 0, half_height = 0;
int mx = 0, my = 0;
double hex_radius = 0.0;
double pixel_scale = 1.0;
double click_prob = 0.5;

int select_state = 0;
int cur_hex_x = 1, cur_hex_y = 0;
int old_hex_x = 0, old_hex_y = 0;
int cur_pos_x = 0, cur_pos_y = 0;
int hexagon_crossed = 0;
const char *symbol_written = "";

double dmx = 0.0, dmy = 0.0;
double ddmx = 0.0, ddmy = 0.0;

deriv_estimator *acc = nullptr;
ringbuffer *rxbuf = nullptr, *rybuf = nullptr;
spline *cspl = nullptr;
ptrie_node *lmodel_root = nullptr;
context_model *lmodel_context = nullptr;
learner *personal_model = nullptr;
pair_learner *personal_pairs = nullptr;
SAMPLE *select_sound = nullptr, *hex_select_sound = nullptr, *back_hex_select_sound = nullptr;

double repel_scale = -10.0, repel_size = 10.0;
double vel_scale = -5.0, acc_scale = 120.0;

double *letter_probs = nullptr;
double neighbour_probs[6] = {0, 0, 0, 0, 0, 0};
hashtable *word_table = nullptr;
int completion_edges[100] = {0};
ptrie_node *lmodel_current = nullptr;

int completion_samples = 200;
int probability_forces_on = 1;
const char *learn_file = nullptr;
const char *model_file = nullptr;
int context_on = 0;
const char *context_file = nullptr;
double pull_strength = 1.0;
int pull_law = PULL_LAW_PLAIN;
double backspace_prior = 0.05;
int draw_every_tick = 0;
int frame_rate = FRAME_RATE_MAX;
// Frames owed at --frame-rate, in hundredths: each tick adds the rate, a frame costs a hundred;
// a frame held for want of change keeps at most one owed, so that the first change after a
// still plane is drawn at once.
static int frame_credit = FRAME_RATE_MAX;

int prediction_held = 0;

static interface_hooks hooks = {nullptr, nullptr};

void hex_set_hooks(const interface_hooks *given) {
    hooks = given ? *given : interface_hooks{nullptr, nullptr};
}

// ---- Start-up ---------------------------------------------------------------------------------

void load_sounds(void) {
    select_sound = sys_cache_sample("select.wav");
    hex_select_sound = sys_cache_sample("selhex.wav");
    back_hex_select_sound = sys_cache_sample("hexsel.wav");
}

// The model is essential: without one the program stops like the other start-up failures, with
// the message on stderr (standard output holds only the text written).
static void model_failure(const std::string &path, const char *reason) {
    std::fprintf(stderr, "Could not read the language model %s: %s\n", path.c_str(), reason);
    std::exit(-1);
}

static bool holds_a_word(const ptrie_node *root) {
    for (int i = 0; i <= root->alphabet_size; i++)
        if (ptrie_count(root, i) > 0)
            return true;
    return false;
}

static void read_model(const std::string &path) {
    lmodel_root = ptrie_read(path.c_str());
    if (!lmodel_root)
        model_failure(path, ptrie_read_error());
    if (!holds_a_word(lmodel_root))
        model_failure(path, "the model holds no word");
    // Bound to the words of the model file, before the personal model adds its own.
    if (context_on)
        lmodel_context = context_model_load(
            context_file ? context_file : find_runtime_file("context.mc").c_str(), lmodel_root);
    if (learn_file)
        personal_model = learner_open(learn_file, lmodel_root);
    ptrie_normalize(lmodel_root);
    if (learn_file)
        personal_pairs = pair_learner_open((std::string(learn_file) + ".pairs").c_str(),
                                           lmodel_context, lmodel_root);
    letter_probs = static_cast<double *>(std::calloc(27, sizeof(double)));
    require(letter_probs != nullptr, "hex", "letter_probs != NULL");
}

// The model file and its size, on stderr at start-up: which model the forces come from.
static void count_model(const ptrie_node *node, long *words, long *nodes) {
    ++*nodes;
    if (ptrie_count(node, node->alphabet_size) > 0)
        ++*words;
    for (int i = 0; i < node->alphabet_size; i++)
        if (ptrie_child(node, i))
            count_model(ptrie_child(node, i), words, nodes);
}

static void announce_model(const std::string &path) {
    long words = 0, nodes = 0;
    count_model(lmodel_root, &words, &nodes);
    std::fprintf(stderr, "hex: model %s: %ld words, %ld nodes\n", path.c_str(), words, nodes);
}

void init_lmodel(void) {
    std::string path = model_file ? std::string(model_file) : find_runtime_file("newmodel.mc");
    read_model(path);
    announce_model(path);
}

static void create_motion_history(void) {
    acc = create_estimator(6, 0.95);
    rxbuf = ringbuffer_create(1000);
    rybuf = ringbuffer_create(1000);
}

void hex_set_window(int width, int height) {
    screen_w = width;
    screen_h = height;
    half_width = screen_w / 2;
    half_height = screen_h / 2;
    // The layout is made for 800 x 600: a larger window shows the same interface, larger.
    pixel_scale = std::min(screen_w / 800.0, screen_h / 600.0);
    hex_radius = 160.0 * pixel_scale;
}

void hex_startup(void) {
    create_motion_history();
    int width, height;
    sys_init(&width, &height);
    hex_set_window(width, height);
    dynamics_scale_start();
    edit_init();
    srand((unsigned)time(nullptr));
    cspl = create_partial_spline(20, 20);
    load_sounds();
    init_lmodel();
    sys_update_timer();
}

void hex_init_state(int width, int height, const char *model_path) {
    hex_draw_next_frame();
    create_motion_history();
    hex_set_window(width, height);
    edit_init();
    cspl = create_partial_spline(20, 20);
    read_model(model_path ? model_path : find_runtime_file("newmodel.mc"));
}

// ---- Loop, tick and frame ---------------------------------------------------------------------

// One wake-up a tick: the deadline, then the input that came meanwhile, then the update.
void hex_main_loop(int (*ended)(void)) {
    for (;;) {
        sys_wait_for_tick();
        sys_poll_input();
        if (ended() || pointer_ending_chosen())
            return;
        hex_update();
    }
}

// ---- Holding the frame ----------------------------------------------------------------------

// What a frame shows, but for the trail and the prediction, as the tick finds it.
struct frame_view {
    int mx, my;
    int marks[4];
    int cur_hex_x, cur_hex_y, select_state, stage_open;
    bool resting;
    std::string word, sentence;

    bool operator==(const frame_view &) const = default;
};

// What the prediction is sampled from: the plane (the paths start from the current hexagon's
// drawn centre), the selection and the word.
struct prediction_basis {
    int mx, my, cur_hex_x, cur_hex_y, select_state, stage_open;
    std::string word;

    bool operator==(const prediction_basis &) const = default;
};

// The view that the last frame drawn showed and left as it found it; none when that frame
// changed what it was drawn from (a crossing shows the new labels only in the next frame).
static std::optional<frame_view> shown_view;
static std::optional<prediction_basis> sampled_basis; // of the last completions sampled

static frame_view view_now(bool resting) {
    frame_view view;
    view.mx = mx;
    view.my = my;
    quickening_ends(view.marks);
    view.cur_hex_x = cur_hex_x;
    view.cur_hex_y = cur_hex_y;
    view.select_state = select_state;
    view.stage_open = word_stage_open();
    view.resting = resting;
    view.word = edit_get_word_buf();
    view.sentence = edit_get_sentence_buf();
    return view;
}

static prediction_basis basis_of(const frame_view &view) {
    return {view.mx,           view.my,         view.cur_hex_x, view.cur_hex_y,
            view.select_state, view.stage_open, view.word};
}

void hex_draw_next_frame(void) {
    shown_view.reset();
    sampled_basis.reset();
    frame_credit = FRAME_RATE_MAX;
}

// The tick's share of --frame-rate added; whether this tick draws the frame of its view.
static bool frame_owed(bool view_changed) {
    frame_credit += std::clamp(frame_rate, 1, FRAME_RATE_MAX);
    if (!view_changed) {
        frame_credit = std::min(frame_credit, FRAME_RATE_MAX);
        return false;
    }
    if (frame_credit < FRAME_RATE_MAX)
        return false;
    frame_credit -= FRAME_RATE_MAX;
    return true;
}

// A held tick decides nothing and writes nothing.
static void hold_frame(void) {
    hexagon_crossed = 0;
    symbol_written = "";
}

static void draw_frame(const frame_view &before) {
    const prediction_basis basis = basis_of(before);
    prediction_held = sampled_basis && *sampled_basis == basis;
    repaint_screen();
    if (!prediction_held)
        sampled_basis = basis;
    if (view_now(before.resting) == before)
        shown_view = before;
    else
        shown_view.reset();
}

void hex_update(void) {
    // Surplus ticks are dropped: one update however many ticks have passed.
    if (update_now.exchange(0) <= 0)
        return;
    const bool rests = plane_rests();
    if (rests)
        dynamics_rest(&mx, &my, &dmx, &dmy, &ddmx, &ddmy);
    else
        dynamics_update_mouse(&mx, &my, &dmx, &dmy, &ddmx, &ddmy, cur_pos_x, cur_pos_y);
    double unused_z;
    add_deriv_point(acc, dmx, dmy, 0.0);
    get_deriv(acc, &ddmx, &ddmy, &unused_z);
    ringbuffer_write_data(rxbuf, mx);
    ringbuffer_write_data(rybuf, my);
    if (draw_every_tick) {
        hex_draw_next_frame(); // nothing kept, should the frames be held again later
        prediction_held = 0;
        repaint_screen();
    } else {
        const frame_view view = view_now(rests);
        if (frame_owed(!(shown_view && *shown_view == view)))
            draw_frame(view);
        else
            hold_frame();
    }
    if (hooks.after_update) {
        const tick_record tick = hex_tick_record();
        hooks.after_update(&tick);
    }
}

tick_record hex_tick_record(void) {
    tick_record tick;
    dynamics_last_pointer(&tick.pointer_x, &tick.pointer_y);
    tick.mx = mx;
    tick.my = my;
    tick.hex_column = cur_hex_x;
    tick.hex_row = cur_hex_y;
    tick.select_state = select_state;
    tick.click_prob = click_prob;
    tick.crossed = hexagon_crossed != 0;
    tick.symbol = symbol_written;
    tick.word_stage = word_stage_open() != 0;
    tick.offered = hexagon_crossed && tick.word_stage ? word_stage_offered() : "";
    tick.taken = std::strcmp(symbol_written, take_word_label) == 0 ? last_taken().c_str() : "";
    return tick;
}

void repaint_screen(void) {
    // The plane dims while it rests.
    int backdrop[3] = {30, 0, 80}, outline[3] = {255, 255, 0};
    rest_dimmed(backdrop);
    rest_dimmed(outline);
    sys_clear_to_color(10, 0, 30);
    sys_circlefill(half_width, half_height, (int)(400 * pixel_scale), backdrop[0], backdrop[1],
                   backdrop[2]);
    draw_trail();
    // The prediction gives the neighbour probabilities, the grid the current hexagon; the
    // forces of the next tick need both.
    draw_spline_future(1);
    draw_hex_grid(outline[0], outline[1], outline[2]);
    if (probability_forces_on)
        add_probability_forces();
    forget_phrase_line();
    if (hooks.draw_over_grid)
        hooks.draw_over_grid();
    sys_circlefill(half_width, half_height, (int)(8 * pixel_scale), 50, 255, 50);
    draw_quickening();
    draw_sentence();
    draw_word();
    draw_most_probable_word();
    draw_rest_mark();
    sys_swap_buffers();
}

// ---- Sound mode ------------------------------------------------------------------------------

// The engine passes each chunk's length in bytes; one interface step needs none.
static void hex_update_per_chunk(int) {
    hex_update();
}

double pdf_update(grain_source *source) {
    return weigh_by_click_prob(source, click_prob);
}

// The grain sources' samples, held for the life of the process: the sources read their buffers.
static SAMPLE *click_sample = nullptr, *silent_sample = nullptr;

void init_granular(void) {
    configure_sonification(pdf_update, hex_update_per_chunk);
    click_sample = sys_cache_sample("click.wav");
    silent_sample = sys_cache_sample("silent.wav");
    add_click_source(click_sample ? sys_sample_buffer(click_sample) : nullptr,
                     click_sample ? sys_sample_len(click_sample) : 0, "click.wav");
    add_silent_source(silent_sample ? sys_sample_buffer(silent_sample) : nullptr,
                      silent_sample ? sys_sample_len(silent_sample) : 0, "silent.wav");
}
