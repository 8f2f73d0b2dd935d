#include "interface/texts.h"

#include "base/state.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/sentence_view.h"
#include "lattice/hexutils.h"
#include "platform/sys_text.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

int text_size = 0;

namespace {

// Anchors of the built-in 800 x 600 layout, times pixel_scale. The copy task's phrase stands in
// the small font above the sentence: anchored at y 12 its top edge is the window's and its last
// row lies just above the sentence's first.
constexpr int sentence_x = 10, sentence_y = 20, word_drop = 14, completion_y = 50;
constexpr int phrase_x = 10, phrase_y = 12;
constexpr int top_margin = 4;    // above the band's first line
constexpr int text_rise = 12;    // the anchor lies this far below a text's top at the font's size
constexpr int shadow_offset = 4; // and the shadow this far right and down
constexpr int zone_margin = 10;  // around the texts, for an imprecise gaze
constexpr int text_gap = 4;      // kept between a text and a label or another text
constexpr int cursor_clearance = 14; // from the cursor to the word's top or a note's bottom
constexpr int window_text_size = 30; // at 800 x 600
constexpr double label_height_per_radius = 0.3;
// A text made smaller to find a free place is never made smaller than this.
constexpr int smallest_size = 8;

// ---- Boxes ----------------------------------------------------------------------------------

bool empty(const text_box &b) {
    return b.left >= b.right || b.top >= b.bottom;
}

bool meets(const text_box &a, const text_box &b, int gap) {
    return !empty(a) && !empty(b) && a.left < b.right + gap && b.left < a.right + gap &&
           a.top < b.bottom + gap && b.top < a.bottom + gap;
}

bool holds(const text_box &b, int x, int y, int margin) {
    return !empty(b) && x >= b.left - margin && x < b.right + margin && y >= b.top - margin &&
           y < b.bottom + margin;
}

bool on_any(const std::vector<text_box> &boxes, int x, int y, int margin) {
    for (const text_box &b : boxes)
        if (holds(b, x, y, margin))
            return true;
    return false;
}

int scaled(int length) {
    return (int)(length * pixel_scale);
}

// The platform's rule for sized text: the anchor and the shadow by the large font's proportions.
int rise_at(int height) {
    return (int)std::lround((double)text_rise * height / sys_text_height(1));
}

int shadow_at(int height) {
    return (int)std::lround((double)shadow_offset * height / sys_text_height(1));
}

int width_at(const std::string &text, int height) {
    return sys_sized_text_width(text.c_str(), height);
}

int line_gap(int size) {
    return size / 4 + 1;
}

// From one line's top to the next: the text, its shadow and the gap.
int line_pitch(int size) {
    return size + shadow_at(size) + line_gap(size);
}

// ---- Wrapping -------------------------------------------------------------------------------

// The words of one line of text in lines no wider than width at height; a word wider than a
// line is cut into pieces that are not.
void wrap_line(const std::string &text, int width, int height, std::vector<std::string> *lines) {
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > 1 && width_at(word, height) > width) {
            if (!line.empty())
                lines->push_back(line);
            line.clear();
            size_t fit = 1;
            while (fit + 1 < word.size() && width_at(word.substr(0, fit + 1), height) <= width)
                fit++;
            lines->push_back(word.substr(0, fit));
            word.erase(0, fit);
        }
        std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && width_at(longer, height) > width) {
            lines->push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    lines->push_back(line);
}

// The words of text in lines no wider than width; a line end of the text starts a new line.
std::vector<std::string> wrap(const std::string &text, int width, int height) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        wrap_line(text.substr(at, end - at), width, height, &lines);
    wrap_line(text.substr(at), width, height, &lines);
    return lines;
}

// ---- The band: the phrase and the sentence at the top ----------------------------------------

struct band_line {
    std::string text;
    int x, y;     // the anchor of the line's left edge
    text_box ink; // what the text covers: labels keep off it
    text_box row; // the line's row across the window: the rest zone
};

struct band_layout {
    // What it was laid out from.
    bool laid_out = false, with_phrase = false;
    std::string phrase, sentence;
    int asked_size = 0, width = 0, height = 0;
    // The lines, at size pixels; bottom: where the last row ends.
    int size = 0;
    std::vector<band_line> phrase_lines, sentence_lines;
    int bottom = 0;
};

