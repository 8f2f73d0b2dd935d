// hexmodel: builds a model file from plain-text corpora and word-frequency lists.
#include "evaluate.h"
#include "hexmodel_args.h"
#include "base/cmdline.h"
#include "base/regular_file.h"
#include "base/runfiles.h"
#include "base/safe_output.h"
#include "lmodel/context_counts.h"
#include "lmodel/context_model.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "merge.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Equal to 4194304 bytes. The comparison in progress_line is strict, so a file of exactly that
// size stays silent.
constexpr long long progress_threshold = 4 << 20; // inputs above this show progress

// The outputs being written; a failure removes them, so that the old files stay as they were.
safe_output output, context_output, pairs_output;

// Both fail and refuse end here. exit() does not unwind the stack, so destructors of locals in the
// callers do not run; the outputs are therefore namespace-level objects that can be discarded from
// here, whichever of them were opened.
[[noreturn]] void stop(int status, const char *format, va_list args) {
    fputs("hexmodel: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    output.discard();
    context_output.discard();
    pairs_output.discard();
    exit(status);
}

// A failure to read or write: exit status 1.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    stop(1, format, args);
}

// Files the command line should not have named: exit status 2, as for a bad command line.
[[noreturn]] void refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
void refuse(const char *format, ...) {
    va_list args;
    va_start(args, format);
    stop(2, format, args);
}

// Returns for HEXMODEL_RUN alone; the other results end the program here. Help and version go to
// stdout with status 0, a bad command line goes to stderr with status 2. No output has been opened
// at this point, so a plain exit leaves nothing to discard.
hexmodel_options parse_options(int argc, char **argv) {
    hexmodel_options opts;
    std::string error;
    switch (hexmodel_parse_options(argc, argv, &opts, &error)) {
    case HEXMODEL_RUN:
        break;
    case HEXMODEL_HELP:
        fputs(hexmodel_usage, stdout);
        exit(0);
    case HEXMODEL_VERSION:
        print_version("hexmodel");
        exit(0);
    case HEXMODEL_USAGE:
        fprintf(stderr, "hexmodel: %s\n%s", error.c_str(), hexmodel_usage);
        exit(2);
    }
    return opts;
}

// ---- Progress on a terminal ----

struct progress_line {
    // Borrowed pointer: the name has to outlive this object.
    const char *name;
    // Size in bytes used for the percentage, or 0 to stay silent. Zero covers a stderr that is no
    // terminal, a failed stat and a file at or below the threshold, and it also keeps show() from
    // dividing by zero.
    long long size;
    // Set once something was printed, so that the destructor sends its escape sequence only where
    // there is a line to erase.
    bool shown = false;

    // For readers in this program that hold the open file themselves; the size comes from that
    // same handle.
    progress_line(const char *name, FILE *file) : name(name), size(0) {
        struct stat info;
        if (isatty(STDERR_FILENO) && fstat(fileno(file), &info) == 0 &&
            info.st_size > progress_threshold)
            size = info.st_size;
    }
    // For a reader that is given a name and opens the file itself, as plmodel_analyse_corpus is in
    // add_corpus.
    progress_line(const char *name) : name(name), size(0) {
        struct stat info;
        if (isatty(STDERR_FILENO) && stat(name, &info) == 0 && info.st_size > progress_threshold)
            size = info.st_size;
    }
    void show(long long bytes_read) {
        if (!size)
            return;
        // The carriage return redraws the same terminal line. Multiplying before the integer
        // division keeps the percentage: 3 MiB read of 12 MiB gives 300 / 12 = 25, where dividing
        // first would give 0 until the end.
        fprintf(stderr, "\rhexmodel: reading %s: %3d%%", name, (int)(100 * bytes_read / size));
        shown = true;
    }
    ~progress_line() {
        if (shown)
            fputs("\r\033[K", stderr);
    }
};

// Adapts show() to the plain function pointer the corpus reader takes. The context must be the
// progress_line passed along with this function, since the cast is unchecked.
void show_progress(long long bytes_read, void *context) {
    static_cast<progress_line *>(context)->show(bytes_read);
}

// ---- Inputs ----

