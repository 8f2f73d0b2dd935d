// The interface: start-up, the timer-paced loop, the tick and the frame. The frame's passes
// (grid.cpp, prediction.cpp, trail.cpp) sit behind this one header. The few variables that the
// lower modules read are in base/state.h; the interface's own state is here, grouped by the step
// that writes it. The letter table is interface/layout.h. The interface knows nothing of the
// copy task or of where the text goes: the program hands it what to add to each update
// (hex_set_hooks).
#pragma once

#include "base/state.h"

#include "interface/tick_record.h"

#include <string>

struct ringbuffer;
struct deriv_estimator;
struct spline;
struct hashtable;
struct ptrie_node;
struct learner;
struct context_model;
struct pair_learner;
struct SAMPLE;

// ---- State written by the selection step of the grid pass --------------------------------
extern int select_state;         // 0: no group chosen; 1..6: direction code of the first move
extern int cur_hex_x, cur_hex_y; // current hexagon, lattice coordinates; (1, 0) at load
extern int old_hex_x, old_hex_y; // current hexagon before its latest change
extern int cur_pos_x, cur_pos_y; // projected screen position of the current hexagon's centre
// What the latest grid pass did: whether the current hexagon changed, and the label of the
// letter table acted on ("_" space, "<-" backspace, a letter; "" for none).
extern int hexagon_crossed;
extern const char *symbol_written;

// ---- State written by the tick (hex_update) ----------------------------------------------
extern double dmx, dmy;   // plane velocity of the last tick, pixels per tick (the dynamics)
extern double ddmx, ddmy; // plane acceleration estimate of the last tick (the estimator)

// ---- Records made by the start-up, written by nobody after it ----------------------------
extern deriv_estimator *acc;      // fed with the velocity every tick
extern ringbuffer *rxbuf, *rybuf; // recent mx and my, one value per tick
extern spline *cspl;              // the predicted path's spline
extern ptrie_node *lmodel_root;   // the language model
// The context model read beside it (word pairs, lmodel/context_model.h), or null: no context.
extern context_model *lmodel_context;
extern learner *personal_model; // the learner of --learn, or null
// With --learn, the user's word pairs (lmodel/pair_learner.h), kept beside the personal model in
// FILE.pairs and mixed into the context model; null without --learn.
extern pair_learner *personal_pairs;
extern SAMPLE *select_sound, *hex_select_sound, *back_hex_select_sound;

// ---- Constants of the frame (never written) -----------------------------------------------
extern double repel_scale, repel_size; // corner repulsion: strength and range in pixels
extern double vel_scale, acc_scale;    // drawing scales of the quickening marks

// ---- State written by the prediction pass -------------------------------------------------
extern double *letter_probs;       // 27 entries: a..z, then end of word
extern double neighbour_probs[6];  // indexed by direction 0..5 around the current hexagon
extern hashtable *word_table;      // completion table of the latest frame (owned by the frame)
extern int completion_edges[100];  // direction codes 1..6 of the predicted path
extern ptrie_node *lmodel_current; // model node of the word prefix (update_lmodel_onestep)

// ---- Settings, set before hex_startup (or by a tool that drives the interface) -----------
// Samples of the completion table drawn every frame (200); the letter probabilities are taken
// over all of them.
extern int completion_samples;
extern int probability_forces_on; // whether the six attraction forces act (corner repulsion always)
extern const char *learn_file;    // --learn: the personal model file; null, no learning
extern const char *model_file;    // --model: the model file; null, newmodel.mc looked up
// Whether the start-up reads the context model (0: the words are predicted without the word
// before them); the program sets it, --no-context clears it.
extern int context_on;
extern const char *context_file; // --context: its file; null, context.mc looked up
extern double pull_strength;     // --pull: factor of the six attraction forces, 0..1 (1)
// --pull-law: how the neighbour probabilities that set the forces are derived.
enum pull_law_kind {
    // The second stage gives the way back every character outside the chosen group; the
    // backspace has probability 0.
    PULL_LAW_PLAIN,
    // The second stage holds the letters given the chosen group (the way back 0), and the
    // backspace has a prior in both stages.
    PULL_LAW_CONDITIONED,
};
extern int pull_law;           // a pull_law_kind (PULL_LAW_PLAIN)
extern double backspace_prior; // --backspace-prior: the backspace's share under the conditioned law
// --draw-every-tick: a frame every tick, with the completions sampled anew each time. Without it
// (0) a tick whose frame would show what the last one showed draws nothing (see hex_update).
extern int draw_every_tick;
// --frame-rate HZ: while the plane moves, at most this many frames a second (1 to 100); the
// update still runs every 10 ms, and a tick between frames decides nothing: the crossing it
// would see is found by the next frame, and the pull keeps the forces of the last frame.
// 100 (the default): a frame every tick that changes the view.
extern int frame_rate;
constexpr int FRAME_RATE_MAX = 100; // a frame a tick

