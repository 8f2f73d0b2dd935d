// The personal model: what a session learns, when, what it keeps in its file, and how the file
// survives damage and failed writes.
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "lmodel/learner.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using word_counts = std::map<std::string, int>;

// The tree holds counts only, and the caller owns it: ptrie_normalize makes the probabilities
// readable and prune_sub_tree frees it.
ptrie_node *model_of(const word_counts &words) {
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    for (const auto &[word, count] : words)
        ptrie_insert_count(root, word.c_str(), count);
    return root;
}

// A node ends a word when its slot at alphabet_size has a count. So in a tree with "the" and
// "then" both are found, the first on the way to the second. The shared word string is pushed and
// popped around each descent.
void collect(const ptrie_node *node, std::string *word, word_counts *words, std::vector<int> *ids) {
    if (ptrie_count(node, node->alphabet_size) > 0) {
        (*words)[*word] = ptrie_count(node, node->alphabet_size);
        ids->push_back(node->word_id);
    }
    for (int slot = 0; slot < node->alphabet_size; ++slot) {
        if (!ptrie_child(node, slot))
            continue;
        word->push_back(ptrie_uncode(slot));
        collect(ptrie_child(node, slot), word, words, ids);
        word->pop_back();
    }
}

// Turns a tree back into a plain map, so that a test can compare a whole model with the expected
// words at once.
word_counts words_of(const ptrie_node *root) {
    word_counts words;
    std::vector<int> ids;
    std::string word;
    collect(root, &word, &words, &ids);
    return words;
}

// Every word has an id of its own.
bool ids_unique(const ptrie_node *root) {
    word_counts words;
    std::vector<int> ids;
    std::string word;
    collect(root, &word, &words, &ids);
    std::set<int> distinct(ids.begin(), ids.end());
    // An id of 0 counts as none given, so it fails the check even if just one word has it.
    return distinct.size() == ids.size() && !distinct.count(0);
}

// P(word) in a normalised model: every letter step and the end of the word.
double word_probability(const ptrie_node *root, const char *word) {
    double p = 1.0;
    const ptrie_node *node = root;
    for (const char *ch = word; *ch; ++ch) {
        p *= ptrie_prob(node, ptrie_code(*ch));
        node = ptrie_child(node, ptrie_code(*ch));
        if (!node)
            return 0.0;
    }
    return p * ptrie_prob(node, node->alphabet_size);
}

// Gives null when the word's path is not in the tree, and the node even when the path is only the
// beginning of longer words.
ptrie_node *end_node_of(ptrie_node *root, const char *word) {
    for (const char *ch = word; *ch && root; ++ch)
        root = ptrie_child(root, ptrie_code(*ch));
    return root;
}

// The probabilities of every node, in pre-order.
std::vector<double> all_probs(const ptrie_node *node) {
    std::vector<double> probs;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        probs.push_back(ptrie_prob(node, slot));
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (ptrie_child(node, slot)) {
            std::vector<double> below = all_probs(ptrie_child(node, slot));
            probs.insert(probs.end(), below.begin(), below.end());
        }
    return probs;
}

// The completion table of prefix from a fixed seed, entry by entry.
std::vector<std::pair<std::string, double>> completions(ptrie_node *root, const char *prefix) {
    std::srand(7);
    hashtable *table = plmodel_monte_carlo(root, prefix, 200);
    std::vector<std::pair<std::string, double>> entries;
    for (int slot = 0; table && slot < table->size; ++slot)
        if (auto *entry = static_cast<word_entry *>(table->slots[slot].value))
            entries.emplace_back(entry->word, entry->prob);
    plmodel_release_completions(table);
    return entries;
}

// Lists the bare names in a directory, so that a test notices a temporary file left behind as well
// as a missing one.
std::set<std::string> entries_of(const fs::path &dir) {
    std::set<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// A file that cannot be opened reads as an empty string, so a test that relies on the content must
// check that it is not empty.
std::string file_bytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const word_counts default_words = {{"the", 50}, {"then", 5}, {"cat", 20}, {"car", 10}};

// Each test has its own directory and a personal file name in it that does not exist at first.
// Calling open_session again stands for a restart of the program: the model is rebuilt from the
// default words and only the file carries anything over.
class Learner : public ::testing::Test {
  protected:
    fs::path dir;
    fs::path file;
    ptrie_node *model = nullptr;
    learner *learning = nullptr;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "learner-XXXXXX").string();
        // The X's are replaced in place, which is why the pattern is a writable string and is
        // copied to dir only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "personal.mc";
    }
    void TearDown() override {
        close_session();
        fs::remove_all(dir);
    }
    // A session as the program runs it: default model, personal model, normalisation.
    void open_session() {
        close_session();
        model = model_of(default_words);
        // Opening comes first because it adds the saved counts to the model, and normalising then
        // works out the probabilities from the sums.
        learning = learner_open(file.c_str(), model);
        ptrie_normalize(model);
    }
    // The learner is closed while the model it works on still exists. The pointers are cleared so
    // that a second call does nothing.
    void close_session() {
        if (learning)
            learner_close(learning);
        if (model)
            prune_sub_tree(model);
        learning = nullptr;
        model = nullptr;
    }
};

