/*
 * Turns the command line into a hexmodel_options and checks single lines of a word list.
 * hexmodel_parse_options starts from default options, fills them as getopt_long hands over each
 * one and stops at the first bad value. Combinations are tested only after the loop, when every
 * option is known, partly by conflict. Faults come back as text for the caller to report; the
 * functions here print nothing themselves. parse_count does the strict reading of whole numbers
 * for both the options and the list lines.
 */
#include "hexmodel_args.h"

#include "base/cmdline.h"
#include "lmodel/ptrie.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// A new option needs a line here, a code in the enum, a row in long_options and a case in the
// parsing loop. The defaults named here are plain text and have to be kept in step with the real
// ones by hand.
const char hexmodel_usage[] =
    "Usage: hexmodel [options] [CORPUS | -f LIST]... [--running-text TEXT | --pairs LIST]...\n"
    "       hexmodel --merge A.mc B.mc [-o FILE | --force]\n"
    "       hexmodel --evaluate TEXT [--model FILE] [--context FILE | --no-context]\n"
    "Builds a model file from plain-text corpora and word-frequency lists, read in the order\n"
    "given. Every run of ASCII letters in a corpus is one word; a list holds word<TAB>count\n"
    "lines. Running texts and pair lists build the context model: the word pairs of a text,\n"
    "none across . ! ? or a blank line; a pair list holds prev<TAB>next<TAB>count lines, and\n"
    "prev<TAB>*<TAB>count for pairs of prev it leaves out.\n"
    "  -o, --output FILE         model file to write (default newmodel.mc), never an input;\n"
    "                            it is replaced only once the new one is complete\n"
    "  -f, --frequencies LIST    add a word<TAB>count list\n"
    "      --skip N              lines skipped at the head of each corpus (default 349)\n"
    "      --min-word-count N    drop words that occur fewer than N times in all\n"
    "      --prune-count N       prune the trie: cut slots counted fewer than N times\n"
    "      --prune-ratio R       prune the trie: cut slots below this share of their node\n"
    "      --merge A.mc B.mc     write the sum of two models' counts, word by word\n"
    "      --force               let --merge without -o replace an existing newmodel.mc\n"
    "      --running-text TEXT   add the word pairs of a running text to the context model\n"
    "      --pairs LIST          add a pair list to the context model\n"
    "      --context-output FILE context model to write (default context.mc)\n"
    "      --pairs-output LIST   write the pairs kept as a pair list (then the context model\n"
    "                            only with --context-output)\n"
    "      --min-pair-count N    leave out pairs counted fewer than N times (default 1)\n"
    "      --top-followers N     keep the N most counted followers of each word (default all)\n"
    "      --discounts D1,D2,D3  the discounts of pairs counted 1, 2, and 3 or more times\n"
    "                            (default: estimated from the counts)\n"
    "      --evaluate TEXT       bits per character and next-word hits of the models on TEXT\n"
    "      --model FILE          the word model --evaluate reads (default newmodel.mc)\n"
    "      --context FILE        the context model --evaluate reads (default context.mc)\n"
    "      --no-context          --evaluate the word model alone\n"
    "  -h, --help                show this help\n"
    "      --version             show the version\n"
    "A value follows its option as the next word or after '=': --skip=0.\n";

namespace {

// A decimal number of digits only, at most limit.
bool parse_count(const char *text, long long limit, long long *value) {
    // Without this test an empty text would skip the loop and pass as 0.
    if (!*text)
        return false;
    long long result = 0;
    for (const char *ch = text; *ch; ++ch) {
        if (*ch < '0' || *ch > '9')
            return false;
        result = result * 10 + (*ch - '0');
        // Testing after each digit keeps result from overflowing however long the text is. With a
        // limit of 2147483647, the text 2147483648 is refused at its tenth digit, and result never
        // grows beyond about ten times the limit.
        if (result > limit)
            return false;
    }
    *value = result;
    return true;
}

// The INT_MAX limit makes the cast to int lossless. On failure *value is left as it was and the
// message names the option.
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
    // Starting at 256 keeps these codes clear of every character getopt_long can return: the short
    // option letters, code 1 for a plain word, and ':' and '?' for faults.
    OPT_SKIP = 256,
    OPT_MIN_WORD_COUNT,
    OPT_PRUNE_COUNT,
    OPT_PRUNE_RATIO,
    OPT_MERGE,
    OPT_FORCE,
    OPT_VERSION,
    OPT_RUNNING_TEXT,
    OPT_PAIRS,
    OPT_CONTEXT_OUTPUT,
    OPT_PAIRS_OUTPUT,
    OPT_MIN_PAIR_COUNT,
    OPT_TOP_FOLLOWERS,
    OPT_DISCOUNTS,
    OPT_EVALUATE,
    OPT_MODEL,
    OPT_CONTEXT,
    OPT_NO_CONTEXT,
};

