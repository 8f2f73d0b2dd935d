#include "writer.h"

#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/word_stage.h"
#include "lattice/hexutils.h"
#include "motion/dynamics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

bool symbol_moves_for(char c, symbol_moves *moves) {
    char label;
    if (c == ' ')
        label = '_';
    else if (c == WRITER_BACKSPACE)
        label = '<';
    else if (std::isalpha((unsigned char)c))
        label = (char)std::toupper((unsigned char)c);
    else
        return false;
    return letter_moves(label, &moves->group, &moves->letter);
}

bool normalize_phrase(const char *line, std::string *phrase, std::string *error) {
    phrase->clear();
    for (const char *c = line; *c; c++) {
        unsigned char ch = (unsigned char)*c;
        if (ch == '\\' && c[1] == 'n') {
            // Enter, with no space beside it: the interface writes none there.
            while (!phrase->empty() && phrase->back() == ' ')
                phrase->pop_back();
            phrase->push_back('\n');
            c++;
        } else if (std::isspace(ch)) {
            if (!phrase->empty() && phrase->back() != ' ' && phrase->back() != '\n')
                phrase->push_back(' ');
        } else if (layout_writes(*c)) {
            phrase->push_back(*c);
        } else {
            *error = std::string("a phrase holds only letters, digits, spaces, the marks of the "
                                 "symbol table and \\n for Enter, not '") +
                     *c + "'";
            return false;
        }
    }
    if (!phrase->empty() && phrase->back() == ' ')
        phrase->pop_back();
    return true;
}

std::string shown_phrase(const std::string &phrase) {
    std::string shown;
    for (char c : phrase)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    return shown;
}

std::string written_text(void) {
    std::string text = edit_text();
    size_t first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    return text;
}

bool same_character(char wanted, char written) {
    return wanted == written ||
           (std::islower((unsigned char)wanted) && std::toupper((unsigned char)wanted) == written);
}

// Whether written reads as the first written.size() characters of phrase.
static bool reads_as_start(const std::string &phrase, const std::string &written) {
    if (written.size() > phrase.size())
        return false;
    for (size_t i = 0; i < written.size(); i++)
        if (!same_character(phrase[i], written[i]))
            return false;
    return true;
}

static bool is_closing_mark(char c) {
    return c != '\0' && std::strchr(".,?!:;)", c) != nullptr;
}

// The full stop at phrase[at] that two spaces after a word write, with its space.
static bool double_space_stop(const std::string &phrase, size_t at) {
    return double_space_stop_on && phrase[at] == '.' && at > 0 &&
           std::isalnum((unsigned char)phrase[at - 1]) &&
           (at + 1 == phrase.size() || phrase[at + 1] == ' ');
}

char next_character(const std::string &phrase, const std::string &written) {
    if (phrase_written(written, phrase))
        return 0;
    if (reads_as_start(phrase, written)) {
        const size_t at = written.size();
        return double_space_stop(phrase, at) ? ' ' : phrase[at];
    }
    // A space after a word where the phrase goes on with a mark that takes its place.
    const size_t at = written.size() - 1;
    if (!written.empty() && written.back() == ' ' && at < phrase.size() && at > 0 &&
        written[at - 1] != ' ' && reads_as_start(phrase, written.substr(0, at))) {
        const bool then_space = at + 1 == phrase.size() || phrase[at + 1] == ' ';
        if (double_space_stop(phrase, at))
            return ' ';
        if ((is_closing_mark(phrase[at]) && then_space) || phrase[at] == '\n')
            return phrase[at];
    }
    return WRITER_BACKSPACE;
}

// The slot that writes c: its kind, and whether it lies in the symbol table (or in the "more"
// stage, which the letters reach).
struct wanted_slot {
    symbol_kind kind;
    bool in_symbols; // the symbol table
    bool in_more;    // a command of the "more" stage
};

static wanted_slot slot_for(char c, const writer_view &seen) {
    if (c == WRITER_BACKSPACE)
        return {SYMBOL_BACKSPACE, seen.symbol_table, false};
    if (c == ' ')
        return {SYMBOL_SPACE, seen.symbol_table, false};
    if (c == '\n')
        return {SYMBOL_ENTER, false, true};
    if (std::isalpha((unsigned char)c)) {
        // A capital the interface would not write needs the shift first.
        if (std::isupper((unsigned char)c) && !seen.next_capital)
            return {SYMBOL_SHIFT, true, false};
        return {SYMBOL_LETTER, false, false};
    }
    return {SYMBOL_MARK, true, false};
}

