// The symbol table and the "more" stage through the selection, and the letters' case: what each
// slot writes, the ways back, auto-capitals and the shift, the double space, and what the
// personal model learns of a text with marks.
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/pointer_control.h"
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace {

// Unit steps from an even row for each code 1..6 (the signs are what the selection reads).
const int step_even[7][2] = {{0, 0}, {0, -2}, {1, -1}, {1, 1}, {0, 2}, {-2, 1}, {-2, -1}};

void move(int code) {
    state_changed(step_even[code][0], step_even[code][1]);
}

void moves_to(int symbols, symbol_kind kind, char c) {
    int group = 0, slot = 0;
    ASSERT_TRUE(table_moves(symbols, kind, c, &group, &slot)) << kind << " " << c;
    move(group);
    move(slot);
}

// From the letters: the group QX <-, [MORE], [?123].
void open_symbols() {
    moves_to(0, SYMBOL_MORE, 0);
    ASSERT_TRUE(more_stage_open);
    move(more_move_of(SYMBOL_SYMBOLS));
    ASSERT_TRUE(symbol_table_open);
}

// Writes keys through the selection as a writer would: a letter (in the case the interface
// gives it), '_' a space and '<' a backspace in the table that stands, '^' the shift, '|'
// Enter, any other character a digit or mark of the symbol table, which is left by [abc] when
// the mark did not leave it.
void type(const std::string &keys) {
    for (char c : keys) {
        if (std::isalpha((unsigned char)c)) {
            if (symbol_table_open)
                moves_to(1, SYMBOL_LETTERS, 0);
            moves_to(0, SYMBOL_LETTER, c);
        } else if (c == '_' || c == '<') {
            moves_to(symbol_table_open, c == '_' ? SYMBOL_SPACE : SYMBOL_BACKSPACE, 0);
        } else if (c == '|') {
            if (symbol_table_open)
                moves_to(1, SYMBOL_LETTERS, 0);
            moves_to(0, SYMBOL_MORE, 0);
            move(more_move_of(SYMBOL_ENTER));
        } else {
            if (!symbol_table_open)
                open_symbols();
            moves_to(1, c == '^' ? SYMBOL_SHIFT : SYMBOL_MARK, c);
            if (c != '^' && symbol_table_open)
                moves_to(1, SYMBOL_LETTERS, 0);
        }
    }
}

// The program's settings: the "more" stage, sentence case, auto-capitals, the double space.
class Symbols : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_interface_state();
        more_stage_on = 1;
        text_case = TEXT_CASE_SENTENCE;
        auto_capitals_on = double_space_stop_on = 1;
    }
    void TearDown() override { reset_interface_state(); }
};

TEST_F(Symbols, TheTableHoldsEachDigitAndMarkOnceTheLettersSpaceAndBackspaceAndItsWaysBack) {
    std::string marks;
    std::map<symbol_kind, int> commands;
    for (int g = 1; g <= 6; g++) {
        EXPECT_EQ(symbol_in_table(1, g, way_back_move(g)).kind, SYMBOL_NONE) << g;
        for (int d = 1; d <= 6; d++) {
            const symbol_meaning symbol = symbol_in_table(1, g, d);
            if (symbol.kind == SYMBOL_MARK) {
                marks += symbol.label;
                // The group's label lists it, as the letters' labels list theirs.
                EXPECT_NE(std::string(symbol_short_names[g - 1]).find(symbol.label[0]),
                          std::string::npos)
                    << symbol.label;
            } else if (symbol.kind != SYMBOL_NONE) {
                commands[symbol.kind]++;
            }
        }
    }
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, "!\"$%&'(),-./0123456789:;?@");
    EXPECT_EQ(
        commands,
        (std::map<symbol_kind, int>{
            {SYMBOL_SPACE, 1}, {SYMBOL_BACKSPACE, 1}, {SYMBOL_SHIFT, 1}, {SYMBOL_LETTERS, 1}}));
    // The space and the backspace lie on the letters' own moves.
    for (symbol_kind kind : {SYMBOL_SPACE, SYMBOL_BACKSPACE}) {
        int lg, lm, sg, sm;
        ASSERT_TRUE(table_moves(0, kind, 0, &lg, &lm));
        ASSERT_TRUE(table_moves(1, kind, 0, &sg, &sm));
        EXPECT_EQ(lg * 10 + lm, sg * 10 + sm) << kind;
    }
}