// Options with a short form carry its letter as their code, so both spellings reach the same case.
// The row of zeros ends the table for getopt_long.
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
    {"running-text", required_argument, nullptr, OPT_RUNNING_TEXT},
    {"pairs", required_argument, nullptr, OPT_PAIRS},
    {"context-output", required_argument, nullptr, OPT_CONTEXT_OUTPUT},
    {"pairs-output", required_argument, nullptr, OPT_PAIRS_OUTPUT},
    {"min-pair-count", required_argument, nullptr, OPT_MIN_PAIR_COUNT},
    {"top-followers", required_argument, nullptr, OPT_TOP_FOLLOWERS},
    {"discounts", required_argument, nullptr, OPT_DISCOUNTS},
    {"evaluate", required_argument, nullptr, OPT_EVALUATE},
    {"model", required_argument, nullptr, OPT_MODEL},
    {"context", required_argument, nullptr, OPT_CONTEXT},
    {"no-context", no_argument, nullptr, OPT_NO_CONTEXT},
    {nullptr, 0, nullptr, 0},
};

// D1,D2,D3: three numbers, the k-th from 0 to k.
bool parse_discounts(const char *text, double discounts[3]) {
    std::string rest = text;
    for (int k = 0; k < 3; ++k) {
        size_t comma = rest.find(',');
        // A comma must follow the first two numbers and must not follow the third. So "0.5,1"
        // fails at k = 1, and "1,1,1,1" fails at k = 2.
        if ((k < 2) != (comma != std::string::npos))
            return false;
        // For the third number comma is npos, and substr then takes all that is left.
        std::string number = rest.substr(0, comma);
        // The upper bounds are 1, 2 and 3 for k = 0, 1 and 2. Numbers read before a failure are
        // already stored, so discounts is not to be used after a false return.
        if (!cmdline_number(number.c_str(), 0.0, k + 1.0, &discounts[k]))
            return false;
        rest = k < 2 ? rest.substr(comma + 1) : "";
    }
    return true;
}

// What the options given ask for that does not go together; null when it all does.
const char *conflict(const hexmodel_options &opts, bool context_options, bool evaluation_options) {
    bool builds = !opts.inputs.empty() || !opts.context_inputs.empty();
    if (!opts.evaluate.empty() && (builds || !opts.merge.empty()))
        return "--evaluate takes no corpus, list, running text or --merge";
    if (opts.evaluate.empty() && evaluation_options)
        return "--model, --context and --no-context go with --evaluate";
    if (!opts.context.empty() && opts.no_context)
        return "--context and --no-context exclude each other";
    // With --evaluate, the first test has already ruled out context inputs, so every option that
    // sets context_options is refused here as well.
    if (opts.context_inputs.empty() && context_options)
        return "--context-output, --pairs-output, --min-pair-count, --top-followers and "
               "--discounts need a running text or a pair list";
    if (!opts.merge.empty() && !opts.context_inputs.empty())
        return "--merge takes no running text or pair list";
    return nullptr;
}

} // namespace