// The move towards the slot at (group, move) of the table that stands.
static int move_towards(int group, int move, int select_state) {
    if (select_state == 0)
        return group;
    if (select_state == group)
        return move;
    return way_back_move(select_state); // a group we do not want: straight back writes nothing
}

int next_move(const std::string &phrase, const writer_view &seen) {
    const char c = next_character(phrase, seen.written);
    if (c == 0)
        return 0;
    const wanted_slot slot = slot_for(c, seen);
    if (seen.more_stage) {
        const int code = slot.in_more      ? more_move_of(slot.kind)
                         : slot.in_symbols ? more_move_of(SYMBOL_SYMBOLS)
                                           : 0;
        return code ? code : way_back_move(MORE_MOVE);
    }
    int group = 0, move = 0;
    if (slot.in_symbols == seen.symbol_table && !slot.in_more)
        table_moves(seen.symbol_table, slot.kind, c, &group, &move);
    else if (seen.symbol_table)
        table_moves(1, SYMBOL_LETTERS, 0, &group, &move); // back to the letters first
    else
        table_moves(0, SYMBOL_MORE, 0, &group, &move); // the commands and the symbols
    if (group == 0)
        return way_back_move(seen.select_state ? seen.select_state : 1);
    return move_towards(group, move, seen.select_state);
}

// The word being written, when written is on track for phrase, a letter of the word is still to
// come and what follows it in the phrase can follow a take's space (a space, the end, Enter or a
// closing mark); "" else. Its letters: those after the last mark written.
static std::string word_in_progress(const std::string &phrase, const std::string &written) {
    if (written.size() >= phrase.size() || !reads_as_start(phrase, written))
        return "";
    if (!written.empty() && is_closing_mark(written.back()))
        return ""; // a take would start a word of its own after a space
    size_t start = written.size();
    while (start > 0 && std::isalpha((unsigned char)written[start - 1]))
        start--;
    size_t end = written.size();
    while (end < phrase.size() && std::isalpha((unsigned char)phrase[end]))
        end++;
    if (written.size() >= end)
        return ""; // typed in full: what follows it comes next
    if (end < phrase.size() && phrase[end] != ' ' && phrase[end] != '\n' &&
        !is_closing_mark(phrase[end]))
        return "";
    return phrase.substr(start, end - start);
}

// Whether a word offered (as a take writes it) is the word wanted.
static bool same_word(const std::string &wanted, const std::string &offered) {
    if (wanted.size() != offered.size())
        return false;
    for (size_t i = 0; i < wanted.size(); i++)
        if (!same_character(wanted[i], offered[i]))
            return false;
    return true;
}

int next_move_with_stage(const std::string &phrase, const writer_view &seen) {
    const std::string word = word_in_progress(phrase, seen.written);
    if (seen.word_stage) {
        for (int d = 0; d < 6; d++)
            if (!word.empty() && same_word(word, seen.offers[d]))
                return d + 1;
        return way_back_move(WORD_STAGE_MOVE);
    }
    const bool listed = std::any_of(seen.candidates.begin(), seen.candidates.end(),
                                    [&](const std::string &c) { return same_word(word, c); });
    if (!word.empty() && listed && !seen.symbol_table && !seen.more_stage) {
        if (seen.select_state == 0)
            return WORD_STAGE_GROUP;
        if (seen.select_state == WORD_STAGE_GROUP)
            return WORD_STAGE_MOVE;
    }
    return next_move(phrase, seen);
}

bool phrase_written(const std::string &written, const std::string &phrase) {
    if (written.size() == phrase.size() + 1 && written.back() == ' ')
        return reads_as_start(phrase, written.substr(0, phrase.size()));
    return written.size() == phrase.size() && reads_as_start(phrase, written);
}

void steer_pointer(int code, double gain, double track, int *x, int *y) {
    int cx, cy, tx, ty;
    hex_pts(cur_hex_x, cur_hex_y, &cx, &cy);
    neighbour(cur_hex_x, cur_hex_y, code - 1, &tx, &ty);
    steer_between(cx, cy, tx, ty, gain, track, x, y);
}

