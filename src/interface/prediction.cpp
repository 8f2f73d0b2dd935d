// The model's side of the frame: the completions sampled for the word, the letter
// probabilities and the six neighbour probabilities they give, the attraction forces, the
// predicted path of the first completion and its word at the top.
#include "interface/hex.h"

#include "interface/editor.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/texts.h"
#include "interface/word_stage.h"
#include "lattice/hexutils.h"
#include "lmodel/context_model.h"
#include "lmodel/plmodel.h"
#include "motion/dynamics.h"
#include "path/spline.h"
#include "platform/sysutils.h"

#include <cctype>
#include <cmath>
#include <cstring>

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
    char ch = (char)std::tolower((unsigned char)label[0]);
    if (ptrie_isletter(ch))
        return letter_probs[ptrie_code(ch)];
    if (ch == '_')
        return letter_probs[26];
    return 0.0;
}

// The plain law: labels as the letters give them; in the second stage the way back carries
// every character outside the chosen group.
// In the word stage each candidate has its probability given the prefix; under the plain law
// the way back carries the rest, under the conditioned law the candidates share 1.
static void word_stage_probabilities(bool conditioned) {
    double total = 0.0;
    for (int d = 0; d < 6; d++) {
        const word_candidate *offer = word_stage_offer(d);
        neighbour_probs[d] = offer ? offer->prob : 0.0;
        total += neighbour_probs[d];
    }
    if (!conditioned) {
        neighbour_probs[way_back_move(WORD_STAGE_MOVE) - 1] = 1.0 - total;
        return;
    }
    for (double &p : neighbour_probs)
        p = total > 0.0 ? p / total : 0.0;
}

static void plain_neighbour_probabilities(void) {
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
        neighbour_probs[d] = label_probability(letter_names[select_state - 1][d]);
        total += neighbour_probs[d];
    }
    // The way back carries every character outside the chosen group.
    neighbour_probs[way_back_move(select_state) - 1] = 1.0 - total;
}

// The probability that the word meant is one the word stage would offer: the candidates' sum.
static double word_stage_probability(void) {
    const word_candidate *list;
    double sum = 0.0;
    for (int k = current_word_candidates(&list) - 1; k >= 0; k--)
        sum += list[k].prob;
    return sum;
}

// The probability of the label at [group][d] under the conditioned law: the backspace has its
// prior share; the word stage's slot that of its candidates (a writer goes there when the word
// meant is one of them); the letters and the space share the rest in their proportions.
static double conditioned_label_probability(int group, int d, double take) {
    const char *label = letter_names[group][d];
    if (label[0] == '<')
        return backspace_prior;
    if (is_word_stage_move(group + 1, d + 1))
        return (1.0 - backspace_prior) * take;
    return (1.0 - backspace_prior) * (1.0 - take) * label_probability(label);
}

// The conditioned law. The second stage is the letters given the chosen group: a writer who
// has crossed into a group meant it, so the way back, which writes nothing, gets 0 like an empty
// label (leaving a wrong group then meets the push of an unlikely letter, no more), and the
// group's labels share 1. When none of them has any probability, all six stay 0.
static void conditioned_neighbour_probabilities(void) {
    double take = word_stage_size > 0 ? word_stage_probability() : 0.0;
    if (select_state == 0) {
        for (int g = 0; g < 6; g++) {
            double group = 0.0;
            for (int d = 0; d < 6; d++)
                group += conditioned_label_probability(g, d, take);
            neighbour_probs[g] = group;
        }
        return;
    }
    double total = 0.0;
    for (int d = 0; d < 6; d++) {
        neighbour_probs[d] = conditioned_label_probability(select_state - 1, d, take);
        total += neighbour_probs[d];
    }
    for (int d = 0; d < 6; d++)
        neighbour_probs[d] = total > 0.0 ? neighbour_probs[d] / total : 0.0;
}

void calculate_neighbour_probabilities(void) {
    if (!letter_probs)
        return;
    // The commands and the symbols: the model says nothing of them.
    if (more_stage_open || symbol_table_open)
        clear_neighbour_probabilities();
    else if (word_stage_open())
        word_stage_probabilities(pull_law == PULL_LAW_CONDITIONED);
    else if (pull_law == PULL_LAW_CONDITIONED)
        conditioned_neighbour_probabilities();
    else
        plain_neighbour_probabilities();
}

void add_probability_forces(void) {
    for (int d = 0; d < 6; d++) {
        int x, y;
        neighbour(cur_hex_x, cur_hex_y, d, &x, &y);
        double spread = 8.0 * neighbour_probs[d] + 1.0;
        double scale = -32.0 / (spread * spread) * pull_strength;
        dynamics_add_force(cur_hex_x, cur_hex_y, x - half_width, y - half_height, scale,
                           70.0 * pixel_scale);
    }
}

void update_lmodel_onestep(void) {
    double probs[27];
    lmodel_current = context_letter_probs(lmodel_root, lmodel_context, edit_previous_word(),
                                          edit_model_prefix(), probs);
    if (lmodel_current && letter_probs) {
        std::memcpy(letter_probs, probs, 27 * sizeof(double));
        calculate_neighbour_probabilities();
    } else {
        clear_neighbour_probabilities();
    }
}

