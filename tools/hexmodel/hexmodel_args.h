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
