// The model builder as a user runs it, and the default model the build makes with it.
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

namespace {

// Runs the hexmodel program through the shell and checks what a caller gets from it: exit status,
// both output streams and the model file written. Each run goes through one helper that sends the
// streams to scratch files and reads them back, so a result stands on its own once returned. The
// tests write small corpora or word lists first, then compare messages, figures or file bytes. Two
// tests load a model back through the trie functions, one of them the model from the build folder.
struct run_result {
    int status;
    std::string out, err;
};

// The arguments go to the shell as they stand, so one string can hold several options, and the
// caller must quote its paths. The same two scratch files serve every run, which is why their text
// is copied into the result before returning.
run_result hexmodel(const std::string &arguments) {
    std::string out = scratch_path("stdout"), err = scratch_path("stderr");
    std::string command =
        std::string(HEX_BUILD_DIR "/hexmodel ") + arguments + " > '" + out + "' 2> '" + err + "'";
    int status = system(command.c_str());
    auto text = [](const std::string &path) {
        bytes data = read_bytes(path);
        return std::string(data.begin(), data.end());
    };
    // -1 is no possible exit status, so a shell that was ended by a signal or never started
    // matches no expected value.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
}

// Keeps a path with a space, such as "no dir/out.mc", one shell argument. The path must not hold a
// single quote itself.
std::string in_quotes(const std::string &path) {
    return "'" + path + "'";
}

std::string skipped_lines(int lines = 349) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "header " + std::to_string(i) + "\n";
    return text;
}

