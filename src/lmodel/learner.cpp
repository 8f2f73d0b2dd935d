#include "lmodel/learner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// How a word stands in this session's text.
struct word_state {
    int standing = 0;          // commits not taken back
    bool known_before = false; // the model knew the word at its first standing commit
};

} // namespace

struct learner {
    std::string filename;
    ptrie_node *model = nullptr;    // the default model with what was learned, normalised
    ptrie_node *personal = nullptr; // the user's counts alone
    bool writable = true; // false when the file was there but could not be read as a model
    bool changed = false; // the personal counts differ from the file
    std::unordered_map<std::string, word_state> session; // by the word in small letters
};

namespace {

int counted(const word_state &state);
bool learnable(const char *word, std::string *key);
ptrie_node *end_node(ptrie_node *root, const std::string &word);
bool knows(ptrie_node *model, const std::string &word);
void normalise_node(ptrie_node *node);
void normalise_path(ptrie_node *root, const std::string &word);
bool in_use(const ptrie_node *node);
void uncount(ptrie_node *root, const std::string &word, int count);
int largest_word_id(const ptrie_node *node);
void continue_word_ids(const ptrie_node *root);
bool add_words_below(ptrie_node *into, const ptrie_node *node, std::string *word);
mode_t default_file_mode();
void sync_directory_of(const char *filename);
bool recount(learner *learning, const std::string &word, int change);

} // namespace

// ---- Session ----

learner *learner_open(const char *filename, ptrie_node *model) {
    auto *learning = new learner;
    learning->filename = filename;
    learning->model = model;
    learning->personal = ptrie_create(PTRIE_ALPHABET);
    continue_word_ids(model);
    struct stat info;
    if (stat(filename, &info) != 0 && errno == ENOENT)
        return learning; // a first session: the file is made at exit
    ptrie_node *file = ptrie_read(filename);
    if (!file) {
        std::fprintf(stderr, "hex: personal model %s ignored, and left as it is: %s\n", filename,
                     ptrie_read_error());
        learning->writable = false;
        return learning;
    }
    learner_add_words(model, file);
    learner_add_words(learning->personal, file);
    prune_sub_tree(file);
    return learning;
}

void learner_commit(learner *learning, const char *word) {
    std::string key;
    if (!learnable(word, &key))
        return;
    word_state &state = learning->session[key];
    if (state.standing == 0)
        state.known_before = knows(learning->model, key);
    int before = counted(state);
    ++state.standing;
    if (!recount(learning, key, counted(state) - before))
        --state.standing;
}

void learner_withdraw(learner *learning, const char *word) {
    std::string key;
    if (!learnable(word, &key))
        return;
    auto found = learning->session.find(key);
    if (found == learning->session.end())
        return;
    word_state &state = found->second;
    int before = counted(state);
    --state.standing;
    recount(learning, key, counted(state) - before);
    if (state.standing == 0)
        learning->session.erase(found);
}

int learner_save(learner *learning) {
    const char *filename = learning->filename.c_str();
    if (!learning->writable) {
        if (learning->changed)
            std::fprintf(stderr,
                         "hex: the words learned in this session were not kept: the personal "
                         "model %s could not be read at start and is left as it is\n",
                         filename);
        return 1;
    }
    if (!learning->changed)
        return 1;
    if (!learner_write_model(learning->personal, filename)) {
        std::fprintf(stderr,
                     "hex: could not write the personal model %s: %s; it is left as it was\n",
                     filename, std::strerror(errno));
        return 0;
    }
    learning->changed = false;
    return 1;
}

void learner_close(learner *learning) {
    prune_sub_tree(learning->personal);
    delete learning;
}

const ptrie_node *learner_counts(const learner *learning) {
    return learning->personal;
}

// ---- Model files ----

int learner_add_words(ptrie_node *into, const ptrie_node *from) {
    continue_word_ids(into);
    std::string word;
    return add_words_below(into, from, &word) ? 1 : 0;
}

int learner_write_model(ptrie_node *root, const char *filename) {
    std::string temporary = std::string(filename) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return 0;
    struct stat old;
    fchmod(fd, stat(filename, &old) == 0 ? old.st_mode & 07777 : default_file_mode());
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        int error = errno;
        close(fd);
        unlink(temporary.c_str());
        errno = error;
        return 0;
    }
    ptrie_write_recurse(root, file);
    bool written = fflush(file) == 0 && !ferror(file) && fsync(fd) == 0;
    int error = errno;
    if (fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), filename) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        errno = error != 0 ? error : EIO;
        return 0;
    }
    sync_directory_of(filename);
    return 1;
}