void steer_between(int cx, int cy, int tx, int ty, double gain, double track, int *x, int *y) {
    // Offsets from the cursor (the screen centre) of the current and the target centre.
    double c_x = cx - half_width, c_y = cy - half_height;
    double t_x = tx - half_width, t_y = ty - half_height;
    // The foot of the cursor on the line through both centres. Steering towards the target
    // alone cuts corners after a sharp turn and can cross into the third hexagon there; the pull
    // towards the line makes the crossing fall near the middle of the edge.
    double ux = t_x - c_x, uy = t_y - c_y;
    double length = std::sqrt(ux * ux + uy * uy);
    ux /= length;
    uy /= length;
    double along = -(c_x * ux + c_y * uy);
    double f_x = c_x + along * ux, f_y = c_y + along * uy;
    double ox = gain * (t_x + track * f_x), oy = gain * (t_y + track * f_y);
    // Shorten the offset, keeping its direction, so that the pointer stays inside the window.
    double fit = 1.0;
    if (ox > 0)
        fit = std::min(fit, (screen_w - 1 - half_width) / ox);
    if (ox < 0)
        fit = std::min(fit, -half_width / ox);
    if (oy > 0)
        fit = std::min(fit, (screen_h - 1 - half_height) / oy);
    if (oy < 0)
        fit = std::min(fit, -half_height / oy);
    *x = half_width + (int)std::lround(fit * ox);
    *y = half_height + (int)std::lround(fit * oy);
}

writer_view writer_look(void) {
    writer_view view;
    view.hex_x = cur_hex_x;
    view.hex_y = cur_hex_y;
    hex_pts(cur_hex_x, cur_hex_y, &view.centre_x, &view.centre_y);
    for (int d = 0; d < 6; d++) {
        neighbour_index(cur_hex_x, cur_hex_y, d, &view.neighbour_column[d], &view.neighbour_row[d]);
        hex_pts(view.neighbour_column[d], view.neighbour_row[d], &view.neighbour_x[d],
                &view.neighbour_y[d]);
    }
    view.select_state = select_state;
    view.written = written_text();
    view.word_stage = word_stage_open() != 0;
    const char *typed = edit_model_prefix();
    if (view.word_stage) {
        for (int d = 0; d < 6; d++) {
            const word_candidate *offer = word_stage_offer(d);
            view.offers[d] = offer ? word_in_case(offer->word, typed) : "";
        }
    } else if (word_stage_size > 0) {
        const word_candidate *list;
        int count = current_word_candidates(&list);
        for (int k = 0; k < count; k++)
            view.candidates.push_back(word_in_case(list[k].word, typed));
    }
    view.symbol_table = symbol_table_open != 0;
    view.more_stage = more_stage_open != 0;
    view.next_capital = next_letter_capital();
    return view;
}

// The writer's next move, by the word stage when it has one.
static int move_for(const std::string &phrase, const writer_settings &settings,
                    const writer_view &seen) {
    if (settings.word_stage)
        return next_move_with_stage(phrase, seen);
    return next_move(phrase, seen);
}

// The plane's motion that the pointer positions give by the rate control alone (dead zone and
// the slow-down near a centre, no forces, no fish-eye), applied to the drawn centres seen:
// where the anticipating writer believes they stand now.
static void anticipate_centres(const std::deque<std::pair<int, int>> &commands, double *cx,
                               double *cy, double *tx, double *ty) {
    for (const auto &[px, py] : commands) {
        double u[2] = {(half_width - px) / 10.0, (half_height - py) / 10.0};
        for (double &v : u)
            v = std::abs(v) < d_zone ? 0.0 : v - std::copysign(d_zone, v);
        double r = std::hypot(*cx - half_width, *cy - half_height);
        double slow = 1.0 - 0.8 * std::exp(-(r + 1.0) / 20.0);
        *cx += 0.5 * slow * u[0];
        *cy += 0.5 * slow * u[1];
        *tx += 0.5 * slow * u[0];
        *ty += 0.5 * slow * u[1];
    }
}

