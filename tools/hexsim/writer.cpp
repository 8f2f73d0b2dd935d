#include "writer.h"

#include "core/editor.h"
#include "core/hex.h"
#include "lattice/hexutils.h"

#include <algorithm>
#include <cctype>
#include <cmath>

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
        if (std::isspace(ch)) {
            if (!phrase->empty() && phrase->back() != ' ')
                phrase->push_back(' ');
        } else if (std::isalpha(ch)) {
            phrase->push_back((char)std::tolower(ch));
        } else {
            *error = std::string("a phrase holds only letters and spaces, not '") + *c + "'";
            return false;
        }
    }
    if (!phrase->empty() && phrase->back() == ' ')
        phrase->pop_back();
    return true;
}

std::string written_text(void) {
    std::string text = edit_text();
    size_t first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    for (char &c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

int next_move(const std::string &phrase, const std::string &written, int select_state) {
    if (written == phrase)
        return 0;
    bool on_track =
        written.size() < phrase.size() && phrase.compare(0, written.size(), written) == 0;
    symbol_moves wanted{};
    symbol_moves_for(on_track ? phrase[written.size()] : (char)WRITER_BACKSPACE, &wanted);
    if (select_state == 0)
        return wanted.group;
    if (select_state == wanted.group)
        return wanted.letter;
    // A group we do not want: the move straight back writes nothing.
    return way_back_move(select_state);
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
    return view;
}

bool write_tick(const std::string &phrase, const writer_settings &settings, std::mt19937 *rng,
                pointer_setter *set_pointer, phrase_result *result, writer_sight *sight) {
    writer_view present = writer_look();
    if (present.written == phrase)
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
    int code = next_move(phrase, seen->written, seen->select_state);
    if (code == 0) {
        // Written as seen but not yet in the present: keep the pointer at rest until the
        // writer sees what happened.
        set_pointer(half_width, half_height);
    } else {
        int px, py;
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
    result.exact = result.written == phrase;
    return result;
}
