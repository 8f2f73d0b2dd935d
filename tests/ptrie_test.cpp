/*
 * Holds the letter trie to its rules: the coding of letters, the exact bytes of a model file, the
 * refusal of damaged files, the probabilities, the choice of a slot for a random draw, and the
 * growth of a node's slots. Most tests build a tree from words, write it to a scratch path, and
 * compare the bytes or the tree read back. Inserting fills counts, and only ptrie_normalize turns
 * them into probabilities and draw thresholds, so it comes before any check of those. Trees belong
 * to the test and are released with prune_sub_tree. The id counter, the node counters and the last
 * read error are globals shared by the tests.
 */
#include "lmodel/ptrie.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(LetterCoding, ExactlyTheAsciiLettersAreLettersAndCaseIsIgnored) {
    for (int byte = 0; byte < 256; ++byte) {
        // On platforms where char is signed, the bytes from 128 on become negative here, so the
        // coding is also tried with negative characters.
        char ch = (char)byte;
        bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        EXPECT_EQ(ptrie_isletter(ch), letter ? 1 : 0) << "byte " << byte;
        if (letter) {
            // Setting bit 0x20 turns a capital into its small letter: 'A' is 65, 65 | 32 = 97 =
            // 'a', so both give code 0.
            EXPECT_EQ(ptrie_code(ch), (byte | 0x20) - 'a');
            EXPECT_EQ(ptrie_uncode(ptrie_code(ch)), (char)(byte | 0x20));
        } else {
            // The code of any other byte falls outside 0 to 25, so it must not be used as a slot
            // without a check. A space gives 32 - 97 = -65.
            EXPECT_TRUE(ptrie_code(ch) < 0 || ptrie_code(ch) > 25) << "byte " << byte;
        }
    }
    EXPECT_EQ(ptrie_code('Q'), ptrie_code('q'));
    EXPECT_EQ(ptrie_code(' '), -65);
}

// The image of a model file holding only a root: 26, '*', 27 counts, word id, 27 child entries.
bytes empty_model_image() {
    bytes image;
    append_int32(image, 26);
    image.push_back('*');
    // These 55 integers take 220 bytes; with the 4 of the size entry and the 1 of the letter the
    // image has 225. A word id of 0 means that no word ends at the node, and a child entry of 0
    // that there is no child.
    for (int i = 0; i < 27 + 1 + 27; ++i)
        append_int32(image, 0);
    return image;
}

TEST(ModelFile, ARootAloneIs225BytesAndReadsAsAnEmptyModel) {
    std::string path = scratch_path("empty.mc");
    ptrie_node *root = ptrie_create(26);
    ptrie_write(root, path.c_str());
    EXPECT_EQ(read_bytes(path), empty_model_image());

    ptrie_node *read = ptrie_read(path.c_str());
    ASSERT_NE(read, nullptr) << ptrie_read_error();
    EXPECT_STREQ(ptrie_read_error(), "");
    EXPECT_EQ(read->alphabet_size, 26);
    EXPECT_EQ(read->letter, '*');
    EXPECT_EQ(read->word_id, 0);
    for (int slot = 0; slot <= 26; ++slot) {
        EXPECT_EQ(ptrie_count(read, slot), 0);
        EXPECT_EQ(ptrie_child(read, slot), nullptr);
    }
    ptrie_normalize(read); // no counts: the probabilities stay 0 rather than 0 / 0
    for (int slot = 0; slot <= 26; ++slot)
        EXPECT_EQ(ptrie_prob(read, slot), 0.0);
    prune_sub_tree(root);
    prune_sub_tree(read);
}

