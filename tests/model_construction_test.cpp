/*
 * Builds tries of letter counts from text and cuts them down again, comparing counts, nodes and
 * word ids at each stage. Corpus text goes through a scratch file into plmodel_analyse_file or
 * plmodel_analyse_corpus, while the pruning cases insert words directly so that the counts are
 * known exactly. In a node, slots 0 to 25 count the letters that follow and slot 26 counts the
 * words that end there. The globals uniq_id and destroyed run on from test to test, so a test sets
 * the first to 1 where exact ids matter and takes differences of the second. Trees belong to the
 * test, which releases them with prune_sub_tree.
 */
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The 349 lines a corpus reader skips; their words must not count.
std::string skipped_lines(int lines = 349) {
    // These lines are far shorter than 1023 characters, so one line here is also one piece for the
    // reader and uses up exactly one of its skips.
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "skipped header line " + std::to_string(i) + "\n";
    return text;
}

// Overwrites the same scratch file on each call, so a corpus lasts only until the next one. With a
// null root the reader starts a trie of its own; with an existing root it adds to that and hands
// the same pointer back.
ptrie_node *analyse(const std::string &text, ptrie_node *root = nullptr) {
    std::string path = scratch_path("corpus.txt");
    write_text(path, text);
    return plmodel_analyse_file(path.c_str(), root);
}

