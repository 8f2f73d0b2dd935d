#include "core/pointer_control.h"

#include "base/state.h"
#include "core/editor.h"
#include "core/hex.h"
#include "core/take_word.h"
#include "core/texts.h"
#include "platform/sysutils.h"
#include "platform/xdesk.h"

#include <cctype>
#include <string>

int rest_zone_on = 0;
int quit_symbol_on = 0;
int typing_on = 0;
const char quit_label[] = "[END]";

namespace {

bool resting = false;
bool ending_chosen = false;
std::string typed; // what the focused window was sent, as the editor's text

} // namespace

bool plane_rests(void) {
    resting = !sys_pointer_in_window() || (rest_zone_on && on_texts(sys_mouse_x(), sys_mouse_y()));
    return resting;
}

const char *shown_label(int state, int k) {
    if (state == 0)
        return letter_short_names[k];
    if (is_quit_move(state, k + 1))
        return quit_label;
    if (is_take_word_move(state, k + 1))
        return take_word_label;
    return letter_names[state - 1][k];
}

bool is_quit_move(int state, int code) {
    return quit_symbol_on && state == QUIT_GROUP && code == QUIT_MOVE;
}

void choose_pointer_ending(void) {
    ending_chosen = true;
}

int pointer_ending_chosen(void) {
    return ending_chosen ? 1 : 0;
}

// Two bars over the cursor mark, as on a pause key.
void draw_rest_mark(void) {
    if (!resting)
        return;
    int w = (int)(6 * pixel_scale), h = (int)(24 * pixel_scale), gap = (int)(5 * pixel_scale);
    for (int side = -1; side <= 1; side += 2) {
        int left = side < 0 ? half_width - gap - w : half_width + gap;
        int points[8] = {left,     half_height - h / 2, left + w, half_height - h / 2,
                         left + w, half_height + h / 2, left,     half_height + h / 2};
        sys_polygon(4, points, 255, 90, 90);
    }
}

void type_what_was_written(void) {
    if (!typing_on)
        return;
    // The text as it stands, spaces at its end included (they were written), at its start not.
    std::string now = edit_text();
    now.erase(0, now.find_first_not_of(' ') == std::string::npos ? now.size()
                                                                 : now.find_first_not_of(' '));
    if (now == typed)
        return;
    for (char &c : now)
        c = (char)std::tolower((unsigned char)c); // letters go out as lower-case keys
    size_t same = 0;
    while (same < now.size() && same < typed.size() && now[same] == typed[same])
        same++;
    sys_type_keys((int)(typed.size() - same), now.c_str() + same);
    typed = now;
}