// A new aim of the human-like writer from what it sees: the screen centre while it rests, else
// the steering rule with its gain (pushed harder the longer no crossing came), off by an error
// that grows with the hand's movement.
static void aim_human(const writer_settings &settings, const writer_view &seen, int code,
                      std::mt19937 *rng, writer_sight *sight) {
    if (code == 0 || sight->pause_left > 0) {
        sight->aim_x = half_width;
        sight->aim_y = half_height;
        return;
    }
    double cx = seen.centre_x, cy = seen.centre_y;
    double tx = seen.neighbour_x[code - 1], ty = seen.neighbour_y[code - 1];
    if (settings.anticipate)
        anticipate_centres(sight->commands, &cx, &cy, &tx, &ty);
    double gain = settings.gain;
    double waited_ms = sight->since_crossing * WRITER_TICK_MS - settings.push_after_ms;
    if (settings.push_rate > 0 && waited_ms > 0)
        gain *= std::min(settings.push_max, 1.0 + settings.push_rate * waited_ms / 1000.0);
    int px, py;
    steer_between((int)std::lround(cx), (int)std::lround(cy), (int)std::lround(tx),
                  (int)std::lround(ty), gain, settings.track, &px, &py);
    sight->aim_x = px;
    sight->aim_y = py;
    if (settings.aim_error > 0) {
        double movement = std::hypot(px - sight->hand_x, py - sight->hand_y);
        std::normal_distribution<double> error(0.0, settings.aim_error * movement + 1e-9);
        sight->aim_x += error(*rng);
        sight->aim_y += error(*rng);
    }
}

// The human-like writer's pointer for this tick: aims at its interval, pauses after each
// crossing it sees, and a hand that follows the aim with a first-order lag.
static void steer_human(const writer_settings &settings, const writer_view &seen, int code,
                        std::mt19937 *rng, writer_sight *sight, int *x, int *y) {
    if (!sight->hand_placed) {
        sight->hand_x = half_width;
        sight->hand_y = half_height;
        sight->hand_placed = true;
    }
    bool crossed = sight->seen_any && (seen.hex_x != sight->seen_x || seen.hex_y != sight->seen_y);
    sight->seen_any = true;
    sight->seen_x = seen.hex_x;
    sight->seen_y = seen.hex_y;
    if (crossed) {
        sight->since_crossing = 0;
        sight->pause_left = settings.pause_ticks;
    } else {
        sight->since_crossing++;
    }
    if (sight->ticks_to_aim <= 0 || (crossed && settings.pause_ticks > 0)) {
        aim_human(settings, seen, code, rng, sight);
        sight->ticks_to_aim = settings.aim_ticks;
    }
    sight->ticks_to_aim--;
    if (sight->pause_left > 0 && --sight->pause_left == 0)
        sight->ticks_to_aim = 0; // the choice made: aim at once
    double follow = settings.hand_lag_ms > 0
                        ? 1.0 - std::exp(-(double)WRITER_TICK_MS / settings.hand_lag_ms)
                        : 1.0;
    sight->hand_x += follow * (sight->aim_x - sight->hand_x);
    sight->hand_y += follow * (sight->aim_y - sight->hand_y);
    *x = std::clamp((int)std::lround(sight->hand_x), 0, screen_w - 1);
    *y = std::clamp((int)std::lround(sight->hand_y), 0, screen_h - 1);
}

// Where the end of the sentence stands, as the frame draws it in the small font (8 pixels a
// character from its left margin): where a writer's eye goes to read what it wrote.
static void sentence_end(double *x, double *y) {
    double end = 10.0 + 8.0 * std::strlen(edit_get_sentence_buf());
    *x = std::min(end, screen_w - 20.0 / pixel_scale) * pixel_scale;
    *y = 12.0 * pixel_scale;
}

static int uniform_int(std::mt19937 *rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, std::max(low, high))(*rng);
}

