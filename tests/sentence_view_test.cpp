/*
 * Checks the one-line view of a sentence for a given pixel width: a text that fits is shown whole,
 * a longer one keeps its end behind three dots, and the full flag adds a mark and another colour.
 */
#include "interface/sentence_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sentence starts at x = 10 of the 800-pixel window: 790 pixels, 98 characters of 8 pixels
// with the 4-pixel shadow.
TEST(SentenceOnScreen, ShowsTheEndOfALongSentenceAndMarksAFullOne) {
    // 98 characters take 98 * 8 + 4 = 788 pixels; a 99th would need 796, so one more letter forces
    // the cut.
    const std::string fits = " " + std::string(97, 'A');
    // 213 characters: 95 stay behind the dots. When full, the mark's 7 count among them, which
    // leaves 88 of the sentence.
    const std::string longer = " HELLO" + std::string(200, 'B') + " WORLD ";
    const struct {
        const char *name;
        std::string sentence;
        bool full;
        std::string shown;
        int r, g, b;
    } cases[] = {
        {"short, as it is", " HELLO WORLD ", false, " HELLO WORLD ", 255, 255, 0},
        {"exactly as wide as the window", fits, false, fits, 255, 255, 0},
        {"one more: its end", fits + "Z", false, "..." + fits.substr(4) + "Z", 255, 255, 0},
        {"long: the newest words in sight", longer, false,
         "..." + longer.substr(longer.size() - 95), 255, 255, 0},
        {"full: marked", longer, true, "..." + (longer + " [full]").substr(longer.size() + 7 - 95),
         255, 90, 60},
        {"full and short (a long word waits)", " HI ", true, " HI  [full]", 255, 90, 60},
        {"a line end on the one line", " Hi,\nBob. ", false, " Hi, | Bob. ", 255, 255, 0},
    };
    for (const auto &c : cases) {
        const sentence_view view = sentence_on_screen(c.sentence.c_str(), 790, c.full);
        EXPECT_EQ(view.text, c.shown) << c.name;
        EXPECT_LE(static_cast<int>(view.text.size()) * SENTENCE_GLYPH_WIDTH + 4, 790) << c.name;
        EXPECT_EQ(view.r * 65536 + view.g * 256 + view.b, c.r * 65536 + c.g * 256 + c.b) << c.name;
    }
}

} // namespace
