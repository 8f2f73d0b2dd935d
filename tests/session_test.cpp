#include "core/editor.h"
#include "core/hex.h"
#include "core/metrics.h"
#include "core/session.h"
#include "lattice/hexutils.h"
#include "motion/dynamics.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- Metrics on fixed transcripts ----------------------------------------------------------

TEST(Metrics, LevenshteinDistance) {
    struct {
        const char *a, *b;
        int distance;
    } cases[] = {{"kitten", "sitting", 3}, {"", "abc", 3}, {"abc", "", 3}, {"flaw", "lawn", 2},
                 {"same", "same", 0},      {"", "", 0},    {"ab", "ba", 2}};
    for (auto &c : cases)
        EXPECT_EQ(metrics_levenshtein(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(Metrics, PhraseMeasures) {
    struct {
        const char *target, *transcribed;
        double seconds;
        int crossings, backspaces;
        double wpm, error_rate, crossings_per_character;
    } cases[] = {
        // 19 characters in 9 s: 18 / 9 * 12 = 24 wpm; 40 crossings for 19 letters and the
        // finishing space: nothing wasted.
        {"the quick brown fox", "THE QUICK BROWN FOX", 9.0, 40, 0, 24.0, 0.0, 2.0},
        // Compared in lower case without the outer spaces: one letter missing of 11.
        {"Hello world ", " HELO WORLD ", 6.0, 30, 2, 18.0, 1.0 / 11.0, 30.0 / 11.0},
        {"cat", "CAR", 1.0, 8, 0, 24.0, 1.0 / 3.0, 2.0},
        // One character has no time span; no time at all gives no speed.
        {"a", "A", 2.0, 4, 0, 0.0, 0.0, 2.0},
        {"ab", "AB", 0.0, 6, 0, 0.0, 0.0, 2.0},
    };
    for (auto &c : cases) {
        phrase_entry entry = {c.target, c.transcribed, c.seconds, c.crossings, c.backspaces};
        entry_metrics m = metrics_measure(&entry);
        EXPECT_NEAR(m.wpm, c.wpm, 1e-9) << c.target;
        EXPECT_NEAR(m.error_rate, c.error_rate, 1e-9) << c.target;
        EXPECT_NEAR(m.crossings_per_character, c.crossings_per_character, 1e-9) << c.target;
        EXPECT_EQ(m.backspaces, c.backspaces);
    }
}

TEST(Metrics, SessionTotalsWeighEveryPhraseByItsLength) {
    phrase_entry a = {"hello", "HELLO", 4.0, 12, 0};       // 5 characters, exact
    phrase_entry b = {"good day", "GOOD DAX", 6.0, 20, 1}; // 8 characters, one substitution
    entry_metrics total{};
    for (phrase_entry *p : {&a, &b}) {
        entry_metrics m = metrics_measure(p);
        metrics_add(&total, &m);
    }
    metrics_finish_total(&total);
    EXPECT_EQ(total.phrases, 2);
    EXPECT_NEAR(total.wpm, (4 + 7) / 10.0 * 12.0, 1e-9);
    EXPECT_NEAR(total.error_rate, 1.0 / 13.0, 1e-9);
    EXPECT_NEAR(total.crossings_per_character, 32.0 / 15.0, 1e-9);
    EXPECT_EQ(total.backspaces, 1);
}

TEST(Metrics, PhraseFinishesOnASpaceOnceLongEnough) {
    struct {
        const char *target, *written, *symbol;
        bool finished;
    } cases[] = {
        {"hi", " HI ", "_", true},
        {"hi", " HX ", "_", true},        // errors do not hold a phrase back
        {"  hi ", " HI ", "_", true},     // the target's outer spaces do not count
        {"hi there", " HI ", "_", false}, // too short: the space only separates words
        {"hi", " H ", "_", false},
        {"hi", "HI", "E", false}, // a letter never finishes
        {"hi", " HI", "<-", false},
        {"hi", " HIYA ", "_", true},
    };
    for (auto &c : cases)
        EXPECT_EQ(metrics_phrase_finished(c.target, c.written, c.symbol), c.finished)
            << c.target << " / '" << c.written << "' / " << c.symbol;
}

// ---- The session driven through the grid pass ----------------------------------------------

double fake_now = 0.0;
double fake_clock(void) {
    return fake_now;
}

std::vector<std::string> read_lines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        out.push_back(field);
    if (!line.empty() && line.back() == ',')
        out.push_back("");
    return out;
}

class Session : public ::testing::Test {
  protected:
    std::string dir, phrases, log;

    void SetUp() override {
        char pattern[] = "/tmp/session_test_XXXXXX";
        dir = mkdtemp(pattern);
        phrases = dir + "/phrases.txt";
        log = dir + "/session.csv";
        reset_interface_state();
        fake_sys_recording = false;
        fake_now = 1000.0;
        session_use_clock(fake_clock);
    }
    void TearDown() override {
        session_close(nullptr);
        session_use_clock(nullptr);
        std::system(("rm -rf " + dir).c_str());
    }

    void write_file(const std::string &path, const char *text) { std::ofstream(path) << text; }

    // One update in which the screen centre comes to lie on the neighbour of the current
    // hexagon in direction code - 1: the grid pass sees the crossing and runs the selection.
    void move(int code, double ms = 500.0) {
        int column, row;
        neighbour_index(cur_hex_x, cur_hex_y, code - 1, &column, &row);
        mx = -(int)(((row & 1) ? column + 0.5 : column) * hex_radius);
        my = -(int)(row * hex_radius * 0.86602540378);
        draw_hex_grid(255, 255, 0);
        ASSERT_EQ(cur_hex_x, column);
        ASSERT_EQ(cur_hex_y, row);
        fake_now += ms;
        session_tick tick = hex_tick_record();
        session_after_update(&tick);
    }
    // Writes text: letters, ' ' for a space and '<' for a backspace, two moves each.
    void write(const char *text) {
        for (const char *c = text; *c; c++) {
            char label = *c == ' ' ? '_' : *c;
            int found = 0;
            for (int g = 0; g < 6 && !found; g++)
                for (int d = 0; d < 6 && !found; d++)
                    if (letter_names[g][d][0] == label) {
                        move(g + 1);
                        move(d + 1);
                        found = 1;
                    }
            ASSERT_TRUE(found) << *c;
        }
    }
};

TEST_F(Session, PhrasesAdvanceWithEmptyBuffersAndEndInTheDoneState) {
    write_file(phrases, "hi\n\n  yo  \n");
    std::string error;
    ASSERT_TRUE(session_open(phrases.c_str(), "", false, &error)) << error;
    EXPECT_STREQ(session_phrase(), "hi");

    write("HI");
    EXPECT_STREQ(session_phrase(), "hi");
    write(" ");
    EXPECT_STREQ(session_phrase(), "yo"); // the blank line is skipped, the spaces trimmed
    EXPECT_STREQ(edit_get_word_buf(), "");
    EXPECT_STREQ(edit_get_sentence_buf(), "");
    EXPECT_EQ(session_finished_count(), 1);

    write("Y "); // a space before the text is long enough only separates words
    EXPECT_STREQ(session_phrase(), "yo");
    write("<O "); // the backspace steps back into Y
    EXPECT_EQ(session_phrase(), nullptr);
    EXPECT_TRUE(session_done());

    // Once done, writing goes on but nothing more is measured.
    write("E ");
    EXPECT_EQ(session_finished_count(), 2);

    fake_sys_recording = true;
    session_draw_phrase();
    auto texts = fake_sys_calls_of(draw_kind::text_small);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].text.find("done"), std::string::npos);
    EXPECT_EQ(texts[0].x1, 10);
    EXPECT_EQ(texts[0].y1, 12);
    EXPECT_EQ(texts[0].r * 65536 + texts[0].g * 256 + texts[0].b, 120 * 65536 + 220 * 256 + 255);
}

