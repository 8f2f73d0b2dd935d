// hexmodel: builds a model file from plain-text corpora and word-frequency lists.
#include "hexmodel_args.h"
#include "base/cmdline.h"
#include "base/regular_file.h"
#include "base/safe_output.h"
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

// The output being written; a failure removes it, so that the old file stays as it was.
safe_output output;

[[noreturn]] void stop(int status, const char *format, va_list args) {
    fputs("hexmodel: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    output.discard();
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

// ---- Before anything is read or written ----

// Every input is a regular file (a FIFO or a device would hang the reader or never end), and
// the output is none of them, whatever links lead there.
void check_files(const hexmodel_options &opts) {
    std::vector<std::pair<const char *, std::string>> inputs;
    for (const std::string &model : opts.merge)
        inputs.push_back({"model", model});
    for (const hexmodel_input &in : opts.inputs)
        inputs.push_back({in.is_list ? "frequency list" : "corpus", in.name});
    for (const auto &[kind, name] : inputs) {
        std::string error;
        // A missing file is reported by its reader, as before.
        if (!regular_file_check(name.c_str(), &error) && path_exists(name.c_str()))
            fail("cannot read %s: %s", kind, error.c_str());
        if (same_file(name.c_str(), opts.output.c_str()))
            refuse("the output %s is the %s %s; nothing written", opts.output.c_str(), kind,
                   name.c_str());
    }
    if (!opts.merge.empty() && !opts.output_given && !opts.force &&
        path_exists(opts.output.c_str()))
        refuse("%s exists: give -o FILE, or --force to replace it", opts.output.c_str());
}

} // namespace

int main(int argc, char **argv) {
    hexmodel_options opts = parse_options(argc, argv);
    check_files(opts);
    std::string error;
    if (!output.open(opts.output.c_str(), &error))
        fail("%s", error.c_str());
    if (!opts.merge.empty()) {
        int status = merge_models(opts.merge[0].c_str(), opts.merge[1].c_str(), opts.output.c_str(),
                                  &output);
        output.discard();
        return status;
    }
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
    ptrie_write_recurse(root, output.file());
    if (!output.commit(&error))
        fail("%s", error.c_str());
    printf("hexmodel: %s: %lld words read, %lld distinct words, %lld nodes, %lld bytes\n",
           opts.output.c_str(), words_read, distinct, nodes, 221 * nodes + 4);
    prune_sub_tree(root);
    return 0;
}
