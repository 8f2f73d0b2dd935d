// The simulated writer: its move table against the real selection machine, its recovery rule,
// whole phrases through the real loop, its reaction time, and the effect of switching the
// model's pull off.
#include "headless_sys.h"
#include "writer.h"

#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/take_word.h"
#include "interface/word_stage.h"
#include "lattice/hexutils.h"
#include "motion/dynamics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lattice step from an even row for a direction code.
void step_of(int code, int *dx, int *dy) {
    *dx = ne_x[code - 1];
    *dy = ne_y[code - 1];
}

void make_moves(const symbol_moves &moves) {
    int dx, dy;
    step_of(moves.group, &dx, &dy);
    state_changed(dx, dy);
    step_of(moves.letter, &dx, &dy);
    state_changed(dx, dy);
}

// The interface's own defaults here: every letter a capital, as the labels write them.
TEST(WriterMoves, EverySymbolIsWrittenByItsTwoMoves) {
    select_state = 0;
    for (char c = 'a'; c <= 'z'; c++) {
        edit_init();
        symbol_moves moves;
        ASSERT_TRUE(symbol_moves_for(c, &moves)) << c;
        make_moves(moves);
        const char capital = (char)std::toupper(c);
        EXPECT_EQ(written_text(), std::string(1, capital)) << c;
        EXPECT_EQ(select_state, 0);
        ASSERT_TRUE(symbol_moves_for(capital, &moves));
        make_moves(moves);
        EXPECT_EQ(written_text(), std::string(2, capital));
    }
    edit_init();
    edit_add_string("AB");
    symbol_moves space, backspace;
    ASSERT_TRUE(symbol_moves_for(' ', &space));
    ASSERT_TRUE(symbol_moves_for(WRITER_BACKSPACE, &backspace));
    make_moves(space);
    EXPECT_EQ(written_text(), "AB ");
    make_moves(backspace);
    make_moves(backspace);
    EXPECT_EQ(written_text(), "A");
    symbol_moves none;
    EXPECT_FALSE(symbol_moves_for('1', &none));
    EXPECT_FALSE(symbol_moves_for('_', &none));
}

writer_view view_of(const std::string &written, int select_state) {
    writer_view seen;
    seen.written = written;
    seen.select_state = select_state;
    return seen;
}

TEST(WriterMoves, NextMoveWritesOnOrRecovers) {
    struct next_case {
        const char *phrase, *written;
        int select_state, code;
    } cases[] = {
        {"the", "", 0, 2},     // group of T
        {"the", "", 2, 3},     // T itself
        {"the", "", 1, 4},     // wrong group: straight back
        {"the", "t", 0, 3},    // group of H
        {"to be", "to", 2, 6}, // the space
        {"the", "tx", 0, 5},   // wrong letter: backspace group
        {"the", "tx", 5, 5},   // backspace itself
        {"the", "tx", 3, 6},   // wrong letter and wrong group: back first
        {"the", "thex", 0, 5}, // one character too many
        {"the", "the ", 0, 0}, // its space after it, as a take leaves it: written
        {"the", "the", 0, 0},  // done
        {"the", "the", 4, 0},  // done, whatever group is left
    };
    for (const next_case &c : cases)
        EXPECT_EQ(next_move(c.phrase, view_of(c.written, c.select_state)), c.code)
            << "'" << c.phrase << "' after '" << c.written << "' in group " << c.select_state;
    // The way back out of an unwanted group writes nothing, from every group.
    for (int group = 1; group <= 6; group++) {
        int code = next_move(group == 1 ? "t" : "e", view_of("", group));
        EXPECT_STREQ(letter_names[group - 1][code - 1], "") << group;
    }
}

TEST(WriterMoves, PhrasesAreNormalised) {
    struct phrase_case {
        const char *line, *phrase;
        bool ok;
    } cases[] = {
        {"  See  you\tLater \r", "See you Later", true},
        {"", "", true},
        {"it's late, call 911!", "it's late, call 911!", true},
        {"Dear Bob, \\n  Thanks.\\nA", "Dear Bob,\nThanks.\nA", true}, // Enter, no space by it
        {"room #3", "", false},
        {"a_b", "", false},
    };
    for (const phrase_case &c : cases) {
        std::string phrase, error;
        EXPECT_EQ(normalize_phrase(c.line, &phrase, &error), c.ok) << c.line;
        if (c.ok)
            EXPECT_EQ(phrase, c.phrase);
        else
            EXPECT_FALSE(error.empty());
    }
}