TEST_F(Session, DrawsTheCurrentPhraseAboveTheSentence) {
    write_file(phrases, "see you soon\n");
    std::string error;
    ASSERT_TRUE(session_open(phrases.c_str(), "", false, &error)) << error;
    fake_sys_recording = true;
    session_draw_phrase();
    auto texts = fake_sys_calls_of(draw_kind::text_small);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, " SEE YOU SOON");
    EXPECT_LT(texts[0].y1, 20); // the sentence is anchored at y 20
    EXPECT_NE(texts[0].r * 65536 + texts[0].g * 256 + texts[0].b, 255 * 65536 + 255 * 256);
}

TEST_F(Session, LogHoldsOneRowPerUpdateAndOneRowPerFinishedPhrase) {
    write_file(phrases, "hi\nok\n");
    std::string error;
    ASSERT_TRUE(session_open(phrases.c_str(), log.c_str(), false, &error)) << error;

    write("HI "); // six moves, 500 ms apart: 2.5 s from the first crossing to the space
    write("OK<"); // the backspace leaves O
    write("K ");
    session_tick idle = {123, 45, mx, my, cur_hex_x, cur_hex_y, 0, 0.25, false, ""};
    fake_now += 10.0;
    session_after_update(&idle); // an update without a crossing
    session_close(nullptr);

    auto lines = read_lines(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "kind,time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,"
                        "select_state,click_prob,symbol,phrase,target,transcribed,seconds,wpm,"
                        "error_rate,crossings_per_character,backspaces");
    std::vector<std::vector<std::string>> ticks, phrase_rows, session_rows;
    std::string symbols;
    for (size_t k = 1; k < lines.size(); k++) {
        auto row = fields(lines[k]);
        ASSERT_EQ(row.size(), 20u) << lines[k];
        if (row[0] == "tick") {
            ticks.push_back(row);
            symbols += row[11].empty() ? "." : row[11];
        } else if (row[0] == "phrase") {
            phrase_rows.push_back(row);
            // Right after the tick row of its finishing space.
            EXPECT_EQ(fields(lines[k - 1])[11], "_");
        } else {
            ASSERT_EQ(row[0], "session");
            session_rows.push_back(row);
        }
    }
    // Six moves per three symbols, the symbol on the second move of each.
    EXPECT_EQ(symbols, ".H.I._.O.K.<-.K._.");
    ASSERT_EQ(ticks.size(), 17u);
    for (size_t k = 0; k < ticks.size(); k++)
        EXPECT_EQ(ticks[k][2], std::to_string(k + 1));
    EXPECT_EQ(ticks[0][1], "500");
    EXPECT_EQ(ticks[5][12], "1"); // the finishing row still belongs to phrase 1
    EXPECT_EQ(ticks[6][12], "2");
    auto &last = ticks.back();
    EXPECT_EQ(last[1], "8010");
    EXPECT_EQ(last[3], "123");
    EXPECT_EQ(last[4], "45");
    EXPECT_EQ(last[5], std::to_string(mx));
    EXPECT_EQ(last[6], std::to_string(my));
    EXPECT_EQ(last[7], std::to_string(cur_hex_x));
    EXPECT_EQ(last[8], std::to_string(cur_hex_y));
    EXPECT_EQ(last[9], "0");
    EXPECT_EQ(last[10], "0.2500");
    EXPECT_EQ(last[12], ""); // done

    ASSERT_EQ(phrase_rows.size(), 2u);
    auto &first = phrase_rows[0];
    EXPECT_EQ(first[12], "1");
    EXPECT_EQ(first[13], "hi");
    EXPECT_EQ(first[14], "HI");
    EXPECT_EQ(first[15], "2.500");
    EXPECT_EQ(first[16], "4.80"); // (2 - 1) / 2.5 s * 60 / 5
    EXPECT_EQ(first[17], "0.0000");
    EXPECT_EQ(first[18], "2.000");
    EXPECT_EQ(first[19], "0");
    auto &second = phrase_rows[1];
    EXPECT_EQ(second[14], "OK");
    EXPECT_EQ(second[15], "4.500");
    EXPECT_EQ(second[18], "3.333"); // ten crossings for two letters and the space
    EXPECT_EQ(second[19], "1");

    ASSERT_EQ(session_rows.size(), 1u);
    EXPECT_EQ(session_rows[0][12], "2");
    EXPECT_EQ(session_rows[0][15], "7.000");
    EXPECT_EQ(session_rows[0][19], "1");
}