// The sentence's newest lines that rows - taken rows can show, the first after "..." (cut
// further at its start when that makes it too wide).
std::vector<std::string> newest_lines(const std::vector<std::string> &lines, size_t shown,
                                      int width, int size) {
    if (lines.size() <= shown)
        return lines;
    std::vector<std::string> kept(lines.end() - (long)shown, lines.end());
    std::string first = kept.front();
    while (!first.empty() && width_at("... " + first, size) > width)
        first.erase(0, 1);
    kept.front() = "... " + first;
    return kept;
}

// The lowest the band's text may reach: a third of the window, and above the room that the label
// straight up takes when it stands under the band, over the labels up-left and up-right (their
// places with the cursor in its hexagon's middle), so that no label is pushed onto another.
int band_limit(void) {
    const int h = label_height(), gap = scaled(text_gap);
    const int side_top =
        half_height - (int)std::lround(hex_radius * std::sqrt(3.0) / 2) - rise_at(h);
    return std::min(screen_h / 3, side_top - 2 * gap - (h + shadow_at(h)) - 1);
}

band_layout lay_out_band(bool with_phrase, const std::string &phrase, const std::string &sentence) {
    band_layout band;
    band.laid_out = true;
    band.with_phrase = with_phrase;
    band.phrase = phrase;
    band.sentence = sentence;
    band.asked_size = text_size;
    band.width = screen_w;
    band.height = screen_h;
    const int x = scaled(sentence_x), width = screen_w - 2 * x, top = scaled(top_margin);
    std::vector<std::string> phrase_lines, sentence_lines;
    const int limit = band_limit();
    int size = text_size;
    for (;;) {
        phrase_lines = with_phrase ? wrap(phrase, width, size) : std::vector<std::string>{};
        sentence_lines = wrap(sentence, width, size);
        const int needed = top + ((int)phrase_lines.size() + 1) * line_pitch(size) - line_gap(size);
        if (needed <= limit || size <= smallest_size)
            break;
        size = std::max(smallest_size, size * 9 / 10);
    }
    band.size = size;
    const int pitch = line_pitch(size);
    const int budget = std::max(std::min(screen_h / 6, limit),
                                top + ((int)phrase_lines.size() + 1) * pitch - line_gap(size));
    size_t rows = phrase_lines.size() + 1;
    while (rows < phrase_lines.size() + sentence_lines.size() &&
           top + (int)(rows + 1) * pitch - line_gap(size) <= budget)
        rows++;
    sentence_lines = newest_lines(sentence_lines, rows - phrase_lines.size(), width, size);
    int row_top = top;
    for (auto [lines, out] : {std::pair{&phrase_lines, &band.phrase_lines},
                              std::pair{&sentence_lines, &band.sentence_lines}})
        for (const std::string &text : *lines) {
            band_line line;
            line.text = text;
            line.x = x;
            line.y = row_top + rise_at(size);
            line.ink = text.empty() ? text_box{x, row_top, x, row_top}
                                    : text_box_of(text.c_str(), line.x, line.y, size, false);
            line.row = {0, row_top, screen_w, row_top + size};
            out->push_back(line);
            band.bottom = row_top + size;
            row_top += pitch;
        }
    return band;
}

// ---- What the frame has placed ----------------------------------------------------------------

std::vector<text_box> placed;           // the labels and the texts placed in this frame so far
int note_edge = 0;                      // the next note's bottom
std::vector<text_box> band_ink;         // the band's text, as the labels of the frame kept off it
std::vector<text_box> sentence_rows;    // the rest zone: the rows of the sentence,
std::vector<text_box> phrase_rows;      // of the phrase,
text_box completion_box = {0, 0, 0, 0}; // and the completion

void keep_band_ink(const band_layout &b) {
    band_ink.clear();
    for (const auto *lines : {&b.phrase_lines, &b.sentence_lines})
        for (const band_line &line : *lines)
            band_ink.push_back(line.ink);
}

band_layout band;

// The band for the sentence as it stands and the phrase as the frame drew it.
bool phrase_shown = false;
std::string phrase_text;

std::string sentence_text(void) {
    const std::string sentence = edit_get_sentence_buf();
    return edit_space_fits() ? sentence : sentence + " [full]";
}

const band_layout &current_band(void) {
    const std::string sentence = sentence_text();
    if (!band.laid_out || band.with_phrase != phrase_shown ||
        (phrase_shown && band.phrase != phrase_text) || band.sentence != sentence ||
        band.asked_size != text_size || band.width != screen_w || band.height != screen_h) {
        band = lay_out_band(phrase_shown, phrase_text, sentence);
        keep_band_ink(band);
    }
    return band;
}