TEST(WriterSteering, PointerStaysInTheWindowTowardsTheTarget) {
    // The plane as it stands after the first tick; the runs below start afresh in children.
    int saved_mx = mx, saved_my = my;
    screen_w = 800;
    screen_h = 600;
    half_width = 400;
    half_height = 300;
    hex_radius = 160.0;
    mx = -50;
    my = -20;
    cur_hex_x = 1;
    cur_hex_y = 0;
    for (int code = 1; code <= 6; code++) {
        int tx, ty, x, y;
        neighbour(cur_hex_x, cur_hex_y, code - 1, &tx, &ty);
        steer_pointer(code, 1.0, 0.0, &x, &y);
        EXPECT_EQ(x, tx) << code;
        EXPECT_EQ(y, ty) << code;
        steer_pointer(code, 50.0, 1.0, &x, &y);
        EXPECT_TRUE(x >= 0 && x < 800 && y >= 0 && y < 600) << code;
        EXPECT_TRUE(x == 0 || x == 799 || y == 0 || y == 599) << code;
        EXPECT_GT((x - 400) * (tx - 400) + (y - 300) * (ty - 300), 0) << code;
    }
    mx = saved_mx;
    my = saved_my;
}

// Runs body in a child process that starts the interface afresh, and returns what it wrote
// into the record, so every scenario starts from the state right after start-up.
template <class Record> Record in_fresh_process(void (*body)(Record *)) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        hex_init_state(800, 600, HEX_BUILD_DIR "/newmodel.mc");
        Record record{};
        body(&record);
        ssize_t written = write(pipe_ends[1], &record, sizeof record);
        _exit(written == (ssize_t)sizeof record ? 0 : 1);
    }
    close(pipe_ends[1]);
    Record record{};
    EXPECT_EQ(read(pipe_ends[0], &record, sizeof record), (ssize_t)sizeof record);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return record;
}

struct phrase_record {
    int ticks, crossings, wrong_crossings;
    bool exact;
    char written[64];
};

void write_short_phrase(phrase_record *record) {
    std::srand(1);
    std::mt19937 rng(1);
    phrase_result result =
        write_phrase("see you later", writer_settings(), &rng, headless_set_pointer);
    record->ticks = result.ticks;
    record->crossings = result.crossings;
    record->wrong_crossings = result.wrong_crossings;
    record->exact = result.exact;
    std::snprintf(record->written, sizeof record->written, "%s", result.written.c_str());
}

TEST(WriterRun, ShortPhraseIsWrittenExactlyWithoutNoise) {
    phrase_record record = in_fresh_process(write_short_phrase);
    EXPECT_TRUE(record.exact);
    EXPECT_STREQ(record.written, "see you later");
    EXPECT_EQ(record.wrong_crossings, 0);
    EXPECT_EQ(record.crossings, 2 * 13); // two moves a character, no detour
    EXPECT_LT(record.ticks, 60 * 100);
}

// With the program's letters (sentence case, auto-capitals, the double space) and its "more"
// stage: capitals by the shift and by the start of a sentence, marks and digits from the symbol
// table, Enter from [MORE], through the real update.
void write_marks_and_capitals(phrase_record *record) {
    std::srand(1);
    std::mt19937 rng(1);
    more_stage_on = 1;
    text_case = TEXT_CASE_SENTENCE;
    auto_capitals_on = double_space_stop_on = 1;
    phrase_result result = write_phrase("Hello, World? I have 2 cats.\nSee you at 10:30!",
                                        writer_settings(), &rng, headless_set_pointer);
    record->ticks = result.ticks;
    record->crossings = result.crossings;
    record->wrong_crossings = result.wrong_crossings;
    record->exact = result.exact;
    std::snprintf(record->written, sizeof record->written, "%s", written_text().c_str());
}

TEST(WriterRun, CapitalsMarksDigitsAndEnterAreWrittenThroughTheRealUpdate) {
    phrase_record record = in_fresh_process(write_marks_and_capitals);
    EXPECT_TRUE(record.exact);
    EXPECT_STREQ(record.written, "Hello, World? I have 2 cats.\nSee you at 10:30!");
    EXPECT_EQ(record.wrong_crossings, 0);
}