long long add_corpus(const hexmodel_options &opts, const char *name, ptrie_node **root) {
    // Counts this corpus alone, so that the check for an empty contribution below is not hidden by
    // words from earlier inputs.
    long long words = 0;
    plmodel_corpus_result result;
    {
        // The inner block ends the progress line's life before the result is examined. Its
        // destructor erases the line first, and the messages below then start on an empty one;
        // fail() would exit without running it.
        progress_line progress(name);
        result = plmodel_analyse_corpus(name, root, opts.skip, &words, show_progress, &progress);
    }
    if (result == PLMODEL_CORPUS_UNREADABLE)
        fail("cannot read corpus %s: %s", name, strerror(errno));
    // A corpus that contributes nothing stops the build instead of being passed over. With skip at
    // 10 the message speaks of fewer than 11 lines: ten skipped and at least one to read.
    if (result == PLMODEL_CORPUS_TOO_SHORT)
        fail("corpus %s adds nothing: it has fewer than %d lines (the first %d are skipped)", name,
             opts.skip + 1, opts.skip);
    if (words == 0)
        fail("corpus %s adds nothing: no word after its first %d lines", name, opts.skip);
    return words;
}

// Adds a word<TAB>count file to the shared trie and returns the sum of its counts, not its number
// of lines: "the<TAB>5" and "of<TAB>3" give 8. The first malformed line stops the whole program,
// so a list is never half used in a written model.
long long add_list(const char *name, ptrie_node **root) {
    FILE *file = fopen(name, "r");
    if (!file)
        fail("cannot read frequency list %s: %s", name, strerror(errno));
    // The trie is shared by all inputs; a list creates it only when no earlier input has done so.
    if (!*root)
        *root = ptrie_create(PTRIE_ALPHABET);
    progress_line progress(name, file);
    char *line = nullptr;
    size_t capacity = 0;
    long long words = 0, bytes_read = 0, next_report = 4 << 20;
    ssize_t length;
    // The line number advances in the loop header, so skipped blank lines still count and the
    // messages match what an editor shows. getline returns -1 both at the end and on a read error;
    // ferror tells them apart after the loop.
    for (long line_number = 1; (length = getline(&line, &capacity, file)) >= 0; ++line_number) {
        bytes_read += length;
        if (bytes_read >= next_report) {
            progress.show(bytes_read);
            // The next report is set from the bytes actually read, so one very long line causes a
            // single report and not a burst of them.
            next_report = bytes_read + (4 << 20);
        }
        // Strips LF and CRLF endings alike: "the<TAB>5\r\n" has length 7 and becomes 5. The length
        // is kept in step because the NUL check below compares it with strlen.
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        if (length == 0)
            continue;
        // getline counts NUL bytes as data while string functions stop at the first one. Without
        // this check everything after the NUL would be dropped silently and the line could still
        // look well-formed.
        if ((size_t)length != strlen(line))
            fail("%s:%ld: malformed line: it holds a NUL byte", name, line_number);
        int count;
        const char *word;
        // The word points into the line buffer, which the next getline overwrites, so it has to be
        // used within this round of the loop.
        if (const char *error = hexmodel_list_line_error(line, &count, &word))
            fail("%s:%ld: malformed line: %s", name, line_number, error);
        if (!ptrie_insert_count(*root, word, count))
            fail("%s:%ld: the counts of %s pass the 32-bit limit of a model file", name,
                 line_number, word);
        words += count;
    }
    bool read_failed = ferror(file);
    // Saved before free and fclose, either of which may change errno before the message is made.
    int read_errno = errno;
    free(line);
    fclose(file);
    if (read_failed)
        fail("cannot read frequency list %s: %s", name, strerror(read_errno));
    return words;
}

// ---- Summary ----

void tally(const ptrie_node *node, long long *nodes, long long *distinct) {
    ++*nodes;
    if (ptrie_count(node, node->alphabet_size) > 0)
        ++*distinct;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (ptrie_child(node, slot))
            tally(ptrie_child(node, slot), nodes, distinct);
}

// ---- The word model ----