TEST_F(Learner, KnownWordCountsAtOnceWithTheWholeModelRenormalised) {
    open_session();
    double before = word_probability(model, "then");
    // Commits come in upper case as the editor writes them, while the model's words are in lower
    // case.
    learner_commit(learning, "THEN");
    EXPECT_GT(word_probability(model, "then"), before);
    EXPECT_EQ(words_of(model).at("then"), 6);
    EXPECT_EQ(words_of(learner_counts(learning)), (word_counts{{"then", 1}}));
    // Renormalising the path alone leaves exactly what normalising everything gives, for the
    // probabilities and for the sampling of completions.
    std::vector<double> after_commit = all_probs(model);
    // Both snapshots are taken before the full normalisation, which would hide a node that the
    // commit had left out of date.
    std::vector<std::pair<std::string, double>> sampled = completions(model, "TH");
    ptrie_normalize(model);
    EXPECT_EQ(after_commit, all_probs(model));
    EXPECT_EQ(sampled, completions(model, "TH"));
}

TEST_F(Learner, UnknownWordNeedsTwoCommitsAndThenCountsBoth) {
    open_session();
    learner_commit(learning, "CATS");
    EXPECT_EQ(words_of(model).count("cats"), 0u);
    // After one commit the word is only remembered by the learner. The model has no path for it,
    // so there is nothing to complete.
    EXPECT_EQ(plmodel_monte_carlo(model, "CATS", 20), nullptr);
    learner_commit(learning, "CATS");
    // The first commit is counted after the fact: the word enters with 2, not 1. Its stem "cat"
    // keeps its own count of 20.
    EXPECT_EQ(words_of(model).at("cats"), 2);
    EXPECT_EQ(words_of(model).at("cat"), 20);
    EXPECT_TRUE(ids_unique(model));
    hashtable *completions = plmodel_monte_carlo(model, "CATS", 20);
    ASSERT_NE(completions, nullptr);
    // The completion keeps the prefix as it was typed, in upper case.
    EXPECT_STREQ(static_cast<word_entry *>(completions->slots[0].value)->word, "CATS");
    plmodel_release_completions(completions);
    learner_commit(learning, "CATS"); // known now
    EXPECT_EQ(words_of(model).at("cats"), 3);

    // Not words of letters: nothing happens.
    for (const char *word : {"", "CAT1", "C-AT", "CA T"})
        learner_commit(learning, word);
    EXPECT_EQ(words_of(learner_counts(learning)), (word_counts{{"cats", 3}}));
    EXPECT_TRUE(ids_unique(learner_counts(learning)));
}

TEST_F(Learner, TakenBackCommitsUncountAndReleaseWhatTheyCreated) {
    open_session();
    word_counts start = words_of(model);
    learner_commit(learning, "ZEBRA");
    learner_commit(learning, "ZEBRA");
    learner_commit(learning, "CAT");
    learner_withdraw(learning, "CAT");
    // Two commits less one is below the two an unknown word needs, so both counts go and not just
    // one.
    learner_withdraw(learning, "ZEBRA"); // one standing commit left: unknown again
    EXPECT_EQ(words_of(model), start);
    // The default words have nothing under z, so the nodes made for ZEBRA must be gone, and the
    // root's slot must be back to no count and no probability.
    EXPECT_EQ(ptrie_child(model, 'z' - 'a'), nullptr);
    EXPECT_EQ(ptrie_count(model, 'z' - 'a'), 0);
    EXPECT_DOUBLE_EQ(ptrie_prob(model, 'z' - 'a'), 0.0);
    EXPECT_EQ(words_of(learner_counts(learning)), word_counts{});
    // The commit that was left still stands, so a single new one reaches two and the word comes
    // back with both.
    learner_commit(learning, "ZEBRA"); // stands twice again
    EXPECT_EQ(words_of(model).at("zebra"), 2);
    // Taking back a word without a standing commit must not push a count below zero or disturb the
    // others.
    learner_withdraw(learning, "HORSE"); // never committed
    EXPECT_EQ(words_of(learner_counts(learning)), (word_counts{{"zebra", 2}}));
}

