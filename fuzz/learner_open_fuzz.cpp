// Personal model files (hex --learn FILE): whatever the bytes, opening them over a model either
// adds their words or ignores the file with a message, and the model stays one that the model
// file reader accepts, also after words are written and taken back.
#include "fuzz_file.h"
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file personal("personal"), written("written");
    ptrie_node *model = ptrie_create(PTRIE_ALPHABET);
    for (const char *word : {"the", "then", "cat", "a"})
        ptrie_insert(model, word);

    learner *learning = learner_open(personal.hold(data, size), model);
    for (const char *word : {"the", "zebra", "zebra", "Then"})
        learner_commit(learning, word);
    learner_withdraw(learning, "zebra");

    for (const ptrie_node *tree : {(const ptrie_node *)model, learner_counts(learning)}) {
        if (ptrie_write_checked(const_cast<ptrie_node *>(tree), written.path) != 1)
            abort();
        ptrie_node *back = ptrie_read(written.path);
        if (!back)
            abort();
        prune_sub_tree(back);
    }
    learner_close(learning);
    prune_sub_tree(model);
    return 0;
}
