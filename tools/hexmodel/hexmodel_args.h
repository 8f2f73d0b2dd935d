// Command line and frequency-list lines of the model builder, parsed without side effects so
// that the builder's main and the tests see the same rules.
#pragma once

#include "lmodel/plmodel.h"

#include <string>
#include <vector>

struct hexmodel_input {
    std::string name;
    bool is_list; // a word<TAB>count list; otherwise a plain-text corpus
};

struct hexmodel_options {
    std::string output = "newmodel.mc";
    bool output_given = false;          // -o: otherwise --merge refuses an existing newmodel.mc
    bool force = false;                 // --force: --merge may replace an existing newmodel.mc
    std::vector<hexmodel_input> inputs; // in the order given
    int skip = PLMODEL_SKIPPED_LINES;   // lines skipped at the head of each corpus
    int min_word_count = 0;
    bool prune = false;
    int prune_count = 0;
    double prune_ratio = 0.0;
    std::vector<std::string> merge; // --merge: the two models to add up

    // The context model: word pairs from running texts and pair lists (is_list), in order.
    std::vector<hexmodel_input> context_inputs;
    std::string context_output = "context.mc";
    bool context_output_given = false;
    std::string pairs_output; // --pairs-output: the pairs kept, as a pair list
    int min_pair_count = 1;
    int top_followers = 0; // 0: every follower
    bool discounts_given = false;
    double discounts[3] = {0.0, 0.0, 0.0};

    // --evaluate TEXT: the models' bits per character and next-word hits on a text.
    std::string evaluate;
    std::string model;   // --model: the word model evaluated (default newmodel.mc, looked up)
    std::string context; // --context: the context model evaluated (default context.mc)
    bool no_context = false;
};

enum hexmodel_parse_result {
    HEXMODEL_RUN,     // *options holds what to do
    HEXMODEL_HELP,    // -h or --help: show the usage and stop
    HEXMODEL_VERSION, // --version: show the version and stop
    HEXMODEL_USAGE,   // *error says what is wrong with the command line
};

extern const char hexmodel_usage[];

hexmodel_parse_result hexmodel_parse_options(int argc, char **argv, hexmodel_options *options,
                                             std::string *error);

// One list line without its line end, word<TAB>count: null when well-formed, with *word
// pointing into line (whose tab is overwritten by the word's end) and *count set; otherwise
// what is wrong with it. The word is 1 to 1023 ASCII letters, the count 0 to 2147483647.
const char *hexmodel_list_line_error(char *line, int *count, const char **word);