// The selection moves that write text: '_' a space, '<' a backspace.
void write_by_moves(const char *text) {
    // The steps go clockwise from straight up, in the order of the first and second index of
    // letter_names.
    static const int steps[6][2] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}, {-1, 1}, {-1, -1}};
    for (const char *ch = text; *ch; ++ch) {
        char label = *ch == '<' ? '<' : *ch;
        bool found = false;
        // Each character takes two moves: the first picks the group and the second the label
        // inside it. The loops stop at the first match, so a label found twice would not be
        // written twice.
        for (int group = 0; group < 6 && !found; ++group)
            for (int move = 0; move < 6 && !found; ++move)
                if (letter_names[group][move][0] == label) {
                    state_changed(steps[group][0], steps[group][1]);
                    state_changed(steps[move][0], steps[move][1]);
                    found = true;
                }
        // A fatal assertion in a helper ends only the helper, so the calling test goes on with the
        // text written so far.
        ASSERT_TRUE(found) << *ch;
    }
}

TEST_F(Learner, WritingLearnsTheTextAsItStandsNeverBackspacedLetters) {
    open_session();
    // The editor and the selection are globals outside the fixture. The buffers must be empty and
    // no group may be half chosen, or the first move would be read as the second one of a letter.
    edit_init();
    select_state = 0;
    // These two globals connect the editor to this test's session: from here on, a finished or
    // reopened word reaches the learner.
    lmodel_root = model;
    personal_model = learning;
    write_by_moves("CAX<T_");       // a letter taken back inside the word
    write_by_moves("CAR_<<T_");     // a committed word stepped back into and changed
    write_by_moves("DOGG_<<_");     // a typo withdrawn, its fix written once
    write_by_moves("DOG_DOG_");     // a new word written twice
    write_by_moves("ZZ_ZZ_<<<<<_"); // a new word learned, both commits erased, DOG re-committed
    EXPECT_STREQ(edit_get_sentence_buf(), " CAT CAT DOG DOG DOG ");
    // CAR and DOGG were each committed and then reopened by backspaces, so their commits are
    // withdrawn and only the corrected words count.
    word_counts personal = {{"cat", 2}, {"dog", 3}};
    EXPECT_EQ(words_of(learner_counts(learning)), personal);

    edit_init(); // new buffers, as after a finished phrase: the text written before stays
    // With new buffers the backspace finds nothing to erase, so it must not withdraw a word of the
    // earlier text.
    write_by_moves("<");
    // A full sentence refuses the word: it is not committed, so not learned.
    while (std::strlen(edit_get_sentence_buf()) < EDIT_SENTENCE_CAPACITY - 4)
        edit_space();
    write_by_moves("CAT_CAT_");
    // The globals are cleared before the checks because TearDown frees the model and the learner,
    // and a later test must not reach them through the editor.
    personal_model = nullptr;
    lmodel_root = nullptr;
    // A refused word stays in the word buffer, so the letters of the second CAT are appended to
    // the first.
    EXPECT_STREQ(edit_get_word_buf(), "CATCAT"); // both words refused
    EXPECT_EQ(words_of(learner_counts(learning)), personal);
    word_counts learned = words_of(model);
    // The default 20 plus the two commits. CAR is back at its default 10, its commit withdrawn.
    EXPECT_EQ(learned.at("cat"), 22);
    EXPECT_EQ(learned.at("car"), 10);
    EXPECT_EQ(learned.count("cax") + learned.count("dogg") + learned.count("zz"), 0u);
}

TEST_F(Learner, PersonalFileHoldsTheUsersCountsAloneAndComesBack) {
    open_session();
    // Saving with nothing learned counts as success although no file is made.
    EXPECT_EQ(learner_save(learning), 1);
    EXPECT_FALSE(fs::exists(file)); // nothing learned, nothing written
    learner_commit(learning, "The");
    learner_commit(learning, "ANNA");
    learner_commit(learning, "anna");
    learner_commit(learning, "QUIXOTE"); // once: not learned
    ASSERT_EQ(learner_save(learning), 1);
    // The file is read with the ordinary model reader, so it must be a complete model by itself.
    // The counts are the user's alone: "the" is 1 and not 51.
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    EXPECT_EQ(words_of(written), (word_counts{{"anna", 2}, {"the", 1}}));
    prune_sub_tree(written);
    // The lock file stays beside the personal file after a save, but no partly written file does.
    EXPECT_EQ(entries_of(dir), (std::set<std::string>{"personal.mc", "personal.mc.lock"}));

    // The next session starts with the user's words on top of the default model.
    open_session();
    word_counts combined = words_of(model);
    // 50 from the default model and 1 from the file.
    EXPECT_EQ(combined.at("the"), 51);
    EXPECT_EQ(combined.at("anna"), 2);
    EXPECT_TRUE(ids_unique(model));
    EXPECT_GT(word_probability(model, "anna"), 0.0);
    // One commit is enough here because the word came back with the file. It goes from 2 to 3, and
    // a save must not add the loaded 2 a second time.
    learner_commit(learning, "ANNA"); // known since the last session
    ASSERT_EQ(learner_save(learning), 1);
    written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(words_of(written), (word_counts{{"anna", 3}, {"the", 1}}));
    prune_sub_tree(written);
}

