// hexmodel --merge as a user runs it: two model files in, their sum out.
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using word_counts = std::map<std::string, int>;

// Walks the trie depth first with one shared buffer: each letter is pushed before its child is
// visited and popped afterwards, so the word is unchanged on return. The count at index
// alphabet_size, one past the child slots, belongs to the word ending at this node; 0 means that
// no word ends here.
void collect(const ptrie_node *node, std::string *word, word_counts *words) {
    if (ptrie_count(node, node->alphabet_size) > 0)
        (*words)[*word] = ptrie_count(node, node->alphabet_size);
    for (int slot = 0; slot < node->alphabet_size; ++slot) {
        if (!ptrie_child(node, slot))
            continue;
        word->push_back(ptrie_uncode(slot));
        collect(ptrie_child(node, slot), word, words);
        word->pop_back();
    }
}

word_counts words_in_file(const fs::path &file) {
    ptrie_node *root = ptrie_read(file.c_str());
    // The marker entry makes a comparison with the expected words fail visibly, and at("then")
    // throws on it.
    if (!root)
        return {{"<unreadable>", 0}};
    word_counts words;
    std::string word;
    collect(root, &word, &words);
    prune_sub_tree(root);
    return words;
}

void write_model(const fs::path &file, const word_counts &words) {
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    for (const auto &[word, count] : words)
        ptrie_insert_count(root, word.c_str(), count);
    // ASSERT returns only from this helper, which is why it is void; the calling test carries on.
    ASSERT_EQ(learner_write_model(root, file.c_str()), 1);
    prune_sub_tree(root);
}

int hexmodel(const std::string &arguments) {
    std::string command = std::string(HEX_BUILD_DIR "/hexmodel ") + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // system returns a wait status, not the exit code; a command that did not exit normally gives
    // -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HexmodelMerge, AddsTheCountsOfTwoModelsAndFailsCleanly) {
    std::string pattern = (fs::temp_directory_path() / "merge-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so pattern is the folder's
    // path only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    fs::path corpus = dir / "corpus.mc", personal = dir / "personal.mc", out = dir / "out.mc";
    write_model(corpus, {{"the", 50}, {"then", 5}, {"cat", 20}});
    write_model(personal, {{"then", 2}, {"anna", 3}});

    EXPECT_EQ(
        hexmodel("--merge " + corpus.string() + " " + personal.string() + " -o " + out.string()),
        0);
    // Only "then" is in both models: 5 + 2 = 7. The other counts pass through unchanged.
    EXPECT_EQ(words_in_file(out),
              (word_counts{{"anna", 3}, {"cat", 20}, {"the", 50}, {"then", 7}}));

    // The output may not be one of the inputs: it is refused and left as it was.
    EXPECT_EQ(hexmodel("--merge " + out.string() + " " + personal.string() + " -o " + out.string()),
              2);
    EXPECT_EQ(words_in_file(out).at("then"), 7);
    // A merged file is itself a valid input, so the personal counts can be added once more: 7 + 2
    // = 9.
    fs::path folded = dir / "folded.mc";
    EXPECT_EQ(
        hexmodel("--merge " + out.string() + " " + personal.string() + " -o " + folded.string()),
        0);
    EXPECT_EQ(words_in_file(folded).at("then"), 9);

    std::ofstream(dir / "damaged.mc") << "not a model";
    // An unreadable model gives status 1, while bad arguments give 2. The output named here
    // already exists, and the count of 7 below shows that the failed merge did not touch it.
    EXPECT_EQ(hexmodel("--merge " + corpus.string() + " " + (dir / "damaged.mc").string() + " -o " +
                       out.string()),
              1);
    EXPECT_EQ(words_in_file(out).at("then"), 7);
    EXPECT_EQ(hexmodel("--merge " + corpus.string()), 2);
    EXPECT_EQ(hexmodel("--merge " + corpus.string() + " " + personal.string() + " extra.txt"), 2);
    fs::remove_all(dir);
}

} // namespace
