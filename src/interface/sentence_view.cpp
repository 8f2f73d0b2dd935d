/*
 * Builds the sentence's single line; the cut comes last, so that the width also counts the marks
 * put in before it.
 */
#include "interface/sentence_view.h"

#include <cstring>
#include <string>

namespace {

constexpr int shadow_width = 4; // the shadow reaches 4 pixels right of the text
constexpr char cut_mark[] = "...";
constexpr char full_mark[] = " [full]";
constexpr char line_end_mark[] = " | ";

} // namespace

sentence_view sentence_on_screen(const char *sentence, int width, bool full) {
    sentence_view view{"", 255, 255, 0};
    for (const char *c = sentence; *c; c++)
        view.text += *c == '\n' ? line_end_mark : std::string(1, *c);
    if (full) {
        view.text += full_mark;
        view.r = 255;
        view.g = 90;
        view.b = 60;
    }
    const int fit = (width - shadow_width) / SENTENCE_GLYPH_WIDTH;
    const int cut = static_cast<int>(sizeof cut_mark) - 1;
    // Width 100 gives fit 12: the dots and the last 9 characters. The second test keeps the count
    // positive, as at width 0.
    if (static_cast<int>(view.text.size()) > fit && fit > cut)
        view.text = cut_mark + view.text.substr(view.text.size() - (fit - cut));
    return view;
}
