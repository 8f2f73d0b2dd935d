#include "lmodel/ptrie.h"
#include "lmodel/ptrie_internal.h"

#include "base/regular_file.h"

#include <string>

int uniq_id = 1;
int created = 0;
int destroyed = 0;
int reachable = 0;

// ---- Creation and the model file ----

ptrie_node *ptrie_create(int alphabet_size) {
    void *memory = from_pool(alphabet_size) ? pool().take() : calloc(1, node_bytes(alphabet_size));
    require(memory != NULL, "ptrie", "memory!=NULL");
    node_layout layout = layout_for(alphabet_size);
    auto *block = static_cast<unsigned char *>(memory);
    auto *node = static_cast<ptrie_node *>(memory);
    node->alphabet_size = alphabet_size;
    node->letter = '*';
    node->children = reinterpret_cast<ptrie_node **>(block + layout.children);
    node->probs = reinterpret_cast<double *>(block + layout.probs);
    node->counts = reinterpret_cast<int32_t *>(block + layout.counts);
    count_one(created);
    return node;
}

// False, with the read error, unless filename names a regular file: a FIFO would block the
// open and a device could feed bytes for ever. A missing file is left to the open.
static bool check_regular_file(const char *filename) {
    std::string why;
    if (regular_file_check(filename, &why))
        return true;
    // The check names the path, which the reader's callers show already.
    std::string path = filename;
    if (why.compare(0, path.size() + 1, path + " ") == 0) {
        set_read_error("%s, not a regular file", why.c_str() + path.size() + 1);
        return false;
    }
    return true;
}

ptrie_node *ptrie_read(const char *filename) {
    if (!check_regular_file(filename))
        return nullptr;
    std::unique_ptr<FILE, file_closer> file(fopen(filename, "rb"));
    if (!file) {
        set_read_error("cannot be opened: %s", strerror(errno));
        return nullptr;
    }
    model_source source(file.get());
    model_parser parser(source);
    int32_t alphabet_size;
    if (!parser.take_int32(&alphabet_size))
        return nullptr;
    ptrie_node *root = parser.node(alphabet_size, 0);
    if (!root)
        return nullptr;
    if (!parser.word_ids_unique()) {
        release_subtree(root);
        return nullptr;
    }
    long trailing_from = source.offset();
    if (source.have(1)) {
        set_read_error("bytes follow the root's block, from byte %ld", trailing_from);
        release_subtree(root);
        return nullptr;
    }
    read_error[0] = '\0';
    return root;
}

ptrie_node *ptrie_recursive_read(FILE *file, int alphabet_size) {
    model_source source(file);
    model_parser parser(source);
    ptrie_node *node = parser.node(alphabet_size, 0);
    if (node && !parser.word_ids_unique()) {
        release_subtree(node);
        node = nullptr;
    }
    if (node) {
        read_error[0] = '\0';
        if (source.unused())
            fseek(file, -(long)source.unused(), SEEK_CUR);
    }
    return node;
}

const char *ptrie_read_error(void) {
    return read_error;
}

void ptrie_write(ptrie_node *root, const char *filename) {
    ptrie_write_checked(root, filename);
}

int ptrie_write_checked(ptrie_node *root, const char *filename) {
    FILE *file = fopen(filename, "wb");
    if (!file)
        return 0;
    auto writer = std::make_unique<model_writer>(file);
    writer->int32(root->alphabet_size);
    writer->node(root);
    writer->flush();
    bool written = !writer->failed && fflush(file) == 0;
    return fclose(file) == 0 && written;
}

void ptrie_write_recurse(ptrie_node *node, FILE *file) {
    auto writer = std::make_unique<model_writer>(file);
    writer->int32(node->alphabet_size);
    writer->node(node);
    writer->flush();
}

void ptrie_normalize(ptrie_node *node) {
    normalize_subtree(node);
    for (const attached_refiner &attached : refiners())
        if (attached.root == node)
            attached.refiner(node, attached.context);
}

void ptrie_normalize_node(ptrie_node *node) {
    int slots = node->alphabet_size + 1;
    // Counts are below 2^31 and at most a few thousand slots: the integer sum is exact, and so
    // is a sum of the same counts as doubles.
    int64_t total = 0;
    for (int slot = 0; slot < slots; ++slot)
        total += node->counts[slot];
    double sum = (double)total;
    for (int slot = 0; slot < slots; ++slot)
        node->probs[slot] = node->counts[slot] == 0 ? 0.0 : node->counts[slot] / sum;
    ptrie_set_draw_thresholds(node);
}

void ptrie_set_draw_thresholds(ptrie_node *node) {
    int slots = node->alphabet_size + 1;
    uint16_t *thresholds = ptrie_draw_thresholds(node);
    double running = 0.0;
    int below = 0; // threshold of the running sum so far
    for (int slot = 0; slot < slots; ++slot) {
        // A probability of 0 leaves the running sum as it is.
        if (node->probs[slot] > 0.0) {
            running += node->probs[slot];
            below = draws_below(running, below);
        }
        thresholds[slot] = (uint16_t)below;
    }
    for (int slot = slots; slot < ptrie_draw_threshold_slots(node->alphabet_size); ++slot)
        thresholds[slot] = UINT16_MAX;
}