// The gaze writer's pointer is where its eye is. The eye holds a fixation, with jitter, on its
// target: the drawn centre of the hexagon it moves into (of the current one while it waits).
// When the target has moved further than drift_px from the fixation, the eye jumps to it
// saccade_ticks later. After every few symbols it glances at the end of the text for a while.
static void steer_gaze(const writer_settings &settings, const writer_view &seen, int code,
                       std::mt19937 *rng, writer_sight *sight, int *x, int *y) {
    if (!sight->fixating) {
        sight->symbols_seen = seen.written.size();
        sight->symbols_to_glance =
            uniform_int(rng, settings.glance_every_min, settings.glance_every_max);
    } else if (seen.written.size() != sight->symbols_seen) {
        sight->symbols_seen = seen.written.size();
        if (--sight->symbols_to_glance <= 0) {
            // Reading takes the jump there and the dwell; the way back is the next jump.
            sight->glance_left =
                settings.saccade_ticks +
                uniform_int(rng, settings.glance_min_ticks, settings.glance_max_ticks);
            sight->symbols_to_glance =
                uniform_int(rng, settings.glance_every_min, settings.glance_every_max);
        }
    }
    double tx, ty;
    if (sight->glance_left > 0) {
        sight->glance_left--;
        sentence_end(&tx, &ty);
    } else if (code == 0) {
        tx = seen.centre_x;
        ty = seen.centre_y;
    } else {
        tx = seen.neighbour_x[code - 1];
        ty = seen.neighbour_y[code - 1];
    }
    if (!sight->fixating) {
        sight->fixating = true;
        sight->fixation_x = tx;
        sight->fixation_y = ty;
    } else if (sight->saccade_in > 0) {
        if (--sight->saccade_in == 0) {
            sight->fixation_x = tx;
            sight->fixation_y = ty;
        }
    } else if (std::hypot(tx - sight->fixation_x, ty - sight->fixation_y) > settings.drift_px) {
        sight->saccade_in = std::max(1, settings.saccade_ticks);
    }
    double px = sight->fixation_x, py = sight->fixation_y;
    if (settings.jitter > 0) {
        std::normal_distribution<double> jitter(0.0, settings.jitter);
        px += jitter(*rng);
        py += jitter(*rng);
    }
    *x = std::clamp((int)std::lround(px), 0, screen_w - 1);
    *y = std::clamp((int)std::lround(py), 0, screen_h - 1);
}

bool write_tick(const std::string &phrase, const writer_settings &settings, std::mt19937 *rng,
                pointer_setter *set_pointer, phrase_result *result, writer_sight *sight) {
    writer_view present = writer_look();
    if (phrase_written(present.written, phrase))
        return false;
    const writer_view *seen = &present;
    if (sight && settings.reaction_ticks > 0) {
        sight->views.push_back(present);
        while ((int)sight->views.size() > settings.reaction_ticks + 1)
            sight->views.pop_front();
        // Until the history is that long, the oldest view there is: the writer has just
        // started reading.
        seen = &sight->views.front();
    }
    int code = move_for(phrase, settings, *seen);
    int px = half_width, py = half_height;
    if (sight && settings.gaze) {
        steer_gaze(settings, *seen, code, rng, sight, &px, &py);
        set_pointer(px, py);
    } else if (sight && settings.human_like()) {
        steer_human(settings, *seen, code, rng, sight, &px, &py);
        if (settings.noise > 0) {
            std::normal_distribution<double> noise(0.0, settings.noise);
            px = std::clamp(px + (int)std::lround(noise(*rng)), 0, screen_w - 1);
            py = std::clamp(py + (int)std::lround(noise(*rng)), 0, screen_h - 1);
        }
        set_pointer(px, py);
        sight->commands.push_back({px, py});
        while ((int)sight->commands.size() > settings.reaction_ticks)
            sight->commands.pop_front();
    } else if (code == 0) {
        // Written as seen but not yet in the present: keep the pointer at rest until the
        // writer sees what happened.
        set_pointer(half_width, half_height);
    } else {
        steer_between(seen->centre_x, seen->centre_y, seen->neighbour_x[code - 1],
                      seen->neighbour_y[code - 1], settings.gain, settings.track, &px, &py);
        if (settings.noise > 0) {
            std::normal_distribution<double> noise(0.0, settings.noise);
            px = std::clamp(px + (int)std::lround(noise(*rng)), 0, screen_w - 1);
            py = std::clamp(py + (int)std::lround(noise(*rng)), 0, screen_h - 1);
        }
        set_pointer(px, py);
    }

    update_now = 1;
    hex_update();
    result->ticks++;
    if (cur_hex_x != present.hex_x || cur_hex_y != present.hex_y) {
        result->crossings++;
        // Wrong: not the hexagon steered for, as the writer saw it.
        if (code == 0 || cur_hex_x != seen->neighbour_column[code - 1] ||
            cur_hex_y != seen->neighbour_row[code - 1])
            result->wrong_crossings++;
    }
    return true;
}

phrase_result write_phrase(const std::string &phrase, const writer_settings &settings,
                           std::mt19937 *rng, pointer_setter *set_pointer) {
    phrase_result result = {0, 0, 0, "", false};
    writer_sight sight;
    edit_init();
    while (result.ticks < settings.max_ticks &&
           write_tick(phrase, settings, rng, set_pointer, &result, &sight)) {
    }
    result.written = written_text();
    result.exact = phrase_written(result.written, phrase);
    if (result.exact)
        result.written = phrase;
    return result;
}
