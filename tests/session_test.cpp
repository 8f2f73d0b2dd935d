#include "base/sha256.h"
#include "base/version.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/take_word.h"
#include "interface/texts.h"
#include "interface/word_stage.h"
#include "lattice/hexutils.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "program/options.h"
#include "study/metrics.h"
#include "study/session.h"
#include "study/session_log.h"
#include "study/session_output.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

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

// The fields of a CSV line; a quoted field may hold commas and doubled quotes.
std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t k = 0; k < line.size(); k++) {
        char c = line[k];
        if (quoted && c == '"' && k + 1 < line.size() && line[k + 1] == '"')
            out.back() += line[++k];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// A file of the log as a reader that skips '#' lines sees it: the header block's values, the
// column names and the rows, each row a map from column name to field.
struct log_table {
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<std::string> columns;
    std::vector<std::map<std::string, std::string>> rows;
    bool well_formed = true; // every row has as many fields as there are columns
};

log_table read_table(const std::string &path) {
    log_table table;
    for (const std::string &line : read_lines(path)) {
        if (line.rfind("# ", 0) == 0) {
            size_t colon = line.find(':');
            std::string value = line.substr(colon + 1);
            table.header.push_back(
                {line.substr(2, colon - 2), value.empty() ? "" : value.substr(1)});
        } else if (table.columns.empty()) {
            table.columns = fields(line);
        } else {
            std::vector<std::string> row = fields(line);
            table.well_formed = table.well_formed && row.size() == table.columns.size();
            std::map<std::string, std::string> named;
            for (size_t k = 0; k < row.size() && k < table.columns.size(); k++)
                named[table.columns[k]] = row[k];
            table.rows.push_back(named);
        }
    }
    return table;
}

// text against a pattern of the same length: 'd' a digit, '+' a sign, anything else itself.
bool matches(const std::string &text, const std::string &pattern) {
    if (text.size() != pattern.size())
        return false;
    for (size_t k = 0; k < text.size(); k++) {
        char p = pattern[k], c = text[k];
        bool ok = p == 'd'   ? std::isdigit((unsigned char)c)
                  : p == '+' ? c == '+' || c == '-'
                             : c == p;
        if (!ok)
            return false;
    }
    return true;
}

class Session : public ::testing::Test {
  protected:
    std::string dir, phrases, log, phrase_log;
    session_settings settings;

    void SetUp() override {
        char pattern[] = "/tmp/session_test_XXXXXX";
        dir = mkdtemp(pattern);
        phrases = dir + "/phrases.txt";
        log = dir + "/session.csv";
        phrase_log = dir + "/session.phrases.csv";
        reset_interface_state();
        fake_sys_recording = false;
        fake_now = 1000.0;
        session_use_clock(fake_clock);
        session_output_reset_failure();
    }
    void TearDown() override {
        session_close(nullptr);
        session_use_clock(nullptr);
        std::system(("rm -rf " + dir).c_str());
    }

    void write_file(const std::string &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    bool open(const std::string &phrase_file, const std::string &log_file, std::string *error,
              bool force = false) {
        settings.phrases_file = phrase_file;
        settings.log_file = log_file;
        settings.force = force;
        return session_open(&settings, error);
    }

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
        tick_record tick = hex_tick_record();
        session_after_update(&tick);
    }
    // The two moves of the slot of kind (and character c) in a table (symbols 0 or 1).
    void moves_in_table(int symbols, symbol_kind kind, char c) {
        int group = 0, slot = 0;
        ASSERT_TRUE(table_moves(symbols, kind, c, &group, &slot)) << kind << " " << c;
        move(group);
        move(slot);
    }
    // From the letters into the symbol table: the group QX <-, [MORE], [?123].
    void open_symbols() {
        move(MORE_GROUP);
        move(MORE_MOVE);
        move(more_move_of(SYMBOL_SYMBOLS));
    }
    // Writes text: letters, ' ' for a space and '<' for a backspace, two moves each.
    void write(const std::string &text) {
        for (char c : text) {
            char label = c == ' ' ? '_' : c;
            int found = 0;
            for (int g = 0; g < 6 && !found; g++)
                for (int d = 0; d < 6 && !found; d++)
                    if (letter_names[g][d][0] == label) {
                        move(g + 1);
                        move(d + 1);
                        found = 1;
                    }
            ASSERT_TRUE(found) << c;
        }
    }
};

TEST_F(Session, PhrasesAdvanceWithEmptyBuffersAndEndInTheDoneState) {
    write_file(phrases, "hi\n\n  yo  \n");
    std::string error;
    ASSERT_TRUE(open(phrases, "", &error)) << error;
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

TEST_F(Session, TheLongestPhraseAcceptedCanBeWrittenAndFinished) {
    // 14 words of 72 letters: 1021 characters, the most the reader accepts.
    std::string phrase;
    for (int k = 0; k < 14; k++)
        phrase += (k ? " " : "") + std::string(72, 'E');
    write_file(phrases, phrase + "\nok\n");
    std::string error;
    ASSERT_TRUE(open(phrases, "", &error)) << error;
    write(phrase + " ");
    EXPECT_EQ(session_finished_count(), 1);
    EXPECT_STREQ(session_phrase(), "ok");
}

TEST_F(Session, DrawsTheCurrentPhraseAboveTheSentence) {
    write_file(phrases, "see you soon\n");
    std::string error;
    ASSERT_TRUE(open(phrases, "", &error)) << error;
    fake_sys_recording = true;
    session_draw_phrase();
    auto texts = fake_sys_calls_of(draw_kind::text_small);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, " SEE YOU SOON");
    EXPECT_LT(texts[0].y1, 20); // the sentence is anchored at y 20
    EXPECT_NE(texts[0].r * 65536 + texts[0].g * 256 + texts[0].b, 255 * 65536 + 255 * 256);
}

// At a text size the phrase is drawn at that height, wrapped, with the sentence's first line
// below its last; however large the text, the two stay within the top third of the window,
// drawn smaller when they would not fit there or would leave no room below them for the label
// straight up (the fake's font is as wide as it is high).
TEST_F(Session, AtATextSizeThePhraseStandsAboveTheSentenceWithinTheWindow) {
    write_file(phrases, "see you soon and then some more words\n");
    std::string error;
    ASSERT_TRUE(open(phrases, "", &error)) << error;
    edit_add_string("HI");
    edit_space();
    for (int size : {16, 120}) {
        text_size = size;
        fake_sys_calls.clear();
        fake_sys_recording = true;
        session_draw_phrase();
        const size_t phrase_lines = fake_sys_calls_of(draw_kind::text).size();
        draw_sentence();
        auto lines = fake_sys_calls_of(draw_kind::text);
        ASSERT_GT(lines.size(), phrase_lines) << size;
        EXPECT_GE(lines[0].top, 0) << size;
        EXPECT_LE(lines.back().bottom, 600 / 3) << size;
        for (const draw_call &line : lines)
            EXPECT_LE(line.right, 800) << line.text;
        // At 16 pixels as asked, at 120 smaller.
        EXPECT_EQ(lines[0].x2 == size, size == 16) << lines[0].x2;
        const draw_call &last_phrase = lines[phrase_lines - 1], &sentence = lines[phrase_lines];
        EXPECT_EQ(sentence.text, "HI");
        EXPECT_GE(sentence.top, last_phrase.top + last_phrase.x2) << size;
    }
    text_size = 0;
}

TEST_F(Session, BothFilesOpenWithTheHeaderBlockOfTheSettings) {
    write_file(phrases, "hi\nok\nyo\n");
    std::string model = dir + "/model.mc";
    write_file(model, "not really a model");
    settings.participant = "P07";
    settings.condition = "pull on";
    settings.session_number = 3;
    settings.speed = 1.5;
    settings.model_file = model;
    settings.learn_file = dir + "/me.mc";
    settings.shuffle = true;
    settings.shuffle_seed = 42;
    settings.count = 2;
    settings.recorded = {{"text_size", "24"}, {"rest_zone", "yes"}};
    std::string error;
    ASSERT_TRUE(open(phrases, log, &error)) << error;
    session_close(nullptr);

    log_table updates = read_table(log), rows = read_table(phrase_log);
    EXPECT_EQ(updates.header, rows.header);
    std::vector<std::string> keys;
    for (auto &[key, value] : updates.header)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "participant", "condition", "session",   "started",  "version",
                        "speed",       "pull",      "dead_zone", "pull_law", "backspace_prior",
                        "take_word",   "text_size", "rest_zone", "model",    "model_sha256",
                        "learn",       "window",    "phrases",   "shuffle",  "count"}));
    std::map<std::string, std::string> value(updates.header.begin(), updates.header.end());
    EXPECT_EQ(value["participant"], "P07");
    EXPECT_EQ(value["condition"], "pull on");
    EXPECT_EQ(value["session"], "3");
    EXPECT_TRUE(matches(value["started"], "dddd-dd-ddTdd:dd:dd+dd:dd")) << value["started"];
    EXPECT_EQ(value["version"], HEXWRITE_VERSION);
    EXPECT_EQ(value["speed"], "1.5");
    EXPECT_EQ(value["text_size"], "24");
    EXPECT_EQ(value["model"], model);
    EXPECT_EQ(value["model_sha256"], sha256_hex("not really a model", 18));
    EXPECT_EQ(value["learn"], dir + "/me.mc"); // not there yet: as given
    EXPECT_EQ(value["window"], "800x600");
    EXPECT_EQ(value["phrases"], phrases);
    EXPECT_EQ(value["shuffle"], "42");
    EXPECT_EQ(value["count"], "2");

    EXPECT_EQ(updates.columns, (std::vector<std::string>{
                                   "time_ms", "tick", "pointer_x", "pointer_y", "mx", "my",
                                   "hex_column", "hex_row", "select_state", "click_prob", "symbol",
                                   "phrase", "word_stage", "offered", "taken", "setting"}));
    EXPECT_EQ(rows.columns.size(), 25u);
    EXPECT_EQ(rows.columns.front(), "phrase");
    EXPECT_EQ(rows.columns[21], "fixes"); // where older logs end
    EXPECT_EQ(rows.columns.back(), "wpm_mean");
}

