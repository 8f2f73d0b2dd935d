// hexmodel's context options as a user runs them: what is built from running text and pair
// lists, what is refused, and the evaluation's report.
#include "lmodel/context_model.h"
#include "lmodel/ptrie.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

namespace {

// What one run of the tool leaves behind. The status is the exit code, or -1 if the command did
// not end by exiting.
struct run_result {
    int status;
    std::string out, err;
};

// Turns the raw bytes into a string, so that a file can be compared with a literal and printed in
// a failure message.
std::string text_of(const std::string &path) {
    bytes data = read_bytes(path);
    return std::string(data.begin(), data.end());
}

// Runs the built tool through the shell with both streams sent to scratch files. The arguments are
// pasted in unquoted, so a caller wraps its paths with in_quotes. Both files are read into strings
// before returning, so an earlier result keeps its text when a later run writes its own.
run_result hexmodel(const std::string &arguments) {
    std::string out = scratch_path("stdout"), err = scratch_path("stderr");
    std::string command =
        std::string(HEX_BUILD_DIR "/hexmodel ") + arguments + " > '" + out + "' 2> '" + err + "'";
    // system gives back a wait status, not an exit code, so it has to be unpacked. The -1 for an
    // abnormal end matches none of the codes expected here (0, 1 and 2).
    int status = system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(out), text_of(err)};
}

// Single quotes make the shell take spaces and special characters literally. The path must not
// hold a single quote itself.
std::string in_quotes(const std::string &path) {
    return "'" + path + "'";
}

// Pairs do not cross a full stop or an empty line: the sentences give 5, 2 and 5 pairs, 12 in all.
// "the cat", "cat sat" and "sat on" each occur twice, which leaves 9 distinct pairs, and their
// first words are a, cat, on, sat and the.
const char *const text = "The cat sat on the mat. The cat ran.\n\nA cat sat on a mat\n";

TEST(HexmodelContext, RunningTextAndItsPairListBuildOneModel) {
    std::string corpus = scratch_path("text.txt"), list = scratch_path("pairs.tsv"),
                from_text = scratch_path("text.mc"), from_list = scratch_path("list.mc");
    write_text(corpus, text);
    run_result counted = hexmodel("--running-text " + in_quotes(corpus) + " --pairs-output " +
                                  in_quotes(list) + " --discounts 0.5,1,1.5");
    ASSERT_EQ(counted.status, 0) << counted.err;
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // output begins and leaves the rest of it free.
    EXPECT_EQ(counted.out.rfind("hexmodel: " + list +
                                    ": 12 pairs read, 9 of 9 distinct pairs "
                                    "listed, 5 words with followers",
                                0),
              0u)
        << counted.out;
    // Words are in lower case and first words in alphabetical order. Followers of one word go by
    // falling count, so "sat" (2) precedes "ran" (1), and equal counts go alphabetically, as "a"
    // before "the" after "on".
    EXPECT_EQ(text_of(list), "a\tcat\t1\na\tmat\t1\ncat\tsat\t2\ncat\tran\t1\non\ta\t1\non\tthe"
                             "\t1\nsat\ton\t2\nthe\tcat\t2\nthe\tmat\t1\n");
    ASSERT_EQ(hexmodel("--running-text " + in_quotes(corpus) +
                       " --discounts 0.5,1,1.5 "
                       "--context-output " +
                       in_quotes(from_text))
                  .status,
              0);
    // The same discounts as for the model built from text, since the two files are compared byte
    // for byte. They are given here in the --option=value form, which must work like the separate
    // one.
    run_result listed = hexmodel("--pairs " + in_quotes(list) +
                                 " --discounts=0.5,1,1.5 --context-output=" + in_quotes(from_list));
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(read_bytes(from_list), read_bytes(from_text));
    EXPECT_NE(listed.out.find("discounts 0.500000 1.000000 1.500000"), std::string::npos);

    // Pruned to one follower a word, the list keeps what it leaves out as prev * count.
    run_result pruned = hexmodel("--running-text " + in_quotes(corpus) +
                                 " --top-followers 1 --pairs-output " + in_quotes(list));
    ASSERT_EQ(pruned.status, 0) << pruned.err;
    // "cat" has the followers "sat" (2) and "ran" (1). Only "sat" stays, and the 1 of "ran" moves
    // to the * line, so the total for "cat" is still 3.
    EXPECT_NE(text_of(list).find("cat\tsat\t2\ncat\t*\t1\n"), std::string::npos);
    // A word model and a context model from one run.
    std::string words = scratch_path("words.mc"), context = scratch_path("context.mc");
    run_result both =
        hexmodel("--skip 0 -o " + in_quotes(words) + " " + in_quotes(corpus) + " --running-text " +
                 in_quotes(corpus) + " --context-output " + in_quotes(context));
    ASSERT_EQ(both.status, 0) << both.err;
    ptrie_node *root = ptrie_read(words.c_str());
    ASSERT_NE(root, nullptr);
    // The context model is read against the word tree of the same run, so the tree comes first and
    // is freed last. The check before the release is an EXPECT, so a failure still reaches the
    // cleanup.
    context_model *model = context_model_read(context.c_str(), root);
    EXPECT_NE(model, nullptr) << context_model_read_error();
    context_model_release(model);
    prune_sub_tree(root);
}

