#include "hexmodel_args.h"

#include "lmodel/ptrie.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

const char hexmodel_usage[] =
    "Usage: hexmodel [options] [CORPUS | -f LIST]...\n"
    "       hexmodel --merge A.mc B.mc [-o FILE]\n"
    "Builds a model file from plain-text corpora and word-frequency lists, read in the order\n"
    "given. Every run of ASCII letters in a corpus is one word; a list holds word<TAB>count\n"
    "lines.\n"
    "  -o, --output FILE         model file to write (default newmodel.mc)\n"
    "  -f, --frequencies LIST    add a word<TAB>count list\n"
    "      --skip N              lines skipped at the head of each corpus (default 349)\n"
    "      --min-word-count N    drop words that occur fewer than N times in all\n"
    "      --prune-count N       prune the trie: cut slots counted fewer than N times\n"
    "      --prune-ratio R       prune the trie: cut slots below this share of their node\n"
    "      --merge A.mc B.mc     write the sum of two models' counts, word by word\n"
    "  -h, --help                show this help\n";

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

} // namespace

hexmodel_parse_result hexmodel_parse_options(int argc, char **argv, hexmodel_options *opts,
                                             std::string *error) {
    *opts = hexmodel_options();
    for (int at = 1; at < argc; ++at) {
        std::string arg = argv[at];
        const char *value = nullptr;
        auto take = [&]() {
            if (at + 1 >= argc) {
                *error = "missing value for " + arg;
                return false;
            }
            value = argv[++at];
            return true;
        };
        if (arg == "-h" || arg == "--help") {
            return HEXMODEL_HELP;
        } else if (arg == "-o" || arg == "--output") {
            if (!take())
                return HEXMODEL_USAGE;
            opts->output = value;
        } else if (arg == "-f" || arg == "--frequencies") {
            if (!take())
                return HEXMODEL_USAGE;
            opts->inputs.push_back({value, true});
        } else if (arg == "--skip" || arg == "--min-word-count" || arg == "--prune-count") {
            if (!take())
                return HEXMODEL_USAGE;
            int *target = arg == "--skip"             ? &opts->skip
                          : arg == "--min-word-count" ? &opts->min_word_count
                                                      : &opts->prune_count;
            if (!int_option(arg.c_str(), value, target, error))
                return HEXMODEL_USAGE;
            if (arg == "--prune-count")
                opts->prune = true;
        } else if (arg == "--prune-ratio") {
            if (!take())
                return HEXMODEL_USAGE;
            char *end;
            errno = 0;
            opts->prune_ratio = strtod(value, &end);
            if (end == value || *end || errno || !(opts->prune_ratio >= 0.0)) {
                *error = std::string("expected a number of 0 or more for --prune-ratio: ") + value;
                return HEXMODEL_USAGE;
            }
            opts->prune = true;
        } else if (arg == "--merge") {
            if (at + 2 >= argc) {
                *error = "--merge needs two model files";
                return HEXMODEL_USAGE;
            }
            opts->merge = {argv[at + 1], argv[at + 2]};
            at += 2;
        } else if (arg == "--") {
            for (++at; at < argc; ++at)
                opts->inputs.push_back({argv[at], false});
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return HEXMODEL_USAGE;
        } else {
            opts->inputs.push_back({arg, false});
        }
    }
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