// What the command line sets reaches the header, one line per setting.
TEST_F(Session, TheHeaderRecordsTheInterfacesSettings) {
    struct {
        std::vector<const char *> words;
        std::map<std::string, std::string> lines;
    } cases[] = {
        {{},
         {{"text_size", "auto"},
          {"rest_zone", "no"},
          {"type", "no"},
          {"quit_symbol", "no"},
          {"sound", "no"},
          {"word_stage", "5"}}},
        {{"--text-size", "0"}, {{"text_size", "0"}}},
        {{"--text-size", "24", "--rest-zone", "--quit-symbol", "--sound", "--word-stage=2"},
         {{"text_size", "24"},
          {"rest_zone", "yes"},
          {"quit_symbol", "yes"},
          {"sound", "yes"},
          {"word_stage", "2"}}},
        // Typing turns the ending symbol on.
        {{"--type"}, {{"type", "yes"}, {"quit_symbol", "yes"}}},
    };
    for (auto &c : cases) {
        std::vector<char *> argv = {(char *)"hex", (char *)"--log", (char *)log.c_str(),
                                    (char *)"--force"};
        for (const char *word : c.words)
            argv.push_back((char *)word);
        hex_options options;
        std::string error;
        ASSERT_TRUE(parse_options((int)argv.size(), argv.data(), &options, &error)) << error;
        session_settings from_options = options_session_settings(&options);
        ASSERT_TRUE(session_open(&from_options, &error)) << error;
        session_close(nullptr);
        log_table table = read_table(log);
        std::map<std::string, std::string> value(table.header.begin(), table.header.end());
        for (auto &[key, expected] : c.lines) {
            ASSERT_TRUE(value.count(key)) << key;
            EXPECT_EQ(value[key], expected) << key;
        }
    }
}