TEST_F(Session, LogNeverReplacesAFileUnlessForced) {
    write_file(log, "earlier session\n");
    std::string error;
    EXPECT_FALSE(session_open("", log.c_str(), false, &error));
    EXPECT_NE(error.find("exists"), std::string::npos) << error;
    EXPECT_FALSE(session_active());
    EXPECT_EQ(read_lines(log), std::vector<std::string>{"earlier session"});

    ASSERT_TRUE(session_open("", log.c_str(), true, &error)) << error;
    session_close(nullptr);
    auto lines = read_lines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("kind,", 0), 0u);
}

TEST_F(Session, UnusablePhraseFilesAreRefusedBeforeTheLogIsCreated) {
    for (const char *content : {(const char *)nullptr, " \n\n\t\n"}) {
        if (content)
            write_file(phrases, content);
        std::string error;
        EXPECT_FALSE(session_open(phrases.c_str(), log.c_str(), false, &error));
        EXPECT_NE(error.find(phrases), std::string::npos) << error;
        EXPECT_FALSE(std::ifstream(log).good());
    }
}

TEST_F(Session, WithoutFilesEveryHookDoesNothing) {
    std::string error;
    ASSERT_TRUE(session_open("", "", false, &error));
    EXPECT_FALSE(session_active());
    fake_sys_recording = true;
    write("HI ");
    session_draw_phrase();
    EXPECT_TRUE(fake_sys_calls_of(draw_kind::text_small).empty());
    EXPECT_STREQ(edit_get_sentence_buf(), " HI ");
    EXPECT_EQ(session_phrase(), nullptr);
    EXPECT_FALSE(session_done());
}