// Options are handled strictly in order, and --help and --version return as soon as they are
// reached. So "--help --skip x" gives the help, while "--skip x --help" is a usage error. *opts
// may be partly filled unless the result is HEXMODEL_RUN, and *error is set only with
// HEXMODEL_USAGE.
hexmodel_parse_result hexmodel_parse_options(int argc, char **argv, hexmodel_options *opts,
                                             std::string *error) {
    *opts = hexmodel_options();
    cmdline_start();
    // The leading '-' hands over corpora in place (code 1): corpora and lists are read in the
    // order given.
    int code;
    bool context_options = false, evaluation_options = false;
    // The ':' after the '-' keeps getopt_long from printing its own messages and makes it return
    // ':' for a missing value, apart from '?' for other faults. Both end up in the default case.
    while ((code = getopt_long(argc, argv, "-:ho:f:", long_options, nullptr)) != -1) {
        switch (code) {
        case 1:
            // The flag tells a corpus (false) from a frequency list (true). Both kinds share one
            // vector because that is what preserves their order.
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
            // Set even for a count of 0, so --prune-count 0 still clashes with --merge further
            // down.
            opts->prune = true;
            break;
        case OPT_PRUNE_RATIO:
            if (!cmdline_number(optarg, 0.0, HUGE_VAL, &opts->prune_ratio)) {
                *error = std::string("expected a number of 0 or more for --prune-ratio: ") + optarg;
                return HEXMODEL_USAGE;
            }
            opts->prune = true;
            break;
        case OPT_RUNNING_TEXT:
            // Same scheme as inputs: false marks a running text, true a pair list.
            opts->context_inputs.push_back({optarg, false});
            break;
        case OPT_PAIRS:
            opts->context_inputs.push_back({optarg, true});
            break;
        case OPT_CONTEXT_OUTPUT:
            opts->context_output = optarg;
            opts->context_output_given = true;
            context_options = true;
            break;
        case OPT_PAIRS_OUTPUT:
            opts->pairs_output = optarg;
            context_options = true;
            break;
        case OPT_MIN_PAIR_COUNT:
            if (!int_option("--min-pair-count", optarg, &opts->min_pair_count, error))
                return HEXMODEL_USAGE;
            context_options = true;
            break;
        case OPT_TOP_FOLLOWERS:
            if (!int_option("--top-followers", optarg, &opts->top_followers, error))
                return HEXMODEL_USAGE;
            context_options = true;
            break;
        case OPT_DISCOUNTS:
            if (!parse_discounts(optarg, opts->discounts)) {
                *error = std::string("expected three numbers D1,D2,D3, from 0 to 1, 2 and 3, for "
                                     "--discounts: ") +
                         optarg;
                return HEXMODEL_USAGE;
            }
            opts->discounts_given = true;
            context_options = true;
            break;
        case OPT_EVALUATE:
            opts->evaluate = optarg;
            break;
        case OPT_MODEL:
            opts->model = optarg;
            evaluation_options = true;
            break;
        case OPT_CONTEXT:
            opts->context = optarg;
            evaluation_options = true;
            break;
        case OPT_NO_CONTEXT:
            opts->no_context = true;
            evaluation_options = true;
            break;
        case OPT_MERGE:
            // The second model is the next word, whatever it looks like.
            if (optind >= argc) {
                *error = "--merge needs two model files";
                return HEXMODEL_USAGE;
            }
            // optarg is the first model and argv[optind] the second. Stepping optind past it
            // matters: otherwise getopt_long would hand the second model over as a corpus, and the
            // merge would be refused for having one. A repeated --merge replaces the earlier pair.
            opts->merge = {optarg, argv[optind++]};
            break;
        default: {
            cmdline_refusal refused = cmdline_refused(code, argv, long_options);
            // A --merge with no word after it fails inside getopt_long and lands here; with just
            // one word it fails in its own case. Both give the same message.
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
    // This has to follow the loop over the remaining words, so that a corpus given after "--" is
    // noticed too.
    if (!opts->merge.empty() &&
        (!opts->inputs.empty() || opts->min_word_count > 0 || opts->prune)) {
        *error = "--merge takes no corpus, list, --min-word-count or pruning";
        return HEXMODEL_USAGE;
    }
    if (const char *why = conflict(*opts, context_options, evaluation_options)) {
        *error = why;
        return HEXMODEL_USAGE;
    }
    // Any one source of work is enough: a word input, a merge, a context input or a text to
    // evaluate. Context inputs alone therefore pass.
    if (opts->inputs.empty() && opts->merge.empty() && opts->context_inputs.empty() &&
        opts->evaluate.empty()) {
        *error = "no corpus or frequency list given";
        return HEXMODEL_USAGE;
    }
    return HEXMODEL_RUN;
}

// Splits line in place by overwriting its first tab, so *word_out points into the caller's buffer
// and lasts only as long as that does. Returns null on success, else a constant message. The
// outputs are written only on success, but line may already be cut at the tab after an error.
const char *hexmodel_list_line_error(char *line, int *count_out, const char **word_out) {
    char *tab = strchr(line, '\t');
    if (!tab)
        return "expected word<TAB>count";
    *tab = '\0';
    long long count;
    // Everything after the first tab must be digits, so a second tab, a space or a line ending
    // left on the line is refused: the caller has to strip the newline first. A count of 0 is
    // accepted.
    if (!parse_count(tab + 1, INT32_MAX, &count))
        return "the count must be a whole number from 0 to 2147483647";
    size_t length = strlen(line);
    if (length == 0)
        return "the word is empty";
    // The message spells the limit out as a number, so it has to change along with
    // PTRIE_MAX_DEPTH.
    if (length > PTRIE_MAX_DEPTH)
        return "the word is longer than 1023 letters";
    for (const char *ch = line; *ch; ++ch)
        if (!ptrie_isletter(*ch))
            return "the word must be made of ASCII letters only";
    *count_out = (int)count;
    *word_out = line;
    return nullptr;
}
