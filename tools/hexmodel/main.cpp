// hexmodel: builds a model file from plain-text corpora and word-frequency lists.
#include "lmodel/plmodel.h"
#include "merge.h"
#include "lmodel/ptrie.h"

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

constexpr long long progress_threshold = 4 << 20; // inputs above this show progress

const char usage[] =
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

struct input {
    std::string name;
    bool is_list;
};

struct options {
    std::string output = "newmodel.mc";
    std::vector<input> inputs;
    int skip = PLMODEL_SKIPPED_LINES;
    int min_word_count = 0;
    bool prune = false;
    int prune_count = 0;
    double prune_ratio = 0.0;
    std::vector<std::string> merge; // --merge: the two models to add up
};

[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

void fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    fputs("hexmodel: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

[[noreturn]] void usage_error(const char *what, const char *arg) {
    fprintf(stderr, "hexmodel: %s%s\nTry 'hexmodel --help'.\n", what, arg);
    exit(2);
}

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

int int_option(const char *name, const char *text) {
    long long value;
    if (!text)
        usage_error("missing value for ", name);
    if (!parse_count(text, INT_MAX, &value))
        usage_error("expected a whole number from 0 to 2147483647 for ", name);
    return (int)value;
}

options parse_options(int argc, char **argv) {
    options opts;
    for (int at = 1; at < argc; ++at) {
        std::string arg = argv[at];
        const char *value = at + 1 < argc ? argv[at + 1] : nullptr;
        auto take = [&]() {
            if (!value)
                usage_error("missing value for ", arg.c_str());
            ++at;
            return value;
        };
        if (arg == "-h" || arg == "--help") {
            fputs(usage, stdout);
            exit(0);
        } else if (arg == "-o" || arg == "--output") {
            opts.output = take();
        } else if (arg == "-f" || arg == "--frequencies") {
            opts.inputs.push_back({take(), true});
        } else if (arg == "--skip") {
            opts.skip = int_option("--skip", take());
        } else if (arg == "--min-word-count") {
            opts.min_word_count = int_option("--min-word-count", take());
        } else if (arg == "--prune-count") {
            opts.prune_count = int_option("--prune-count", take());
            opts.prune = true;
        } else if (arg == "--prune-ratio") {
            const char *text = take();
            char *end;
            errno = 0;
            opts.prune_ratio = strtod(text, &end);
            if (end == text || *end || errno || !(opts.prune_ratio >= 0.0))
                usage_error("expected a number of 0 or more for --prune-ratio: ", text);
            opts.prune = true;
        } else if (arg == "--merge") {
            if (at + 2 >= argc)
                usage_error("--merge needs two model files", "");
            opts.merge = {argv[at + 1], argv[at + 2]};
            at += 2;
        } else if (arg == "--") {
            for (++at; at < argc; ++at)
                opts.inputs.push_back({argv[at], false});
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage_error("unknown option ", arg.c_str());
        } else {
            opts.inputs.push_back({arg, false});
        }
    }
    if (!opts.merge.empty() && (!opts.inputs.empty() || opts.min_word_count > 0 || opts.prune))
        usage_error("--merge takes no corpus, list, --min-word-count or pruning", "");
    if (opts.inputs.empty() && opts.merge.empty())
        usage_error("no corpus or frequency list given", "");
    return opts;
}

// ---- Progress on a terminal ----

struct progress_line {
    const char *name;
    long long size;
    bool shown = false;

    progress_line(const char *name, FILE *file) : name(name), size(0) {
        struct stat info;
        if (isatty(STDERR_FILENO) && fstat(fileno(file), &info) == 0 &&
            info.st_size > progress_threshold)
            size = info.st_size;
    }
    progress_line(const char *name) : name(name), size(0) {
        struct stat info;
        if (isatty(STDERR_FILENO) && stat(name, &info) == 0 && info.st_size > progress_threshold)
            size = info.st_size;
    }
    void show(long long bytes_read) {
        if (!size)
            return;
        fprintf(stderr, "\rhexmodel: reading %s: %3d%%", name, (int)(100 * bytes_read / size));
        shown = true;
    }
    ~progress_line() {
        if (shown)
            fputs("\r\033[K", stderr);
    }
};

void show_progress(long long bytes_read, void *context) {
    static_cast<progress_line *>(context)->show(bytes_read);
}

// ---- Inputs ----

long long add_corpus(const options &opts, const char *name, ptrie_node **root) {
    long long words = 0;
    plmodel_corpus_result result;
    {
        progress_line progress(name);
        result = plmodel_analyse_corpus(name, root, opts.skip, &words, show_progress, &progress);
    }
    if (result == PLMODEL_CORPUS_UNREADABLE)
        fail("cannot read corpus %s: %s", name, strerror(errno));
    if (result == PLMODEL_CORPUS_TOO_SHORT)
        fail("corpus %s adds nothing: it has fewer than %d lines (the first %d are skipped)", name,
             opts.skip + 1, opts.skip);
    if (words == 0)
        fail("corpus %s adds nothing: no word after its first %d lines", name, opts.skip);
    return words;
}

// One list line, without its line end: word<TAB>count.
const char *list_line_error(char *line, int *count_out, const char **word_out) {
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

long long add_list(const char *name, ptrie_node **root) {
    FILE *file = fopen(name, "r");
    if (!file)
        fail("cannot read frequency list %s: %s", name, strerror(errno));
    if (!*root)
        *root = ptrie_create(PTRIE_ALPHABET);
    progress_line progress(name, file);
    char *line = nullptr;
    size_t capacity = 0;
    long long words = 0, bytes_read = 0, next_report = 4 << 20;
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
        int count;
        const char *word;
        if (const char *error = list_line_error(line, &count, &word))
            fail("%s:%ld: malformed line: %s", name, line_number, error);
        if (!ptrie_insert_count(*root, word, count))
            fail("%s:%ld: the counts of %s pass the 32-bit limit of a model file", name,
                 line_number, word);
        words += count;
    }
    bool read_failed = ferror(file);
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
    if (node->counts[node->alphabet_size] > 0)
        ++*distinct;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (node->children[slot])
            tally(node->children[slot], nodes, distinct);
}

} // namespace

int main(int argc, char **argv) {
    options opts = parse_options(argc, argv);
    if (!opts.merge.empty())
        return merge_models(opts.merge[0].c_str(), opts.merge[1].c_str(), opts.output.c_str());
    ptrie_node *root = nullptr;
    long long words_read = 0;
    for (const input &in : opts.inputs)
        words_read += in.is_list ? add_list(in.name.c_str(), &root)
                                 : add_corpus(opts, in.name.c_str(), &root);
    if (opts.min_word_count > 0)
        ptrie_remove_rare_words(root, opts.min_word_count);
    if (opts.prune) {
        int has_word = 0;
        ptrie_prune(root, opts.prune_count, opts.prune_ratio, &has_word);
    }
    long long nodes = 0, distinct = 0;
    tally(root, &nodes, &distinct);
    if (distinct == 0)
        fail("the model holds no word; %s not written", opts.output.c_str());
    errno = 0;
    if (!ptrie_write_checked(root, opts.output.c_str()))
        fail("cannot write %s: %s", opts.output.c_str(), errno ? strerror(errno) : "write failed");
    printf("hexmodel: %s: %lld words read, %lld distinct words, %lld nodes, %lld bytes\n",
           opts.output.c_str(), words_read, distinct, nodes, 221 * nodes + 4);
    prune_sub_tree(root);
    return 0;
}