TEST_F(Session, HeaderValuesEmptyWhenNotGivenAndTheStartInLocalTimeWithItsOffset) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(session_log_timestamp(0), "1970-01-01T00:00:00+00:00");
    setenv("TZ", "XST-05:30", 1);
    tzset();
    EXPECT_EQ(session_log_timestamp(0), "1970-01-01T05:30:00+05:30");
    unsetenv("TZ");
    tzset();

    std::string error;
    ASSERT_TRUE(open("", log, &error)) << error;
    session_close(nullptr);
    auto lines = read_lines(log);
    for (const char *empty :
         {"# participant:", "# condition:", "# learn:", "# phrases:", "# shuffle:", "# count:"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), empty), lines.end()) << empty;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "# session: 1"), lines.end());
}

TEST_F(Session, UpdateRowsAndPhraseRowsWithTheirMetrics) {
    write_file(phrases, "hi\nok\nyes\n");
    std::string error;
    ASSERT_TRUE(open(phrases, log, &error)) << error;

    // Six moves, 500 ms apart: the first crossing at 500 ms, H entered at 1000, I at 2000, the
    // finishing space at 3000. S runs from the entry of H to that of I: 1 s.
    write("HI ");
    write("OX<K ");
    write("YE"); // left unfinished
    tick_record idle = {123, 45, mx, my, cur_hex_x, cur_hex_y, 0, 0.25, false, ""};
    fake_now += 10.0;
    session_after_update(&idle); // an update without a crossing
    session_close(nullptr);

    log_table updates = read_table(log);
    ASSERT_TRUE(updates.well_formed);
    std::string symbols;
    for (auto &row : updates.rows)
        symbols += row["symbol"].empty() ? "." : row["symbol"];
    EXPECT_EQ(symbols, ".H.I._.O.X.<-.K._.Y.E.");
    ASSERT_EQ(updates.rows.size(), 21u);
    for (size_t k = 0; k < updates.rows.size(); k++)
        EXPECT_EQ(updates.rows[k]["tick"], std::to_string(k + 1));
    EXPECT_EQ(updates.rows[0]["time_ms"], "500");
    EXPECT_EQ(updates.rows[5]["phrase"], "1"); // the finishing row still belongs to phrase 1
    EXPECT_EQ(updates.rows[6]["phrase"], "2");
    auto &last = updates.rows.back();
    EXPECT_EQ(last["time_ms"], "10010");
    EXPECT_EQ(last["pointer_x"], "123");
    EXPECT_EQ(last["pointer_y"], "45");
    EXPECT_EQ(last["mx"], std::to_string(mx));
    EXPECT_EQ(last["my"], std::to_string(my));
    EXPECT_EQ(last["hex_column"], std::to_string(cur_hex_x));
    EXPECT_EQ(last["hex_row"], std::to_string(cur_hex_y));
    EXPECT_EQ(last["select_state"], "0");
    EXPECT_EQ(last["click_prob"], "0.2500");
    EXPECT_EQ(last["phrase"], "3");

    log_table table = read_table(phrase_log);
    ASSERT_TRUE(table.well_formed);
    ASSERT_EQ(table.rows.size(), 4u);
    auto &first = table.rows[0];
    EXPECT_EQ(first["phrase"], "1");
    EXPECT_EQ(first["status"], "finished");
    EXPECT_EQ(first["target"], "hi");
    EXPECT_EQ(first["transcribed"], "HI");
    EXPECT_EQ(first["input_stream"], "HI"); // the finishing space is left out
    EXPECT_EQ(first["start_ms"], "500");
    EXPECT_EQ(first["end_ms"], "3000");
    EXPECT_EQ(first["first_entry_ms"], "1000");
    EXPECT_EQ(first["last_entry_ms"], "2000");
    EXPECT_EQ(first["seconds"], "1.000");
    EXPECT_EQ(first["characters"], "2");
    EXPECT_EQ(first["wpm"], "12.00"); // (2 - 1) / 1 s * 60 / 5
    EXPECT_EQ(first["wpm_mean"], "12.00");
    EXPECT_EQ(first["msd_error_rate"], "0.0000");
    EXPECT_EQ(first["kspc"], "1.0000");
    EXPECT_EQ(first["crossings"], "6");
    EXPECT_EQ(first["crossings_per_character"], "2.000");
    EXPECT_EQ(first["backspaces"], "0");

    auto &second = table.rows[1];
    EXPECT_EQ(second["status"], "finished");
    EXPECT_EQ(second["transcribed"], "OK");
    EXPECT_EQ(second["input_stream"], "OX<K");
    EXPECT_EQ(second["seconds"], "3.000"); // from O at 4000 ms to K at 7000 ms
    EXPECT_EQ(second["wpm"], "4.00");
    EXPECT_EQ(second["correct"], "2");
    EXPECT_EQ(second["incorrect_not_fixed"], "0");
    EXPECT_EQ(second["incorrect_fixed"], "1");
    EXPECT_EQ(second["fixes"], "1");
    EXPECT_EQ(second["backspaces"], "1");
    EXPECT_EQ(second["corrected_error_rate"], "0.3333");
    EXPECT_EQ(second["total_error_rate"], "0.3333");
    EXPECT_EQ(second["kspc"], "2.0000");
    EXPECT_EQ(second["crossings_per_character"], "3.333"); // ten crossings, two letters, a space

    auto &unfinished = table.rows[2];
    EXPECT_EQ(unfinished["phrase"], "3");
    EXPECT_EQ(unfinished["status"], "unfinished");
    EXPECT_EQ(unfinished["target"], "yes");
    EXPECT_EQ(unfinished["transcribed"], "YE");
    EXPECT_EQ(unfinished["input_stream"], "YE");
    EXPECT_EQ(unfinished["start_ms"], "8500");
    EXPECT_EQ(unfinished["end_ms"], "10010");  // the last update
    EXPECT_EQ(unfinished["seconds"], "1.000"); // from Y to E
    EXPECT_EQ(unfinished["uncorrected_error_rate"], "0.3333");
    EXPECT_EQ(unfinished["crossings_per_character"], "2.000");

    // The totals are over the finished phrases only.
    auto &totals = table.rows[3];
    EXPECT_EQ(totals["phrase"], "0");
    EXPECT_EQ(totals["status"], "session");
    EXPECT_EQ(totals["target"], "");
    EXPECT_EQ(totals["start_ms"], "500");
    EXPECT_EQ(totals["end_ms"], "8000");
    EXPECT_EQ(totals["first_entry_ms"], "1000");
    EXPECT_EQ(totals["last_entry_ms"], "7000");
    EXPECT_EQ(totals["seconds"], "4.000");
    EXPECT_EQ(totals["characters"], "4");
    // Both session speeds: the rate of the sums, 2 timed characters over 4 s, and the mean of
    // the phrases' 12 and 4 wpm.
    EXPECT_EQ(totals["wpm"], "6.00");
    EXPECT_EQ(totals["wpm_mean"], "8.00");
    EXPECT_EQ(totals["incorrect_fixed"], "1");
    EXPECT_EQ(totals["corrected_error_rate"], "0.2000");
    EXPECT_EQ(totals["kspc"], "1.5000");
    EXPECT_EQ(totals["backspaces"], "1");
}