namespace {

// What a word adds to the counts while it stands this many times.
int counted(const word_state &state) {
    return state.known_before || state.standing >= 2 ? state.standing : 0;
}

// The word in small letters; false when it is empty or holds anything but a letter.
bool learnable(const char *word, std::string *key) {
    key->clear();
    for (const char *ch = word; *ch; ++ch) {
        if (!ptrie_isletter(*ch))
            return false;
        key->push_back(ptrie_uncode(ptrie_code(*ch)));
    }
    return !key->empty();
}

ptrie_node *end_node(ptrie_node *root, const std::string &word) {
    ptrie_node *node = root;
    for (char ch : word) {
        if (!node)
            break;
        node = node->children[ptrie_code(ch)];
    }
    return node;
}

bool knows(ptrie_node *model, const std::string &word) {
    ptrie_node *node = end_node(model, word);
    return node && node->counts[node->alphabet_size] > 0;
}

// probs (and whatever else ptrie_normalize keeps for sampling) of this node alone: its children
// are hidden for the call so that the normalisation does not walk the subtree.
void normalise_node(ptrie_node *node) {
    ptrie_node *children[PTRIE_ALPHABET + 1];
    int slots = std::min(node->alphabet_size + 1, PTRIE_ALPHABET + 1);
    std::copy(node->children, node->children + slots, children);
    std::fill(node->children, node->children + slots, nullptr);
    ptrie_normalize(node);
    std::copy(children, children + slots, node->children);
}

void normalise_path(ptrie_node *root, const std::string &word) {
    ptrie_node *node = root;
    normalise_node(node);
    for (char ch : word) {
        node = node->children[ptrie_code(ch)];
        if (!node)
            return;
        normalise_node(node);
    }
}

bool in_use(const ptrie_node *node) {
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (node->counts[slot] > 0 || node->children[slot])
            return true;
    return false;
}

// Takes count occurrences of word off its path (never below 0); nodes left with no count and
// no child are released.
void uncount(ptrie_node *root, const std::string &word, int count) {
    std::vector<ptrie_node *> path{root};
    for (char ch : word) {
        ptrie_node *child = path.back()->children[ptrie_code(ch)];
        if (!child)
            return;
        path.push_back(child);
    }
    for (size_t at = 0; at < word.size(); ++at) {
        int32_t &slot_count = path[at]->counts[ptrie_code(word[at])];
        slot_count = std::max(0, slot_count - count);
    }
    ptrie_node *end = path.back();
    int32_t &end_count = end->counts[end->alphabet_size];
    end_count = std::max(0, end_count - count);
    if (end_count == 0)
        end->word_id = 0;
    for (size_t at = word.size(); at > 0 && !in_use(path[at]); --at) {
        prune_sub_tree(path[at]);
        path[at - 1]->children[ptrie_code(word[at - 1])] = nullptr;
    }
}

int largest_word_id(const ptrie_node *node) {
    int largest = node->word_id;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (node->children[slot])
            largest = std::max(largest, largest_word_id(node->children[slot]));
    return largest;
}

// Word ids handed out from now on stay above every id in root.
void continue_word_ids(const ptrie_node *root) {
    uniq_id = std::max(uniq_id, largest_word_id(root) + 1);
}

bool add_words_below(ptrie_node *into, const ptrie_node *node, std::string *word) {
    bool all = true;
    int end = node->alphabet_size;
    if (node->counts[end] > 0 && !word->empty())
        all = ptrie_insert_count(into, word->c_str(), node->counts[end]) != 0;
    for (int slot = 0; slot < end; ++slot) {
        if (!node->children[slot])
            continue;
        word->push_back(ptrie_uncode(slot));
        all &= add_words_below(into, node->children[slot], word);
        word->pop_back();
    }
    return all;
}

mode_t default_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes the rename itself durable; a failure here leaves a complete file either way.
void sync_directory_of(const char *filename) {
    std::filesystem::path directory = std::filesystem::path(filename).parent_path();
    int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Moves count occurrences of word (small letters) into or out of both tries; false when a
// count would pass the 32-bit limit, and then nothing changed.
bool recount(learner *learning, const std::string &word, int change) {
    if (change == 0)
        return true;
    if (change > 0) {
        if (!ptrie_insert_count(learning->model, word.c_str(), change))
            return false;
        ptrie_insert_count(learning->personal, word.c_str(), change);
    } else {
        uncount(learning->model, word, -change);
        uncount(learning->personal, word, -change);
    }
    normalise_path(learning->model, word);
    learning->changed = true;
    return true;
}

} // namespace