TEST(Corpus, CasesShareNodesAndTheFirstOccurrenceKeepsItsLetter) {
    // Ids are handed out from this global in order of first appearance; starting at 1 makes "the"
    // 1 and "cat" 2 whatever ran before.
    uniq_id = 1;
    ptrie_node *root = analyse(skipped_lines() + "The, cat, the. CAT\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ptrie_count(root, ptrie_code('t')), 2);
    EXPECT_EQ(ptrie_count(root, ptrie_code('c')), 2);
    int counted = 0;
    for (int slot = 0; slot <= 26; ++slot)
        counted += ptrie_count(root, slot);
    EXPECT_EQ(counted, 4) << "no word of the skipped lines counts";
    ptrie_node *the = node_at(root, "the"), *cat = node_at(root, "cat");
    EXPECT_EQ(the->word_id, 1);
    EXPECT_EQ(cat->word_id, 2);
    EXPECT_EQ(ptrie_count(the, 26), 2);
    EXPECT_EQ(ptrie_count(cat, 26), 2);
    // "The" came first and made the node with a capital T; the later "the" only counted there. For
    // "cat" the order is reversed, so "CAT" leaves the small letters standing.
    EXPECT_EQ(node_at(root, "t")->letter, 'T');
    EXPECT_EQ(node_at(root, "th")->letter, 'h');
    EXPECT_EQ(node_at(root, "c")->letter, 'c');
    EXPECT_EQ(node_at(root, "ca")->letter, 'a');
    EXPECT_EQ(cat->letter, 't');
    // The root, three nodes for t-h-e and three for c-a-t.
    EXPECT_EQ(count_nodes(root), 7);
    prune_sub_tree(root);
}

// In the first case 1020 spaces and "abc" fill one piece of 1023, so "def" opens the next. In the
// second, 348 short lines and a piece of 1023 dashes use up the 349 skips, which leaves "tail" as
// the first text read.
TEST(Corpus, LinesAreReadInPiecesOf1023Characters) {
    struct {
        const char *name;
        std::string text;
        std::vector<std::string> words; // all words counted, each once
    } cases[] = {
        {"a word across a piece boundary is two words",
         skipped_lines() + std::string(1020, ' ') + "abcdef\n",
         {"abc", "def"}},
        {"a long skipped line counts as two lines",
         skipped_lines(348) + std::string(1023, '-') + "tail\nnext\n",
         {"tail", "next"}},
        {"a line of exactly 1023 characters leaves its line end as a line",
         skipped_lines(348) + std::string(1023, '-') + "\nword\n",
         {"word"}},
        {"apostrophes, digits and accents split words",
         skipped_lines() + "don't 4by4 caf\xc3\xa9\n",
         {"don", "t", "by", "caf"}},
        {"the last line needs no line end", skipped_lines() + "end", {"end"}},
    };
    for (const auto &c : cases) {
        ptrie_node *root = analyse(c.text);
        ASSERT_NE(root, nullptr) << c.name;
        int total = 0;
        for (int slot = 0; slot <= 26; ++slot)
            total += ptrie_count(root, slot);
        // The root's slots add up to the number of words begun. Together with the check of one
        // ending per listed word below, this rules out extra words as well as missing ones.
        EXPECT_EQ(total, (int)c.words.size()) << c.name;
        for (const std::string &word : c.words) {
            ptrie_node *end = node_at(root, word);
            ASSERT_NE(end, nullptr) << c.name << ": " << word;
            EXPECT_EQ(ptrie_count(end, 26), 1) << c.name << ": " << word;
        }
        prune_sub_tree(root);
    }
}

TEST(Corpus, AFileWithoutLinesPastTheSkippedOnesAddsNothing) {
    // No text at all, exactly the 349 skipped lines, and fewer than that: none leaves a line to
    // read, so a null root stays null and a given trie keeps its five nodes, the root and k-e-p-t.
    for (const std::string &text : {std::string(), skipped_lines(), skipped_lines(100)}) {
        EXPECT_EQ(analyse(text), nullptr);
        ptrie_node *root = trie_of({"kept"});
        EXPECT_EQ(analyse(text, root), root);
        EXPECT_EQ(count_nodes(root), 5);
        prune_sub_tree(root);
    }
    EXPECT_EQ(plmodel_analyse_file(scratch_path("no such corpus").c_str(), nullptr), nullptr);
}

TEST(Corpus, FilesAddUpInOneTrie) {
    // The skip applies to each file anew, so the second text needs its own 349 lines before "two"
    // is read and its count goes from 1 to 2.
    ptrie_node *root = analyse(skipped_lines() + "one two\n");
    ASSERT_EQ(analyse(skipped_lines() + "two\n", root), root);
    EXPECT_EQ(ptrie_count(node_at(root, "one"), 26), 1);
    EXPECT_EQ(ptrie_count(node_at(root, "two"), 26), 2);
    prune_sub_tree(root);
}

TEST(Corpus, TheSkipCanBeChosen) {
    std::string path = scratch_path("corpus.txt");
    write_text(path, "first line\nsecond\n");
    ptrie_node *root = nullptr;
    long long words = 0;
    EXPECT_EQ(plmodel_analyse_corpus(path.c_str(), &root, 0, &words, nullptr, nullptr),
              PLMODEL_CORPUS_ADDED);
    // With a skip of 0 both lines count: "first", "line" and "second". A skip of 2 then uses up
    // the whole file, which is reported apart from a file that cannot be opened.
    EXPECT_EQ(words, 3);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(node_at(root, "first"), nullptr);
    EXPECT_EQ(plmodel_analyse_corpus(path.c_str(), &root, 2, &words, nullptr, nullptr),
              PLMODEL_CORPUS_TOO_SHORT);
    EXPECT_EQ(
        plmodel_analyse_corpus(scratch_path("none").c_str(), &root, 0, &words, nullptr, nullptr),
        PLMODEL_CORPUS_UNREADABLE);
    prune_sub_tree(root);
}

TEST(Insert, ACountedInsertEqualsRepeatedInserts) {
    ptrie_node *repeated = trie_of({"Cat", "cat", "cat", "dog"});
    // The files compared below hold the word ids, so the numbering has to start afresh for the
    // bytes to match.
    uniq_id = 1;
    ptrie_node *counted = ptrie_create(26);
    EXPECT_EQ(ptrie_insert_count(counted, "Cat", 3), 1);
    EXPECT_EQ(ptrie_insert_count(counted, "dog", 1), 1);
    // A count of 0 is accepted yet must leave no trace: a node made for "bird" would show in the
    // written bytes.
    EXPECT_EQ(ptrie_insert_count(counted, "bird", 0), 1);
    std::string a = scratch_path("repeated.mc"), b = scratch_path("counted.mc");
    ptrie_write(repeated, a.c_str());
    ptrie_write(counted, b.c_str());
    EXPECT_EQ(read_bytes(a), read_bytes(b));

    // Refused: nothing changes.
    EXPECT_EQ(ptrie_insert_count(counted, "ca t", 1), 0);
    // "cat" already stands at 3, and 3 + (2^31 - 3) is 2^31, one more than a 32-bit count holds.
    EXPECT_EQ(ptrie_insert_count(counted, "cat", INT32_MAX - 2), 0);
    ptrie_write(counted, b.c_str());
    EXPECT_EQ(read_bytes(a), read_bytes(b));
    prune_sub_tree(repeated);
    prune_sub_tree(counted);
}

// Inserts one at a time, so every node on the word's path gains the full count; the return value
// is simply the count passed in.
int times(ptrie_node *root, const char *word, int count) {
    for (int i = 0; i < count; ++i)
        ptrie_insert(root, word);
    return count;
}

TEST(Prune, WithoutThresholdsOnlySubtreesWithoutAWordGo) {
    // "ab1" counts a and b but ends no word, so the node ab lies on no word's path.
    ptrie_node *root = trie_of({"ab1", "ac", "ac"});
    int destroyed_before = destroyed, has_word = 0;
    EXPECT_EQ(ptrie_prune(root, 0, 0.0, &has_word), 1);
    EXPECT_EQ(has_word, 1);
    EXPECT_EQ(destroyed - destroyed_before, 1);
    EXPECT_EQ(node_at(root, "ab"), nullptr);
    // The parent's slot is cleared along with the node, while slot a of the root still holds the 3
    // insertions that passed through it.
    EXPECT_EQ(ptrie_count(node_at(root, "a"), ptrie_code('b')), 0);
    EXPECT_EQ(ptrie_count(node_at(root, "a"), ptrie_code('c')), 2);
    EXPECT_EQ(ptrie_count(root, 0), 3) << "counts below thresholds are kept";
    prune_sub_tree(root);
}

TEST(Prune, ThresholdsCutLowSlotsAndLowerTheBandBelowFiveTimesTheCount) {
    uniq_id = 1;
    ptrie_node *root = ptrie_create(26);
    // With "to" this gives t 49 at the root, well past the band, so t is examined and the same
    // limits apply one level down: h keeps 40 and o drops from 9 to 7.
    times(root, "the", 40);
    times(root, "to", 9);
    times(root, "x", 1);   // below min_count 2: cut
    times(root, "yes", 3); // within [2, 10): count lowered, subtree kept unexamined
    times(root, "qr", 5);  // q (10) is examined: it has no word of its own and both its
    times(root, "qs", 5);  // children lie in the band, so its parent cuts it
    int has_word = 0;
    EXPECT_EQ(ptrie_prune(root, 2, 0.0, &has_word), 2);
    EXPECT_EQ(node_at(root, "x"), nullptr);
    EXPECT_EQ(ptrie_count(root, ptrie_code('x')), 0);
    EXPECT_EQ(ptrie_count(root, ptrie_code('y')), 1);
    EXPECT_EQ(ptrie_count(node_at(root, "y"), ptrie_code('e')), 3);
    EXPECT_NE(node_at(root, "yes"), nullptr);
    EXPECT_EQ(node_at(root, "q"), nullptr);
    EXPECT_EQ(ptrie_count(root, ptrie_code('q')), 0);
    EXPECT_EQ(ptrie_count(node_at(root, "t"), ptrie_code('o')), 7) << "to, 9, lies in t's band";
    EXPECT_EQ(ptrie_count(node_at(root, "the"), 26), 40);

    // A ratio cuts what is rare at its own node; a node with no counts stops at once.
    ptrie_node *ratio_root = trie_of({"aa", "aa", "aa", "ab"});
    // Below the first a, the second a has 3 of 4 and b has 1 of 4; 0.25 is under the ratio of 0.3,
    // so only b goes.
    EXPECT_EQ(ptrie_prune(ratio_root, 0, 0.3, &has_word), 1);
    EXPECT_EQ(node_at(ratio_root, "ab"), nullptr);
    EXPECT_NE(node_at(ratio_root, "aa"), nullptr);
    ptrie_node *empty = ptrie_create(26);
    EXPECT_EQ(ptrie_prune(empty, 1, 0.0, &has_word), -1);
    for (ptrie_node *tree : {root, ratio_root, empty})
        prune_sub_tree(tree);
}

TEST(Prune, RemovedCountsGoToTheRemainingSlots) {
    ptrie_node *root = ptrie_create(26);
    times(root, "ab", 30);
    times(root, "c", 1);
    int has_word = 0;
    ptrie_prune(root, 2, 0.0, &has_word);
    // The pruned counts are written and read back before normalising, so the share is worked out
    // from what the file holds. With c cut, a's 30 is the whole sum.
    std::string path = scratch_path("pruned.mc");
    ptrie_write(root, path.c_str());
    ptrie_node *read = ptrie_read(path.c_str());
    ASSERT_NE(read, nullptr) << ptrie_read_error();
    ptrie_normalize(read);
    EXPECT_EQ(ptrie_prob(read, 0), 1.0); // was 30 / 31
    prune_sub_tree(root);
    prune_sub_tree(read);
}

TEST(RareWords, WordsBelowTheCountLeaveTheirPathsAndEmptySubtrees) {
    ptrie_node *root = ptrie_create(26);
    times(root, "the", 30);
    times(root, "then", 5);
    times(root, "cat", 2);
    int destroyed_before = destroyed;
    // The result counts occurrences, not words: 5 of "then" and 2 of "cat". Slot t of the root
    // falls from 35 to 30 accordingly.
    EXPECT_EQ(ptrie_remove_rare_words(root, 20), 7);
    EXPECT_EQ(destroyed - destroyed_before, 4); // then's n, and c, ca, cat
    EXPECT_EQ(ptrie_count(root, ptrie_code('t')), 30);
    EXPECT_EQ(ptrie_count(root, ptrie_code('c')), 0);
    EXPECT_EQ(node_at(root, "c"), nullptr);
    EXPECT_EQ(node_at(root, "then"), nullptr);
    ptrie_node *the = node_at(root, "the");
    EXPECT_EQ(ptrie_count(the, ptrie_code('n')), 0);
    EXPECT_EQ(ptrie_count(the, 26), 30);
    // uniq_id is not reset in this test, so the exact id depends on what ran before; what matters
    // is that the node still has one.
    EXPECT_NE(the->word_id, 0);
    prune_sub_tree(root);
}

} // namespace