TEST_F(Session, APhraseNotBegunGetsNoRowAndTheSessionRowCountsNone) {
    write_file(phrases, "hi\n");
    std::string error;
    ASSERT_TRUE(open(phrases, log, &error)) << error;
    session_close(nullptr);
    log_table table = read_table(phrase_log);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0]["status"], "session");
    EXPECT_EQ(table.rows[0]["characters"], "0");
    EXPECT_EQ(table.rows[0]["start_ms"], "0");
    EXPECT_TRUE(read_table(log).rows.empty());
}

TEST_F(Session, ThePhraseFileSitsBesideTheLog) {
    struct {
        const char *log, *rows;
    } cases[] = {{"session.csv", "session.phrases.csv"},
                 {"/a/b.csv", "/a/b.phrases.csv"},
                 {"log.txt", "log.txt.phrases.csv"},
                 {".csv", ".csv.phrases.csv"},
                 {"data", "data.phrases.csv"}};
    for (auto &c : cases)
        EXPECT_EQ(session_log_phrases_path(c.log), c.rows);
}

TEST_F(Session, LogNeverReplacesAFileUnlessForced) {
    for (const std::string &existing : {log, phrase_log}) {
        std::system(("rm -f " + log + " " + phrase_log).c_str());
        write_file(existing, "earlier session\n");
        std::string error;
        EXPECT_FALSE(open("", log, &error));
        EXPECT_NE(error.find("exists"), std::string::npos) << error;
        EXPECT_NE(error.find(existing), std::string::npos) << error;
        EXPECT_FALSE(session_active());
        EXPECT_EQ(read_lines(existing), std::vector<std::string>{"earlier session"});
        // The other file is not left behind.
        EXPECT_FALSE(std::ifstream(existing == log ? phrase_log : log).good());

        ASSERT_TRUE(open("", log, &error, true)) << error;
        session_close(nullptr);
        EXPECT_EQ(read_table(existing).columns.front(), existing == log ? "time_ms" : "phrase");
    }
}

