// The word stage through the grid pass and the selection: its slot, the candidates it shows
// around its hexagon, a take, the way back, and the list frozen while the model changes.
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/take_word.h"
#include "interface/word_stage.h"
#include "lattice/hexutils.h"
#include "lmodel/context_counts.h"
#include "lmodel/context_model.h"
#include "lmodel/ptrie.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Unit steps from an even row for each code 1..6 (the signs are what the selection reads).
const int step_even[7][2] = {{0, 0}, {0, -2}, {1, -1}, {1, 1}, {0, 2}, {-2, 1}, {-2, -1}};

void move(int code) {
    state_changed(step_even[code][0], step_even[code][1]);
}

class WordStage : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_interface_state();
        uniq_id = 1;
        model = ptrie_create(PTRIE_ALPHABET);
        for (auto [word, count] : {std::pair<const char *, int>{"the", 40},
                                   {"to", 25},
                                   {"then", 10},
                                   {"them", 9},
                                   {"this", 8},
                                   {"tea", 7},
                                   {"a", 30}})
            ptrie_insert_count(model, word, count);
        ptrie_normalize(model);
        saved_root = lmodel_root;
        lmodel_root = model;
        word_stage_size = 5;
        forget_word_candidates();
    }
    void TearDown() override {
        word_stage_close();
        word_stage_size = 0;
        forget_word_candidates();
        lmodel_root = saved_root;
        reset_interface_state();
        prune_sub_tree(model);
    }
    // The labels the grid pass draws, by direction around the current hexagon.
    std::map<int, std::string> labels() {
        fake_sys_calls.clear();
        draw_hex_grid(255, 255, 0);
        std::map<int, std::string> by_direction;
        for (const draw_call &call : fake_sys_calls_of(draw_kind::text))
            for (int k = 0; k < 6; k++) {
                int x, y;
                neighbour(cur_hex_x, cur_hex_y, k, &x, &y);
                if (call.x1 == x && call.y1 == y)
                    by_direction[k] = call.text;
            }
        return by_direction;
    }
    ptrie_node *model = nullptr, *saved_root = nullptr;
};

TEST_F(WordStage, TheSlotOpensAStageOfTheCandidatesStraightOnFirst) {
    select_state = WORD_STAGE_GROUP;
    EXPECT_EQ(labels()[WORD_STAGE_MOVE - 1], "[WORDS]");
    edit_add_string("T");
    move(WORD_STAGE_MOVE);
    ASSERT_TRUE(word_stage_open());
    EXPECT_EQ(select_state, 0);
    EXPECT_STREQ(symbol_written, ""); // entering writes nothing
    EXPECT_STREQ(word_stage_offered(), "the to then them this");
    // Straight on (down-right), then up-right, down, up, down-left; the way back stays empty.
    std::map<int, std::string> expected = {
        {2, "THE"}, {1, "TO"}, {3, "THEN"}, {0, "THEM"}, {4, "THIS"}};
    EXPECT_EQ(labels(), expected);
    EXPECT_EQ(word_stage_move_of(0), WORD_STAGE_MOVE);
}

TEST_F(WordStage, ATakeWritesTheRestAndASpaceTheWayBackNothing) {
    struct {
        int rank; // -1: the way back
        const char *sentence, *word;
    } cases[] = {{1, " TO ", ""}, {0, " THE ", ""}, {-1, "", "T"}};
    for (auto c : cases) {
        edit_init();
        edit_add_string("T");
        select_state = WORD_STAGE_GROUP;
        move(WORD_STAGE_MOVE);
        ASSERT_TRUE(word_stage_open());
        draw_hex_grid(255, 255, 0); // a pass with no crossing clears the latest symbol
        move(c.rank < 0 ? way_back_move(WORD_STAGE_MOVE) : word_stage_move_of(c.rank));
        EXPECT_FALSE(word_stage_open());
        EXPECT_EQ(select_state, 0);
        EXPECT_STREQ(edit_get_sentence_buf(), c.sentence) << c.rank;
        EXPECT_STREQ(edit_get_word_buf(), c.word) << c.rank;
        EXPECT_STREQ(symbol_written, c.rank < 0 ? "" : take_word_label) << c.rank;
        if (c.rank == 1) {
            EXPECT_EQ(last_taken(), "O");
        }
    }
}

TEST_F(WordStage, TheListStaysAsEnteredWhileTheModelChanges) {
    edit_add_string("T");
    select_state = WORD_STAGE_GROUP;
    move(WORD_STAGE_MOVE);
    const std::map<int, std::string> before = labels();
    // The model learns "tea" many times over while the stage is open.
    ptrie_insert_count(model, "tea", 1000);
    ptrie_normalize(model);
    forget_word_candidates();
    EXPECT_EQ(labels(), before);
    EXPECT_STREQ(word_stage_offered(), "the to then them this");
    move(way_back_move(WORD_STAGE_MOVE));
    // Closed, the candidates follow the model.
    const word_candidate *list;
    ASSERT_GT(current_word_candidates(&list), 0);
    EXPECT_STREQ(list[0].word, "tea");
}

