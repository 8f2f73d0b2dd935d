// hexmodel: builds a model file from plain-text corpora and word-frequency lists.
#include "hexmodel_args.h"
#include "base/cmdline.h"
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

constexpr long long progress_threshold = 4 << 20; // inputs above this show progress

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

long long add_corpus(const hexmodel_options &opts, const char *name, ptrie_node **root) {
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
        if (const char *error = hexmodel_list_line_error(line, &count, &word))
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
    hexmodel_options opts = parse_options(argc, argv);
    if (!opts.merge.empty())
        return merge_models(opts.merge[0].c_str(), opts.merge[1].c_str(), opts.output.c_str());
    ptrie_node *root = nullptr;
    long long words_read = 0;
    for (const hexmodel_input &in : opts.inputs)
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
