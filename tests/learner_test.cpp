// The personal model: what a session learns, when, what it keeps in its file, and how the file
// survives damage and failed writes.
#include "core/editor.h"
#include "core/hex.h"
#include "lmodel/learner.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using word_counts = std::map<std::string, int>;

ptrie_node *model_of(const word_counts &words) {
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    for (const auto &[word, count] : words)
        ptrie_insert_count(root, word.c_str(), count);
    return root;
}

void collect(const ptrie_node *node, std::string *word, word_counts *words, std::vector<int> *ids) {
    if (node->counts[node->alphabet_size] > 0) {
        (*words)[*word] = node->counts[node->alphabet_size];
        ids->push_back(node->word_id);
    }
    for (int slot = 0; slot < node->alphabet_size; ++slot) {
        if (!node->children[slot])
            continue;
        word->push_back(ptrie_uncode(slot));
        collect(node->children[slot], word, words, ids);
        word->pop_back();
    }
}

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
    return distinct.size() == ids.size() && !distinct.count(0);
}

// P(word) in a normalised model: every letter step and the end of the word.
double word_probability(const ptrie_node *root, const char *word) {
    double p = 1.0;
    const ptrie_node *node = root;
    for (const char *ch = word; *ch; ++ch) {
        p *= node->probs[ptrie_code(*ch)];
        node = node->children[ptrie_code(*ch)];
        if (!node)
            return 0.0;
    }
    return p * node->probs[node->alphabet_size];
}

// The probabilities of every node, in pre-order.
std::vector<double> all_probs(const ptrie_node *node) {
    std::vector<double> probs(node->probs, node->probs + node->alphabet_size + 1);
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (node->children[slot]) {
            std::vector<double> below = all_probs(node->children[slot]);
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

std::string file_bytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const word_counts default_words = {{"the", 50}, {"then", 5}, {"cat", 20}, {"car", 10}};

class Learner : public ::testing::Test {
  protected:
    fs::path dir;
    fs::path file;
    ptrie_node *model = nullptr;
    learner *learning = nullptr;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "learner-XXXXXX").string();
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
        learning = learner_open(file.c_str(), model);
        ptrie_normalize(model);
    }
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
    learner_commit(learning, "THEN");
    EXPECT_GT(word_probability(model, "then"), before);
    EXPECT_EQ(words_of(model).at("then"), 6);
    EXPECT_EQ(words_of(learner_counts(learning)), (word_counts{{"then", 1}}));
    // Renormalising the path alone leaves exactly what normalising everything gives, for the
    // probabilities and for the sampling of completions.
    std::vector<double> after_commit = all_probs(model);
    std::vector<std::pair<std::string, double>> sampled = completions(model, "TH");
    ptrie_normalize(model);
    EXPECT_EQ(after_commit, all_probs(model));
    EXPECT_EQ(sampled, completions(model, "TH"));
}

TEST_F(Learner, UnknownWordNeedsTwoCommitsAndThenCountsBoth) {
    open_session();
    learner_commit(learning, "CATS");
    EXPECT_EQ(words_of(model).count("cats"), 0u);
    EXPECT_EQ(plmodel_monte_carlo(model, "CATS", 20), nullptr);
    learner_commit(learning, "CATS");
    EXPECT_EQ(words_of(model).at("cats"), 2);
    EXPECT_EQ(words_of(model).at("cat"), 20);
    EXPECT_TRUE(ids_unique(model));
    hashtable *completions = plmodel_monte_carlo(model, "CATS", 20);
    ASSERT_NE(completions, nullptr);
    EXPECT_STREQ(static_cast<word_entry *>(completions->slots[0].value)->word, "CATS");
    plmodel_release_completions(completions);
    learner_commit(learning, "CATS"); // known now
    EXPECT_EQ(words_of(model).at("cats"), 3);

    // Not words of letters: nothing happens.
    for (const char *word : {"", "CAT1", "C-AT", "CA T"})
        learner_commit(learning, word);
    EXPECT_EQ(words_of(learner_counts(learning)), (word_counts{{"cats", 3}}));
}

TEST_F(Learner, TakenBackCommitsUncountAndReleaseWhatTheyCreated) {
    open_session();
    word_counts start = words_of(model);
    learner_commit(learning, "ZEBRA");
    learner_commit(learning, "ZEBRA");
    learner_commit(learning, "CAT");
    learner_withdraw(learning, "CAT");
    learner_withdraw(learning, "ZEBRA"); // one standing commit left: unknown again
    EXPECT_EQ(words_of(model), start);
    EXPECT_EQ(model->children['z' - 'a'], nullptr);
    EXPECT_EQ(model->counts['z' - 'a'], 0);
    EXPECT_DOUBLE_EQ(model->probs['z' - 'a'], 0.0);
    EXPECT_EQ(words_of(learner_counts(learning)), word_counts{});
    learner_commit(learning, "ZEBRA"); // stands twice again
    EXPECT_EQ(words_of(model).at("zebra"), 2);
    learner_withdraw(learning, "HORSE"); // never committed
    EXPECT_EQ(words_of(learner_counts(learning)), (word_counts{{"zebra", 2}}));
}

// The selection moves that write text: '_' a space, '<' a backspace.
void write_by_moves(const char *text) {
    static const int steps[6][2] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}, {-1, 1}, {-1, -1}};
    for (const char *ch = text; *ch; ++ch) {
        char label = *ch == '<' ? '<' : *ch;
        bool found = false;
        for (int group = 0; group < 6 && !found; ++group)
            for (int move = 0; move < 6 && !found; ++move)
                if (letter_names[group][move][0] == label) {
                    state_changed(steps[group][0], steps[group][1]);
                    state_changed(steps[move][0], steps[move][1]);
                    found = true;
                }
        ASSERT_TRUE(found) << *ch;
    }
}

