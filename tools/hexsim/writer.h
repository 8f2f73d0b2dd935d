// The simulated writer: the moves that write a phrase, where it puts the pointer to make the next
// move, and a whole phrase written tick by tick through the interface's own update.
//
// It keeps no plan of its own: every tick it compares the written text with the phrase and the
// selection state, so a wrong crossing is recovered by the same rule that writes the phrase (a
// wrong group is left by the move straight back, wrong text is removed by backspaces).
#pragma once

#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The two moves of one character: direction codes 1..6 (the group, then the letter).
struct symbol_moves {
    int group;
    int letter;
};

enum { WRITER_BACKSPACE = '\b' };

// The moves writing c in the letters: a letter (either case), ' ' or WRITER_BACKSPACE; false for
// anything else.
bool symbol_moves_for(char c, symbol_moves *moves);

// A line of a phrase file as the writer compares it: in its case, with its digits and marks,
// single spaces, no leading or trailing space; "\n" (a backslash and n) is Enter, with no space
// beside it. False, with the reason, when the line holds anything else.
bool normalize_phrase(const char *line, std::string *phrase, std::string *error);
// A phrase as hexsim prints it: Enter as "\n", as in the file.
std::string shown_phrase(const std::string &phrase);

// The interface's text, sentence then word, without leading spaces.
std::string written_text(void);

// Whether written (what the interface wrote) reads as wanted (the phrase's character): the same,
// or the capital of a small letter, which the start of a sentence gives by itself. A capital the
// phrase has must be written.
bool same_character(char wanted, char written);

// Pointer position for a move in direction code from the current hexagon: the screen centre plus
// gain times (the offset of that neighbour's drawn centre from the screen centre, plus track
// times the offset of the nearest point of the line through the current and that centre),
// shortened in the same direction to stay within the window.
void steer_pointer(int code, double gain, double track, int *x, int *y);
// The same rule for given drawn centres of the current hexagon (cx, cy) and the target (tx, ty).
void steer_between(int cx, int cy, int tx, int ty, double gain, double track, int *x, int *y);

// What the writer reads off the screen in one tick.
struct writer_view {
    int hex_x, hex_y;                          // the current hexagon
    int centre_x, centre_y;                    // its drawn centre
    int neighbour_x[6], neighbour_y[6];        // drawn centres of its neighbours, by direction
    int neighbour_column[6], neighbour_row[6]; // their lattice coordinates
    int select_state;
    std::string written; // as written_text()
    // The word stage: whether it is open, and the word offered at each direction while it is
    // ("" none); closed, the words it would offer for the word being written. Both in the case
    // a take writes them.
    bool word_stage = false;
    std::string offers[6];
    std::vector<std::string> candidates;
    // Which table stands, whether the "more" stage is open, and whether a letter written now
    // would be a capital.
    bool symbol_table = false;
    bool more_stage = false;
    bool next_capital = true;
};

// The view of the present screen.
writer_view writer_look(void);

// The character the writer writes next to bring written towards phrase: the phrase's next one,
// a space where two make its ". " after a word, WRITER_BACKSPACE when written is off track; 0
// once the phrase is written. A space that the interface set after a word (a take's) waits for
// a closing mark or Enter, which take its place.
char next_character(const std::string &phrase, const std::string &written);
// Direction code 1..6 of the next move that brings the text seen towards phrase: towards the
// slot that writes next_character, through the "more" stage and the symbol table when it lies
// there, with the shift before a capital the interface would not write; 0 once written.
int next_move(const std::string &phrase, const writer_view &seen);

// The move of a writer with the word stage (interface/word_stage.h): the stage when its
// candidates hold the word being written and a letter of it is still to come; in the stage, the
// word's direction, else the way back; otherwise next_move.
int next_move_with_stage(const std::string &phrase, const writer_view &seen);
// The phrase counts as written: the text reads as it (same_character), or as it and a space (a
// take's, or the double space's).
bool phrase_written(const std::string &written, const std::string &phrase);