bool is_free(const text_box &b) {
    const int gap = scaled(text_gap);
    if (b.left < 0 || b.right > screen_w || b.top < 0 || b.bottom > screen_h)
        return false;
    for (const auto *boxes : {&placed, &band_ink})
        for (const text_box &other : *boxes)
            if (meets(b, other, gap))
                return false;
    return true;
}

// The left edge nearest want of a free box w wide over the rows [top, bottom); false when
// none is free.
bool free_left(int want, int w, int top, int bottom, int *left) {
    if (w > screen_w)
        return false;
    const int gap = scaled(text_gap);
    std::vector<int> tried = {want};
    for (const auto *boxes : {&placed, &band_ink})
        for (const text_box &other : *boxes) {
            tried.push_back(other.left - gap - w);
            tried.push_back(other.right + gap);
        }
    bool found = false;
    for (int at : tried) {
        at = std::clamp(at, 0, screen_w - w);
        if ((!found || std::abs(at - want) < std::abs(*left - want)) &&
            is_free({at, top, at + w, bottom})) {
            *left = at;
            found = true;
        }
    }
    return found;
}

// A row of text: below edge, or with upward above it.
struct row_place {
    int edge;
    bool upward;
};

// Draws text in the first of its rows with a free place, at the left edge nearest the one that
// centres it on x; height is made smaller, down to smallest_size, while none is. The large font
// at its own size is drawn as such. False, with nothing drawn, when no place is free.
bool place_text(const char *text, int x, const std::vector<row_place> &rows, int height, int r,
                int g, int b, text_box *where) {
    const int own = sys_text_height(1);
    for (int h = height;; h = std::max(smallest_size, h * 3 / 4)) {
        const int drawn = h == own ? 0 : h;
        const text_box shape = text_box_of(text, 0, 0, drawn, false);
        const int w = shape.right - shape.left, box_height = shape.bottom - shape.top;
        for (const row_place &row : rows) {
            const int top = row.upward ? row.edge - box_height : row.edge;
            int left = 0;
            if (!free_left(x - w / 2, w, top, top + box_height, &left))
                continue;
            const int y = top - shape.top;
            if (drawn == 0)
                sys_shadowtext(text, left + sys_text_width(text, 1) / 2, y, r, g, b);
            else
                sys_sizedtext(text, left, y, drawn, 0, r, g, b);
            *where = {left, top, left + w, top + box_height};
            placed.push_back(*where);
            return true;
        }
        if (h <= smallest_size)
            return false;
    }
}

void draw_band_lines(const std::vector<band_line> &lines, int size, int r, int g, int b,
                     std::vector<text_box> *rows) {
    rows->clear();
    for (const band_line &line : lines) {
        sys_sizedtext(line.text.c_str(), line.x, line.y, size, 0, r, g, b);
        rows->push_back(line.row);
    }
}

} // namespace

// ---- Sizes ----------------------------------------------------------------------------------

int text_size_for_window(void) {
    return (int)(window_text_size * pixel_scale);
}

int label_height(void) {
    if (text_size == 0)
        return sys_text_height(1);
    return std::max(1, std::min(text_size, (int)(label_height_per_radius * hex_radius)));
}

text_box text_box_of(const char *text, int x, int y, int height, bool centred) {
    const bool own = height == 0;
    const int h = own ? sys_text_height(1) : height;
    const int w = own ? sys_text_width(text, 1) : sys_sized_text_width(text, h);
    const int left = centred ? x - w / 2 : x;
    const int top = y - (own ? text_rise : rise_at(h));
    const int shadow = own ? shadow_offset : shadow_at(h);
    return {left, top, left + w + shadow, top + h + shadow};
}

// ---- The frame --------------------------------------------------------------------------------

void plan_texts(void) {
    placed.clear();
    note_edge = half_height - scaled(cursor_clearance);
    band_ink.clear();
    if (text_size > 0)
        keep_band_ink(current_band());
}

