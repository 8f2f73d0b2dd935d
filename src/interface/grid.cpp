// The grid pass: the hexagon outlines, the labels around the current hexagon, the choice of the
// current hexagon with the two-stage selection it drives, and the corner repulsion of the next
// tick.
#include "interface/hex.h"

#include "interface/editor.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/pointer_control.h"
#include "interface/take_word.h"
#include "interface/texts.h"
#include "interface/word_stage.h"
#include "lattice/hexutils.h"
#include "lmodel/learner.h"
#include "lmodel/pair_learner.h"
#include "motion/dynamics.h"
#include "platform/sys_text.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// ---- The window of the lattice that one pass scans ----------------------------------------

// The scanned columns and rows around the lattice point under the screen centre, and their
// projected points, each computed once; the block reaches two columns and a row further, where
// the corners' edges end.
struct grid_window {
    int first_column, last_column, first_row, last_row; // the scan: [first, last)
    int block_column, block_row, block_rows;
    std::vector<int> xs, ys;

    int at(int column, int row) const {
        return (column - block_column) * block_rows + row - block_row;
    }
    void get(int column, int row, int *x, int *y) const {
        *x = xs[at(column, row)];
        *y = ys[at(column, row)];
    }
};

static void project_window(grid_window *window) {
    int column_reach = (int)(screen_w / hex_radius + 1);
    int row_reach = (int)(screen_h / hex_radius + 1);
    int centre_column = (int)(-mx / hex_radius);
    int centre_row = (int)(my * -1.1547005383851696 / hex_radius);
    window->first_column = centre_column - column_reach;
    window->last_column = centre_column + column_reach;
    window->first_row = centre_row - row_reach;
    window->last_row = centre_row + row_reach;
    window->block_column = centre_column - column_reach - 2;
    window->block_row = centre_row - row_reach - 1;
    window->block_rows = 2 * row_reach + 2;
    int columns = 2 * column_reach + 4;
    window->xs.resize((size_t)columns * window->block_rows);
    window->ys.resize((size_t)columns * window->block_rows);
    hex_pts_block(window->block_column, columns, window->block_row, window->block_rows,
                  window->xs.data(), window->ys.data());
}

// ---- Deciding: the nearest centre and the corner repulsion --------------------------------

struct nearest_centre {
    int column, row;
};

// The hexagon whose drawn centre lies nearest to the screen centre; on a tie the centre scanned
// first wins. Every corner of the window pushes the cursor away from itself.
static nearest_centre corner_forces_and_nearest_centre(const grid_window &window) {
    nearest_centre nearest = {0, 0};
    double best = 4 * hex_radius;
    for (int i = window.first_column; i < window.last_column; i++) {
        for (int j = window.first_row; j < window.last_row; j++) {
            int px, py;
            window.get(i, j, &px, &py);
            if (is_centre(i, j)) {
                double d = distance(px, py, half_width, half_height);
                if (d < best) {
                    nearest = {i, j};
                    best = d;
                }
            } else {
                dynamics_add_force(cur_hex_x, cur_hex_y, px - half_width, py - half_height,
                                   repel_scale, repel_size * pixel_scale);
            }
        }
    }
    return nearest;
}

// ---- Drawing: the outlines ----------------------------------------------------------------

// Every third column of corners draws the edges that meet there: together they outline every
// hexagon once.
static void draw_corner_edges(const grid_window &window, int i, int j, int r, int g, int b) {
    int px, py, qx, qy, sx, sy, tx, ty, ux, uy;
    bool odd = is_up(i, j);
    window.get(i, j, &px, &py);
    window.get(odd ? i + 1 : i - 1, j, &qx, &qy);
    window.get(odd ? i + 2 : i - 2, j + 1, &sx, &sy);
    window.get(i, j + 1, &tx, &ty);
    window.get(i, j - 1, &ux, &uy);
    sys_line(px, py, qx, qy, r, g, b);
    sys_line(sx, sy, qx, qy, r, g, b);
    sys_line(px, py, tx, ty, r, g, b);
    sys_line(px, py, ux, uy, r, g, b);
}

static void draw_outlines(const grid_window &window, int r, int g, int b) {
    for (int i = window.first_column; i < window.last_column; i++)
        for (int j = window.first_row; j < window.last_row; j++)
            if (!is_centre(i, j) && i % 3 == 0)
                draw_corner_edges(window, i, j, r, g, b);
}

// ---- Deciding: the selection ----------------------------------------------------------------

static void update_selection(nearest_centre nearest) {
    if (nearest.column != cur_hex_x || nearest.row != cur_hex_y) {
        old_hex_x = cur_hex_x;
        old_hex_y = cur_hex_y;
        hexagon_crossed = 1;
        state_changed(nearest.column - cur_hex_x, nearest.row - cur_hex_y);
    }
    cur_hex_x = nearest.column;
    cur_hex_y = nearest.row;
    hex_pts(cur_hex_x, cur_hex_y, &cur_pos_x, &cur_pos_y);
}