TEST(HexmodelContext, ReportsEachErrorClearlyAndFails) {
    std::string corpus = scratch_path("text.txt"), list = scratch_path("pairs.tsv"),
                output = scratch_path("out.mc");
    write_text(corpus, text);
    struct {
        const char *name;
        std::string list_text, arguments;
        int status;
        std::string message;
    } cases[] = {
        {"unreadable text", "", "--running-text " + in_quotes(scratch_path("none.txt")), 1,
         "cannot read running text " + scratch_path("none.txt") + ": No such file or directory"},
        {"unreadable list", "", "--pairs " + in_quotes(scratch_path("none.tsv")), 1,
         "cannot read pair list " + scratch_path("none.tsv") + ": No such file or directory"},
        {"malformed pair line", "a\tb\t1\n\nthe cat 3\n", "--pairs " + in_quotes(list), 1,
         list + ":3: malformed line: expected prev<TAB>next<TAB>count"},
        {"word not of letters", "don't\tgo\t1\n", "--pairs " + in_quotes(list), 1,
         list + ":1: malformed line: the first word must be made of ASCII letters only"},
        {"nothing left", "", "--running-text " + in_quotes(corpus) + " --min-pair-count 5", 1,
         "no word pair is left to write; context.mc not written"},
        {"output is the input", "",
         "--running-text " + in_quotes(corpus) + " --context-output " + in_quotes(corpus), 2,
         "the output " + corpus + " is the running text " + corpus + "; nothing written"},
        {"two outputs in one", "",
         "-o " + in_quotes(output) + " --skip 0 " + in_quotes(corpus) + " --running-text " +
             in_quotes(corpus) + " --context-output " + in_quotes(output),
         2, output + " is named for two outputs; nothing written"},
        {"bad discounts", "", "--running-text " + in_quotes(corpus) + " --discounts 0.5,2.5,1", 2,
         "expected three numbers D1,D2,D3, from 0 to 1, 2 and 3, for --discounts: 0.5,2.5,1"},
        {"pruning without pairs", "", "--min-pair-count 2 --skip 0 " + in_quotes(corpus), 2,
         "--context-output, --pairs-output, --min-pair-count, --top-followers and --discounts "
         "need a running text or a pair list"},
        {"evaluation and building", "", "--evaluate " + in_quotes(corpus) + " " + in_quotes(corpus),
         2, "--evaluate takes no corpus, list, running text or --merge"},
        {"context without evaluation", "", "--no-context --skip 0 " + in_quotes(corpus), 2,
         "--model, --context and --no-context go with --evaluate"},
        {"unreadable context", "",
         "--evaluate " + in_quotes(corpus) + " --model " + HEX_BUILD_DIR + "/newmodel.mc" +
             " --context " + in_quotes(corpus),
         1,
         "cannot read context model " + corpus +
             ": not a context model: no \"hexctx\" mark at byte 0 (--no-context evaluates the "
             "word model alone)"},
    };
    for (const auto &c : cases) {
        // Written anew for each case, so no list text is left over from the case before; cases
        // that use no list just get an empty file.
        write_text(list, c.list_text);
        run_result result = hexmodel(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        // The message may stand anywhere in the error output, but the tool's name must come right
        // before it. EXPECT lets the remaining cases run after a failure, and the case name tells
        // which one failed.
        EXPECT_NE(result.err.find("hexmodel: " + c.message), std::string::npos)
            << c.name << ": " << result.err;
    }
}

TEST(HexmodelContext, EvaluationReportsBothModelsOrTheWordModelAlone) {
    std::string corpus = scratch_path("text.txt");
    write_text(corpus, "Thank you for the photos. See you soon.\n");
    // Starts with a space because it is appended straight after the quoted corpus path.
    std::string models = std::string(" --model ") + HEX_BUILD_DIR + "/newmodel.mc --context " +
                         HEX_BUILD_DIR + "/context.mc";
    run_result both = hexmodel("--evaluate " + in_quotes(corpus) + models);
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out.rfind("hexmodel: " + corpus + ": 8 words (0 not in the word model", 0), 0u)
        << both.out;
    // The leading newline ties the label to the start of a line, so the same words within the
    // first line of the report do not count.
    EXPECT_NE(both.out.find("\nword model  "), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("\nwith context  "), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("fewer bits per character"), std::string::npos) << both.out;
    run_result alone = hexmodel("--evaluate " + in_quotes(corpus) + " --no-context --model " +
                                HEX_BUILD_DIR + "/newmodel.mc");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("\nword model  "), std::string::npos);
    // With --no-context the report must leave out the context row altogether, not print it empty.
    EXPECT_EQ(alone.out.find("with context"), std::string::npos);
}

} // namespace