TEST_F(WordStage, ThePathAndTheCompletionShowTheFirstCandidate) {
    edit_add_string("T");
    fake_sys_calls.clear();
    draw_most_probable_word();
    auto texts = fake_sys_calls_of(draw_kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "the");
    // The stage's own slot is offered under the conditioned law by the candidates' share.
    select_state = WORD_STAGE_GROUP;
    pull_law = PULL_LAW_CONDITIONED;
    letter_probs = new double[27]();
    letter_probs[ptrie_code('h')] = 0.5;
    letter_probs[ptrie_code('o')] = 0.5;
    calculate_neighbour_probabilities();
    EXPECT_GT(neighbour_probs[WORD_STAGE_MOVE - 1], 0.9); // the five hold 92 of 99 below "t"
    delete[] letter_probs;
    letter_probs = nullptr;
}

// The previous word counts: after "thank" the stage offers "you" first, at the start of the
// text the word model's order stands, and so do the letter probabilities of the frame.
TEST_F(WordStage, TheWordBeforeReordersTheCandidates) {
    ptrie_insert_count(model, "thank", 5);
    ptrie_insert_count(model, "you", 20);
    ptrie_normalize(model);
    context_counts *counts = context_counts_create();
    ASSERT_TRUE(context_counts_add_pair(counts, "thank", "you", 50));
    ASSERT_TRUE(context_counts_add_pair(counts, "thank", "the", 1));
    char path[] = "/tmp/word_stage_context_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE *file = fdopen(fd, "wb");
    const double discounts[3] = {0.5, 1.0, 1.5};
    ASSERT_EQ(context_counts_write(counts, {1, 0}, discounts, file, nullptr), nullptr);
    std::fclose(file);
    context_counts_release(counts);
    lmodel_context = context_model_read(path, model);
    std::remove(path);
    ASSERT_NE(lmodel_context, nullptr) << context_model_read_error();

    const word_candidate *list;
    ASSERT_GT(current_word_candidates(&list), 0);
    EXPECT_STREQ(list[0].word, "the"); // no word before: the word model's order
    edit_add_string("THANK");
    edit_space();
    ASSERT_STREQ(edit_previous_word(), "thank");
    ASSERT_GT(current_word_candidates(&list), 0);
    EXPECT_STREQ(list[0].word, "you");
    letter_probs = new double[27]();
    update_lmodel_onestep();
    EXPECT_GT(letter_probs[ptrie_code('y')], 0.8);
    delete[] letter_probs;
    letter_probs = nullptr;
    context_model_release(lmodel_context);
    lmodel_context = nullptr;
}

} // namespace

namespace {

// In sentence case the stage offers its words in the case of the word being written, and a take
// writes them so; after a closing mark the taken word stands apart, after an opening one it
// joins it.
TEST_F(WordStage, InSentenceCaseTheWordsStandInTheCaseOfTheWord) {
    text_case = TEXT_CASE_SENTENCE;
    auto_capitals_on = 1;
    const struct {
        const char *typed;
        int shift;
        const char *first_offer, *text_after_take;
    } cases[] = {
        {"", SHIFT_OFF, "The", " The "},          // the start of the text: a capital
        {"T", SHIFT_OFF, "The", " The "},         // typed as a capital
        {"", SHIFT_LOCKED, "THE", " THE "},       // every letter a capital
        {"Hi, t", SHIFT_OFF, "the", " Hi, the "}, // within a sentence
        {"Hi,", SHIFT_OFF, "the", " Hi, the "},   // a closing mark: a word of its own
        {"Hi,", SHIFT_ONCE, "The", " Hi, The "},  // the shift, used up by the take
        {"(", SHIFT_OFF, "The", " (The "},        // an opening one: the word joins it
    };
    for (const auto &c : cases) {
        edit_init();
        std::string typed = c.typed;
        size_t space = typed.find(' ');
        if (space != std::string::npos) {
            edit_add_string(typed.substr(0, space).c_str());
            edit_space();
            typed = typed.substr(space + 1);
        }
        edit_add_string(typed.c_str());
        shift_state = c.shift;
        select_state = WORD_STAGE_GROUP;
        move(WORD_STAGE_MOVE);
        ASSERT_TRUE(word_stage_open()) << c.typed;
        EXPECT_EQ(labels()[WORD_STAGE_MOVE - 1], c.first_offer) << c.typed;
        move(word_stage_move_of(0));
        EXPECT_STREQ(edit_get_sentence_buf(), c.text_after_take) << c.typed;
        EXPECT_EQ(shift_state, c.shift == SHIFT_ONCE ? SHIFT_OFF : c.shift) << c.typed;
    }
}

} // namespace