// ---- The pass ---------------------------------------------------------------------------------

// ---- Drawing: the labels ------------------------------------------------------------------

// A label as the selection state shows it, at its neighbour's drawn centre.
struct neighbour_label {
    std::string text;
    int x, y;
    bool offer; // a candidate of the word stage: a whole word
};

// The labels around the current hexagon: the word stage's candidates in the case a take writes
// them, or the labels of the selection state.
static std::vector<neighbour_label> neighbour_labels(void) {
    std::vector<neighbour_label> labels;
    const bool offers = word_stage_open() != 0;
    for (int k = 0; k < 6; k++) {
        std::string text;
        if (offers) {
            const word_candidate *offer = word_stage_offer(k);
            if (!offer)
                continue;
            text = word_in_case(offer->word, edit_model_prefix());
        } else {
            text = shown_label(select_state, k);
            if (text.empty())
                continue;
        }
        int x, y;
        neighbour(cur_hex_x, cur_hex_y, k, &x, &y);
        labels.push_back({text, x, y, offers});
    }
    return labels;
}

// At the built-in layout a label is the large font at its own size, a candidate of the word
// stage that font times the window scale, shrunk to fit the hexagon when it is long; at a text
// size both are the labels' height, shrunk alike. White, grey while the plane rests.
static void draw_labels(const std::vector<neighbour_label> &labels) {
    const int shade = plane_resting() ? 150 : 255;
    for (const neighbour_label &label : labels) {
        int height = label_height(), room = (int)(1.3 * hex_radius);
        if (label.offer) {
            room = (int)(1.6 * hex_radius);
            if (text_size == 0)
                height = (int)(sys_text_height(1) * pixel_scale);
        }
        draw_label(label.text.c_str(), label.x, label.y, height,
                   label.offer || text_size > 0 ? room : INT_MAX, shade, shade, shade);
    }
}

void draw_neighbours(void) {
    draw_labels(neighbour_labels());
}

// While a setting's stage is open, what the setting reads stands above the cursor.
static void draw_setting_reading(void) {
    if (setting_open != SETTING_NONE && live_settings.reading)
        draw_cursor_note(live_settings.reading(setting_open), 255, 255, 0);
}

// ---- The pass ---------------------------------------------------------------------------------

void draw_hex_grid(int r, int g, int b) {
    hexagon_crossed = 0;
    symbol_written = "";
    dynamics_clear_forces();
    grid_window window;
    project_window(&window);
    nearest_centre nearest = corner_forces_and_nearest_centre(window);
    draw_outlines(window, r, g, b);
    if (text_size == 0) {
        plan_texts();
        draw_neighbours();
        update_selection(nearest);
    } else {
        // The labels of the state this frame found, placed around the texts as this frame's move
        // leaves them (a word committed may have given the sentence a line).
        const std::vector<neighbour_label> labels = neighbour_labels();
        update_selection(nearest);
        plan_texts();
        draw_labels(labels);
    }
    draw_setting_reading();
}