// The views of the last few ticks, newest last: a writer with a reaction time steers from the
// oldest of them. With it what the hand does between aims.
struct writer_sight {
    std::deque<writer_view> views;
    // The pointer positions set since the oldest view, oldest first: what an anticipating
    // writer knows it did since what it sees.
    std::deque<std::pair<int, int>> commands;
    double hand_x = 0, hand_y = 0; // where the hand holds the pointer
    bool hand_placed = false;
    double aim_x = 0, aim_y = 0; // where the hand is heading
    int ticks_to_aim = 0;        // until the next aim
    int pause_left = 0;          // ticks of the choice pause still to come
    int since_crossing = 0;      // ticks since the latest crossing seen
    int seen_x = 0, seen_y = 0;  // the current hexagon of the latest view seen
    bool seen_any = false;

    // ---- The eye, for a gaze writer: the pointer is where it looks ----
    bool fixating = false;
    double fixation_x = 0, fixation_y = 0; // the point the eye holds
    int saccade_in = 0;        // ticks until the eye jumps to its target (0: none pending)
    size_t symbols_seen = 0;   // length of the text when last counted
    int symbols_to_glance = 0; // symbols still to write before the next glance at the text
    int glance_left = 0;       // ticks of the glance still to come
};

struct writer_settings {
    double gain = 1.5;     // pointer offset per pixel of the target's offset
    double track = 1.0;    // weight of the pull towards the line between the two centres
    double noise = 0.0;    // standard deviation of the pointer noise per axis, pixels
    int max_ticks = 12000; // a phrase still unwritten after this many ticks is given up
    // The writer sees the screen as it was this long ago, in ticks (0: the present, the ceiling).
    int reaction_ticks = 0;

    // ---- The human-like writer; the values here are the oracle's ----
    int aim_ticks = 1;        // a new aim every this many ticks; the hand holds it in between
    double hand_lag_ms = 0.0; // time constant of the hand's first-order lag behind the aim
    double aim_error = 0.0;   // standard deviation of the aim per pixel of the hand's movement
    double push_after_ms = 0; // with push_rate: how long it waits for a crossing
    double push_rate = 0.0;   // then its gain grows by this share per second (0: never)
    double push_max = 1.0;    // up to this factor
    bool anticipate = false;  // predicts the plane from its own pointer since what it sees
    int pause_ticks = 0;      // rests the pointer this long after each crossing it sees
    // Takes the word from the word stage when the stage lists it and a letter is still to come.
    bool word_stage = false;

    // ---- The gaze writer: the pointer is the eye ----
    bool gaze = false;
    double jitter = 0.0;       // standard deviation of the eye's fixation per axis, pixels
    int saccade_ticks = 20;    // the eye jumps this long after its target moved away
    double drift_px = 40.0;    // how far the target moves from the fixation before it jumps
    int glance_every_min = 3;  // a glance at the text after every this many symbols ...
    int glance_every_max = 6;  // ... to this many, drawn afresh each time
    int glance_min_ticks = 30; // a glance lasts this long ...
    int glance_max_ticks = 60; // ... to this long

    // Whether any of the above differs from the oracle's.
    bool human_like() const {
        return aim_ticks != 1 || hand_lag_ms > 0 || aim_error > 0 || push_rate > 0 || anticipate ||
               pause_ticks > 0 || gaze;
    }
};

struct phrase_result {
    int ticks;           // updates of 10 ms
    int crossings;       // changes of the current hexagon
    int wrong_crossings; // changes to a hexagon other than the one steered for
    std::string written; // as written_text()
    bool exact;          // written reads as the phrase (phrase_written)
};

typedef void pointer_setter(int x, int y);

// One tick of writing phrase (normalised) from the interface's state as the writer sees it: the
// pointer goes through set_pointer, update_now becomes 1, hex_update(); result counts the tick
// and any crossing (its written and exact are left alone). rng draws the pointer noise. sight
// keeps the present view, added here, and those of the settings.reaction_ticks ticks before it;
// with no sight, or reaction_ticks 0, the writer sees the present. Returns false, doing nothing,
// once the phrase is written (the present text, not the one seen, ends it, as the copy task would).
bool write_tick(const std::string &phrase, const writer_settings &settings, std::mt19937 *rng,
                pointer_setter *set_pointer, phrase_result *result, writer_sight *sight = nullptr);

// Writes phrase tick by tick, with the edit buffers cleared first, until it is written or
// settings.max_ticks have passed. The writer starts reading the phrase with a fresh sight.
phrase_result write_phrase(const std::string &phrase, const writer_settings &settings,
                           std::mt19937 *rng, pointer_setter *set_pointer);

constexpr int WRITER_TICK_MS = 10; // one update of the interface
