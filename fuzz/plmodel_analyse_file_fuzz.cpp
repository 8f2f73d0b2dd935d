// Corpus files: whatever the bytes, the reader adds exactly the runs of letters of the lines
// after its skipped head, and the trie it builds is one that the model file reader accepts.
//
// Slow: about 200 runs a second, because an input that reaches the words is a corpus of a few
// kilobytes (the 349 lines of the head come first) and each builds two tries of up to a node per
// letter and reads both back through the model reader, all under the sanitizers: the time goes
// to those nodes, not to setting up a run.
#include "fuzz_file.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

namespace {

constexpr int line_piece = 1023;

// The runs of letters after the first skip_lines lines, a line being read in pieces of at most
// 1023 characters; -1 when the data ends within its skipped lines.
long long expected_words(const uint8_t *data, size_t size, int skip_lines) {
    long long pieces = 0, words = 0;
    int piece_length = 0;
    bool in_word = false;
    for (size_t at = 0; at < size; ++at) {
        if (piece_length == 0)
            ++pieces;
        bool used = pieces > skip_lines;
        bool letter = ptrie_isletter((char)data[at]);
        if (used && letter && !in_word)
            ++words;
        in_word = used && letter;
        ++piece_length;
        if (data[at] == '\n' || piece_length == line_piece) {
            piece_length = 0;
            in_word = false;
        }
    }
    return pieces > skip_lines ? words : -1;
}

long long root_total(const ptrie_node *root) {
    long long total = 0;
    for (int slot = 0; slot <= root->alphabet_size; ++slot)
        total += ptrie_count(root, slot);
    return total;
}

// What the builder made reads back through the model file reader unchanged in shape.
void check_readable(ptrie_node *root, fuzz_file *model) {
    if (ptrie_write_checked(root, model->path) != 1)
        abort();
    ptrie_node *back = ptrie_read(model->path);
    if (!back)
        abort();
    if (root_total(back) != root_total(root))
        abort();
    prune_sub_tree(back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file corpus("corpus"), model("model");
    const char *path = corpus.hold(data, size);

    // As the program would call it: the head of 349 lines skipped.
    ptrie_node *root = plmodel_analyse_file(path, nullptr);
    long long expected = expected_words(data, size, PLMODEL_SKIPPED_LINES);
    if ((root == nullptr) != (expected < 0))
        abort();
    if (root) {
        if (root_total(root) != expected)
            abort();
        check_readable(root, &model);
        prune_sub_tree(root);
    }

    // With a short head, so that the word cutting sees every input.
    int skip = size ? data[0] % 3 : 0;
    root = nullptr;
    long long words = -1;
    plmodel_corpus_result result =
        plmodel_analyse_corpus(path, &root, skip, &words, nullptr, nullptr);
    expected = expected_words(data, size, skip);
    if (expected < 0) {
        if (result != PLMODEL_CORPUS_TOO_SHORT || root)
            abort();
        return 0;
    }
    if (result != PLMODEL_CORPUS_ADDED || !root || words != expected || root_total(root) != words)
        abort();
    check_readable(root, &model);
    prune_sub_tree(root);
    return 0;
}