// The character next: the phrase's, or a space where two write ". " after a word, or a mark or
// Enter that takes the place of a space after a word; a backspace off track.
TEST(WriterMoves, TheNextCharacterKnowsTheDoubleSpaceAndTheMarksAfterASpace) {
    const struct {
        const char *phrase, *written;
        int double_space;
        char next;
    } cases[] = {
        {"Hi. Ok", "Hi", 1, ' '},              // the first space of the two
        {"Hi. Ok", "Hi ", 1, ' '},             // and the second
        {"Hi. Ok", "Hi", 0, '.'},              // without them, the full stop itself
        {"Hi.", "Hi ", 1, ' '},                // at the phrase's end too
        {"e.g", "e", 1, '.'},                  // not within a word
        {"Hi, ok", "Hi ", 0, ','},             // a take's space: the comma goes before it
        {"Hi\nok", "Hi ", 0, '\n'},            // and Enter takes its place
        {"Hi-ok", "Hi ", 0, WRITER_BACKSPACE}, // a hyphen does not
        {"hi ok", "Hi O", 0, 'k'},             // a capital where the phrase has a small letter
        {"Hi Ok", "hi", 0, WRITER_BACKSPACE},  // a small letter where it has a capital
        {"Hi", "Hi ", 0, 0},                   // written, with a space after it
    };
    for (const auto &c : cases) {
        double_space_stop_on = c.double_space;
        EXPECT_EQ(next_character(c.phrase, c.written), c.next)
            << "'" << c.phrase << "' after '" << c.written << "'";
    }
    double_space_stop_on = 0;
}

// The way to a slot that is not in the table that stands: [MORE] and [?123] for a mark or the
// shift, [abc] for a letter or Enter from the symbol table, the way back out of "more".
TEST(WriterMoves, TheMoreStageAndTheSymbolTableAreReachedByTheirMoves) {
    more_stage_on = 1;
    int comma_group, comma_move, letters_group, letters_move, shift_group, shift_move;
    ASSERT_TRUE(table_moves(1, SYMBOL_MARK, ',', &comma_group, &comma_move));
    ASSERT_TRUE(table_moves(1, SYMBOL_LETTERS, 0, &letters_group, &letters_move));
    ASSERT_TRUE(table_moves(1, SYMBOL_SHIFT, 0, &shift_group, &shift_move));
    const struct {
        const char *phrase, *written;
        bool symbols, more, capital;
        int select_state, code;
    } cases[] = {
        {"a,", "a", false, false, true, 0, MORE_GROUP},
        {"a,", "a", false, false, true, MORE_GROUP, MORE_MOVE},
        {"a,", "a", false, true, true, 0, more_move_of(SYMBOL_SYMBOLS)},
        {"a,", "a", true, false, true, 0, comma_group},
        {"a,", "a", true, false, true, comma_group, comma_move},
        {"a,b", "a,", true, false, true, 0, letters_group},            // back to the letters
        {"a\nb", "a", true, false, true, letters_group, letters_move}, // Enter: from the letters
        {"a\nb", "a", false, true, true, 0, more_move_of(SYMBOL_ENTER)},
        {"ab", "a", false, true, true, 0, way_back_move(MORE_MOVE)}, // a letter: out of "more"
        {"aB", "a", false, false, false, 0, MORE_GROUP},             // a capital: the shift
        {"aB", "a", true, false, false, shift_group, shift_move},
        {"a ", "a", true, false, true, 2, 6}, // the space where the letters have it
    };
    for (const auto &c : cases) {
        writer_view seen;
        seen.written = c.written;
        seen.symbol_table = c.symbols;
        seen.more_stage = c.more;
        seen.next_capital = c.capital;
        seen.select_state = c.select_state;
        EXPECT_EQ(next_move(c.phrase, seen), c.code)
            << "'" << c.phrase << "' after '" << c.written << "', table " << c.symbols << ", more "
            << c.more << ", group " << c.select_state;
    }
    more_stage_on = 0;
}