// Every slot of the table, reached by its moves from a word being written.
TEST_F(Symbols, EverySlotDoesWhatItsLabelSaysAndTheWaysBackWriteNothing) {
    for (int g = 1; g <= 6; g++)
        for (int d = 1; d <= 6; d++) {
            edit_init();
            symbol_table_open = 0;
            shift_state = SHIFT_OFF;
            edit_add_string("ab");
            open_symbols();
            const std::string before = edit_text();
            draw_hex_grid(255, 255, 0); // a pass with no crossing clears the latest symbol
            move(g);
            move(d);
            const symbol_meaning symbol = symbol_in_table(1, g, d);
            const std::string where = std::to_string(g) + "/" + std::to_string(d);
            switch (symbol.kind) {
            case SYMBOL_NONE:
                EXPECT_EQ(edit_text(), before) << where;
                EXPECT_TRUE(symbol_table_open) << where;
                EXPECT_STREQ(symbol_written, "") << where;
                break;
            case SYMBOL_MARK:
                EXPECT_EQ(edit_text(), before + symbol.label) << where;
                // The apostrophe joins a word's letters: the letters come back at once.
                EXPECT_EQ(symbol_table_open, symbol.label[0] == '\'' ? 0 : 1) << where;
                EXPECT_STREQ(symbol_written, symbol.label) << where;
                break;
            case SYMBOL_SPACE:
                EXPECT_EQ(edit_text(), " ab ") << where;
                EXPECT_FALSE(symbol_table_open) << where;
                break;
            case SYMBOL_BACKSPACE:
                EXPECT_EQ(edit_text(), "a") << where;
                EXPECT_TRUE(symbol_table_open) << where;
                break;
            case SYMBOL_SHIFT:
                EXPECT_EQ(shift_state, SHIFT_ONCE) << where;
                EXPECT_FALSE(symbol_table_open) << where; // its letter comes next
                break;
            case SYMBOL_LETTERS:
                EXPECT_EQ(edit_text(), before) << where;
                EXPECT_FALSE(symbol_table_open) << where;
                break;
            default:
                ADD_FAILURE() << where << ": " << symbol.kind;
            }
            EXPECT_EQ(select_state, 0) << where;
        }
}

TEST_F(Symbols, TheMoreStageOffersItsCommandsAndItsWayBackNothing) {
    const int ending = 6;
    for (int quit : {0, 1}) {
        quit_symbol_on = quit;
        std::map<int, std::string> labels;
        edit_init();
        edit_add_string("ab");
        moves_to(0, SYMBOL_MORE, 0);
        for (int k = 0; k < 6; k++)
            if (*shown_label(0, k))
                labels[k + 1] = shown_label(0, k);
        std::map<int, std::string> expected = {{3, enter_label}, {4, symbols_label}};
        if (quit)
            expected[ending] = quit_label;
        EXPECT_EQ(labels, expected) << quit;
        move(way_back_move(MORE_MOVE));
        EXPECT_FALSE(more_stage_open);
        EXPECT_FALSE(symbol_table_open);
        EXPECT_EQ(edit_text(), "ab");
        EXPECT_EQ(select_state, 0);
    }
    quit_symbol_on = 0;
    type("|");
    EXPECT_EQ(edit_text(), " ab\n");
    EXPECT_FALSE(pointer_ending_chosen());
}