TEST(Hexmodel, ReportsEachErrorClearlyAndFails) {
    std::string corpus = scratch_path("corpus.txt"), short_corpus = scratch_path("short.txt"),
                numbers = scratch_path("numbers.txt"), list = scratch_path("list.tsv");
    write_text(corpus, skipped_lines() + "a few words\n");
    write_text(short_corpus, skipped_lines(349));
    write_text(numbers, skipped_lines() + "1 2 3\n");
    struct {
        const char *name;
        std::string list_text, arguments;
        int status;
        std::string message;
    } cases[] = {
        {"no input", "", "", 2, "no corpus or frequency list given"},
        {"unknown option", "", "--fast " + in_quotes(corpus), 2, "unknown option --fast"},
        {"bad number", "", "--skip x " + in_quotes(corpus), 2,
         "expected a whole number from 0 to 2147483647 for --skip"},
        {"unreadable corpus", "", in_quotes(scratch_path("missing.txt")), 1,
         "cannot read corpus " + scratch_path("missing.txt") + ": No such file or directory"},
        {"corpus within its skipped lines", "", in_quotes(short_corpus), 1,
         "corpus " + short_corpus + " adds nothing: it has fewer than 350 lines"},
        {"corpus without words", "", in_quotes(numbers), 1,
         "corpus " + numbers + " adds nothing: no word after its first 349 lines"},
        {"line without a tab", "the\t5\ncat 3\n", "-f " + in_quotes(list), 1,
         list + ":2: malformed line: expected word<TAB>count"},
        {"count not a number", "the\t5\n\ncat\tmany\n", "-f " + in_quotes(list), 1,
         list + ":3: malformed line: the count must be a whole number"},
        {"word not of letters", "don't\t5\n", "-f " + in_quotes(list), 1,
         list + ":1: malformed line: the word must be made of ASCII letters only"},
        {"counts past the limit", "a\t2147483647\nab\t1\n", "-f " + in_quotes(list), 1,
         list + ":2: the counts of ab pass the 32-bit limit"},
        {"unwritable output", "",
         "-o " + in_quotes(scratch_path("no dir/out.mc")) + " " + in_quotes(corpus), 1,
         "cannot write " + scratch_path("no dir/out.mc")},
        {"no word left", "", "--min-word-count 5 " + in_quotes(corpus), 1,
         "the model holds no word; newmodel.mc not written"},
    };
    for (const auto &c : cases) {
        // Written afresh for each case, even when empty, so no case sees the list of the one
        // before.
        write_text(list, c.list_text);
        run_result result = hexmodel(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        // A search, not an equality, so that other text may stand around the message.
        EXPECT_NE(result.err.find("hexmodel: " + c.message), std::string::npos)
            << c.name << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.name;
    }
}

TEST(Hexmodel, AFrequencyListBuildsTheSameFileAsTheEquivalentText) {
    std::string corpus = scratch_path("corpus.txt"), list = scratch_path("list.tsv"),
                from_text = scratch_path("text.mc"), from_list = scratch_path("list.mc");
    write_text(corpus, skipped_lines() + "The cat, the dog. The END\nthe cats\n");
    // The four spellings The, the, The, the count as one word, hence 4; with cat, dog, END and
    // cats that makes 8 words read and 5 distinct.
    write_text(list, "The\t4\ncat\t1\ndog\t1\nEND\t1\ncats\t1\n");
    run_result text = hexmodel("-o " + in_quotes(from_text) + " " + in_quotes(corpus));
    ASSERT_EQ(text.status, 0) << text.err;
    run_result listed = hexmodel("-o " + in_quotes(from_list) + " -f " + in_quotes(list));
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(read_bytes(from_text), read_bytes(from_list));
    // 14 nodes: the root, 3 for "the", 4 for "cats" with "cat" on its path, 3 for "dog" and 3 for
    // "end".
    EXPECT_EQ(listed.out, "hexmodel: " + from_list +
                              ": 8 words read, 5 distinct words, 14 nodes, 3098 bytes\n");
    EXPECT_EQ(read_bytes(from_list).size(), 3098u);

    // The skip and the rare-word cut, on the same words.
    write_text(corpus, "The cat, the dog. The END\nthe cats\n");
    // Without --skip 0 these two lines would fall within the skipped ones. The cut at 2 leaves
    // only "the", so the root and three letters make 4 nodes, while the words read stay 8.
    run_result skipped = hexmodel("--skip 0 --min-word-count 2 -o " + in_quotes(from_text) + " " +
                                  in_quotes(corpus));
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_NE(skipped.out.find("8 words read, 1 distinct words, 4 nodes"), std::string::npos)
        << skipped.out;
}

TEST(Hexmodel, PruneThresholdsReachTheTrie) {
    std::string list = scratch_path("list.tsv"), model = scratch_path("pruned.mc");
    write_text(list, "the\t100\nrare\t1\n");
    run_result result =
        hexmodel("--prune-count 2 -o " + in_quotes(model) + " -f " + in_quotes(list));
    ASSERT_EQ(result.status, 0) << result.err;
    ptrie_node *root = ptrie_read(model.c_str());
    ASSERT_NE(root, nullptr) << ptrie_read_error();
    // Only "rare" starts with r, so a missing first letter shows that its whole branch went, not
    // just its end.
    EXPECT_EQ(node_at(root, "r"), nullptr);
    EXPECT_NE(node_at(root, "the"), nullptr);
    prune_sub_tree(root);
}

TEST(DefaultModel, ReadsAndPredictsEverydayEnglish) {
    ptrie_node *root = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
    ASSERT_NE(root, nullptr) << ptrie_read_error();
    ptrie_normalize(root);
    for (const char *word : {"the", "you", "hello", "because", "tomorrow"}) {
        ptrie_node *end = node_at(root, word);
        ASSERT_NE(end, nullptr) << word;
        // The node alone would not do: "the" has one merely by being the start of "then". The
        // count must be there as well.
        EXPECT_GT(ptrie_count(end, 26), 0) << word;
    }
    char out[PLMODEL_WORD_CAPACITY];
    plmodel_most_probable(root, "TH", out);
    // The typed letters keep their capitals and the predicted one is added in lower case, so the
    // result shows where the prediction begins.
    EXPECT_STREQ(out, "THe");
    prune_sub_tree(root);
}

} // namespace