void draw_zero_state(int group) {
    int gi, gj, hx, hy;
    neighbour_index(cur_hex_x, cur_hex_y, group, &gi, &gj);
    hex_pts(gi, gj, &hx, &hy);
    double d = distance(hx, hy, half_width, half_height) / pixel_scale;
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

// ---- The two-stage selection ------------------------------------------------------------

// A word as the personal model learns it: without its marks, in small letters (the learner
// folds the capitals and refuses a word with a digit or without a letter).
static std::string learned_form(const char *word) {
    std::string letters;
    for (const char *c = word; *c; c++)
        if (std::isalnum((unsigned char)*c))
            letters += (char)std::tolower((unsigned char)*c);
    return letters;
}

// A space, or with line_end an Enter. The editor refuses the word when the sentence is full:
// then nothing is learned.
static void commit_word(bool line_end = false) {
    std::string word = learned_form(edit_get_word_buf());
    std::string previous = edit_previous_word();
    if (line_end)
        edit_enter();
    else
        edit_space();
    if (personal_model && word_ptr == 0 && !word.empty()) {
        learner_commit(personal_model, word.c_str());
        if (personal_pairs)
            pair_learner_commit(personal_pairs, previous.c_str(), word.c_str());
        forget_word_candidates();
    }
}

// A backspace. One that steps back into the previous word takes that word's commit back, so
// that what is learned is the text as it stands.
static void delete_back(void) {
    bool steps_back = word_ptr < 2;
    edit_backspace();
    if (personal_model && steps_back) {
        learner_withdraw(personal_model, learned_form(edit_get_word_buf()).c_str());
        if (personal_pairs)
            pair_learner_withdraw(personal_pairs, edit_previous_word(),
                                  learned_form(edit_get_word_buf()).c_str());
        forget_word_candidates();
    }
}

// rest added to the word and a space, committed like a typed word. Nothing when word and space
// would not fit.
static bool take_rest(const std::string &rest) {
    int before = word_ptr;
    edit_add_string(rest.c_str());
    if (word_ptr != before + (int)rest.size())
        return false;
    if (!edit_space_fits()) {
        while (word_ptr > before)
            edit_backspace();
        return false;
    }
    note_taken(rest);
    letter_case_letter_written();
    commit_word();
    return true;
}

// A word that a closing mark ended ("hello,") is committed before a take starts the next one;
// after any other mark the taken word joins it ("don't", "e-mail", "(see").
static void end_word_before_take(void) {
    const char *word = edit_get_word_buf();
    if (word_ptr > 0 && std::strchr(".,?!:;)", word[word_ptr - 1]))
        commit_word();
}

// Leaving the word stage by the move with this code: the candidate there is taken, any other
// move (the way back among them) writes nothing. The stage closes either way.
static void leave_word_stage(int code) {
    const word_candidate *offer = word_stage_offer(code - 1);
    const bool chosen = offer != nullptr;
    const word_candidate taken = chosen ? *offer : word_candidate{};
    word_stage_close();
    if (!chosen)
        return;
    end_word_before_take();
    const char *typed = edit_model_prefix();
    const std::string rest = word_in_case(taken.word, typed).substr(std::strlen(typed));
    if (take_rest(rest))
        symbol_written = take_word_label;
}

// The letter written, in its case: what symbol_written names.
static char written_letter[2];

static void write_letter(const char *label) {
    written_letter[0] = letter_as_written(label[0]);
    written_letter[1] = '\0';
    edit_add_string(written_letter);
    letter_case_letter_written();
    symbol_written = written_letter;
}

// A digit or a mark. The apostrophe joins the letters of a word ("don't"), and a closing mark
// that went before the space after a word ended with that space: both go back to the letters,
// as a space written in the symbol table does.
static void write_mark(const char *label) {
    const std::string before = edit_text();
    edit_add_mark(label[0]);
    const std::string after = edit_text();
    const bool before_space = after.size() > before.size() && after.back() == ' ';
    if (label[0] == '\'' || before_space)
        symbol_table_open = 0;
}

// The symbol's meaning (interface/layout.h) acted on; symbol_written is the label of what was
// written, "" when nothing was.
static void perform(symbol_meaning symbol) {
    switch (symbol.kind) {
    case SYMBOL_NONE:
        return;
    case SYMBOL_END:
        choose_pointer_ending();
        return;
    case SYMBOL_WORD_STAGE:
        word_stage_enter(WORD_STAGE_MOVE);
        return;
    case SYMBOL_MORE:
        more_stage_open = 1;
        return;
    case SYMBOL_LETTER:
        write_letter(symbol.label);
        return;
    case SYMBOL_SPACE:
        commit_word();
        symbol_table_open = 0;
        break;
    case SYMBOL_ENTER:
        commit_word(true);
        break;
    case SYMBOL_BACKSPACE:
        delete_back();
        break;
    case SYMBOL_MARK:
        write_mark(symbol.label);
        break;
    case SYMBOL_SHIFT:
        shift_press();
        symbol_table_open = 0; // the letter it is for comes next
        break;
    case SYMBOL_SYMBOLS:
        symbol_table_open = 1;
        break;
    case SYMBOL_LETTERS:
        symbol_table_open = 0;
        break;
    case SYMBOL_SPEAK:
        if (speak_command)
            speak_command();
        return;
    case SYMBOL_SETTINGS:
        settings_stage_open = 1;
        more_stage_open = 1; // the letters' moves stay off offer
        return;
    case SYMBOL_SETTING: // the stages' own moves (state_changed)
    case SYMBOL_RAISE:
    case SYMBOL_LOWER:
        return;
    }
    symbol_written = symbol.label;
}

// A move in the stage of the open setting: up and down change it and the stage stays, any
// other move leaves it.
static void adjust_setting(int code) {
    const symbol_meaning move = setting_command_at(code);
    if ((move.kind == SYMBOL_RAISE || move.kind == SYMBOL_LOWER) && live_settings.step) {
        live_settings.step(setting_open, move.kind == SYMBOL_RAISE ? 1 : -1);
        return;
    }
    setting_open = SETTING_NONE;
    more_stage_open = 0;
}

void state_changed(int dx, int dy) {
    int code = get_code(dx, dy);
    if (word_stage_open()) {
        leave_word_stage(code);
        return;
    }
    if (setting_open != SETTING_NONE) {
        adjust_setting(code);
        return;
    }
    if (settings_stage_open) {
        settings_stage_open = 0;
        setting_open = setting_at(code);
        more_stage_open = setting_open != SETTING_NONE;
        return;
    }
    if (more_stage_open) {
        more_stage_open = 0;
        perform(more_command_at(code));
        return;
    }
    if (select_state == 0) {
        select_state = code;
        return;
    }
    perform(symbol_at(select_state, code));
    select_state = 0;
}