void draw_label(const char *text, int x, int y, int height, int width, int r, int g, int b) {
    if (!text[0])
        return;
    const int own = sys_text_height(1);
    int h = height > 0 ? height : own;
    const int w = sys_sized_text_width(text, h);
    if (w > width)
        h = std::max(1, h * width / w);
    const int drawn = h == own ? 0 : h;
    text_box box = text_box_of(text, x, y, drawn, true);
    // The band's lines run downwards: below one, the label may meet the next.
    const int gap = scaled(text_gap);
    for (const text_box &ink : band_ink)
        if (meets(box, ink, gap)) {
            const int shift = ink.bottom + gap - box.top;
            y += shift;
            box.top += shift;
            box.bottom += shift;
        }
    if (drawn == 0)
        sys_shadowtext(text, x, y, r, g, b);
    else
        sys_sizedtext(text, x, y, drawn, 1, r, g, b);
    placed.push_back(box);
}

void forget_phrase_line(void) {
    phrase_shown = false;
    phrase_rows.clear();
}

void draw_phrase_line(const char *text, int r, int g, int b) {
    phrase_shown = true;
    phrase_text = text;
    phrase_rows.clear();
    if (text_size == 0) {
        int y = scaled(phrase_y);
        sys_shadowtext_small(text, scaled(phrase_x), y, r, g, b);
        phrase_rows.push_back({0, y - text_rise, screen_w, y - text_rise + sys_text_height(0)});
        return;
    }
    const band_layout &laid = current_band();
    draw_band_lines(laid.phrase_lines, laid.size, r, g, b, &phrase_rows);
}

void draw_sentence(void) {
    sentence_rows.clear();
    completion_box = {0, 0, 0, 0};
    const bool full = !edit_space_fits();
    if (text_size == 0) {
        const char *sentence = edit_get_sentence_buf();
        int x = scaled(sentence_x), y = scaled(sentence_y);
        // Its end when it is wider than the window; marked when it can take no more words.
        const sentence_view view = sentence_on_screen(sentence, screen_w - x, full);
        sys_shadowtext_small(view.text.c_str(), x, y, view.r, view.g, view.b);
        sentence_rows.push_back({0, y - text_rise, screen_w, y - text_rise + sys_text_height(0)});
        return;
    }
    const sentence_view marked = sentence_on_screen("", 0, full); // the colour of the mark
    const band_layout &laid = current_band();
    draw_band_lines(laid.sentence_lines, laid.size, marked.r, marked.g, marked.b, &sentence_rows);
}

void draw_word(void) {
    const char *word = edit_get_word_buf();
    if (text_size == 0) {
        sys_shadowtext(word, half_width, half_height + scaled(word_drop), 255, 255, 0);
        return;
    }
    if (!word[0])
        return;
    const int below = half_height + scaled(cursor_clearance);
    const int above = half_height - scaled(cursor_clearance);
    text_box where;
    if (place_text(word, half_width, {{below, false}, {above, true}}, text_size, 255, 255, 0,
                   &where))
        return;
    // Nowhere free at any height: under the cursor all the same, the word being what is written.
    sys_sizedtext(word, half_width, below + rise_at(smallest_size), smallest_size, 1, 255, 255, 0);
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
    if (!word[0])
        return;
    const band_layout &laid = current_band();
    text_box where;
    if (place_text(word, half_width, {{laid.bottom + line_gap(laid.size), false}}, laid.size, 200,
                   150, 160, &where))
        completion_box = where;
}

void draw_cursor_note(const char *text, int r, int g, int b) {
    if (!text[0])
        return;
    const int height = label_height();
    const int pitch = height + scaled(text_gap);
    text_box where;
    if (place_text(text, half_width,
                   {{note_edge, true}, {note_edge - pitch, true}, {note_edge - 2 * pitch, true}},
                   height, r, g, b, &where))
        note_edge = where.top - scaled(text_gap);
}

// ---- The rest zone ----------------------------------------------------------------------------

// The disc around the screen centre that reaches past the neighbours' drawn centres by half a
// label and the zone's margin.
static bool in_steering_disc(int x, int y) {
    double reach = 0.0;
    for (int k = 0; k < 6; k++) {
        int nx, ny;
        neighbour(cur_hex_x, cur_hex_y, k, &nx, &ny);
        reach = std::max(reach, distance(nx, ny, half_width, half_height));
    }
    reach += label_height() / 2.0 + scaled(zone_margin);
    return distance(x, y, half_width, half_height) < reach;
}

bool on_texts(int x, int y) {
    if (in_steering_disc(x, y))
        return false;
    int margin = scaled(zone_margin);
    return on_any(sentence_rows, x, y, margin) || holds(completion_box, x, y, margin) ||
           on_any(phrase_rows, x, y, margin);
}