// ---- State written by the tick for the frame ------------------------------------------------
// Whether the frame keeps the completions, letter probabilities and paths of the frame before
// instead of sampling them anew: the plane, the word and the selection are as they were then.
extern int prediction_held;

// ---- Start-up, loop, tick and frame -------------------------------------------------------
void hex_startup(void); // everything up to and including the tick timer
// The state of the interface after start-up, without the platform, the sounds, the clock's
// seed or the timer: what the start-up does between its platform steps, for tools and tests
// that drive the interface with no window. model_path: the model file (looked up as the start-up
// does when null). Window size given in pixels.
void hex_init_state(int width, int height, const char *model_path);
// The window's size in pixels, and what is scaled from it (the layout is made for 800 x 600).
void hex_set_window(int width, int height);
// Until ended() is non-zero at the loop's test: each turn sleeps until the tick's deadline,
// handles the window's input and makes the update.
void hex_main_loop(int (*ended)(void));
// One update when a tick is pending, else nothing; then the program's after_update hook. The
// frame is held, neither drawn nor shown, when the plane has not moved a pixel since the last
// frame drawn and nothing else it shows has changed (the word, the sentence, the selection, the
// word stage, the rest mark, the velocity and acceleration marks): the window keeps showing that
// frame, its predicted paths and completion, and its forces act on. The trail then catches up
// at the next frame drawn. The grid pass decides nothing in a held tick: with the plane where it
// was, the current hexagon cannot change.
void hex_update(void);
// The next update draws its frame and samples its completions anew, whatever the last frame
// showed: for tools and tests that set the interface's state from outside.
void hex_draw_next_frame(void);
void repaint_screen(void);
void init_lmodel(void);
void load_sounds(void);

// The record of the update just made, as the session log and the copy task take it: the pointer
// that the dynamics read, the plane, and what the latest grid pass decided.
tick_record hex_tick_record(void);

// What the program adds to the interface's updates; a null member adds nothing (as for tools
// that drive the interface alone).
struct interface_hooks {
    // Drawn over the grid, before the cursor mark (the copy task's phrase).
    void (*draw_over_grid)(void);
    // After each update's frame, with its record (the text kept and typed, the copy task's step).
    void (*after_update)(const tick_record *tick);
};
void hex_set_hooks(const interface_hooks *hooks); // null: none

// ---- Grid pass and selection (grid.cpp) ---------------------------------------------------
// The outlines, the labels, the corner repulsion (the force field cleared first) and the
// selection step; the frame then adds the probability forces around the hexagon it leaves
// current.
void draw_hex_grid(int r, int g, int b);
void draw_neighbours(void);
void draw_zero_state(int group);
void state_changed(int dx, int dy);

// ---- Trail and quickening (trail.cpp) -----------------------------------------------------
void draw_trail(void);
void draw_quickening(void);
// The ends of the two marks as draw_quickening draws them: the velocity's x, y, then the
// acceleration's x, y (each mark starts where the one before ends, the first at the centre).
void quickening_ends(int ends[4]);

// ---- Prediction: letter probabilities, forces, predicted path (prediction.cpp) -----------
void clear_letter_probs(void);
void clear_neighbour_probabilities(void);
void calculate_neighbour_probabilities(void);
// Six attraction forces from neighbour_probs (the prediction pass's) around the current hexagon
// (the grid pass's); the frame calls it after both.
void add_probability_forces(void);
void update_lmodel_onestep(void); // exact alternative: probabilities from the model node

void draw_spline_future(int paths);
// Direction codes (1..6) that write completion and a closing space; returns their number,
// never more than the 100 that completion_edges holds.
int compute_selection_edges(const char *completion, int *codes);
void draw_most_probable_word(void);

// ---- Sound mode ---------------------------------------------------------------------------
// Configures the grain engine to sonify the interface with the click and silent sources; a
// missing or too short "click.wav" or "silent.wav" is left out with a message on stderr.
// pdf_update is the engine's distribution function: click_prob for the click source,
// 1 - click_prob for the silent one, stored in the source and returned.
struct grain_source;
void init_granular(void);
double pdf_update(grain_source *source);
