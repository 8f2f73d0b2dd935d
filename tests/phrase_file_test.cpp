#include "study/phrase_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class PhraseFile : public ::testing::Test {
  protected:
    std::string dir, path;
    void SetUp() override {
        char pattern[] = "/tmp/phrase_file_test_XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/phrases.txt";
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    bool read(const std::string &bytes, std::vector<std::string> *phrases, std::string *error) {
        std::ofstream(path, std::ios::binary) << bytes;
        return phrase_file_read(path.c_str(), phrases, error);
    }
};

std::string words(int count, int letters) {
    std::string text;
    for (int k = 0; k < count; k++)
        text += (k ? " " : "") + std::string(letters, 'a' + k % 26);
    return text;
}

TEST_F(PhraseFile, ReadsOnePhrasePerLineTrimmedAndSkipsBlankLines) {
    struct {
        std::string bytes;
        std::vector<std::string> phrases;
    } cases[] = {
        {"hi\n\n  yo  \n", {"hi", "yo"}},
        {"Hi There\r\n\tok\t\r\n", {"Hi There", "ok"}}, // case kept; CRLF lines
        {"no final newline", {"no final newline"}},
        {"two  spaces\n", {"two  spaces"}}, // the interface writes two spaces too
        // Capitals, digits and every mark of the symbol table, kept as they stand.
        {"Don't stop, OK? 2 cats (at 10:30); \"yes\" - no!\n",
         {"Don't stop, OK? 2 cats (at 10:30); \"yes\" - no!"}},
        {"mail a@b.co / 50% & $3.\n", {"mail a@b.co / 50% & $3."}},
        // The longest phrase and the longest word, trailing spaces beyond the length.
        {words(14, 72) + "\n", {words(14, 72)}},
        {words(14, 72) + std::string(5000, ' ') + "\n", {words(14, 72)}},
        {words(1, 127) + "\n", {words(1, 127)}},
    };
    ASSERT_EQ(words(14, 72).size(), (size_t)PHRASE_MAX_CHARACTERS);
    for (auto &c : cases) {
        std::vector<std::string> phrases;
        std::string error;
        EXPECT_TRUE(read(c.bytes, &phrases, &error)) << error;
        EXPECT_EQ(phrases, c.phrases) << c.bytes.substr(0, 40);
    }
}

TEST_F(PhraseFile, RefusesWhatTheInterfaceCannotWriteWithFileAndLine) {
    const std::string marks = "a phrase holds only letters, digits, spaces and the marks , \" - ' "
                              ". : ; ? ! ) ( % @ & $ /, not ";
    struct {
        std::string bytes;
        std::string reason; // after "PATH:"
    } cases[] = {
        // The marks the symbol table lacks, and the underscore, which the labels use as the
        // space.
        {"ok\nroom #3\n", "2: " + marks + "'#'"},
        {"a_b\n", "1: " + marks + "'_'"},
        {"a+b=c\n", "1: " + marks + "'+'"},
        {std::string("ab\0cd\n", 6), "1: " + marks + "byte 0x00"},
        {"a\tb\n", "1: " + marks + "byte 0x09"},
        {"a\rb\n", "1: " + marks + "byte 0x0d"},
        {"caf\xc3\xa9\n", "1: " + marks + "byte 0xc3"},
        {"\n\n" + words(14, 72) + "b\n",
         "3: a phrase is longer than the 1021 characters the sentence holds"},
        {words(1, 128) + "\n", "1: a word is longer than the 127 letters"},
        // A huge line is refused once it passes the length, not held whole.
        {std::string(10 << 20, 'a'), "1: a phrase is longer than the 1021 characters"},
    };
    for (auto &c : cases) {
        std::vector<std::string> phrases;
        std::string error;
        EXPECT_FALSE(read(c.bytes, &phrases, &error)) << c.reason;
        EXPECT_EQ(error.rfind(path + ":" + c.reason, 0), 0u) << error;
    }
}

TEST_F(PhraseFile, RefusesFilesThatAreNotRegularOrHoldNoPhrase) {
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir + "/blank") << " \n\n\t\n";
    struct {
        std::string path;
        const char *reason;
    } cases[] = {{fifo, "is a FIFO"},
                 {dir, "is a directory"},
                 {dir + "/missing", "No such file or directory"},
                 {dir + "/blank", "holds no phrase"}};
    for (auto &c : cases) {
        std::vector<std::string> phrases;
        std::string error;
        EXPECT_FALSE(phrase_file_read(c.path.c_str(), &phrases, &error)) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(PhraseSelection, ShuffleRepeatsWithItsSeedAndCountTakesTheFirst) {
    const std::vector<std::string> all = {"a", "b", "c", "d", "e", "f"};
    struct {
        bool shuffle;
        unsigned seed;
        int count;
        std::vector<std::string> chosen;
    } cases[] = {
        {false, 0, 0, all},
        {false, 0, 2, {"a", "b"}},
        {false, 0, 6, all},
        // The orders of the documented shuffle, worked out apart from this code with an
        // MT19937 of its own: a study repeats them from its seed with any C++ library.
        {true, 7, 0, {"a", "f", "e", "b", "c", "d"}},
        {true, 7, 3, {"a", "f", "e"}},
        {true, 8, 3, {"c", "e", "a"}},
    };
    for (auto &c : cases) {
        std::vector<std::string> phrases = all;
        std::string error;
        ASSERT_TRUE(phrase_file_select(&phrases, c.shuffle, c.seed, c.count, &error)) << error;
        EXPECT_EQ(phrases, c.chosen) << c.seed << " " << c.count;
    }
    // Fifty places, where every draw of the shuffle has a bound of its own.
    std::vector<std::string> fifty;
    for (int k = 1; k <= 50; k++)
        fifty.push_back(std::to_string(k));
    const char *seed_17 = "26 22 30 14 29 4 45 27 39 18 3 16 36 34 21 6 24 47 5 49 40 8 1 23 19 11 "
                          "32 12 46 7 20 41 33 17 44 43 50 31 2 13 37 25 28 9 35 15 38 48 42 10";
    phrase_file_shuffle(&fifty, 17);
    std::string order;
    for (const std::string &phrase : fifty)
        order += (order.empty() ? "" : " ") + phrase;
    EXPECT_EQ(order, seed_17);

    std::vector<std::string> phrases = all;
    std::string error;
    EXPECT_FALSE(phrase_file_select(&phrases, true, 1, 7, &error));
    EXPECT_EQ(error, "--count 7 asks for more phrases than the 6 there are");
}

} // namespace