TEST(ModelFile, OneWordModelHasTheExactLayout) {
    std::string path = scratch_path("a.mc");
    ptrie_node *root = trie_of({"a"});
    ptrie_write(root, path.c_str());

    bytes expected;
    append_int32(expected, 26); // root
    expected.push_back('*');
    append_int32(expected, 1); // one word goes on with a
    for (int slot = 1; slot <= 26; ++slot)
        append_int32(expected, 0);
    append_int32(expected, 0);  // no word ends at the root
    // A child is written in place, depth first: its size entry stands where an empty slot would
    // have a 0, and its whole block with its own child entries follows before the parent's next
    // slot.
    append_int32(expected, 26); // slot a: the child's size entry and block
    expected.push_back('a');
    for (int slot = 0; slot < 26; ++slot)
        append_int32(expected, 0);
    append_int32(expected, 1); // one word ends here
    append_int32(expected, 1); // with id 1
    for (int slot = 0; slot <= 26; ++slot)
        append_int32(expected, 0);
    for (int slot = 1; slot <= 26; ++slot) // the root's other slots
        append_int32(expected, 0);
    EXPECT_EQ(read_bytes(path), expected);
    // A node takes 1 + 27 * 4 + 4 = 113 bytes for letter, counts and word id, and 27 * 4 = 108 for
    // its child entries, 221 together. A child's size entry is one of its parent's entries, so
    // only the root's adds 4 more: 446 bytes here.
    EXPECT_EQ(expected.size(), 221u * 2 + 4);
    prune_sub_tree(root);
}

// Walks both trees together and carries the letters passed, so that a failure names its node. The
// ASSERT on the children ends this call before a child missing on one side could be followed; the
// callers further up go on with their other slots.
void expect_same_tree(const ptrie_node *a, const ptrie_node *b, const std::string &path = "") {
    ASSERT_EQ(a->alphabet_size, b->alphabet_size) << path;
    EXPECT_EQ(a->letter, b->letter) << path;
    EXPECT_EQ(a->word_id, b->word_id) << path;
    for (int slot = 0; slot <= a->alphabet_size; ++slot) {
        EXPECT_EQ(ptrie_count(a, slot), ptrie_count(b, slot)) << path << " slot " << slot;
        ASSERT_EQ(ptrie_child(a, slot) == nullptr, ptrie_child(b, slot) == nullptr) << path;
        if (ptrie_child(a, slot))
            expect_same_tree(ptrie_child(a, slot), ptrie_child(b, slot), path + ptrie_uncode(slot));
    }
}

TEST(ModelFile, WriteAndReadBackKeepShapeLettersCountsAndIds) {
    std::string path = scratch_path("round.mc");
    ptrie_node *root = trie_of({"The", "cat", "the", "CAT", "cats", "a", "Zebra", "then", "zoo"});
    int nodes = count_nodes(root);
    // Both counters run on from earlier work, so only their growth is compared: writing must reach
    // each node once, and reading must create each node once.
    int reachable_before = reachable, created_before = created;
    ptrie_write(root, path.c_str());
    EXPECT_EQ(reachable - reachable_before, nodes);
    // Words that differ only in case share their nodes, so the nine words need 17 nodes with the
    // root, and the file has 221 * 17 + 4 = 3761 bytes.
    EXPECT_EQ(read_bytes(path).size(), 221u * nodes + 4);

    ptrie_node *read = ptrie_read(path.c_str());
    ASSERT_NE(read, nullptr) << ptrie_read_error();
    EXPECT_EQ(created - created_before, nodes);
    expect_same_tree(root, read);
    // A node keeps the letter as the word that created it spelt it: "The" came before "the".
    EXPECT_EQ(node_at(read, "t")->letter, 'T');
    for (int slot = 0; slot <= 26; ++slot)
        EXPECT_EQ(ptrie_prob(read, slot), 0.0) << "probabilities appear only when normalised";
    prune_sub_tree(root);
    prune_sub_tree(read);
}