void ptrie_attach_refiner(const ptrie_node *root, ptrie_refiner *refiner, void *context) {
    std::vector<attached_refiner> &all = refiners();
    std::erase_if(all, [&](const attached_refiner &attached) { return attached.root == root; });
    if (refiner)
        all.push_back({root, refiner, context});
}

// ---- Model construction ----

void ptrie_insert(ptrie_node *node, const char *word) {
    // Every node below shares the alphabet size, hence the layout, of this one: finding the
    // arrays from the node's address spares a wait for the node's record at every letter.
    const int alphabet_size = node->alphabet_size;
    const node_layout layout = layout_for(alphabet_size);
    auto children_of = [&](ptrie_node *at) {
        return reinterpret_cast<ptrie_node **>(reinterpret_cast<unsigned char *>(at) +
                                               layout.children);
    };
    auto counts_of = [&](ptrie_node *at) {
        return reinterpret_cast<int32_t *>(reinterpret_cast<unsigned char *>(at) + layout.counts);
    };
    for (;; ++word) {
        if (*word == '\0') {
            int32_t *end = &counts_of(node)[alphabet_size];
            if (can_add(end, 1))
                ++*end;
            if (node->word_id == 0)
                node->word_id = uniq_id++;
            return;
        }
        int slot = ptrie_code(*word);
        if (slot < 0 || slot >= alphabet_size)
            return;
        ptrie_node **child = &children_of(node)[slot];
        int32_t *count = &counts_of(node)[slot];
        if (!*child) {
            *child = ptrie_create(alphabet_size);
            (*child)->letter = *word;
        }
        if (can_add(count, 1))
            ++*count;
        node = *child;
    }
}

int ptrie_insert_count(ptrie_node *node, const char *word, int count) {
    if (count < 0)
        return 0;
    // First make sure the whole path can take the count, so that a refusal changes nothing.
    const ptrie_node *probe = node;
    const char *ch = word;
    for (; *ch; ++ch) {
        int slot = ptrie_code(*ch);
        if (slot < 0 || slot >= node->alphabet_size)
            return 0;
        if (probe && !can_add(&probe->counts[slot], count))
            return 0;
        probe = probe ? probe->children[slot] : nullptr;
    }
    if (probe && !can_add(&probe->counts[probe->alphabet_size], count))
        return 0;
    if ((!probe || probe->word_id == 0) && count > 0 && uniq_id >= INT32_MAX)
        return 0; // a new word and no id left for it
    if (count == 0)
        return 1;
    for (; *word; ++word) {
        int slot = ptrie_code(*word);
        if (!node->children[slot]) {
            ptrie_node *child = ptrie_create(node->alphabet_size);
            child->letter = *word;
            node->children[slot] = child;
        }
        node->counts[slot] += count;
        node = node->children[slot];
    }
    node->counts[node->alphabet_size] += count;
    if (node->word_id == 0)
        node->word_id = uniq_id++;
    return 1;
}

int ptrie_prune(ptrie_node *node, int min_count, double min_ratio, int *has_word) {
    if (node->word_id != 0)
        *has_word = 1;
    int64_t sum = 0;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        sum += node->counts[slot];
    if (sum == 0)
        return -1;
    int cut = 0;
    for (int slot = 0; slot <= node->alphabet_size; ++slot) {
        ptrie_node *child = node->children[slot];
        if (!child)
            continue;
        int count = node->counts[slot];
        bool delete_child = false;
        if (count < min_count || (double)count / (double)sum < min_ratio) {
            delete_child = true;
        } else if ((int64_t)count < 5 * (int64_t)min_count) {
            node->counts[slot] -= min_count;
            continue;
        } else {
            int child_has_word = 0;
            int child_cut = ptrie_prune(child, min_count, min_ratio, &child_has_word);
            if (child_cut >= 0)
                cut += child_cut;
            delete_child = child_cut == -1 || !child_has_word;
            if (child_has_word)
                *has_word = 1;
        }
        if (delete_child) {
            prune_sub_tree(child);
            node->children[slot] = nullptr;
            node->counts[slot] = 0;
            ++cut;
        }
    }
    return cut;
}

void prune_sub_tree(ptrie_node *node) {
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (node->children[slot])
            prune_sub_tree(node->children[slot]);
    release_node(node);
    count_one(destroyed);
}

long long ptrie_remove_rare_words(ptrie_node *node, int min_word_count) {
    int end = node->alphabet_size;
    long long removed = 0;
    if (node->counts[end] > 0 && node->counts[end] < min_word_count) {
        removed = node->counts[end];
        node->counts[end] = 0;
        node->word_id = 0;
    }
    for (int slot = 0; slot < end; ++slot) {
        ptrie_node *child = node->children[slot];
        if (!child)
            continue;
        long long below = ptrie_remove_rare_words(child, min_word_count);
        removed += below;
        node->counts[slot] = (int32_t)std::max<long long>(0, node->counts[slot] - below);
        bool child_has_counts = false;
        for (int k = 0; k <= end && !child_has_counts; ++k)
            child_has_counts = child->counts[k] > 0;
        if (!child_has_counts) {
            prune_sub_tree(child);
            node->children[slot] = nullptr;
            node->counts[slot] = 0;
        }
    }
    return removed;
}