void build_word_model(const hexmodel_options &opts) {
    std::string error;
    ptrie_node *root = nullptr;
    long long words_read = 0;
    // Corpora and lists feed one trie in the order given, so a word found in several inputs has
    // its counts added up.
    for (const hexmodel_input &in : opts.inputs)
        words_read += in.is_list ? add_list(in.name.c_str(), &root)
                                 : add_corpus(opts, in.name.c_str(), &root);
    // Rare words go first, and the pruning then works on what is left. Both run before the tally,
    // so the summary and the check for an empty model describe the trie that is written, while
    // words_read still counts what was read.
    if (opts.min_word_count > 0)
        ptrie_remove_rare_words(root, opts.min_word_count);
    if (opts.prune) {
        int has_word = 0;
        ptrie_prune(root, opts.prune_count, opts.prune_ratio, &has_word);
    }
    long long nodes = 0, distinct = 0;
    tally(root, &nodes, &distinct);
    // Checked before writing and committing: if the limits removed every word, the program stops
    // and the old model file stays.
    if (distinct == 0)
        fail("the model holds no word; %s not written", opts.output.c_str());
    ptrie_write_recurse(root, output.file());
    if (!output.commit(&error))
        fail("%s", error.c_str());
    // Printed after the commit has succeeded. The byte count is computed from the nodes, not
    // measured: 10 nodes give 221 * 10 + 4 = 2214. A change to the file format has to be followed
    // here and in merge.cpp.
    printf("hexmodel: %s: %lld words read, %lld distinct words, %lld nodes, %lld bytes\n",
           opts.output.c_str(), words_read, distinct, nodes, 221 * nodes + 4);
    prune_sub_tree(root);
}

// ---- The context model ----

void add_pair_list(context_counts *counts, const char *name) {
    // Reads lines by the same rules as add_list: CRLF accepted, blank lines skipped but numbered,
    // NUL bytes refused. The parsed pairs go into the counts that running texts also feed, so both
    // kinds of input can be mixed.
    FILE *file = fopen(name, "r");
    if (!file)
        fail("cannot read pair list %s: %s", name, strerror(errno));
    progress_line progress(name, file);
    char *line = nullptr;
    size_t capacity = 0;
    long long bytes_read = 0, next_report = 4 << 20;
    ssize_t length;
    for (long line_number = 1; (length = getline(&line, &capacity, file)) >= 0; ++line_number) {
        bytes_read += length;
        if (bytes_read >= next_report) {
            progress.show(bytes_read);
            next_report = bytes_read + (4 << 20);
        }
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        if (length == 0)
            continue;
        if ((size_t)length != strlen(line))
            fail("%s:%ld: malformed line: it holds a NUL byte", name, line_number);
        const char *previous, *next;
        int count;
        if (const char *error = context_pair_line_error(line, &previous, &next, &count))
            fail("%s:%ld: malformed line: %s", name, line_number, error);
        context_counts_add_pair(counts, previous, next, count);
    }
    bool read_failed = ferror(file);
    int read_errno = errno;
    free(line);
    fclose(file);
    if (read_failed)
        fail("cannot read pair list %s: %s", name, strerror(read_errno));
}

// Writes the context model and the pair list that the options ask for.
void build_context(const hexmodel_options &opts, bool model_wanted) {
    context_counts *counts = context_counts_create();
    for (const hexmodel_input &in : opts.context_inputs) {
        if (in.is_list) {
            add_pair_list(counts, in.name.c_str());
        } else if (!context_counts_add_text(counts, in.name.c_str(), nullptr)) {
            fail("cannot read running text %s: %s", in.name.c_str(), strerror(errno));
        }
    }
    // The limits are handed to the writers and not applied here. The discounts below are thus
    // estimated from all the pairs read, whatever the limits are.
    context_pruning pruning = {opts.min_pair_count, opts.top_followers};
    double discounts[3];
    context_counts_discounts(counts, discounts);
    char estimated[80];
    // Formatted before any given discounts replace the array, so the pair list's summary reports
    // the estimate even when --discounts was used. The commas match the form of that option's
    // value.
    snprintf(estimated, sizeof estimated, "%.6f,%.6f,%.6f", discounts[0], discounts[1],
             discounts[2]);
    if (opts.discounts_given)
        std::copy(opts.discounts, opts.discounts + 3, discounts);
    std::string error;
    context_summary summary;
    // The pair list carries no discounts of its own; its writer is not given any. Its summary line
    // prints the estimate instead, for use in a later run that builds from the list.
    if (!opts.pairs_output.empty()) {
        if (const char *why =
                context_counts_write_list(counts, pruning, pairs_output.file(), &summary))
            fail("%s; %s not written", why, opts.pairs_output.c_str());
        if (!pairs_output.commit(&error))
            fail("%s", error.c_str());
        printf("hexmodel: %s: %lld pairs read, %lld of %lld distinct pairs listed, %lld words "
               "with followers, %lld bytes; discounts estimated --discounts %s\n",
               opts.pairs_output.c_str(), summary.pairs, summary.kept_pairs, summary.distinct_pairs,
               summary.contexts, summary.bytes, estimated);
    }
    if (model_wanted) {
        // Fills the summary anew, so the line below describes the model and not the pair list
        // written before it.
        if (const char *why =
                context_counts_write(counts, pruning, discounts, context_output.file(), &summary))
            fail("%s; %s not written", why, opts.context_output.c_str());
        if (!context_output.commit(&error))
            fail("%s", error.c_str());
        printf("hexmodel: %s: %lld pairs read, %lld of %lld distinct pairs kept, %lld words with "
               "followers, %lld words, %lld bytes; discounts %.6f %.6f %.6f\n",
               opts.context_output.c_str(), summary.pairs, summary.kept_pairs,
               summary.distinct_pairs, summary.contexts, summary.words, summary.bytes, discounts[0],
               discounts[1], discounts[2]);
    }
    context_counts_release(counts);
}