// A writer with the word stage, through the real loop and model: every word it takes costs
// three crossings (the group, the stage, the word) instead of two a letter and two for the
// space, and the phrase ends exact, its last word taken with the copy task's finishing space.
void write_with_the_stage(phrase_record *record) {
    std::srand(1);
    std::mt19937 rng(1);
    word_stage_size = 5;
    probability_forces_on = 0;
    writer_settings settings;
    settings.word_stage = true;
    phrase_result result =
        write_phrase("the people of the world", settings, &rng, headless_set_pointer);
    record->ticks = result.ticks;
    record->crossings = result.crossings;
    record->wrong_crossings = result.wrong_crossings;
    record->exact = result.exact;
    std::snprintf(record->written, sizeof record->written, "%s", result.written.c_str());
}

TEST(WriterRun, TheWordStageTakesListedWordsThroughTheRealUpdate) {
    phrase_record record = in_fresh_process(write_with_the_stage);
    EXPECT_TRUE(record.exact);
    EXPECT_STREQ(record.written, "the people of the world");
    EXPECT_EQ(record.wrong_crossings, 0);
    // "the" (twice), "of" and "world" are among the five after their first letters or none:
    // well under the 2 * 23 of typing.
    EXPECT_LT(record.crossings, 30);
}

// The writer with the stage: the stage when its word is listed (a letter still to come), the
// word's direction inside it, the way back when the word is not there.
TEST(WriterMoves, TheStageIsUsedOnlyForAListedWordWithALetterToCome) {
    writer_view seen;
    seen.candidates = {"the", "to", "that"};
    struct stage_case {
        const char *written;
        int select_state;
        int code;
    } closed[] = {
        {"", 0, WORD_STAGE_GROUP},               // "the" listed: to the group
        {"", WORD_STAGE_GROUP, WORD_STAGE_MOVE}, // then the stage
        {"the end t", 0, WORD_STAGE_GROUP},      // a later word: likewise
        {"the", 0, 2},                           // typed in full: the space
        {"tx", 0, 5},                            // off track: the backspace first
    };
    for (const stage_case &c : closed) {
        seen.written = c.written;
        seen.select_state = c.select_state;
        EXPECT_EQ(next_move_with_stage("the end the", seen), c.code) << "'" << c.written << "'";
    }
    seen.candidates = {"they"};
    seen.written = "";
    seen.select_state = 0;
    EXPECT_EQ(next_move_with_stage("the end", seen), 2) << "not listed: T typed (GRTY_)";
    // Open: the word's direction, or the way back.
    seen.word_stage = true;
    seen.offers[1] = "the";
    EXPECT_EQ(next_move_with_stage("the end", seen), 2);
    EXPECT_EQ(next_move_with_stage("then", seen), way_back_move(WORD_STAGE_MOVE));
}

struct program_run {
    std::string output; // standard output
    int status;         // exit status, -1 when it did not exit
};