// Checks a node and everything below it. Each node must have at least one count, since with a
// total of 0 the expected value would be 0 / 0.
void expect_normalised(const ptrie_node *node) {
    double sum = 0.0, count_sum = 0.0;
    bool leaf = true;
    for (int slot = 0; slot <= 26; ++slot) {
        sum += ptrie_prob(node, slot);
        count_sum += ptrie_count(node, slot);
        leaf = leaf && !ptrie_child(node, slot);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // Compared exactly, not nearly: a probability has to be the count divided once by the node's
    // total.
    for (int slot = 0; slot <= 26; ++slot)
        EXPECT_EQ(ptrie_prob(node, slot), ptrie_count(node, slot) / count_sum);
    // Without children the only count a node can have is that of words ending there, so the end
    // slot must hold the whole probability.
    if (leaf) {
        EXPECT_EQ(ptrie_prob(node, 26), 1.0);
    }
    for (int slot = 0; slot <= 26; ++slot)
        if (ptrie_child(node, slot))
            expect_normalised(ptrie_child(node, slot));
}

TEST(Normalize, EveryNodeSumsToOneAndLeavesEndTheWord) {
    ptrie_node *root = trie_of({"the", "the", "then", "a", "an", "and", "zebra"});
    ptrie_normalize(root);
    expect_normalised(root);
    // Three words pass through this node: "the" ends there twice and "then" goes on once.
    EXPECT_DOUBLE_EQ(ptrie_prob(node_at(root, "the"), 26), 2.0 / 3.0);
    prune_sub_tree(root);
}

// The slot a draw k chooses at node, 27 when none.
int drawn_slot(const ptrie_node *node, int k) {
    // A draw answers with an entry among the held slots, not with a slot. Entries below used are
    // held letters, the one at used is the end of word, and the next means none. With letters 3
    // and 17 held, entries 0 to 3 stand for slots 3, 17, 26 and 27.
    int entry = ptrie_draw_index(node, k);
    return entry < node->used ? ptrie_held_letters(node)[entry] : 26 + (entry - node->used);
}

// The slot the sampling rule chooses for a draw k: the first whose running sum of
// probabilities, added in slot order, exceeds k / 32767.0; 27 when none does.
int slot_by_running_sum(const ptrie_node *node, int k) {
    // The comparison below is strict. For k = 32767 r is exactly 1, so a running sum that ends at
    // 1 chooses no slot.
    double r = k / 32767.0, sum = 0.0;
    for (int slot = 0; slot <= 26; ++slot) {
        sum += ptrie_prob(node, slot);
        if (sum > r)
            return slot;
    }
    return 27;
}

TEST(Normalize, DrawThresholdsChooseTheSlotsOfTheRunningSums) {
    // The first case puts a running sum exactly on a draw: 1 of 32767 counts gives 1 / 32767,
    // which equals r for k = 1. As the sum must exceed r, only k = 0 chooses slot 0 and k = 1
    // already goes to slot 1.
    struct counts_case {
        const char *name;
        std::vector<std::pair<int, int>> counts; // slot, count
    } cases[] = {
        {"a boundary that is exactly a draw", {{0, 1}, {1, 32766}}},
        {"thirds", {{3, 1}, {9, 1}, {26, 1}}},
        {"one slot", {{26, 7}}},
        {"uneven", {{0, 5}, {4, 1000003}, {11, 17}, {19, 2}, {25, 999}, {26, 123456}}},
        {"every slot", {}},
    };
    // Fills the last case, found by its index 4, with a different count in each slot, from 1 to
    // 79. A case put in before it would shift that index.
    for (int slot = 0; slot <= 26; ++slot)
        cases[4].counts.push_back({slot, 3 * slot + 1});
    for (const auto &c : cases) {
        ptrie_node *node = ptrie_create(26);
        for (auto [slot, count] : c.counts)
            ptrie_set_count(node, slot, count);
        ptrie_normalize(node);
        // All 32768 draws are tried, so a threshold that is off by one cannot slip between
        // samples.
        for (int k = 0; k <= 32767; ++k) {
            int entry = ptrie_draw_index(node, k);
            int drawn =
                entry < node->used ? ptrie_held_letters(node)[entry] : 26 + (entry - node->used);
            ASSERT_EQ(drawn, slot_by_running_sum(node, k)) << c.name << ", draw " << k;
            int at_most = 0; // the first slot whose threshold exceeds k
            // Slot 27 is counted as well: its threshold must lie beyond every draw, or the count
            // would reach 28 and match no slot.
            for (int slot = 0; slot <= 27; ++slot)
                at_most += ptrie_draw_threshold(node, slot) <= k;
            ASSERT_EQ(at_most, drawn) << c.name << ", draw " << k;
        }
        prune_sub_tree(node);
    }
}

TEST(Slots, SlotsHeldInAnyOrderReadBackAndStayInLetterOrder) {
    // The order makes new slots land before, between and after those already held. Children,
    // counts and probabilities have to move together each time, which distinct values per slot
    // make visible.
    const int order[] = {13, 2, 25, 0,  7,  19, 1,  24, 12, 3,  4,  5,  6,
                         8,  9, 10, 11, 14, 15, 16, 17, 18, 20, 21, 22, 23};
    ptrie_node *node = ptrie_create(26);
    std::vector<ptrie_node *> children(26, nullptr);
    for (int slot : order) {
        children[slot] = ptrie_add_child(node, slot);
        ptrie_set_count(node, slot, 100 + slot);
        ptrie_set_prob(node, slot, slot / 1000.0);
        for (int other = 0; other < 26; ++other) { // every slot, as the arrays grow and move
            ASSERT_EQ(ptrie_child(node, other), children[other]) << slot << " / " << other;
            ASSERT_EQ(ptrie_count(node, other), children[other] ? 100 + other : 0);
            ASSERT_EQ(ptrie_prob(node, other), children[other] ? other / 1000.0 : 0.0);
        }
    }
    EXPECT_EQ(children[7]->letter, 'h');
    EXPECT_EQ(ptrie_add_child(node, 7), children[7]) << "a child is made once";
    for (int held = 0; held < 26; ++held)
        EXPECT_EQ(ptrie_held_letters(node)[held], held);
    // The end of word takes a count like a letter but has no child, even when the 26 letters are
    // held.
    ptrie_set_count(node, 26, 9);
    EXPECT_EQ(ptrie_count(node, 26), 9);
    EXPECT_EQ(ptrie_child(node, 26), nullptr);
    prune_sub_tree(node);
}

TEST(Slots, ASlotAddedAfterNormalisingLeavesEveryDrawAsItWas) {
    // With letters 3 and 17 held, the new slot comes before, between or after them. Its
    // probability is 0, so no draw may choose it.
    for (int added : {0, 5, 25}) {
        ptrie_node *node = ptrie_create(26);
        ptrie_set_count(node, 3, 2);
        ptrie_set_count(node, 17, 5);
        ptrie_set_count(node, 26, 1);
        ptrie_normalize(node);
        std::vector<int> before;
        // Slots are stored, not entries, because an added letter shifts the entries behind it: the
        // end of word moves from entry 2 to entry 3.
        for (int k = 0; k <= 32767; ++k)
            before.push_back(drawn_slot(node, k));
        ptrie_add_child(node, added);
        for (int k = 0; k <= 32767; ++k)
            ASSERT_EQ(drawn_slot(node, k), before[(size_t)k]) << "slot " << added << ", draw " << k;
        prune_sub_tree(node);
    }
}

TEST(Slots, AModelReadFromAFileTakesNewWordsAsOneBuiltByInsertion) {
    const std::vector<std::string> first = {"the", "then", "cat", "a"};
    const std::vector<std::string> more = {"than", "ban", "thy", "catalogue", "ab", "z"};
    std::string path = scratch_path("grow.mc");
    ptrie_node *built = trie_of(first);
    ASSERT_EQ(ptrie_write_checked(built, path.c_str()), 1);
    ptrie_node *read = ptrie_read(path.c_str());
    ASSERT_NE(read, nullptr) << ptrie_read_error();
    // "than" and "thy" add slots to this node later, so its address is noted to show that growing
    // replaces what the node holds and not the node itself.
    const ptrie_node *th = node_at(read, "th");
    // Taken after the reading and before any new word. Both trees then number their new words from
    // the same value, without which the two files would differ in their word ids.
    int next_id = uniq_id;
    for (const std::string &word : more)
        ptrie_insert(built, word.c_str());
    uniq_id = next_id; // the same ids for the same new words
    for (const std::string &word : more)
        ptrie_insert(read, word.c_str());
    EXPECT_EQ(node_at(read, "th"), th) << "nodes stay where they are as their slots grow";
    std::string built_path = scratch_path("built.mc");
    ASSERT_EQ(ptrie_write_checked(built, built_path.c_str()), 1);
    ASSERT_EQ(ptrie_write_checked(read, path.c_str()), 1);
    EXPECT_EQ(read_bytes(path), read_bytes(built_path));
    prune_sub_tree(built);
    prune_sub_tree(read);
}

// ---- Damaged files ----

// A valid image of the words "ab" and "b": root, a, ab, b.
bytes small_model_image(int *nodes = nullptr) {
    std::string path = scratch_path("small.mc");
    ptrie_node *root = trie_of({"ab", "b"});
    if (nodes)
        *nodes = count_nodes(root);
    ptrie_write(root, path.c_str());
    prune_sub_tree(root);
    return read_bytes(path);
}

// Offsets in small_model_image: the root's block starts at 4; its counts at 5 + 4 * slot.
// Node a follows the root's first child entry: its size entry at 5 + 108 + 4 = 117.
constexpr size_t root_counts = 5, root_word_id = 5 + 27 * 4, child_a = root_word_id + 4;
// The 4 bytes of the size entry and the letter come first, so the counts of a start at 117 + 5 =
// 122.
constexpr size_t child_a_counts = child_a + 4 + 1;

TEST(ModelFile, ReaderRefusesEveryKindOfDamage) {
    bytes good = small_model_image();
    struct damage_case {
        const char *name;
        bytes image;
        const char *reason;
    };
    std::vector<damage_case> cases;
    // Every case changes its own copy of the valid image, so a refusal comes from that one change.
    auto damaged = [&](const char *name, const char *reason, auto change) {
        bytes image = good;
        change(image);
        cases.push_back({name, image, reason});
    };
    damaged("empty file", "ends early", [](bytes &b) { b.clear(); });
    damaged("size entry only", "ends early", [](bytes &b) { b.resize(4); });
    damaged("ends in the root's counts", "ends early", [](bytes &b) { b.resize(50); });
    damaged("ends in a child's block", "ends early", [](bytes &b) { b.resize(child_a + 60); });
    damaged("ends before the last child entry", "ends early",
            [](bytes &b) { b.resize(b.size() - 4); });
    damaged("root size entry 27", "size entry is 27", [](bytes &b) { put_int32_at(b, 0, 27); });
    damaged("root size entry 0", "size entry is 0", [](bytes &b) { put_int32_at(b, 0, 0); });
    damaged("huge size entry", "size entry is 2147483647",
            [](bytes &b) { put_int32_at(b, 0, INT32_MAX); });
    damaged("child size entry 25", "size entry is 25",
            [](bytes &b) { put_int32_at(b, child_a, 25); });
    damaged("child size entry -1", "size entry is -1",
            [](bytes &b) { put_int32_at(b, child_a, -1); });
    damaged("negative count in the root", "count is negative",
            [](bytes &b) { put_int32_at(b, root_counts + 4 * 5, -3); });
    damaged("negative count in a child", "count is negative",
            [](bytes &b) { put_int32_at(b, child_a_counts + 4 * 26, -1); });
    damaged("negative word id", "word id is negative",
            [](bytes &b) { put_int32_at(b, root_word_id, -7); });
    // The only word through a is "ab", so its single count is in slot 1. Clearing it leaves a
    // child that no word reaches.
    damaged("child without counts", "no counts",
            [](bytes &b) { put_int32_at(b, child_a_counts + 4 * 1, 0); });
    // Slot 7 of the root has an empty child entry. A count there promises words that the tree does
    // not hold.
    damaged("letter counted without a child", "no child",
            [](bytes &b) { put_int32_at(b, root_counts + 4 * 7, 2); });
    // Node ab is a's second child entry; node b follows a's subtree of 2 nodes.
    constexpr size_t child_ab = child_a + 4 + 113 + 4, child_b = child_a + 4 + 2 * 221;
    // The word id fills the last 4 bytes of the 113-byte block: 563 + 4 + 113 - 4 = 676. The
    // messages name a node by the byte of its size entry, hence 238 and 563.
    constexpr size_t b_word_id = child_b + 4 + 113 - 4;
    damaged("a word with word id 0", "word ends with word id 0 in the node at byte 563",
            [](bytes &b) { put_int32_at(b, b_word_id, 0); });
    damaged("two words with one id", "the nodes at bytes 238 and 563 share the word id 1",
            [](bytes &b) { put_int32_at(b, b_word_id, 1); });
    static_assert(child_ab == 238 && child_b == 563 && b_word_id == 676);
    damaged("one trailing byte", "follow", [](bytes &b) { b.push_back(0); });
    // Even four zero bytes, which would be a valid empty entry inside a node, are refused after
    // the end of the tree.
    damaged("a trailing empty child entry", "follow", [](bytes &b) { append_int32(b, 0); });

    for (const auto &c : cases) {
        std::string path = scratch_path("damaged.mc");
        write_bytes(path, c.image);
        ptrie_node *read = ptrie_read(path.c_str());
        EXPECT_EQ(read, nullptr) << c.name;
        // The reason is searched for within the message, so the text around it may differ.
        EXPECT_NE(strstr(ptrie_read_error(), c.reason), nullptr)
            << c.name << ": " << ptrie_read_error();
        if (read)
            prune_sub_tree(read);
    }
    ptrie_node *missing = ptrie_read(scratch_path("no such file.mc").c_str());
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(strstr(ptrie_read_error(), "cannot be opened"), nullptr) << ptrie_read_error();
}

TEST(ModelFile, RecursiveReadRefusesWordsThatShareAnId) {
    bytes image = small_model_image();
    put_int32_at(image, 563 + 4 + 113 - 4, 1); // b takes the id of ab
    std::string path = scratch_path("shared.mc");
    write_bytes(path, image);
    FILE *file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Skips the root's size entry, which ptrie_recursive_read does not read itself but takes as
    // its second argument.
    fseek(file, 4, SEEK_SET);
    EXPECT_EQ(ptrie_recursive_read(file, PTRIE_ALPHABET), nullptr);
    EXPECT_NE(strstr(ptrie_read_error(), "share the word id 1"), nullptr) << ptrie_read_error();
    fclose(file);
}

// A FIFO would block the open for ever and a device feed it without end: refused at once.
TEST(ModelFile, ReaderRefusesWhatIsNotARegularFile) {
    alarm(20); // a blocked open ends the test rather than hanging it
    std::string fifo = scratch_path("model.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string directory = scratch_path("model.dir");
    std::filesystem::create_directory(directory);
    struct {
        std::string path;
        const char *reason;
    } cases[] = {
        {fifo, "is a FIFO, not a regular file"},
        {directory, "is a directory, not a regular file"},
        {"/dev/zero", "is a device, not a regular file"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ptrie_read(c.path.c_str()), nullptr) << c.path;
        EXPECT_STREQ(ptrie_read_error(), c.reason) << c.path;
    }
    // The timer belongs to the process, so it is cancelled here, or it would end whichever test is
    // running 20 seconds later.
    alarm(0);
}

TEST(ModelFile, NestingIsBoundedByTheLongestWordOfACorpusLine) {
    // Tries the greatest depth allowed and one more. The writer stores both trees, and the limit
    // is applied when reading. A word of n letters makes a chain of n nodes below the root, hence
    // letters + 1.
    for (int letters : {(int)PTRIE_MAX_DEPTH, (int)PTRIE_MAX_DEPTH + 1}) {
        std::string path = scratch_path("deep.mc");
        ptrie_node *root = trie_of({std::string((size_t)letters, 'x')});
        ptrie_write(root, path.c_str());
        prune_sub_tree(root);
        ptrie_node *read = ptrie_read(path.c_str());
        if (letters <= PTRIE_MAX_DEPTH) {
            ASSERT_NE(read, nullptr) << ptrie_read_error();
            EXPECT_EQ(count_nodes(read), letters + 1);
            prune_sub_tree(read);
        } else {
            EXPECT_EQ(read, nullptr);
            EXPECT_NE(strstr(ptrie_read_error(), "deeper than 1023"), nullptr)
                << ptrie_read_error();
        }
    }
}

TEST(ModelFile, RecursiveReadLeavesTheFileJustAfterTheNode) {
    bytes image = small_model_image();
    image.push_back('X');
    std::string path = scratch_path("followed.mc");
    write_bytes(path, image);
    FILE *file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char size_entry[4];
    ASSERT_EQ(fread(size_entry, 1, 4, file), 4u);
    // The size is a small number stored with its low byte first, so the first of the four bytes
    // holds all of it.
    ptrie_node *root = ptrie_recursive_read(file, size_entry[0]);
    ASSERT_NE(root, nullptr) << ptrie_read_error();
    // Reading stops after the root's last child entry, and the next byte is still there for the
    // caller. ptrie_read, by contrast, refuses a file in which anything follows.
    EXPECT_EQ(fgetc(file), 'X');
    fclose(file);
    EXPECT_EQ(count_nodes(root), 4);
    prune_sub_tree(root);
}

TEST(ModelFile, WriteToAnUnopenableFileWritesNothing) {
    ptrie_node *root = trie_of({"a"});
    std::string path = scratch_path("missing dir/out.mc");
    // ptrie_write gives its caller no sign of the failure and must simply return.
    // ptrie_write_checked reports it: 0 when the file cannot be opened, 1 when the model was
    // written.
    ptrie_write(root, path.c_str());
    EXPECT_EQ(ptrie_write_checked(root, path.c_str()), 0);
    EXPECT_EQ(ptrie_write_checked(root, scratch_path("out.mc").c_str()), 1);
    prune_sub_tree(root);
}

} // namespace
