#include "interface/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One edit operation: a string to append, "_" for a space, "<" for a backspace.
struct edit_case {
    const char *name;
    std::string start_sentence; // written with spaces and words before the operations
    std::vector<std::string> operations;
    std::string word, sentence;
};

void apply(const std::string &op) {
    if (op == "_")
        edit_space();
    else if (op == "<")
        edit_backspace();
    else
        edit_add_string(op.c_str());
}

// Builds a sentence by committing its words, so tests start from states the program can reach.
void build_sentence(const std::string &sentence) {
    std::string word;
    for (char c : sentence) {
        if (c == ' ') {
            if (!word.empty()) {
                edit_add_string(word.c_str());
                edit_space();
            }
            word.clear();
        } else {
            word += c;
        }
    }
    edit_add_string(word.c_str());
}

TEST(EditBuffers, Cases) {
    const edit_case cases[] = {
        {"empty at start", "", {}, "", ""},
        {"space commits the word", "", {"H", "I", "_"}, "", " HI "},
        {"empty word after a word", " HI ", {"_"}, "", " HI  "},
        {"empty word, empty sentence", "", {"_"}, "", "  "},
        {"backspace in a word", "", {"AB", "<"}, "A", ""},
        {"backspace of one letter steps back", " HI ", {"A", "<"}, "HI", ""},
        {"backspace into the last word", " HELLO WORLD ", {"<"}, "WORLD", " HELLO"},
        {"and the space again", " HELLO WORLD ", {"<", "_"}, "", " HELLO WORLD "},
        {"backspace with nothing", "", {"<"}, "", ""},
        {"one letter, empty sentence", "", {"A", "<"}, "", ""},
    };
    for (const edit_case &c : cases) {
        edit_init();
        build_sentence(c.start_sentence);
        ASSERT_EQ(edit_get_sentence_buf(), c.start_sentence) << c.name;
        for (const std::string &op : c.operations)
            apply(op);
        EXPECT_EQ(edit_get_word_buf(), c.word) << c.name;
        EXPECT_EQ(edit_get_sentence_buf(), c.sentence) << c.name;
        EXPECT_EQ(word_ptr, (int)c.word.size()) << c.name;
    }
}

TEST(EditBuffers, OverflowIsRefusedAndBuffersKept) {
    edit_init();
    std::string long_word(127, 'A');
    edit_add_string(long_word.c_str());
    EXPECT_EQ(word_ptr, 127);
    edit_add_string("B"); // the 128th character does not fit
    EXPECT_EQ(edit_get_word_buf(), long_word);

    // Commit words until the next one no longer fits: the refused commit changes nothing.
    edit_init();
    std::string word(99, 'W');
    std::string before;
    for (int i = 0; i < 20; i++) {
        before = edit_get_sentence_buf();
        edit_add_string(word.c_str());
        edit_space();
        if (before == edit_get_sentence_buf())
            break;
    }
    EXPECT_EQ(before, edit_get_sentence_buf());
    EXPECT_EQ(edit_get_word_buf(), word);
    EXPECT_EQ(before.size(), 1u + 10 * 100); // " " + ten words with their spaces
    EXPECT_FALSE(edit_space_fits());         // what the frame shows as a full sentence
    // A word of 21 letters still fits: 1001 + 21 + the space make 1023 characters.
    for (int i = 0; i < 77; i++)
        edit_backspace();
    EXPECT_FALSE(edit_space_fits());
    edit_backspace();
    EXPECT_TRUE(edit_space_fits());
}

// The text handed on is the text on screen: the word stands apart from the sentence also when a
// backspace stepped back into it and took the sentence's trailing space.
TEST(EditBuffers, TextJoinsSentenceAndWordWithTheirSpace) {
    const struct {
        const char *name;
        std::string sentence;
        std::vector<std::string> operations;
        std::string text, written;
    } cases[] = {
        {"nothing", "", {}, "", ""},
        {"a word alone", "", {"HI"}, "HI", "HI"},
        {"sentence and word", " HELLO ", {"WORLD"}, " HELLO WORLD", "HELLO WORLD"},
        {"stepped back into the last word", " HELLO WORLD ", {"<"}, " HELLO WORLD", "HELLO WORLD"},
        {"and a letter less", " HELLO WORLD ", {"<", "<"}, " HELLO WORL", "HELLO WORL"},
        {"stepped back, no word left", " HI ", {"<", "<"}, "H", "H"},
        {"committed", " HELLO ", {"WORLD", "_"}, " HELLO WORLD ", "HELLO WORLD"},
    };
    for (const auto &c : cases) {
        edit_init();
        build_sentence(c.sentence);
        for (const std::string &op : c.operations)
            apply(op);
        EXPECT_EQ(edit_text(), c.text) << c.name;
        EXPECT_EQ(edit_written_text(), c.written) << c.name;
    }
}

} // namespace