TEST_F(Learner, DamagedFileIsReportedIgnoredAndNeverOverwritten) {
    ptrie_node *one_word = model_of({{"anna", 2}});
    ASSERT_EQ(learner_write_model(one_word, file.c_str()), 1);
    prune_sub_tree(one_word);
    // The damaged variants are cut from or built on a file that reads correctly, so each differs
    // from a good one in a single way.
    std::string good = file_bytes(file);
    const std::pair<const char *, std::string> damages[] = {
        {"cut short", good.substr(0, good.size() - 5)},
        {"empty", ""},
        {"not a model", "word\t12\n"},
        {"a byte too many", good + "x"},
    };
    for (const auto &[what, bytes] : damages) {
        SCOPED_TRACE(what);
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are in the file before the session opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        testing::internal::CaptureStderr();
        // From the second round on this also closes the session before, inside the capture.
        // Closing must therefore print nothing, and it must not write over the new bytes.
        open_session();
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        // Nothing is taken from a damaged file, not even the words before the damage.
        EXPECT_EQ(words_of(model), default_words);
        learner_commit(learning, "THE");
        EXPECT_EQ(words_of(model).at("the"), 51); // learning goes on for the session
        EXPECT_EQ(message.find("not kept"), std::string::npos) << message;
        // The new count exists only in memory, so the learner reports a failure at once, but the
        // loss is announced only when the final save gives up.
        EXPECT_EQ(learner_failed(learning), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(learner_save(learning), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not kept"), std::string::npos);
        // The file may still be of use to its owner, so it must stay byte for byte as it was, even
        // after a save was asked for.
        EXPECT_EQ(file_bytes(file), bytes);
    }

    // Not a regular file: refused at once instead of blocking the reader.
    fs::remove(file);
    // Opening a FIFO for reading normally blocks until a writer appears, and a learner that did so
    // would hang here.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    open_session();
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("is a FIFO"), std::string::npos) << message;
    learner_commit(learning, "THE");
    // A save that replaced the path with a new file would have turned the FIFO into a regular
    // file.
    EXPECT_TRUE(fs::is_fifo(file));
}

TEST_F(Learner, FailedSaveLeavesTheOldFileWholeAndIsTriedAgain) {
    open_session();
    learner_commit(learning, "THE");
    ASSERT_EQ(learner_settle(learning), 1);
    std::string old = file_bytes(file);
    // An empty string would mean that the file could not be read, and the comparison at the end
    // would then prove nothing.
    ASSERT_FALSE(old.empty());

    // A disk that fills up: the new file cannot grow past a few hundred bytes more.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again later. The margin must be too
    // small even for ALPHA alone: if one early save fitted, the file would no longer equal the old
    // one.
    small.rlim_cur = old.size() + 500;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error, as on a full disk.
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    for (const char *word : {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"}) {
        // All six words are new, so each needs two commits before there is anything more to save.
        learner_commit(learning, word), learner_commit(learning, word);
        learner_settle(learning);
    }
    int failed = learner_failed(learning);
    std::string during = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    int saved_ok = learner_save(learning);
    std::string at_end = testing::internal::GetCapturedStderr();
    // The limit and the signal handler belong to the whole process, so they are put back before a
    // check can end the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_EQ(failed, 1);
    // Reported once, when saving started to fail, not at every word.
    EXPECT_EQ(std::count(during.begin(), during.end(), '\n'), 1) << during;
    EXPECT_NE(during.find("could not save"), std::string::npos) << during;
    EXPECT_EQ(during.find("not kept"), std::string::npos) << during;
    EXPECT_EQ(saved_ok, 0);
    EXPECT_NE(at_end.find("not kept"), std::string::npos) << at_end;
    EXPECT_NE(at_end.find("left as it was"), std::string::npos) << at_end;
    // A failed save must leave neither a changed file nor a partial one beside it.
    EXPECT_EQ(file_bytes(file), old);
    EXPECT_EQ(entries_of(dir), (std::set<std::string>{"personal.mc", "personal.mc.lock"}));
    // With room again the same counts are written.
    testing::internal::CaptureStderr();
    // No word is committed in between: the unsaved counts were kept and are written now.
    ASSERT_EQ(learner_save(learning), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is saved"), std::string::npos);
    EXPECT_EQ(learner_failed(learning), 0);
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr);
    // "the" from the first save and the six words that failed before.
    EXPECT_EQ(words_of(written).size(), 7u);
    prune_sub_tree(written);

    // A directory that cannot hold the file.
    std::ofstream(dir / "plain") << "x";
    std::string inside_a_file = (dir / "plain" / "personal.mc").string();
    // Cleared first, so that the value checked below was set by the call.
    errno = 0;
    EXPECT_EQ(learner_write_model(model, inside_a_file.c_str()), 0);
    EXPECT_EQ(errno, ENOTDIR);
}

// No session and no file are needed, so this is a plain test that frees its own trees.
TEST(LearnerMerge, CountsAddAlongEachWordsPathWithFreshIds) {
    ptrie_node *into = model_of({{"the", 50}, {"then", 5}});
    ptrie_node *from = model_of({{"then", 2}, {"thy", 3}, {"a", 1}});
    ASSERT_EQ(learner_add_words(into, from), 1);
    EXPECT_EQ(words_of(into), (word_counts{{"a", 1}, {"the", 50}, {"then", 7}, {"thy", 3}}));
    // All the words starting with t pass through this slot: 50 + 7 + 3.
    EXPECT_EQ(ptrie_count(into, 't' - 'a'), 60);
    EXPECT_TRUE(ids_unique(into));
    // This count is the largest a 32-bit int holds, so adding it to 7 would overflow. The merge
    // must refuse and leave the target as it was.
    ptrie_node *full = model_of({{"then", 2147483647}});
    EXPECT_EQ(learner_add_words(into, full), 0);
    EXPECT_EQ(words_of(into).at("then"), 7);
    // Merging copies counts and takes no ownership, so the source trees are freed here as well.
    for (ptrie_node *root : {into, from, full})
        prune_sub_tree(root);
}

TEST_F(Learner, EveryCommitAndWithdrawalIsSaved) {
    open_session();
    learner_commit(learning, "THE");
    learner_commit(learning, "ZEBRA");
    learner_commit(learning, "ZEBRA");
    ASSERT_EQ(learner_settle(learning), 1);
    // The lambda returns a value, so it cannot use ASSERT, which only works in void functions. It
    // checks the pointer itself and gives no words if the file is unreadable.
    auto in_file = [&] {
        ptrie_node *written = ptrie_read(file.c_str());
        EXPECT_NE(written, nullptr) << ptrie_read_error();
        word_counts words = written ? words_of(written) : word_counts{};
        if (written) {
            EXPECT_TRUE(ids_unique(written));
            prune_sub_tree(written);
        }
        return words;
    };
    EXPECT_EQ(in_file(), (word_counts{{"the", 1}, {"zebra", 2}}));
    learner_withdraw(learning, "ZEBRA");
    ASSERT_EQ(learner_settle(learning), 1);
    // The withdrawal reaches the file as a removal: ZEBRA is left with one commit and disappears
    // instead of staying with 1.
    EXPECT_EQ(in_file(), (word_counts{{"the", 1}}));
    EXPECT_EQ(learner_failed(learning), 0);
}

TEST_F(Learner, TwoSessionsOnOneFileKeepBothSessionsWords) {
    open_session();
    ptrie_node *other_model = model_of(default_words);
    // Both learners are opened before either has saved, so neither has loaded the other's words.
    learner *other = learner_open(file.c_str(), other_model);
    ptrie_normalize(other_model);
    learner_commit(learning, "ANNA");
    learner_commit(learning, "ANNA");
    learner_commit(other, "THE");
    learner_commit(other, "BOB");
    learner_commit(other, "BOB");
    learner_commit(learning, "THE");
    // BOB may already have been saved with 2, in which case a later save must take those counts
    // out of the file again.
    learner_withdraw(other, "BOB"); // standing once: unknown again, so both commits go
    EXPECT_EQ(learner_save(learning), 1);
    // The second save must add its changes to what the first one wrote. Writing only its own
    // counts would lose ANNA and leave "the" at 1.
    EXPECT_EQ(learner_save(other), 1);
    learner_close(other);
    prune_sub_tree(other_model);
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    // Each session committed THE once, and the two add up.
    EXPECT_EQ(words_of(written), (word_counts{{"anna", 2}, {"the", 2}}));
    prune_sub_tree(written);
}

// Another program holds FILE.lock: the word is learned at once, the save waits without holding
// up the caller, says so once, and goes through when the lock is free; at the end it waits a
// bounded time and says that the words were not kept.
TEST_F(Learner, ALockHeldElsewhereHoldsUpNothingAndTheSaveFollowsItsRelease) {
    const std::string lock = file.string() + ".lock";
    auto hold_lock = [&] {
        // An flock lock belongs to the open file and not to the process, so this separate open
        // shuts out the learner just as another program would. Closing the descriptor releases it.
        int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        EXPECT_EQ(flock(fd, LOCK_EX), 0);
        return fd;
    };
    open_session();
    int other = hold_lock();
    testing::internal::CaptureStderr();
    learner_commit(learning, "THE");
    learner_commit(learning, "CAT");
    // This returns although the save cannot go through, so its result is not checked here. The
    // failure is read from learner_failed instead.
    learner_settle(learning);
    EXPECT_EQ(words_of(model).at("the"), 51); // learned at once
    EXPECT_EQ(learner_failed(learning), 1);
    // Bounds on a hang, not measures: the wait is told after half a second, and then the save
    // is tried every quarter of a second.
    for (int tries = 0; tries < 200 && !learner_waiting(learning); ++tries)
        usleep(50000);
    EXPECT_EQ(learner_waiting(learning), 1);
    // Without the lock not even a first file may be created.
    EXPECT_FALSE(fs::exists(file));
    close(other);
    for (int tries = 0; tries < 200 && learner_waiting(learning); ++tries)
        usleep(50000);
    learner_settle(learning);
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(learner_waiting(learning), 0);
    EXPECT_EQ(learner_failed(learning), 0);
    // One line that the save waits and one that it went through. The repeated tries in between
    // print nothing.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << told;
    EXPECT_NE(told.find("waits: another program holds its lock " + lock), std::string::npos)
        << told;
    EXPECT_NE(told.find("is saved"), std::string::npos) << told;
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    EXPECT_EQ(words_of(written), (word_counts{{"cat", 1}, {"the", 1}}));
    prune_sub_tree(written);

    // At the end the lock is waited for a while, then the loss is told.
    std::string before = file_bytes(file);
    other = hold_lock();
    testing::internal::CaptureStderr();
    learner_commit(learning, "CAR");
    learner_settle(learning);
    // Unlike settling, the final save has to give an answer, so it stops waiting at some point and
    // returns 0.
    EXPECT_EQ(learner_save(learning), 0);
    told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("not kept"), std::string::npos) << told;
    EXPECT_NE(told.find("held its lock"), std::string::npos) << told;
    EXPECT_NE(told.find("it is left as it was"), std::string::npos) << told;
    EXPECT_EQ(file_bytes(file), before);
    close(other);
    testing::internal::CaptureStderr();
    // The count of CAR survived the failed save, so a second call with the lock free is enough.
    EXPECT_EQ(learner_save(learning), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is saved"), std::string::npos);
    written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    EXPECT_EQ(words_of(written), (word_counts{{"car", 1}, {"cat", 1}, {"the", 1}}));
    prune_sub_tree(written);
}

// Words committed and taken back while the saving thread writes: what a save did not cover
// is saved next, a withdrawal that came after the save began included.
TEST_F(Learner, ChangesMadeWhileASaveIsUnderWayAreSavedByTheNext) {
    open_session();
    for (int k = 0; k < 2000; ++k) {
        // Each round leaves THE where it was and CAT one higher, so a withdrawal that a save
        // missed would show as a leftover THE in the file.
        learner_commit(learning, "THE");
        learner_commit(learning, "CAT");
        // The pause runs from 0 to 105 microseconds in steps of 15, so that the saving thread is
        // met at different points of its work.
        usleep(k % 8 * 15); // now and then a save begins between a commit and its withdrawal
        learner_withdraw(learning, "THE");
    }
    // Only the state after the last save is compared. What the file held in between depends on
    // timing.
    ASSERT_EQ(learner_save(learning), 1);
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    EXPECT_EQ(words_of(written), (word_counts{{"cat", 2000}}));
    prune_sub_tree(written);
}

// What the file holds is kept from the session's own last save: a save reads the file again only
// when another session wrote it since, and then keeps that session's words.
TEST_F(Learner, ASaveReadsTheFileAgainOnlyWhenAnotherSessionWroteIt) {
    word_counts many;
    for (int k = 0; k < 3000; ++k)
        many[std::string("q") + (char)('a' + k / 676 % 26) + (char)('a' + k / 26 % 26) +
             (char)('a' + k % 26)] = 1;
    ptrie_node *personal = model_of(many);
    ASSERT_EQ(learner_write_model(personal, file.c_str()), 1);
    prune_sub_tree(personal);
    open_session();
    // This global goes up with the nodes that are created, so its growth shows whether a save
    // rebuilt the file's tree.
    int before = created;
    learner_commit(learning, "THE");
    ASSERT_EQ(learner_settle(learning), 1);
    learner_commit(learning, "CAT");
    ASSERT_EQ(learner_settle(learning), 1);
    // Both words are already in the default model, so two saves need few new nodes, while reading
    // the file would make more than 3000.
    EXPECT_LT(created - before, 100) << "the file was read again"; // it has over 3000 nodes

    ptrie_node *other_model = model_of(default_words);
    learner *other = learner_open(file.c_str(), other_model);
    ptrie_normalize(other_model);
    learner_commit(other, "ANNA");
    learner_commit(other, "ANNA");
    EXPECT_EQ(learner_save(other), 1);
    learner_close(other);
    prune_sub_tree(other_model);
    // The file has changed since this session's last save, so the tree it remembers is out of
    // date. Saving from it would drop ANNA.
    learner_commit(learning, "THE");
    ASSERT_EQ(learner_settle(learning), 1);
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    word_counts expected = many;
    expected["anna"] = 2;
    expected["cat"] = 1;
    // One commit before the other session wrote and one after it.
    expected["the"] = 2;
    EXPECT_EQ(words_of(written), expected);
    EXPECT_TRUE(ids_unique(written));
    prune_sub_tree(written);
}

// Sessions in separate processes saving at the same moments: each save reads, adds and writes
// under the lock, so no session's words are lost to another's write.
TEST_F(Learner, ConcurrentProcessesLoseNoWord) {
    constexpr int sessions = 3, words_each = 60;
    word_counts known;
    // 180 words from "waa" to "wgx". They are in every child's default model, so one commit is
    // enough to count.
    for (int k = 0; k < sessions * words_each; ++k)
        known["w" + std::string(1, (char)('a' + k / 26 % 26)) + (char)('a' + k % 26)] = 1;
    std::vector<pid_t> children;
    for (int session = 0; session < sessions; ++session) {
        // The fixture's session is not opened in this test: a fork copies only the calling thread,
        // so a learner inherited from the parent would lack its saving thread.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ptrie_node *own = model_of(known);
            learner *own_learning = learner_open(file.c_str(), own);
            ptrie_normalize(own);
            auto word = known.begin();
            // The map is sorted, so the three children take separate slices of 60 words and no
            // word is committed twice.
            std::advance(word, session * words_each);
            for (int k = 0; k < words_each; ++k, ++word)
                learner_commit(own_learning, word->first.c_str());
            // The save has to be finished and checked here, because the process ends without
            // closing the learner.
            int status = learner_save(own_learning) && !learner_failed(own_learning) ? 0 : 1;
            // _exit skips the exit handlers and buffered output inherited from the parent, and
            // keeps the child from running the rest of the tests.
            _exit(status);
        }
        children.push_back(child);
    }
    // Every child must have ended before the file is read, or a save could still be on its way.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    // A count of 1 for each word means that nothing was lost and nothing was added twice.
    EXPECT_EQ(words_of(written), known);
    EXPECT_TRUE(ids_unique(written));
    prune_sub_tree(written);
}

TEST_F(Learner, SymbolicLinkIsFollowedAndItsTargetReplaced) {
    fs::create_directory(dir / "real");
    const struct {
        const char *what;
        bool target_exists;
    } cases[] = {{"link to a file", true}, {"link to a file not made yet", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the round before left. Removing a symbolic link removes the link itself and
        // not its target, so both are removed.
        fs::remove(dir / "real" / "personal.mc");
        fs::remove(file);
        if (c.target_exists) {
            ptrie_node *one_word = model_of({{"anna", 2}});
            ASSERT_EQ(learner_write_model(one_word, (dir / "real" / "personal.mc").c_str()), 1);
            prune_sub_tree(one_word);
        }
        // A relative target is resolved from the link's own directory, which here differs from the
        // directory the test runs in.
        fs::create_symlink("real/personal.mc", file); // relative, as users make them
        open_session();
        learner_commit(learning, "THE");
        ASSERT_EQ(learner_settle(learning), 1);
        // Renaming a new file over the link would replace the link and leave the real file out of
        // date.
        EXPECT_TRUE(fs::is_symlink(file));
        ptrie_node *written = ptrie_read((dir / "real" / "personal.mc").c_str());
        ASSERT_NE(written, nullptr) << ptrie_read_error();
        word_counts expected = {{"the", 1}};
        // The old words must be read through the link too, or the save would replace "anna" with
        // the session's word alone.
        if (c.target_exists)
            expected["anna"] = 2;
        EXPECT_EQ(words_of(written), expected);
        prune_sub_tree(written);
        // Closed before the next round removes the files the session works on.
        close_session();
    }
}

TEST_F(Learner, LeftoverOfAKilledSaveIsRemovedAtTheNextSave) {
    // Only the first name has the full form, six characters after "partial-". The second has a
    // different ending and the third one character too few, so both must survive the clean-up.
    std::ofstream(dir / "personal.mc.partial-Ab12Zx") << "cut";
    std::ofstream(dir / "personal.mc.backup") << "the user's own";
    std::ofstream(dir / "personal.mc.partial-short") << "not ours";
    open_session();
    EXPECT_TRUE(fs::exists(dir / "personal.mc.partial-Ab12Zx")); // nothing saved yet
    learner_commit(learning, "THE");
    ASSERT_EQ(learner_settle(learning), 1);
    EXPECT_EQ(entries_of(dir),
              (std::set<std::string>{"personal.mc", "personal.mc.lock", "personal.mc.backup",
                                     "personal.mc.partial-short"}));
}

TEST_F(Learner, UnwritableDirectoryIsReportedAtStartAndTheLossAtTheEnd) {
    // Changed before the session opens, so the learner gets a path whose directory does not exist.
    file = dir / "missing" / "personal.mc";
    testing::internal::CaptureStderr();
    open_session();
    std::string at_start = testing::internal::GetCapturedStderr();
    EXPECT_NE(at_start.find(file.string()), std::string::npos) << at_start;
    EXPECT_NE(at_start.find("No such file or directory"), std::string::npos) << at_start;
    EXPECT_EQ(at_start.find("not kept"), std::string::npos) << at_start;
    // The problem is known already, but failure means counts that could not be saved, and there
    // are none yet.
    EXPECT_EQ(learner_failed(learning), 0); // nothing learned, nothing lost yet

    testing::internal::CaptureStderr();
    learner_commit(learning, "THE");
    learner_commit(learning, "CAT");
    learner_settle(learning);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // already said
    EXPECT_EQ(learner_failed(learning), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(learner_save(learning), 0);
    std::string at_end = testing::internal::GetCapturedStderr();
    EXPECT_NE(at_end.find("not kept"), std::string::npos) << at_end;
    EXPECT_NE(at_end.find("no file was made"), std::string::npos) << at_end;

    // The directory appears: the next word saves everything learned so far.
    fs::create_directory(dir / "missing");
    testing::internal::CaptureStderr();
    // No special call is needed to recover: a commit starts another try, and that one carries the
    // counts from the earlier failures.
    learner_commit(learning, "THE");
    learner_settle(learning);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is saved"), std::string::npos);
    EXPECT_EQ(learner_failed(learning), 0);
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    // THE was committed once before the directory existed and once after.
    EXPECT_EQ(words_of(written), (word_counts{{"cat", 1}, {"the", 2}}));
    prune_sub_tree(written);
}

TEST_F(Learner, WordIdsThatRunOutStopNewWordsWithOneMessage) {
    int saved_uniq_id = uniq_id;
    model = model_of(default_words);
    // The highest id has to be in the model before the learner opens, so this test builds its
    // session by hand instead of calling open_session.
    end_node_of(model, "car")->word_id = INT32_MAX;
    testing::internal::CaptureStderr();
    learning = learner_open(file.c_str(), model);
    ptrie_normalize(model);
    // Opening moves the counter up to the highest id in the model, which is the largest possible
    // value here. One more step would overflow.
    EXPECT_EQ(uniq_id, INT32_MAX);
    for (int k = 0; k < 4; ++k)
        learner_commit(learning, "ZEBRA");
    // A known word has its id already and only its count grows.
    learner_commit(learning, "CAT"); // known words still count
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("used up"), std::string::npos) << message;
    EXPECT_EQ(words_of(model).count("zebra"), 0u);
    EXPECT_EQ(words_of(model).at("cat"), 21);
    EXPECT_EQ(words_of(learner_counts(learning)), (word_counts{{"cat", 1}}));
    EXPECT_EQ(uniq_id, INT32_MAX);
    // The counter is global, so leaving it at the limit would stop later tests from giving ids to
    // new words.
    uniq_id = saved_uniq_id;
}

} // namespace
