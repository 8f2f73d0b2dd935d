#include "hexmodel_args.h"

#include "base/cmdline.h"
#include "lmodel/ptrie.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

const char hexmodel_usage[] =
    "Usage: hexmodel [options] [CORPUS | -f LIST]...\n"
    "       hexmodel --merge A.mc B.mc [-o FILE | --force]\n"
    "Builds a model file from plain-text corpora and word-frequency lists, read in the order\n"
    "given. Every run of ASCII letters in a corpus is one word; a list holds word<TAB>count\n"
    "lines.\n"
    "  -o, --output FILE         model file to write (default newmodel.mc), never an input;\n"
    "                            it is replaced only once the new one is complete\n"
    "  -f, --frequencies LIST    add a word<TAB>count list\n"
    "      --skip N              lines skipped at the head of each corpus (default 349)\n"
    "      --min-word-count N    drop words that occur fewer than N times in all\n"
    "      --prune-count N       prune the trie: cut slots counted fewer than N times\n"
    "      --prune-ratio R       prune the trie: cut slots below this share of their node\n"
    "      --merge A.mc B.mc     write the sum of two models' counts, word by word\n"
    "      --force               let --merge without -o replace an existing newmodel.mc\n"
    "  -h, --help                show this help\n"
    "      --version             show the version\n"
    "A value follows its option as the next word or after '=': --skip=0.\n";

namespace {

// A decimal number of digits only, at most limit.
bool parse_count(const char *text, long long limit, long long *value) {
    if (!*text)
        return false;
    long long result = 0;
    for (const char *ch = text; *ch; ++ch) {
        if (*ch < '0' || *ch > '9')
            return false;
        result = result * 10 + (*ch - '0');
        if (result > limit)
            return false;
    }
    *value = result;
    return true;
}

bool int_option(const char *name, const char *text, int *value, std::string *error) {
    long long parsed;
    if (!parse_count(text, INT_MAX, &parsed)) {
        *error = std::string("expected a whole number from 0 to 2147483647 for ") + name;
        return false;
    }
    *value = (int)parsed;
    return true;
}

enum {
    OPT_SKIP = 256,
    OPT_MIN_WORD_COUNT,
    OPT_PRUNE_COUNT,
    OPT_PRUNE_RATIO,
    OPT_MERGE,
    OPT_FORCE,
    OPT_VERSION,
};

const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"output", required_argument, nullptr, 'o'},
    {"frequencies", required_argument, nullptr, 'f'},
    {"skip", required_argument, nullptr, OPT_SKIP},
    {"min-word-count", required_argument, nullptr, OPT_MIN_WORD_COUNT},
    {"prune-count", required_argument, nullptr, OPT_PRUNE_COUNT},
    {"prune-ratio", required_argument, nullptr, OPT_PRUNE_RATIO},
    {"merge", required_argument, nullptr, OPT_MERGE},
    {"force", no_argument, nullptr, OPT_FORCE},
    {nullptr, 0, nullptr, 0},
};

} // namespace

hexmodel_parse_result hexmodel_parse_options(int argc, char **argv, hexmodel_options *opts,
                                             std::string *error) {
    *opts = hexmodel_options();
    cmdline_start();
    // The leading '-' hands over corpora in place (code 1): corpora and lists are read in the
    // order given.
    int code;
    while ((code = getopt_long(argc, argv, "-:ho:f:", long_options, nullptr)) != -1) {
        switch (code) {
        case 1:
            opts->inputs.push_back({optarg, false});
            break;
        case 'h':
            return HEXMODEL_HELP;
        case OPT_VERSION:
            return HEXMODEL_VERSION;
        case 'o':
            opts->output = optarg;
            opts->output_given = true;
            break;
        case OPT_FORCE:
            opts->force = true;
            break;
        case 'f':
            opts->inputs.push_back({optarg, true});
            break;
        case OPT_SKIP:
            if (!int_option("--skip", optarg, &opts->skip, error))
                return HEXMODEL_USAGE;
            break;
        case OPT_MIN_WORD_COUNT:
            if (!int_option("--min-word-count", optarg, &opts->min_word_count, error))
                return HEXMODEL_USAGE;
            break;
        case OPT_PRUNE_COUNT:
            if (!int_option("--prune-count", optarg, &opts->prune_count, error))
                return HEXMODEL_USAGE;
            opts->prune = true;
            break;
        case OPT_PRUNE_RATIO:
            if (!cmdline_number(optarg, 0.0, HUGE_VAL, &opts->prune_ratio)) {
                *error = std::string("expected a number of 0 or more for --prune-ratio: ") + optarg;
                return HEXMODEL_USAGE;
            }
            opts->prune = true;
            break;
        case OPT_MERGE:
            // The second model is the next word, whatever it looks like.
            if (optind >= argc) {
                *error = "--merge needs two model files";
                return HEXMODEL_USAGE;
            }
            opts->merge = {optarg, argv[optind++]};
            break;
        default: {
            cmdline_refusal refused = cmdline_refused(code, argv, long_options);
            if (refused.fault == CMDLINE_NEEDS_VALUE && refused.option == "--merge")
                *error = "--merge needs two model files";
            else if (refused.fault == CMDLINE_NEEDS_VALUE)
                *error = "missing value for " + refused.option;
            else if (refused.fault == CMDLINE_TAKES_NO_VALUE)
                *error = refused.option + " takes no value";
            else
                *error = "unknown option " + refused.option;
            return HEXMODEL_USAGE;
        }
        }
    }
    // After "--" every word is a corpus.
    for (; optind < argc; ++optind)
        opts->inputs.push_back({argv[optind], false});
    if (!opts->merge.empty() &&
        (!opts->inputs.empty() || opts->min_word_count > 0 || opts->prune)) {
        *error = "--merge takes no corpus, list, --min-word-count or pruning";
        return HEXMODEL_USAGE;
    }
    if (opts->inputs.empty() && opts->merge.empty()) {
        *error = "no corpus or frequency list given";
        return HEXMODEL_USAGE;
    }
    return HEXMODEL_RUN;
}

const char *hexmodel_list_line_error(char *line, int *count_out, const char **word_out) {
    char *tab = strchr(line, '\t');
    if (!tab)
        return "expected word<TAB>count";
    *tab = '\0';
    long long count;
    if (!parse_count(tab + 1, INT32_MAX, &count))
        return "the count must be a whole number from 0 to 2147483647";
    size_t length = strlen(line);
    if (length == 0)
        return "the word is empty";
    if (length > PTRIE_MAX_DEPTH)
        return "the word is longer than 1023 letters";
    for (const char *ch = line; *ch; ++ch)
        if (!ptrie_isletter(*ch))
            return "the word must be made of ASCII letters only";
    *count_out = (int)count;
    *word_out = line;
    return nullptr;
}