namespace {

// One operation of the cases below: "_" a space, "<" a backspace, "|" Enter, "m:X" the mark X,
// anything else letters added to the word.
void apply_with_marks(const std::string &op) {
    if (op == "|")
        edit_enter();
    else if (op.rfind("m:", 0) == 0)
        edit_add_mark(op[2]);
    else
        apply(op);
}

TEST(EditBuffers, MarksEnterAndTheDoubleSpace) {
    const struct {
        const char *name;
        int double_space;
        std::string start_sentence;
        std::vector<std::string> operations;
        std::string word, sentence;
    } cases[] = {
        {"a mark joins the word", 0, "", {"HI", "m:,"}, "HI,", ""},
        {"a closing mark goes before a word's space", 0, " HI ", {"m:,"}, "", " HI, "},
        {"an opening mark starts a word", 0, " HI ", {"m:("}, "(", " HI "},
        {"after a space of its own it stays", 0, " HI ", {"_", "m:."}, ".", " HI  "},
        {"Enter commits the word", 0, "", {"HI", "|"}, "", " HI\n"},
        {"Enter takes the place of a word's space", 0, " HI ", {"|"}, "", " HI\n"},
        {"a word after Enter needs no space", 0, " HI ", {"|", "OK", "_"}, "", " HI\nOK "},
        {"a backspace deletes Enter and steps back", 0, " HI ", {"|", "<"}, "HI", ""},
        {"two spaces after a word: a full stop", 1, " HI ", {"_"}, "", " HI. "},
        {"and a backspace takes its space", 1, " HI ", {"_", "<"}, "HI.", ""},
        {"after a mark two spaces stay", 1, " HI, ", {"_"}, "", " HI,  "},
        {"two spaces without the setting", 0, " HI ", {"_"}, "", " HI  "},
    };
    for (const auto &c : cases) {
        edit_init();
        double_space_stop_on = c.double_space;
        build_sentence(c.start_sentence);
        ASSERT_EQ(edit_get_sentence_buf(), c.start_sentence) << c.name;
        for (const std::string &op : c.operations)
            apply_with_marks(op);
        EXPECT_EQ(edit_get_word_buf(), c.word) << c.name;
        EXPECT_EQ(edit_get_sentence_buf(), c.sentence) << c.name;
        EXPECT_EQ(word_ptr, (int)c.word.size()) << c.name;
    }
    double_space_stop_on = 0;
}

// What the model is given: the word's last letters, and the word before them unless a sentence
// ends between; and whether a letter written now starts a sentence.
TEST(EditBuffers, ThePrefixTheWordBeforeAndTheSentenceStart) {
    const struct {
        std::string sentence, word;
        const char *prefix, *previous;
        bool start;
    } cases[] = {
        {"", "", "", "", true},
        {" HELLO ", "WOR", "WOR", "hello", false},
        {" HELLO, ", "", "", "hello", false},
        {"", "HELLO,", "", "hello", false},
        {"", "DON'T", "T", "don", false},
        {" I HAVE 3 ", "AP", "AP", "have", false},
        {" THE END. ", "", "", "", true},
        {" THE END. ", "NE", "NE", "", false},
        {" E.G. ", "", "", "", true},
        {" REALLY?\" ", "", "", "", true},
        {" THE END.", "", "", "", false}, // no space yet: "www.x" goes on small
        {" HI\n", "", "", "", true},
        {"", "(", "", "", true},
        {" SAID ", "\"", "", "said", false},
    };
    for (const auto &c : cases) {
        edit_init();
        build_sentence(c.sentence);
        edit_add_string(c.word.c_str());
        const std::string text = c.sentence + "|" + c.word;
        EXPECT_STREQ(edit_model_prefix(), c.prefix) << text;
        EXPECT_STREQ(edit_previous_word(), c.previous) << text;
        EXPECT_EQ(edit_at_sentence_start(), c.start) << text;
    }
}

} // namespace
