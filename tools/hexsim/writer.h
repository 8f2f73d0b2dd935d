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

// The two moves of one character: direction codes 1..6 (the group, then the letter).
struct symbol_moves {
    int group;
    int letter;
};

enum { WRITER_BACKSPACE = '\b' };

// The moves writing c: a letter (either case), ' ' or WRITER_BACKSPACE; false for anything else.
bool symbol_moves_for(char c, symbol_moves *moves);

// A line of a phrase file as the writer compares it: small letters, single spaces, no leading or
// trailing space. False, with the reason, when the line holds anything but letters and spaces.
bool normalize_phrase(const char *line, std::string *phrase, std::string *error);

// The interface's text, sentence then word, in small letters and without leading spaces.
std::string written_text(void);

// Direction code 1..6 of the next move that brings written towards phrase, given select_state;
// 0 once written equals phrase.
int next_move(const std::string &phrase, const std::string &written, int select_state);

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
};

// The view of the present screen.
writer_view writer_look(void);

// The views of the last few ticks, newest last: a writer with a reaction time steers from the
// oldest of them.
struct writer_sight {
    std::deque<writer_view> views;
};

struct writer_settings {
    double gain = 1.5;     // pointer offset per pixel of the target's offset
    double track = 1.0;    // weight of the pull towards the line between the two centres
    double noise = 0.0;    // standard deviation of the pointer noise per axis, pixels
    int max_ticks = 12000; // a phrase still unwritten after this many ticks is given up
    // The writer sees the screen as it was this long ago, in ticks (0: the present, the ceiling).
    int reaction_ticks = 0;
};

struct phrase_result {
    int ticks;           // updates of 10 ms
    int crossings;       // changes of the current hexagon
    int wrong_crossings; // changes to a hexagon other than the one steered for
    std::string written; // as written_text()
    bool exact;          // written equals the phrase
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