TEST_F(Session, UnusablePhraseFilesAreRefusedBeforeTheLogIsCreated) {
    struct {
        const char *content; // null: no file
        const char *reason;
    } cases[] = {
        {nullptr, "No such file or directory"},
        {" \n\n\t\n", "holds no phrase"},
        {"fine\nroom #2\n", ":2: a phrase holds only letters, digits, spaces and the marks"}};
    for (auto &c : cases) {
        if (c.content)
            write_file(phrases, c.content);
        std::string error;
        EXPECT_FALSE(open(phrases, log, &error));
        EXPECT_NE(error.find(phrases), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(std::ifstream(log).good());
        EXPECT_FALSE(std::ifstream(phrase_log).good());
    }
    write_file(phrases, "a\nb\n");
    settings.count = 3;
    std::string error;
    EXPECT_FALSE(open(phrases, log, &error));
    EXPECT_NE(error.find("--count 3"), std::string::npos) << error;
}

TEST_F(Session, ShuffleAndCountChooseThePhrases) {
    write_file(phrases, "a\nb\nc\nd\ne\nf\n");
    settings.shuffle = true;
    settings.shuffle_seed = 7;
    settings.count = 2;
    std::string error;
    ASSERT_TRUE(open(phrases, "", &error)) << error;
    EXPECT_STREQ(session_phrase(), "a");
    write("A ");
    EXPECT_STREQ(session_phrase(), "f");
    write("F ");
    EXPECT_TRUE(session_done());
}

TEST_F(Session, AFailedWriteIsReportedOnceAndTheSessionGoesOn) {
    // Each file in turn on a device that is always full.
    for (const std::string &full : {log, phrase_log}) {
        std::system(("rm -f " + log + " " + phrase_log).c_str());
        ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
        session_output_reset_failure();
        write_file(phrases, "hi\nok\n");
        std::string error;
        ASSERT_TRUE(open(phrases, log, &error, true)) << error;
        testing::internal::CaptureStderr();
        write("HI ");
        write("OK ");
        session_close(nullptr);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(session_failed());
        EXPECT_EQ(said, "hex: cannot write the log file '" + full +
                            "': No space left on device; it is not written from here on, the "
                            "session goes on\n");
        EXPECT_EQ(session_finished_count(), 0); // closed: the copy task went through, though
        std::string other = full == log ? phrase_log : log;
        log_table kept = read_table(other);
        EXPECT_TRUE(kept.well_formed);
        EXPECT_EQ(kept.rows.size(), full == log ? 3u : 12u) << other;
    }
}

// A disk that fills in the middle of a row, played by the file size limit: the write is cut
// short at a byte the test chooses. The file ends with the last whole row all the same.
TEST_F(Session, ARowThatCannotBeWrittenWholeIsCutBack) {
    write_file(phrases, "hi\n");
    std::string error;
    ASSERT_TRUE(open(phrases, log, &error)) << error;
    write("H");
    struct stat before;
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = (rlim_t)before.st_size + 20; // part of the next row fits
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStderr();
    write("I");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot write the log file '" + log + "': File too large"),
              std::string::npos)
        << said;
    session_close(nullptr);
    std::ifstream in(log, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.size(), (size_t)before.st_size);
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.back(), '\n');
    EXPECT_EQ(read_table(log).rows.size(), 2u);
}

