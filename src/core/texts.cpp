#include "core/texts.h"

#include "base/state.h"
#include "core/editor.h"
#include "core/sentence_view.h"
#include "core/session.h"
#include "platform/sys_text.h"
#include "platform/sysutils.h"

#include <string>
#include <vector>

int text_size = 0;

namespace {

// Anchors of the 800 x 600 layout, times pixel_scale.
constexpr int sentence_x = 10, sentence_y = 20, word_drop = 14, completion_y = 50;
// The copy task draws its phrase with the small font anchored here (session_draw.cpp).
constexpr int phrase_y = 12;
constexpr int text_rise = 12;   // the anchor lies this far below a text's top at the font's size
constexpr int zone_margin = 10; // around the texts, for an imprecise gaze

struct box {
    int left, top, right, bottom;
    bool holds(int x, int y, int margin) const {
        return x >= left - margin && x < right + margin && y >= top - margin && y < bottom + margin;
    }
};

// The rows of the sentence's lines across the window (the sentence grows along them), and the
// completion.
std::vector<box> sentence_boxes;
box completion_box = {0, 0, 0, 0};

int scaled(int length) {
    return (int)(length * pixel_scale);
}

// Pixels from a sized text's top edge down to its anchor.
int sized_rise(void) {
    return text_size * text_rise / sys_text_height(1);
}

int sized_width(const std::string &text) {
    return (int)((double)sys_text_width(text.c_str(), 1) * text_size / sys_text_height(1));
}

// The words of text in lines no wider than width at the text size.
std::vector<std::string> wrap(const std::string &text, int width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && sized_width(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    lines.push_back(line);
    return lines;
}

int line_gap(void) {
    return text_size / 4 + 1;
}

} // namespace

void draw_sentence(void) {
    const char *sentence = edit_get_sentence_buf();
    int x = scaled(sentence_x), y = scaled(sentence_y);
    sentence_boxes.clear();
    completion_box = {0, 0, 0, 0};
    const bool full = !edit_space_fits();
    if (text_size == 0) {
        // Its end when it is wider than the window; marked when it can take no more words.
        const sentence_view view = sentence_on_screen(sentence, screen_w - x, full);
        sys_shadowtext_small(view.text.c_str(), x, y, view.r, view.g, view.b);
        sentence_boxes.push_back({0, y - text_rise, screen_w, y - text_rise + sys_text_height(0)});
        return;
    }
    int top = y - sized_rise();
    const sentence_view marked = sentence_on_screen("", 0, full); // the colour and the mark
    std::string text = full ? std::string(sentence) + " [full]" : std::string(sentence);
    for (const std::string &line : wrap(text, screen_w - 2 * x)) {
        sys_sizedtext(line.c_str(), x, top + sized_rise(), text_size, 0, marked.r, marked.g,
                      marked.b);
        sentence_boxes.push_back({0, top, screen_w, top + text_size});
        top += text_size + line_gap();
    }
}

void draw_word(void) {
    int y = half_height + scaled(word_drop);
    if (text_size == 0)
        sys_shadowtext(edit_get_word_buf(), half_width, y, 255, 255, 0);
    else
        sys_sizedtext(edit_get_word_buf(), half_width, y + sized_rise(), text_size, 1, 255, 255, 0);
}

void draw_completion(const char *word) {
    if (text_size == 0) {
        int y = scaled(completion_y);
        int w = sys_text_width(word, 1);
        completion_box = {half_width - w / 2, y - text_rise, half_width + w / 2 + 1,
                          y - text_rise + sys_text_height(1)};
        sys_shadowtext(word, half_width, y, 200, 150, 160);
        return;
    }
    // Below the sentence's last line, so that a long sentence never runs into it.
    int top =
        sentence_boxes.empty() ? scaled(completion_y) : sentence_boxes.back().bottom + line_gap();
    int w = sized_width(word);
    completion_box = {half_width - w / 2, top, half_width + w / 2 + 1, top + text_size};
    sys_sizedtext(word, half_width, top + sized_rise(), text_size, 1, 200, 150, 160);
}

bool on_texts(int x, int y) {
    int margin = scaled(zone_margin);
    for (const box &b : sentence_boxes)
        if (b.holds(x, y, margin))
            return true;
    if (completion_box.holds(x, y, margin))
        return true;
    if (session_phrase() || session_done()) {
        box phrase_row = {0, phrase_y - text_rise, screen_w,
                          phrase_y - text_rise + sys_text_height(0)};
        if (phrase_row.holds(x, y, margin))
            return true;
    }
    return false;
}
