// Running text and pair lists as the context model's builder reads them: every line of a list
// is taken or refused with a reason; the same bytes read as running text give words of letters
// only; and whatever was counted, the model written, pruned or not, and the pair list written
// are ones that the reader and the list's parser accept.
#include "fuzz_file.h"
#include "lmodel/context_counts.h"
#include "lmodel/context_model.h"
#include "lmodel/ptrie.h"

#include <cstring>
#include <string>

namespace {

void check_word(const char *word, const char *previous, void *) {
    for (const char *text : {word, previous}) {
        if (!text)
            continue;
        size_t length = strlen(text);
        if (length == 0 || length > CONTEXT_WORD_LETTERS)
            abort();
        for (const char *ch = text; *ch; ++ch)
            if (*ch < 'a' || *ch > 'z')
                abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file input("input"), model("model"), list("list");
    const char *path = input.hold(data, size);
    if (!context_read_text(path, check_word, nullptr))
        abort();

    context_counts *counts = context_counts_create();
    if (!context_counts_add_text(counts, path, nullptr))
        abort();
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
        const char *previous, *next;
        int count;
        if (const char *error = context_pair_line_error(line.data(), &previous, &next, &count)) {
            if (!*error)
                abort();
            continue;
        }
        if (!context_counts_add_pair(counts, previous, next, count))
            abort(); // a line the parser takes is a pair the counts take
    }

    context_pruning pruning = {size ? data[0] % 4 : 1, size > 1 ? data[1] % 3 : 0};
    double discounts[3];
    context_counts_discounts(counts, discounts);
    for (int k = 0; k < 3; ++k)
        if (!(discounts[k] >= 0.0 && discounts[k] <= k + 1))
            abort();
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    FILE *file = fopen(model.path, "wb");
    const char *refused = context_counts_write(counts, pruning, discounts, file, nullptr);
    fclose(file);
    if (!refused) {
        context_model *read = context_model_read(model.path, root);
        if (!read)
            abort();
        context_model_release(read);
    }
    file = fopen(list.path, "w");
    refused = context_counts_write_list(counts, pruning, file, nullptr);
    fclose(file);
    if (!refused) {
        std::vector<uint8_t> written = list.contents();
        std::string lines(written.begin(), written.end());
        size_t at = 0;
        while (at < lines.size()) {
            size_t end = lines.find('\n', at);
            std::string line = lines.substr(at, end - at);
            at = end + 1;
            const char *previous, *next;
            int count;
            if (context_pair_line_error(line.data(), &previous, &next, &count))
                abort();
        }
    }
    prune_sub_tree(root);
    context_counts_release(counts);
    return 0;
}