// Every selection of a phrase is in its input stream, the take that finishes it too, and S runs
// from the first selection's entry to the last's.
TEST_F(Session, TheInputStreamHoldsEverySelection) {
    write_file(phrases, "the cat\nhi\n");
    // A model whose word stage offers "cat" first after "ca".
    uniq_id = 1;
    ptrie_node *model = ptrie_create(PTRIE_ALPHABET);
    ptrie_insert_count(model, "cat", 5);
    ptrie_insert_count(model, "car", 3);
    ptrie_normalize(model);
    ptrie_node *saved_root = lmodel_root;
    lmodel_root = model;
    word_stage_size = 5;
    forget_word_candidates();
    std::string error;
    ASSERT_TRUE(open(phrases, log, &error)) << error;
    write("THE CA"); // T entered at 1000 ms, A at 6000 ms
    move(WORD_STAGE_GROUP);
    move(WORD_STAGE_MOVE);
    ASSERT_STREQ(word_stage_offered(), "cat car");
    move(word_stage_move_of(0)); // at 7500 ms: "T" and the space that finishes the phrase
    lmodel_root = saved_root;
    prune_sub_tree(model);
    ASSERT_STREQ(session_phrase(), "hi");
    // A space before the first word stays in the text: not fixed, and never erased.
    write(" HI ");
    session_close(nullptr);

    log_table table = read_table(phrase_log);
    ASSERT_EQ(table.rows.size(), 3u);
    struct {
        const char *column, *taken, *spaced;
    } expected[] = {
        {"transcribed", "THE CAT", " HI"},
        {"input_stream", "THE_CA*", "_HI"},
        {"first_entry_ms", "1000", "8500"},
        {"last_entry_ms", "7500", "10500"},
        {"seconds", "6.500", "2.000"},
        {"characters", "7", "3"},
        {"kspc", "1.0000", "1.0000"},
        {"correct", "7", "2"},
        {"incorrect_not_fixed", "0", "1"},
        {"incorrect_fixed", "0", "0"},
        {"corrected_error_rate", "0.0000", "0.0000"},
    };
    for (auto &e : expected) {
        EXPECT_EQ(table.rows[0][e.column], e.taken) << e.column;
        EXPECT_EQ(table.rows[1][e.column], e.spaced) << e.column;
    }
}

