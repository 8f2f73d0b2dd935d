#include "interface/texts.h"

#include "base/state.h"
#include "interface/editor.h"
#include "interface/sentence_view.h"
#include "platform/sys_text.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <string>
#include <vector>

int text_size = 0;

namespace {

// Anchors of the 800 x 600 layout, times pixel_scale. The copy task's phrase stands in the small
// font above the sentence: anchored at y 12 its top edge is the window's and its last row lies
// just above the sentence's first.
constexpr int sentence_x = 10, sentence_y = 20, word_drop = 14, completion_y = 50;
constexpr int phrase_x = 10, phrase_y = 12;
constexpr int top_margin = 4;   // above the first line of sized text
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
std::vector<box> phrase_boxes; // the copy task's line, as last drawn

int scaled(int length) {
    return (int)(length * pixel_scale);
}

// Pixels from a sized text's top edge down to its anchor.
int sized_rise(void) {
    return text_size * text_rise / sys_text_height(1);
}

int sized_width(const std::string &text) {
    return sys_sized_text_width(text.c_str(), text_size);
}

// The words of one line of text in lines no wider than width at the text size.
void wrap_line(const std::string &text, int width, std::vector<std::string> *lines) {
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
            lines->push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    lines->push_back(line);
}

// The words of text in lines no wider than width; a line end of the text starts a new line.
std::vector<std::string> wrap(const std::string &text, int width) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        wrap_line(text.substr(at, end - at), width, &lines);
    wrap_line(text.substr(at), width, &lines);
    return lines;
}

int line_gap(void) {
    return text_size / 4 + 1;
}

// The top edge of the first line of sized text: the sentence's anchor, but never above the
// window's edge, however large the text.
int sized_top(void) {
    return std::max(scaled(sentence_y) - sized_rise(), scaled(top_margin));
}

// Text at the text size, wrapped within the window's margins from top down; a box per line.
void draw_wrapped(const std::string &text, int top, int r, int g, int b, std::vector<box> *lines) {
    const int x = scaled(sentence_x);
    for (const std::string &line : wrap(text, screen_w - 2 * x)) {
        sys_sizedtext(line.c_str(), x, top + sized_rise(), text_size, 0, r, g, b);
        lines->push_back({0, top, screen_w, top + text_size});
        top += text_size + line_gap();
    }
}

bool on_any(const std::vector<box> &boxes, int x, int y, int margin) {
    for (const box &b : boxes)
        if (b.holds(x, y, margin))
            return true;
    return false;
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
    // Below the copy task's phrase when it shows.
    const bool below_phrase = !phrase_boxes.empty();
    int top = below_phrase ? phrase_boxes.back().bottom + line_gap() : sized_top();
    const sentence_view marked = sentence_on_screen("", 0, full); // the colour and the mark
    std::string text = full ? std::string(sentence) + " [full]" : std::string(sentence);
    draw_wrapped(text, top, marked.r, marked.g, marked.b, &sentence_boxes);
}

void forget_phrase_line(void) {
    phrase_boxes.clear();
}

void draw_phrase_line(const char *text, int r, int g, int b) {
    phrase_boxes.clear();
    if (text_size == 0) {
        int y = scaled(phrase_y);
        sys_shadowtext_small(text, scaled(phrase_x), y, r, g, b);
        phrase_boxes.push_back({0, y - text_rise, screen_w, y - text_rise + sys_text_height(0)});
        return;
    }
    draw_wrapped(text, sized_top(), r, g, b, &phrase_boxes);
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
    return on_any(sentence_boxes, x, y, margin) || completion_box.holds(x, y, margin) ||
           on_any(phrase_boxes, x, y, margin);
}