// ---- The moves of a completion --------------------------------------------------------------

enum { COMPLETION_EDGE_CAPACITY = 100 };

// Direction code 1..6 of the label that starts with label in the group chosen by state; 0 when
// the group has none. The end of a word ('\0') matches the group's first empty label, the way
// back.
static int move_in_group(int state, char label) {
    for (int d = 0; d < 6; d++)
        if (letter_names[state - 1][d][0] == label)
            return d + 1;
    return 0;
}

int compute_selection_edges(const char *completion, int *codes) {
    int n = 0;
    const char *c = completion;
    if (select_state != 0) {
        // The first character must be one of the chosen group's labels.
        int code = move_in_group(select_state, (char)std::toupper((unsigned char)*c));
        if (code == 0)
            return 0;
        codes[n++] = code;
        if (*c)
            c++;
    }
    // Two codes per character and two for the closing space must fit.
    for (; *c && n + 4 <= COMPLETION_EDGE_CAPACITY; c++) {
        int group, letter;
        if (letter_moves((char)std::toupper((unsigned char)*c), &group, &letter)) {
            codes[n++] = group;
            codes[n++] = letter;
        }
    }
    int group, letter;
    letter_moves('_', &group, &letter);
    codes[n++] = group;
    codes[n++] = letter;
    return n;
}

// ---- The steps of the prediction pass --------------------------------------------------------

static const word_entry *completion(int slot) {
    return static_cast<const word_entry *>(word_table->slots[slot].value);
}

// A fresh completion table for the word, replacing the last frame's.
static void sample_completions(const char *word) {
    plmodel_release_completions(word_table);
    word_table = nullptr;
    if (lmodel_root)
        word_table = context_monte_carlo(lmodel_root, lmodel_context, edit_previous_word(), word,
                                         completion_samples);
}

// The completion's characters after the word typed so far.
static const char *rest_of(const word_entry *entry, size_t typed) {
    return std::strlen(entry->word) > typed ? entry->word + typed : "";
}

// The probability of each next character: the sampled frequencies of the completions that
// continue with it, over every occupied slot of the table.
static void estimate_letter_probs(size_t typed) {
    clear_letter_probs();
    if (!word_table || !letter_probs)
        return;
    for (int k = 0; k < word_table->count; k++) {
        const word_entry *entry = completion(k);
        const char *next = rest_of(entry, typed);
        if (*next && ptrie_isletter(*next))
            letter_probs[ptrie_code(*next)] += entry->prob;
        else if (!*next)
            letter_probs[26] += entry->prob;
    }
}

// Lays the path of n codes through the hexagon centres from the current hexagon into cspl.
static void build_path(const int *codes, int n) {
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
    int radius = (int)(10.0 * pixel_scale / (1.0 - std::log(prob)));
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

// In the word stage the path is the one move to the first candidate.
static void draw_stage_path(void) {
    int code = word_stage_move_of(0);
    const word_candidate *first = code ? word_stage_offer(code - 1) : nullptr;
    build_path(&code, code ? 1 : 0);
    if (first)
        draw_path(first->prob);
}

// The paths of the first completions, most frequent first.
static void draw_paths(int paths, size_t typed) {
    if (more_stage_open || symbol_table_open)
        return; // the letters' moves are not on offer
    if (word_stage_open()) {
        draw_stage_path();
        return;
    }
    for (int k = 0; word_table && k < paths && k < word_table->count; k++) {
        const word_entry *entry = completion(k);
        int n = compute_selection_edges(rest_of(entry, typed), completion_edges);
        build_path(completion_edges, n);
        if (n >= 2)
            draw_path(entry->prob);
    }
}

void draw_spline_future(int paths) {
    const char *word = edit_model_prefix();
    size_t typed = std::strlen(word);
    // A held prediction redraws the frame before's from its table: no random number is drawn.
    if (!prediction_held)
        sample_completions(word);
    estimate_letter_probs(typed);
    draw_paths(paths, typed);
    calculate_neighbour_probabilities();
}

// With the word stage, the completion shown is its first candidate: frozen while it is open,
// else the exact first of the prefix.
static const char *first_candidate(void) {
    if (word_stage_open()) {
        int code = word_stage_move_of(0);
        return code ? word_stage_offer(code - 1)->word : nullptr;
    }
    const word_candidate *list;
    return current_word_candidates(&list) > 0 ? list[0].word : nullptr;
}

// In sentence case the completion stands in the case of the word being written.
static void show_completion(const char *word) {
    if (text_case == TEXT_CASE_SENTENCE)
        draw_completion(word_in_case(word, edit_model_prefix()).c_str());
    else
        draw_completion(word);
}

void draw_most_probable_word(void) {
    if (word_stage_size > 0) {
        const char *word = first_candidate();
        if (word)
            show_completion(word);
        return;
    }
    if (!word_table || word_table->size == 0 || !word_table->slots[0].value)
        return;
    show_completion(completion(0)->word);
}