// ---- Evaluation ----

void print_row(const char *name, const evaluation &result) {
    // One table row: bits per character, then for each prefix length the share of words found in
    // the top 1, 3 and 5. With 40 words tried and 30 hits it prints 0.750; with none tried it
    // prints 0.000 instead of dividing by zero. The headings in run_evaluation name three prefix
    // columns and must follow EVALUATION_PREFIXES.
    printf("%-14s %9.3f ", name, result.bits / (double)result.characters);
    for (int k = 0; k < EVALUATION_PREFIXES; ++k) {
        printf("  ");
        for (int t = 0; t < 3; ++t)
            printf(" %.3f", result.tried[k] ? (double)result.hits[k][t] / result.tried[k] : 0.0);
    }
    printf("\n");
}

// Evaluates the text once with the word model alone and, unless --no-context is given, again with
// the context model. Both passes use the same text and trie, so the two rows differ only by the
// context.
int run_evaluation(const hexmodel_options &opts) {
    std::string model_path = opts.model.empty() ? find_runtime_file("newmodel.mc") : opts.model;
    ptrie_node *root = ptrie_read(model_path.c_str());
    if (!root)
        fail("cannot read model %s: %s", model_path.c_str(), ptrie_read_error());
    // Stays null under --no-context, and that null later leaves out the second pass, its row and
    // the gain.
    context_model *model = nullptr;
    std::string context_path;
    if (!opts.no_context) {
        context_path = opts.context.empty() ? find_runtime_file("context.mc") : opts.context;
        model = context_model_read(context_path.c_str(), root);
        if (!model)
            fail("cannot read context model %s: %s (--no-context evaluates the word model "
                 "alone)",
                 context_path.c_str(), context_model_read_error());
    }
    // Placed after context_model_read, which is given the trie as loaded, and before both
    // evaluations, which use it normalized.
    ptrie_normalize(root);
    evaluation alone, with_context;
    if (!evaluate_text(opts.evaluate.c_str(), root, nullptr, &alone))
        fail("cannot read text %s: %s", opts.evaluate.c_str(), strerror(errno));
    if (model)
        evaluate_text(opts.evaluate.c_str(), root, model, &with_context);
    printf("hexmodel: %s: %lld words (%lld not in the word model: no bits, missed), %lld "
           "characters scored\n",
           opts.evaluate.c_str(), alone.words, alone.unknown, alone.characters);
    printf("word model %s", model_path.c_str());
    if (model)
        printf(", context model %s (%ld words with followers, %ld pairs)", context_path.c_str(),
               context_model_contexts(model), context_model_pairs(model));
    printf("\n%-14s %9s    next word in the top 1 / 3 / 5:\n", "", "bits per");
    printf("%-14s %9s    %-17s  %-17s  %s\n", "model", "character", "before its first",
           "after 1 letter", "after 2 letters");
    print_row("word model", alone);
    if (model) {
        print_row("with context", with_context);
        // The relative saving: 2.0 bits per character alone and 1.8 with context give 1 - 1.8 /
        // 2.0 = 0.1, printed as 10.0 %. A context model that makes things worse gives a negative
        // figure.
        double gain = 1.0 - (with_context.bits / (double)with_context.characters) /
                                (alone.bits / (double)alone.characters);
        printf("context: %.1f %% fewer bits per character\n", 100.0 * gain);
    }
    // The context model was read against this trie, so it is released first.
    context_model_release(model);
    prune_sub_tree(root);
    return 0;
}

