// Word-frequency lists as the model builder reads them: every line is taken or refused with a
// reason; a taken line adds its count along its word's path, or changes nothing when a count
// would pass the 32-bit limit; and the trie, thinned as the builder can thin it, is one that
// the model file reader accepts.
#include "fuzz_file.h"
#include "hexmodel_args.h"
#include "lmodel/ptrie.h"

#include <cstring>
#include <string>

namespace {

const ptrie_node *find(const ptrie_node *node, const char *word) {
    for (; node && *word; ++word)
        node = ptrie_child(node, ptrie_code(*word));
    return node;
}

int end_count(const ptrie_node *root, const char *word) {
    const ptrie_node *node = find(root, word);
    return node ? ptrie_count(node, node->alphabet_size) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file model("model");
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.find('\0') != std::string::npos)
            continue; // the builder stops at a NUL byte before parsing
        int count;
        const char *word;
        if (const char *error = hexmodel_list_line_error(line.data(), &count, &word)) {
            if (!*error)
                abort();
            continue;
        }
        if (count < 0 || !*word)
            abort();
        int before = end_count(root, word);
        if (ptrie_insert_count(root, word, count)) {
            if (end_count(root, word) != before + count)
                abort();
        } else if (end_count(root, word) != before) {
            abort();
        }
    }

    // The builder's thinning: rare words first, then pruning, with settings from the input.
    int min_word_count = size ? data[0] % 4 : 0;
    int prune_count = size > 1 ? data[1] % 8 : 0;
    double prune_ratio = size > 2 ? (data[2] % 16) / 64.0 : 0.0;
    ptrie_remove_rare_words(root, min_word_count);
    int has_word = 0;
    ptrie_prune(root, prune_count, prune_ratio, &has_word);

    if (ptrie_write_checked(root, model.path) != 1)
        abort();
    ptrie_node *back = ptrie_read(model.path);
    if (!back)
        abort();
    prune_sub_tree(back);
    prune_sub_tree(root);
    return 0;
}