TEST_F(Learner, WritingLearnsTheTextAsItStandsNeverBackspacedLetters) {
    open_session();
    edit_init();
    select_state = 0;
    lmodel_root = model;
    personal_model = learning;
    write_by_moves("CAX<T_");       // a letter taken back inside the word
    write_by_moves("CAR_<<T_");     // a committed word stepped back into and changed
    write_by_moves("DOGG_<<_");     // a typo withdrawn, its fix written once
    write_by_moves("DOG_DOG_");     // a new word written twice
    write_by_moves("ZZ_ZZ_<<<<<_"); // a new word learned, both commits erased, DOG re-committed
    EXPECT_STREQ(edit_get_sentence_buf(), " CAT CAT DOG DOG DOG ");
    word_counts personal = {{"cat", 2}, {"dog", 3}};
    EXPECT_EQ(words_of(learner_counts(learning)), personal);

    edit_init(); // new buffers, as after a finished phrase: the text written before stays
    write_by_moves("<");
    // A full sentence refuses the word: it is not committed, so not learned.
    while (std::strlen(edit_get_sentence_buf()) < EDIT_SENTENCE_CAPACITY - 4)
        edit_space();
    write_by_moves("CAT_CAT_");
    personal_model = nullptr;
    lmodel_root = nullptr;
    EXPECT_STREQ(edit_get_word_buf(), "CATCAT"); // both words refused
    EXPECT_EQ(words_of(learner_counts(learning)), personal);
    word_counts learned = words_of(model);
    EXPECT_EQ(learned.at("cat"), 22);
    EXPECT_EQ(learned.at("car"), 10);
    EXPECT_EQ(learned.count("cax") + learned.count("dogg") + learned.count("zz"), 0u);
}

TEST_F(Learner, PersonalFileHoldsTheUsersCountsAloneAndComesBack) {
    open_session();
    EXPECT_EQ(learner_save(learning), 1);
    EXPECT_FALSE(fs::exists(file)); // nothing learned, nothing written
    learner_commit(learning, "The");
    learner_commit(learning, "ANNA");
    learner_commit(learning, "anna");
    learner_commit(learning, "QUIXOTE"); // once: not learned
    ASSERT_EQ(learner_save(learning), 1);
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr) << ptrie_read_error();
    EXPECT_EQ(words_of(written), (word_counts{{"anna", 2}, {"the", 1}}));
    prune_sub_tree(written);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // The next session starts with the user's words on top of the default model.
    open_session();
    word_counts combined = words_of(model);
    EXPECT_EQ(combined.at("the"), 51);
    EXPECT_EQ(combined.at("anna"), 2);
    EXPECT_TRUE(ids_unique(model));
    EXPECT_GT(word_probability(model, "anna"), 0.0);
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
    std::string good = file_bytes(file);
    const std::pair<const char *, std::string> damages[] = {
        {"cut short", good.substr(0, good.size() - 5)},
        {"empty", ""},
        {"not a model", "word\t12\n"},
        {"a byte too many", good + "x"},
    };
    for (const auto &[what, bytes] : damages) {
        SCOPED_TRACE(what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        testing::internal::CaptureStderr();
        open_session();
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(words_of(model), default_words);
        learner_commit(learning, "THE");
        EXPECT_EQ(words_of(model).at("the"), 51); // learning goes on for the session
        testing::internal::CaptureStderr();
        EXPECT_EQ(learner_save(learning), 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not kept"), std::string::npos);
        EXPECT_EQ(file_bytes(file), bytes);
    }
}

TEST_F(Learner, FailedWriteLeavesTheOldFileWhole) {
    open_session();
    learner_commit(learning, "THE");
    ASSERT_EQ(learner_save(learning), 1);
    std::string old = file_bytes(file);

    // A disk that fills up: the new file cannot grow past a few hundred bytes more.
    for (const char *word : {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"})
        learner_commit(learning, word), learner_commit(learning, word);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = old.size() + 500;
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    int saved_ok = learner_save(learning);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saved_ok, 0);
    EXPECT_NE(message.find("could not write"), std::string::npos) << message;
    EXPECT_EQ(file_bytes(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // With room again the same counts are written.
    ASSERT_EQ(learner_save(learning), 1);
    ptrie_node *written = ptrie_read(file.c_str());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(words_of(written).size(), 7u);
    prune_sub_tree(written);

    // A directory that cannot hold the file.
    std::ofstream(dir / "plain") << "x";
    std::string inside_a_file = (dir / "plain" / "personal.mc").string();
    errno = 0;
    EXPECT_EQ(learner_write_model(model, inside_a_file.c_str()), 0);
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(LearnerMerge, CountsAddAlongEachWordsPathWithFreshIds) {
    ptrie_node *into = model_of({{"the", 50}, {"then", 5}});
    ptrie_node *from = model_of({{"then", 2}, {"thy", 3}, {"a", 1}});
    ASSERT_EQ(learner_add_words(into, from), 1);
    EXPECT_EQ(words_of(into), (word_counts{{"a", 1}, {"the", 50}, {"then", 7}, {"thy", 3}}));
    EXPECT_EQ(into->counts['t' - 'a'], 60);
    EXPECT_TRUE(ids_unique(into));
    ptrie_node *full = model_of({{"then", 2147483647}});
    EXPECT_EQ(learner_add_words(into, full), 0);
    EXPECT_EQ(words_of(into).at("then"), 7);
    for (ptrie_node *root : {into, from, full})
        prune_sub_tree(root);
}

} // namespace