TEST_F(Symbols, CapitalsStartTheTextAndEverySentenceAndTheShiftMakesThem) {
    const struct {
        const char *name;
        int auto_capitals, double_space;
        const char *keys, *text;
    } cases[] = {
        {"the first letter", 1, 1, "hi", "Hi"},
        {"after a full stop and a space", 1, 1, "hi._ok", "Hi. Ok"},
        {"not within a word", 1, 1, "e.g", "E.g"},
        {"after ? and !, closing quotes between", 1, 1, "no?_yes!\"_so", "No? Yes!\" So"},
        {"after Enter", 1, 1, "hi|ok", "Hi\nOk"},
        {"after an opening bracket", 1, 1, "(hi", "(Hi"},
        {"not after a comma", 1, 1, "hi,_ok", "Hi, ok"},
        {"two spaces after a word: a full stop", 1, 1, "hi__ok", "Hi. Ok"},
        {"not after a mark", 1, 1, "hi,__ok", "Hi,  ok"},
        {"a mark after a word's space goes before it", 1, 1, "hi_,ok", "Hi, ok"},
        {"two spaces stay", 1, 0, "hi__ok", "Hi  ok"},
        {"no auto-capitals", 0, 1, "hi__ok|no", "hi. ok\nno"},
        {"the shift: once", 0, 1, "^hi_^bob", "Hi Bob"},
        {"twice: locked, a third time off", 0, 1, "^^nasa^_is", "NASA is"},
        {"a shift not used yet outlasts a backspace", 0, 1, "^<a", "A"},
    };
    for (const auto &c : cases) {
        SetUp();
        auto_capitals_on = c.auto_capitals;
        double_space_stop_on = c.double_space;
        type(c.keys);
        EXPECT_EQ(edit_written_text(), c.text) << c.name;
    }
}

TEST_F(Symbols, TheLabelsShowTheCaseOfTheNextLetter) {
    EXPECT_STREQ(shown_label(0, 0), "AEIOU");
    EXPECT_STREQ(shown_label(0, 4), "QX <-");
    type("h");
    EXPECT_STREQ(shown_label(0, 0), "aeiou");
    EXPECT_STREQ(shown_label(0, 4), "qx <-");
    EXPECT_STREQ(shown_label(1, 0), "e");
    EXPECT_STREQ(shown_label(MORE_GROUP, MORE_MOVE - 1), more_label);
    type("^");
    EXPECT_STREQ(shown_label(1, 0), "E");
    text_case = TEXT_CASE_CAPITALS;
    shift_state = SHIFT_OFF;
    EXPECT_STREQ(shown_label(0, 0), "AEIOU");
}

// Words are learned without their marks and with their capitals folded; a word with a digit is
// not a word the model can hold.
TEST_F(Symbols, TheWordsLearnedHoldNeitherMarksNorCapitals) {
    ptrie_node *model = ptrie_create(PTRIE_ALPHABET);
    for (const char *word : {"hello", "world", "dont", "see"})
        ptrie_insert_count(model, word, 10);
    personal_model = learner_open(nullptr, model);
    ptrie_normalize(model);
    lmodel_root = model;
    type("hello,_world!|don't_b2b_see_");
    type("<_"); // "see" stepped back into and committed again
    EXPECT_EQ(edit_written_text(), "Hello, world!\nDon't b2b see");
    std::map<std::string, int> learned;
    for (const char *word : {"hello", "world", "dont", "see"}) {
        const ptrie_node *at = learner_counts(personal_model);
        for (const char *c = word; at && *c; c++)
            at = ptrie_child(at, ptrie_code(*c));
        learned[word] = at ? ptrie_count(at, at->alphabet_size) : 0;
    }
    EXPECT_EQ(learned,
              (std::map<std::string, int>{{"hello", 1}, {"world", 1}, {"dont", 1}, {"see", 1}}));
    learner_close(personal_model);
    personal_model = nullptr;
    lmodel_root = nullptr;
    prune_sub_tree(model);
}

} // namespace