// The symbol table and Enter in the copy task, as the program sets the letters: the phrase's
// case and marks kept, its capitals matched by either case, the commands in the input stream,
// Enter finishing a phrase as the space does and counted as a character within one.
TEST_F(Session, MarksDigitsAndEnterInTheCopyTask) {
    write_file(phrases, "hi, you?\nok 2\n");
    more_stage_on = 1;
    text_case = TEXT_CASE_SENTENCE;
    auto_capitals_on = 1;
    std::string error;
    ASSERT_TRUE(open(phrases, log, &error)) << error;
    fake_sys_recording = true;
    session_draw_phrase();
    EXPECT_EQ(fake_sys_calls_of(draw_kind::text_small).at(0).text, " hi, you?"); // as written
    fake_sys_recording = false;
    // "Hi", [MORE] [?123] ",", the table's space, "you", the table again and "?", [abc], and
    // [MORE] [ENTER], which finishes the phrase.
    write("HI");
    open_symbols();
    moves_in_table(1, SYMBOL_MARK, ',');
    moves_in_table(1, SYMBOL_SPACE, 0);
    write("YOU");
    open_symbols();
    moves_in_table(1, SYMBOL_MARK, '?');
    moves_in_table(1, SYMBOL_LETTERS, 0);
    move(MORE_GROUP);
    move(MORE_MOVE);
    move(more_move_of(SYMBOL_ENTER));
    ASSERT_STREQ(session_phrase(), "ok 2");
    // "Ok", Enter within the phrase, "2" from the table, and its space, which finishes it.
    write("OK");
    move(MORE_GROUP);
    move(MORE_MOVE);
    move(more_move_of(SYMBOL_ENTER));
    open_symbols();
    moves_in_table(1, SYMBOL_MARK, '2');
    moves_in_table(1, SYMBOL_SPACE, 0);
    EXPECT_TRUE(session_done());
    session_close(nullptr);

    log_table table = read_table(phrase_log);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_TRUE(table.well_formed && read_table(log).well_formed); // the quoted marks
    struct {
        const char *column, *first, *second;
    } expected[] = {
        {"target", "hi, you?", "ok 2"},
        {"transcribed", "Hi, you?", "Ok|2"},
        {"input_stream", "Hi{,_you{?}", "Ok|{2"},
        {"characters", "8", "4"},
        {"kspc", "1.3750", "1.2500"},
        {"correct", "8", "3"},
        {"incorrect_not_fixed", "0", "1"}, // the line end where the phrase has a space
        {"incorrect_fixed", "0", "0"},
    };
    for (auto &e : expected) {
        EXPECT_EQ(table.rows[0][e.column], e.first) << e.column;
        EXPECT_EQ(table.rows[1][e.column], e.second) << e.column;
    }
    std::string symbols;
    for (auto &row : read_table(log).rows)
        symbols += row["symbol"].empty() ? "" : row["symbol"] + " ";
    EXPECT_EQ(symbols, "H i [?123] , _ y o u [?123] ? [abc] [ENTER] O k [ENTER] [?123] 2 _ ");
}