// Runs a shell command line from the source folder, so that paths in the output read the same
// everywhere.
program_run run_command(const std::string &command_line) {
    std::string command = std::string("cd " HEX_SOURCE_DIR " && ") + command_line;
    program_run run{"", -1};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string run_hexsim(const std::string &arguments) {
    return run_command(HEX_BUILD_DIR "/hexsim tools/hexsim/sample_phrases.txt " + arguments).output;
}

std::string read_file(const char *path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The figures of the ceiling with the plain pull and no word stage, recorded once (a frame every
// update, as before frames were held): the oracle and a zero reaction time must reproduce them
// to the character.
TEST(WriterReaction, ZeroDelayRepeatsTheRecordedRun) {
    std::string recorded = read_file(HEX_SOURCE_DIR "/tests/hexsim/phrases_seed1.txt");
    ASSERT_NE(recorded.find("\nall "), std::string::npos);
    for (const char *extra : {"", " --reaction-ms 0", " --reaction-ms=4", " --pull-law plain",
                              " --profile oracle", " --profile sight --profile=oracle"}) {
        program_run run =
            run_command(HEX_BUILD_DIR "/hexsim data/phrases.txt --seed 1 --pull 1 --word-stage 0"
                                      " --no-context --draw-every-tick" +
                        std::string(extra));
        EXPECT_EQ(run.status, 0) << extra;
        EXPECT_EQ(run.output, recorded) << extra;
    }
}

// The total seconds and the exact count of a run's "all" row.
struct run_totals {
    double seconds = 0;
    std::string exact;
};

run_totals totals_of(const std::string &output) {
    run_totals totals;
    size_t all = output.find("\nall ");
    if (all == std::string::npos)
        return totals;
    std::istringstream row(output.substr(all + 5));
    double wpm, crossings_per_char;
    int wrong;
    row >> totals.seconds >> wpm >> crossings_per_char >> wrong >> totals.exact;
    return totals;
}

TEST(WriterReaction, DelayedWriterIsSlowerAndStillWritesThePhrases) {
    program_run ceiling = run_command(HEX_BUILD_DIR "/hexsim tools/hexsim/sample_phrases.txt");
    run_totals fastest = totals_of(ceiling.output);
    ASSERT_EQ(fastest.exact, "10/10") << ceiling.output;
    double previous = fastest.seconds;
    for (const char *reaction : {"50", "100"}) {
        program_run run = run_command(HEX_BUILD_DIR "/hexsim tools/hexsim/sample_phrases.txt "
                                                    "--reaction-ms " +
                                      std::string(reaction));
        run_totals delayed = totals_of(run.output);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(delayed.exact, "10/10") << run.output;
        EXPECT_GT(delayed.seconds, previous) << reaction;
        EXPECT_NE(run.output.find("\nreaction " + std::string(reaction) + " ms\n"),
                  std::string::npos)
            << run.output;
        previous = delayed.seconds;
    }
}

TEST(WriterProfiles, UnknownProfileAndLawAreRefused) {
    for (const char *option : {"--profile fast", "--pull-law strong", "--backspace-prior 0.9"}) {
        program_run run = run_command(HEX_BUILD_DIR "/hexsim tools/hexsim/sample_phrases.txt " +
                                      std::string(option) + " 2>/dev/null");
        EXPECT_EQ(run.status, 2) << option;
    }
}

TEST(WriterReaction, BadValuesAreRefused) {
    for (const char *value : {"-10", "2001", "fast", ""}) {
        program_run run = run_command(HEX_BUILD_DIR "/hexsim tools/hexsim/sample_phrases.txt "
                                                    "--reaction-ms '" +
                                      std::string(value) + "' 2>/dev/null");
        EXPECT_EQ(run.status, 2) << value;
    }
}

// Every tick of a delayed writer: the pointer it set, and the view of the screen before it.
constexpr int SIGHT_TICKS = 120, SIGHT_DELAY = 7;
struct sight_record {
    int pointer_x[SIGHT_TICKS], pointer_y[SIGHT_TICKS];
    int expected_x[SIGHT_TICKS], expected_y[SIGHT_TICKS];
    int crossings;
};

int last_pointer_x, last_pointer_y;
void remember_pointer(int x, int y) {
    last_pointer_x = x;
    last_pointer_y = y;
    headless_set_pointer(x, y);
}

void write_with_delay(sight_record *record) {
    std::srand(1);
    std::mt19937 rng(1);
    writer_settings settings;
    settings.reaction_ticks = SIGHT_DELAY;
    writer_sight sight;
    phrase_result result = {0, 0, 0, "", false};
    std::vector<writer_view> views;
    edit_init();
    for (int tick = 0; tick < SIGHT_TICKS; tick++) {
        views.push_back(writer_look());
        ASSERT_TRUE(write_tick("see you later", settings, &rng, remember_pointer, &result, &sight));
        record->pointer_x[tick] = last_pointer_x;
        record->pointer_y[tick] = last_pointer_y;
        // What it should have steered from: the view SIGHT_DELAY ticks before, or the first.
        const writer_view &seen = views[std::max(0, tick - SIGHT_DELAY)];
        int code = next_move("see you later", seen);
        steer_between(seen.centre_x, seen.centre_y, seen.neighbour_x[code - 1],
                      seen.neighbour_y[code - 1], settings.gain, settings.track,
                      &record->expected_x[tick], &record->expected_y[tick]);
    }
    record->crossings = result.crossings;
}

TEST(WriterReaction, SteersFromTheViewOfTheDelayBefore) {
    sight_record record = in_fresh_process(write_with_delay);
    // Long enough to cross into a group and a letter and see both.
    EXPECT_GE(record.crossings, 2);
    for (int tick = 0; tick < SIGHT_TICKS; tick++) {
        EXPECT_EQ(record.pointer_x[tick], record.expected_x[tick]) << tick;
        EXPECT_EQ(record.pointer_y[tick], record.expected_y[tick]) << tick;
    }
}

std::string run_hexsim_on(const std::string &file, const std::string &arguments) {
    return run_command(HEX_BUILD_DIR "/hexsim " + file + " " + arguments).output;
}

TEST(WriterRun, LearningSumsTheRepeatedPhrasesByWriting) {
    std::string file = testing::TempDir() + "hexsim_repeats.txt";
    std::ofstream(file) << "hello saskia\nsee you later\nhello saskia\nhello saskia\n";
    for (const char *mixture : {"", " --no-mixture"}) {
        SCOPED_TRACE(mixture);
        std::string output = run_hexsim_on(file, std::string("--learn") + mixture);
        ASSERT_NE(output.find("\nall "), std::string::npos) << output;
        for (const char *row : {"\nrep1 ", "\nrep2 ", "\nrep3 "})
            EXPECT_NE(output.find(row), std::string::npos) << row << output;
        EXPECT_EQ(output.find("\nrep4 "), std::string::npos) << output;
    }
    EXPECT_EQ(run_hexsim_on(file, "").find("\nrep"), std::string::npos);
    std::remove(file.c_str());
}

TEST(WriterRun, FixedSeedRepeatsTheFigures) {
    std::string first = run_hexsim("--seed 7 --noise 60");
    ASSERT_NE(first.find("\nall "), std::string::npos) << first;
    EXPECT_EQ(run_hexsim("--seed 7 --noise 60"), first);
    EXPECT_NE(run_hexsim("--seed 8 --noise 60"), first);
}

// One frame after the same start, with or without the attraction forces.
struct frame_record {
    unsigned long long drawing;
    int cur_hex_x, cur_hex_y, select_state, cur_pos_x, cur_pos_y, mx, my;
    double x, y, ddx, ddy;
    double neighbour_probs[6];
    char written[64];
    int next_random;
};

int frame_pull; // set before the child starts

void run_one_frame(frame_record *record) {
    std::srand(2);
    std::mt19937 rng(2);
    write_phrase("th", writer_settings(), &rng, headless_set_pointer);
    int x, y;
    steer_pointer(next_move("the", writer_look()), 1.5, 1.0, &x, &y);
    headless_set_pointer(x, y);
    probability_forces_on = frame_pull;
    headless_reset_digest();
    update_now = 1;
    hex_update();

    record->drawing = headless_drawing_digest();
    record->cur_hex_x = cur_hex_x;
    record->cur_hex_y = cur_hex_y;
    record->select_state = select_state;
    record->cur_pos_x = cur_pos_x;
    record->cur_pos_y = cur_pos_y;
    record->mx = mx;
    record->my = my;
    dynamics_get_state(&record->x, &record->y, &record->ddx, &record->ddy);
    std::memcpy(record->neighbour_probs, neighbour_probs, sizeof neighbour_probs);
    std::snprintf(record->written, sizeof record->written, "%s", written_text().c_str());
    record->next_random = std::rand();
}

TEST(WriterRun, PullOffChangesTheForcesAndNothingElse) {
    frame_pull = 1;
    frame_record on = in_fresh_process(run_one_frame);
    frame_pull = 0;
    frame_record off = in_fresh_process(run_one_frame);

    EXPECT_STREQ(on.written, "TH");
    EXPECT_EQ(on.drawing, off.drawing);
    EXPECT_EQ(on.cur_hex_x, off.cur_hex_x);
    EXPECT_EQ(on.cur_hex_y, off.cur_hex_y);
    EXPECT_EQ(on.select_state, off.select_state);
    EXPECT_EQ(on.cur_pos_x, off.cur_pos_x);
    EXPECT_EQ(on.cur_pos_y, off.cur_pos_y);
    EXPECT_EQ(on.mx, off.mx);
    EXPECT_EQ(on.my, off.my);
    EXPECT_EQ(on.x, off.x);
    EXPECT_EQ(on.y, off.y);
    for (int d = 0; d < 6; d++)
        EXPECT_EQ(on.neighbour_probs[d], off.neighbour_probs[d]);
    EXPECT_EQ(on.next_random, off.next_random);
    EXPECT_GT(std::abs(on.ddx - off.ddx) + std::abs(on.ddy - off.ddy), 0.01);
}

} // namespace