TEST_F(Session, LogAloneRecordsUpdatesWithoutPhraseRows) {
    std::string error;
    ASSERT_TRUE(session_open("", log.c_str(), false, &error)) << error;
    write("A ");
    fake_sys_recording = true;
    session_draw_phrase();
    EXPECT_TRUE(fake_sys_calls_of(draw_kind::text_small).empty());
    session_close(stderr); // no phrases: no table, no session row
    auto lines = read_lines(log);
    ASSERT_EQ(lines.size(), 5u);
    for (size_t k = 1; k < lines.size(); k++) {
        auto row = fields(lines[k]);
        EXPECT_EQ(row[0], "tick");
        EXPECT_EQ(row[12], "");
    }
    EXPECT_EQ(fields(lines[2])[11], "A");
}

TEST_F(Session, ReportTableListsEveryPhraseAndTheTotal) {
    write_file(phrases, "hi\n");
    std::string error;
    ASSERT_TRUE(session_open(phrases.c_str(), "", false, &error)) << error;
    write("HI ");
    char *text = nullptr;
    size_t size = 0;
    FILE *report = open_memstream(&text, &size);
    session_close(report);
    std::fclose(report);
    std::string table(text);
    std::free(text);
    EXPECT_NE(table.find("wpm"), std::string::npos) << table;
    EXPECT_NE(table.find("\n     1    4.80  0.0000           2.000          0    2.500  HI\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\n   all    4.80"), std::string::npos) << table;
}

} // namespace