// ---- Before anything is read or written ----

// The context model is written when a running text or a pair list is read, unless only a pair
// list is asked for.
bool context_model_wanted(const hexmodel_options &opts) {
    return !opts.context_inputs.empty() && (opts.pairs_output.empty() || opts.context_output_given);
}

// The files this run will write, under the same conditions by which main opens its outputs. The
// two must change together: an output missing here would be opened without having been compared
// with the inputs.
std::vector<std::string> written_files(const hexmodel_options &opts) {
    std::vector<std::string> files;
    if (!opts.inputs.empty() || !opts.merge.empty())
        files.push_back(opts.output);
    if (context_model_wanted(opts))
        files.push_back(opts.context_output);
    if (!opts.pairs_output.empty())
        files.push_back(opts.pairs_output);
    return files;
}

// Every input is a regular file (a FIFO or a device would hang the reader or never end), and
// the output is none of them, whatever links lead there.
void check_files(const hexmodel_options &opts) {
    // Each input with the words that describe its role, used in the messages below.
    std::vector<std::pair<const char *, std::string>> inputs;
    for (const std::string &model : opts.merge)
        inputs.push_back({"model", model});
    for (const hexmodel_input &in : opts.inputs)
        inputs.push_back({in.is_list ? "frequency list" : "corpus", in.name});
    for (const hexmodel_input &in : opts.context_inputs)
        inputs.push_back({in.is_list ? "pair list" : "running text", in.name});
    std::vector<std::string> outputs = written_files(opts);
    for (const auto &[kind, name] : inputs) {
        std::string error;
        // A missing file is reported by its reader, as before.
        if (!regular_file_check(name.c_str(), &error) && path_exists(name.c_str()))
            fail("cannot read %s: %s", kind, error.c_str());
        for (const std::string &out : outputs)
            if (same_file(name.c_str(), out.c_str()))
                refuse("the output %s is the %s %s; nothing written", out.c_str(), kind,
                       name.c_str());
    }
    for (size_t a = 0; a < outputs.size(); ++a)
        for (size_t b = a + 1; b < outputs.size(); ++b)
            if (outputs[a] == outputs[b] || same_file(outputs[a].c_str(), outputs[b].c_str()))
                refuse("%s is named for two outputs; nothing written", outputs[b].c_str());
    // Guards the default name alone: a merge with -o replaces its file without asking, and so does
    // a build from corpora or lists.
    if (!opts.merge.empty() && !opts.output_given && !opts.force &&
        path_exists(opts.output.c_str()))
        refuse("%s exists: give -o FILE, or --force to replace it", opts.output.c_str());
}

} // namespace

int main(int argc, char **argv) {
    hexmodel_options opts = parse_options(argc, argv);
    // Evaluation writes no files, so it leaves before the output checks and before any output is
    // opened.
    if (!opts.evaluate.empty())
        return run_evaluation(opts);
    check_files(opts);
    std::string error;
    bool word_model = !opts.inputs.empty() || !opts.merge.empty();
    bool context_model = context_model_wanted(opts);
    // Every output is opened before anything is read: one that cannot be written fails at once.
    if (word_model && !output.open(opts.output.c_str(), &error))
        fail("%s", error.c_str());
    if (context_model && !context_output.open(opts.context_output.c_str(), &error))
        fail("%s", error.c_str());
    if (!opts.pairs_output.empty() && !pairs_output.open(opts.pairs_output.c_str(), &error))
        fail("%s", error.c_str());
    // merge_models reports its own errors and returns instead of exiting, so the output is
    // discarded here. A merge ends the run: inputs for a word or context model are not read. The
    // parser has to deliver exactly two names.
    if (!opts.merge.empty()) {
        int status = merge_models(opts.merge[0].c_str(), opts.merge[1].c_str(), opts.output.c_str(),
                                  &output);
        output.discard();
        return status;
    }
    // The word model is committed before the first context input is read, so a later failure there
    // does not undo it.
    if (word_model)
        build_word_model(opts);
    if (!opts.context_inputs.empty())
        build_context(opts, context_model);
    return 0;
}