TEST_F(Session, ASessionWithoutFailureLeavesTheStatusAlone) {
    std::string error;
    ASSERT_TRUE(open("", log, &error)) << error;
    write("A ");
    session_close(nullptr);
    EXPECT_FALSE(session_failed());
}

TEST_F(Session, ControlCharactersNeverBreakARow) {
    session_phrase_row row{};
    row.phrase = 1;
    row.status = "finished";
    row.target = std::string("a\0b\nc,\"d\"\r", 10);
    row.transcribed = "x\ty";
    row.input_stream = "A <B";
    std::string text = session_log_phrase_row(&row);
    ASSERT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.find('\0'), std::string::npos);
    auto parts = fields(text.substr(0, text.size() - 1));
    ASSERT_EQ(parts.size(), 25u) << text;
    EXPECT_EQ(parts[2], "a?b?c,\"d\"?");
    EXPECT_EQ(parts[3], "x?y");
    EXPECT_EQ(parts[4], "A_<B");

    session_header header{};
    header.participant = "two\nlines";
    EXPECT_NE(session_log_header(&header).find("# participant: two?lines\n"), std::string::npos);
}

TEST_F(Session, WithoutFilesEveryHookDoesNothing) {
    std::string error;
    ASSERT_TRUE(open("", "", &error));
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
    ASSERT_TRUE(open("", log, &error)) << error;
    write("A ");
    fake_sys_recording = true;
    session_draw_phrase();
    EXPECT_TRUE(fake_sys_calls_of(draw_kind::text_small).empty());
    session_close(stderr); // no phrases: no table, no session row
    log_table updates = read_table(log);
    ASSERT_EQ(updates.rows.size(), 4u);
    for (auto &row : updates.rows)
        EXPECT_EQ(row["phrase"], "0"); // no phrase: never an empty number
    EXPECT_EQ(updates.rows[1]["symbol"], "A");
    log_table rows = read_table(phrase_log);
    EXPECT_EQ(rows.columns.size(), 25u);
    EXPECT_TRUE(rows.rows.empty());
}

TEST_F(Session, ReportTableListsEveryPhraseAndTheTotal) {
    write_file(phrases, "hi\nyes\n");
    std::string error;
    ASSERT_TRUE(open(phrases, "", &error)) << error;
    write("HI ");
    write("YW<");
    char *text = nullptr;
    size_t size = 0;
    FILE *report = open_memstream(&text, &size);
    session_close(report);
    std::fclose(report);
    std::string table(text);
    std::free(text);
    EXPECT_NE(table.find("wpm"), std::string::npos) << table;
    EXPECT_NE(table.find("\n     1   12.00  0.0000  0.0000  0.0000  0.0000  1.000           2.000 "
                         "         0    1.000  HI\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\n     2 "), std::string::npos) << table;
    EXPECT_NE(table.find("  Y (unfinished)\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\n   all   12.00"), std::string::npos) << table;
}

} // namespace
