#include "lmodel/context_model.h"

#include "base/regular_file.h"
#include "base/require.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr unsigned char file_mark[7] = {'h', 'e', 'x', 'c', 't', 'x', 0};
constexpr long header_bytes = 36;
constexpr int longest_word = PLMODEL_WORD_CAPACITY - 1;

char read_error[200] = "";

void set_read_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void set_read_error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(read_error, sizeof read_error, format, args);
    va_end(args);
}

struct file_closer {
    void operator()(FILE *file) const { fclose(file); }
};

int32_t get_int32(const unsigned char *at) {
    return (int32_t)((uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 |
                     (uint32_t)at[3] << 24);
}

// One word that has followers: its followers are followers[first .. first + count).
struct context_entry {
    uint32_t word; // index into the vocabulary
    uint32_t first, count;
    double backoff;
};

} // namespace

struct context_model {
    std::vector<char> text;        // the vocabulary's words, each ended by a 0 byte, ascending
    std::vector<uint32_t> word_at; // where each word starts in text
    std::vector<context_entry> contexts; // ascending by word
    std::vector<context_follower> followers;
    // The shares of a context's followers added up in order: running[i] covers its followers
    // from the first up to and including i.
    std::vector<double> running;

    const char *word(uint32_t index) const { return text.data() + word_at[index]; }
};

namespace {

// ---- The file ----

// The pairs of one context as the file holds them, before binding.
struct stored_follower {
    uint32_t word;
    int32_t count;
};

struct stored_context {
    uint32_t word;
    int32_t total;
    uint32_t first, count; // into the stored followers
};

struct stored_model {
    std::vector<char> text;
    std::vector<uint32_t> word_at;
    std::vector<stored_context> contexts;
    std::vector<stored_follower> followers;
    double discounts[3];
};

// The file's bytes, once its length matches what its header promises.
bool read_whole(FILE *file, std::vector<unsigned char> *bytes) {
    unsigned char header[header_bytes];
    size_t got = fread(header, 1, sizeof header, file);
    if (got < 8 || memcmp(header, file_mark, sizeof file_mark) != 0) {
        if (ferror(file))
            set_read_error("cannot be read: %s", strerror(errno));
        else
            set_read_error("not a context model: no \"hexctx\" mark at byte 0");
        return false;
    }
    if (header[7] != CONTEXT_FILE_VERSION) {
        set_read_error("version %d, not %d (byte 7)", header[7], CONTEXT_FILE_VERSION);
        return false;
    }
    if (got < sizeof header) {
        set_read_error("the file ends early, at byte %zu", got);
        return false;
    }
    int32_t words = get_int32(header + 8), letters = get_int32(header + 12),
            contexts = get_int32(header + 16), pairs = get_int32(header + 20);
    const char *damage = words < 0 || letters < 0 || contexts < 0 || pairs < 0
                             ? "a count of the header is negative"
                         : letters < words || (int64_t)letters > 255 * (int64_t)words
                             ? "the header's letters do not fit its words"
                         : contexts > words ? "the header has more contexts than words"
                         : pairs < contexts ? "the header has fewer pairs than contexts"
                                            : nullptr;
    if (damage) {
        set_read_error("%s (bytes 8 to 23)", damage);
        return false;
    }
    int64_t promised =
        header_bytes + (int64_t)words + letters + 12 * (int64_t)contexts + 8 * (int64_t)pairs;
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        set_read_error("cannot be read: %s", strerror(errno));
        return false;
    }
    if ((int64_t)info.st_size != promised) {
        set_read_error("the file holds %lld bytes, its header promises %lld",
                       (long long)info.st_size, (long long)promised);
        return false;
    }
    bytes->resize((size_t)promised);
    memcpy(bytes->data(), header, sizeof header);
    size_t rest = (size_t)promised - sizeof header;
    size_t read = fread(bytes->data() + sizeof header, 1, rest, file);
    if (read != rest) {
        if (ferror(file))
            set_read_error("cannot be read: %s", strerror(errno));
        else
            set_read_error("the file ends early, at byte %zu", sizeof header + read);
        return false;
    }
    return true;
}

// Parses bytes, whose length matches the header, into *model; false with the read error.
bool parse(const std::vector<unsigned char> &bytes, stored_model *model) {
    const unsigned char *data = bytes.data();
    int32_t words = get_int32(data + 8), letters = get_int32(data + 12),
            contexts = get_int32(data + 16), pairs = get_int32(data + 20);
    static const int32_t most[3] = {1000000, 2000000, 3000000};
    for (int k = 0; k < 3; ++k) {
        int32_t millionths = get_int32(data + 24 + 4 * k);
        if (millionths < 0 || millionths > most[k]) {
            set_read_error("discount %d is %d millionths, outside 0 to %d (byte %d)", k + 1,
                           (int)millionths, (int)most[k], 24 + 4 * k);
            return false;
        }
        model->discounts[k] = millionths / 1e6;
    }
    // The vocabulary.
    long at = header_bytes;
    const long vocabulary_end = header_bytes + (long)words + letters;
    model->text.reserve((size_t)letters + (size_t)words);
    model->word_at.reserve((size_t)words);
    const unsigned char *last = nullptr;
    int last_length = 0;
    for (int32_t w = 0; w < words; ++w) {
        int length = data[at];
        if (length == 0) {
            set_read_error("a word of no letters at byte %ld", at);
            return false;
        }
        if (at + 1 + length > vocabulary_end) {
            set_read_error("the words pass the end of the vocabulary at byte %ld", vocabulary_end);
            return false;
        }
        const unsigned char *letters_at = data + at + 1;
        for (int k = 0; k < length; ++k)
            if (letters_at[k] < 'a' || letters_at[k] > 'z') {
                set_read_error("a word holds a character other than a to z at byte %ld",
                               at + 1 + k);
                return false;
            }
        if (last) {
            int common = memcmp(last, letters_at, (size_t)std::min(last_length, length));
            if (common > 0 || (common == 0 && last_length >= length)) {
                set_read_error("the words are not in strictly ascending order at byte %ld", at);
                return false;
            }
        }
        model->word_at.push_back((uint32_t)model->text.size());
        model->text.insert(model->text.end(), letters_at, letters_at + length);
        model->text.push_back('\0');
        last = letters_at;
        last_length = length;
        at += 1 + length;
    }
    if (at != vocabulary_end) {
        set_read_error("the vocabulary ends at byte %ld, not at byte %ld as the header says", at,
                       vocabulary_end);
        return false;
    }
    // The contexts and their followers. The length check bounds every read: C contexts of 12
    // bytes and P followers of 8 lie within the file, so only the split between them can be
    // wrong.
    model->contexts.reserve((size_t)contexts);
    model->followers.reserve((size_t)pairs);
    int64_t last_context = -1;
    for (int32_t c = 0; c < contexts; ++c) {
        long context_at = at;
        int32_t word = get_int32(data + at), total = get_int32(data + at + 4),
                count = get_int32(data + at + 8);
        at += 12;
        const char *damage = word < 0 || word >= words ? "a context's word is not in the vocabulary"
                             : word <= last_context    ? "the contexts are not in ascending order"
                             : total <= 0              ? "a context's total is not positive"
                             : count <= 0              ? "a context has no follower"
                             : (int64_t)model->followers.size() + count > pairs
                                 ? "the followers pass the header's number of pairs"
                                 : nullptr;
        if (damage) {
            set_read_error("%s at byte %ld", damage, context_at);
            return false;
        }
        last_context = word;
        stored_context entry = {(uint32_t)word, total, (uint32_t)model->followers.size(),
                                (uint32_t)count};
        int64_t sum = 0, last_follower = -1;
        for (int32_t f = 0; f < count; ++f) {
            int32_t follower = get_int32(data + at), pair_count = get_int32(data + at + 4);
            const char *fault = follower < 0 || follower >= words
                                    ? "a follower is not in the vocabulary"
                                : follower <= last_follower
                                    ? "the followers of a context are not in ascending order"
                                : pair_count <= 0 ? "a pair's count is not positive"
                                                  : nullptr;
            if (fault) {
                set_read_error("%s at byte %ld", fault, at);
                return false;
            }
            last_follower = follower;
            sum += pair_count;
            model->followers.push_back({(uint32_t)follower, pair_count});
            at += 8;
        }
        if (sum > total) {
            set_read_error("the pairs of the context at byte %ld count %lld, more than its total "
                           "%d",
                           context_at, (long long)sum, (int)total);
            return false;
        }
        model->contexts.push_back(entry);
    }
    if ((int64_t)model->followers.size() != pairs) {
        set_read_error("the contexts hold %zu pairs, not %d as the header says (byte %ld)",
                       model->followers.size(), (int)pairs, at);
        return false;
    }
    return true;
}

// The word id of each vocabulary word in root, 0 where root holds no such word. The words are
// in alphabetical order, so each walk starts from the nodes it shares with the word before.
std::vector<int32_t> word_ids_in(const stored_model &stored, const ptrie_node *root) {
    std::vector<int32_t> ids(stored.word_at.size(), 0);
    const ptrie_node *path[CONTEXT_WORD_LETTERS + 1];
    path[0] = root;
    int walked = 0; // path[0..walked] are the nodes of the previous word's first letters
    const char *previous = "";
    for (size_t w = 0; w < ids.size(); ++w) {
        const char *word = stored.text.data() + stored.word_at[w];
        int common = 0;
        while (common < walked && word[common] && word[common] == previous[common])
            ++common;
        walked = common;
        for (; word[walked]; ++walked) {
            const ptrie_node *child = path[walked]->children[ptrie_code(word[walked])];
            if (!child)
                break;
            path[walked + 1] = child;
        }
        const ptrie_node *node = path[walked];
        if (!word[walked] && node->counts[node->alphabet_size] > 0)
            ids[w] = node->word_id;
        previous = word;
    }
    return ids;
}

// The model served by the queries: followers that root holds, with their shares.
context_model *bind(stored_model &stored, const ptrie_node *root) {
    auto model = std::make_unique<context_model>();
    std::vector<int32_t> ids = word_ids_in(stored, root);
    model->text = std::move(stored.text);
    model->word_at = std::move(stored.word_at);
    model->contexts.reserve(stored.contexts.size());
    model->followers.reserve(stored.followers.size());
    model->running.reserve(stored.followers.size());
    for (const stored_context &context : stored.contexts) {
        context_entry entry = {context.word, (uint32_t)model->followers.size(), 0, 1.0};
        double kept = 0.0;
        for (uint32_t f = context.first; f < context.first + context.count; ++f) {
            const stored_follower &follower = stored.followers[f];
            int32_t id = ids[follower.word];
            if (id == 0)
                continue; // the trie cannot write it: its share backs off
            double discount = stored.discounts[std::min(follower.count, 3) - 1];
            double share = std::max(follower.count - discount, 0.0) / context.total;
            if (share <= 0.0)
                continue;
            kept += share;
            model->followers.push_back({model->word(follower.word), id, share});
            model->running.push_back(kept);
        }
        entry.count = (uint32_t)model->followers.size() - entry.first;
        if (entry.count == 0)
            continue;
        entry.backoff = std::max(0.0, 1.0 - kept);
        model->contexts.push_back(entry);
    }
    return model.release();
}

// ---- Queries ----

// The small-letter form of a word of letters into out (CONTEXT_WORD_LETTERS + 1 bytes); false
// when it holds another character or is too long.
bool small_letters(const char *word, char *out) {
    int length = 0;
    for (; word[length]; ++length) {
        if (length == CONTEXT_WORD_LETTERS || !ptrie_isletter(word[length]))
            return false;
        out[length] = ptrie_uncode(ptrie_code(word[length]));
    }
    out[length] = '\0';
    return true;
}

const context_entry *find_context(const context_model *model, const char *previous) {
    char word[CONTEXT_WORD_LETTERS + 1];
    if (!model || !previous || !*previous || !small_letters(previous, word))
        return nullptr;
    auto at = std::lower_bound(model->contexts.begin(), model->contexts.end(), word,
                               [&](const context_entry &entry, const char *key) {
                                   return strcmp(model->word(entry.word), key) < 0;
                               });
    if (at == model->contexts.end() || strcmp(model->word(at->word), word) != 0)
        return nullptr;
    return &*at;
}

// The followers of context whose words start with prefix (small letters): [*lo, *hi).
void prefix_range(const context_model *model, const context_entry *context, const char *prefix,
                  uint32_t *lo, uint32_t *hi) {
    const context_follower *begin = model->followers.data() + context->first;
    const context_follower *end = begin + context->count;
    auto before = [](const context_follower &follower, const char *key) {
        return strcmp(follower.word, key) < 0;
    };
    const context_follower *from = std::lower_bound(begin, end, prefix, before);
    // Every word that starts with prefix sorts before prefix followed by the byte after 'z'.
    char past[CONTEXT_WORD_LETTERS + 2];
    size_t length = strlen(prefix);
    memcpy(past, prefix, length);
    past[length] = 'z' + 1;
    past[length + 1] = '\0';
    const context_follower *to = std::lower_bound(from, end, past, before);
    *lo = (uint32_t)(from - model->followers.data());
    *hi = (uint32_t)(to - model->followers.data());
}

// The shares of followers [lo, hi) of context added up.
double range_share(const context_model *model, const context_entry *context, uint32_t lo,
                   uint32_t hi) {
    if (lo == hi)
        return 0.0;
    double before = lo > context->first ? model->running[lo - 1] : 0.0;
    return model->running[hi - 1] - before;
}

// The node of prefix and the trie's probability of reaching it (the product of the
// probabilities along the way); null when the prefix leaves the trie.
ptrie_node *walk(ptrie_node *root, const char *prefix, double *mass) {
    ptrie_node *node = root;
    double reach = 1.0;
    for (const char *ch = prefix; *ch; ++ch) {
        ptrie_node *next = plmodel_walk_tree(node, *ch);
        if (!next)
            return nullptr;
        reach *= node->probs[ptrie_code(*ch)];
        node = next;
    }
    *mass = reach;
    return node;
}

// What the queries know of previous and prefix: the followers that start with the prefix.
struct context_view {
    const context_entry *context = nullptr;
    uint32_t lo = 0, hi = 0;
    double share = 0.0; // the followers' shares together
    double backoff = 1.0;
    char prefix[CONTEXT_WORD_LETTERS + 1] = ""; // in small letters
    size_t length = 0;

    // False when there is no context for this prefix: the trie's own probabilities stand.
    bool open(const context_model *model, const char *previous, const char *typed) {
        context = find_context(model, previous);
        if (!context || !small_letters(typed, prefix))
            return false;
        length = strlen(prefix);
        prefix_range(model, context, prefix, &lo, &hi);
        share = range_share(model, context, lo, hi);
        backoff = context->backoff;
        return lo < hi && share > 0.0;
    }
};

// P_trie of the word that continues node (reached with mass) with the letters of rest.
double trie_probability(const ptrie_node *node, double mass, const char *rest) {
    for (; *rest; ++rest) {
        int slot = ptrie_code(*rest);
        const ptrie_node *next = node->children[slot];
        if (!next)
            return 0.0;
        mass *= node->probs[slot];
        node = next;
    }
    return mass * node->probs[node->alphabet_size];
}

// A completion counted by the context sampler.
struct drawn_word {
    int32_t key;
    int drawn;
    std::string word;
};

// A completion table in the layout of plmodel_monte_carlo's: the entries most drawn first, ties
// by key, in one block with their words that starts with the first entry.
hashtable *completion_table(std::vector<drawn_word> &words, int samples) {
    std::sort(words.begin(), words.end(), [](const drawn_word &a, const drawn_word &b) {
        return a.drawn != b.drawn ? a.drawn > b.drawn : a.key < b.key;
    });
    int size = 256;
    while ((size_t)size / 2 < words.size())
        size *= 2;
    size_t letters = 0;
    for (const drawn_word &word : words)
        letters += word.word.size() + 1;
    auto *entries = static_cast<word_entry *>(malloc(words.size() * sizeof(word_entry) + letters));
    require(entries != NULL || words.empty(), "context_model", "entries!=NULL");
    char *text = reinterpret_cast<char *>(entries + words.size());
    // A prob is the share of one sample added once per sample, as plmodel_monte_carlo adds it.
    int most = words.empty() ? 0 : words.front().drawn;
    std::vector<double> prob_of((size_t)most + 1, 0.0);
    for (size_t c = 1; c < prob_of.size(); ++c)
        prob_of[c] = prob_of[c - 1] + 1.0 / samples;
    hashtable *table = hashtable_create(size);
    for (size_t i = 0; i < words.size(); ++i) {
        memcpy(text, words[i].word.c_str(), words[i].word.size() + 1);
        entries[i] = {text, prob_of[(size_t)words[i].drawn]};
        text += words[i].word.size() + 1;
        table->slots[i] = {words[i].key, &entries[i]};
    }
    table->count = (int32_t)words.size();
    return table;
}

} // namespace

// ---- Reading ----

context_model *context_model_read(const char *filename, const ptrie_node *root) {
    std::string why;
    if (!regular_file_check(filename, &why)) {
        // The check names the path, which the callers show already.
        std::string path = filename;
        if (why.compare(0, path.size() + 1, path + " ") == 0) {
            set_read_error("%s, not a regular file", why.c_str() + path.size() + 1);
            return nullptr;
        }
    }
    std::unique_ptr<FILE, file_closer> file(fopen(filename, "rb"));
    if (!file) {
        set_read_error("cannot be opened: %s", strerror(errno));
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    if (!read_whole(file.get(), &bytes))
        return nullptr;
    stored_model stored;
    if (!parse(bytes, &stored))
        return nullptr;
    read_error[0] = '\0';
    return bind(stored, root);
}

const char *context_model_read_error(void) {
    return read_error;
}

context_model *context_model_load(const char *filename, const ptrie_node *root) {
    context_model *model = context_model_read(filename, root);
    if (!model)
        fprintf(stderr,
                "hex: context model %s ignored, words are predicted without the previous word: "
                "%s\n",
                filename, context_model_read_error());
    return model;
}

void context_model_release(context_model *model) {
    delete model;
}

long context_model_contexts(const context_model *model) {
    return model ? (long)model->contexts.size() : 0;
}

long context_model_pairs(const context_model *model) {
    return model ? (long)model->followers.size() : 0;
}

// ---- Queries ----

ptrie_node *context_letter_probs(ptrie_node *root, const context_model *model, const char *previous,
                                 const char *prefix, double *probs27) {
    double mass;
    ptrie_node *node = walk(root, prefix, &mass);
    if (!node)
        return nullptr;
    context_view view;
    if (!view.open(model, previous, prefix)) {
        memcpy(probs27, node->probs, 27 * sizeof(double));
        return node;
    }
    // Each follower adds its share to the character that comes after the prefix in it.
    double followed[27] = {0.0};
    for (uint32_t f = view.lo; f < view.hi; ++f) {
        const context_follower &follower = model->followers[f];
        char next = follower.word[view.length];
        followed[next ? ptrie_code(next) : 26] += follower.prob;
    }
    double trie = view.backoff * mass;
    double total = view.share + trie;
    for (int slot = 0; slot < 27; ++slot)
        probs27[slot] = (followed[slot] + trie * node->probs[slot]) / total;
    return node;
}

hashtable *context_monte_carlo(ptrie_node *root, const context_model *model, const char *previous,
                               const char *prefix, int samples) {
    context_view view;
    if (!view.open(model, previous, prefix))
        return plmodel_monte_carlo(root, prefix, samples);
    double mass;
    if (!walk(root, prefix, &mass))
        return nullptr;
    // A sample is a follower with the followers' share of the total, else a walk of the trie;
    // the draw that decides, scaled, also chooses the follower.
    double followers_part = view.share / (view.share + view.backoff * mass);
    const context_entry *context = view.context;
    double before = view.lo > context->first ? model->running[view.lo - 1] : 0.0;
    const double *running = model->running.data();
    std::vector<uint32_t> picked;
    int walks = 0;
    for (int s = 0; s < samples; ++s) {
        double draw = rand() / ((double)RAND_MAX + 1.0);
        if (draw >= followers_part) {
            ++walks;
            continue;
        }
        double target = before + draw / followers_part * view.share;
        const double *at = std::upper_bound(running + view.lo, running + view.hi, target);
        picked.push_back(std::min((uint32_t)(at - running), view.hi - 1));
    }
    // Followers are distinct words, so distinct word ids.
    std::sort(picked.begin(), picked.end());
    std::vector<drawn_word> words;
    for (size_t k = 0; k < picked.size(); ++k) {
        if (k > 0 && picked[k] == picked[k - 1]) {
            ++words.back().drawn;
            continue;
        }
        const context_follower &follower = model->followers[picked[k]];
        // The prefix as typed, then the follower's own letters, as a walk would write them.
        std::string word(prefix, std::min(view.length, (size_t)longest_word));
        word.append(follower.word + view.length,
                    std::min(strlen(follower.word) - view.length, longest_word - word.size()));
        words.push_back({follower.word_id, 1, std::move(word)});
    }
    if (walks > 0) {
        hashtable *walked = plmodel_monte_carlo(root, prefix, walks);
        if (!walked)
            return nullptr;
        std::sort(words.begin(), words.end(),
                  [](const drawn_word &a, const drawn_word &b) { return a.key < b.key; });
        size_t from_followers = words.size();
        for (int k = 0; k < walked->count; ++k) {
            const auto *entry = static_cast<const word_entry *>(walked->slots[k].value);
            int32_t key = walked->slots[k].key;
            int drawn = (int)std::lround(entry->prob * walks);
            auto known =
                std::lower_bound(words.begin(), words.begin() + (long)from_followers, key,
                                 [](const drawn_word &word, int32_t id) { return word.key < id; });
            if (known != words.begin() + (long)from_followers && known->key == key)
                known->drawn += drawn;
            else
                words.push_back({key, drawn, entry->word});
        }
        plmodel_release_completions(walked);
    }
    return completion_table(words, samples);
}

int context_followers(const context_model *model, const char *previous, const char *prefix,
                      const context_follower **first, double *backoff) {
    context_view view;
    view.open(model, previous, prefix);
    *backoff = view.backoff;
    *first = view.lo < view.hi ? &model->followers[view.lo] : nullptr;
    return (int)(view.hi - view.lo);
}

double context_word_probability(ptrie_node *root, const context_model *model, const char *previous,
                                const char *word) {
    double mass;
    ptrie_node *node = walk(root, word, &mass);
    if (!node)
        return 0.0;
    double trie = mass * node->probs[node->alphabet_size];
    const context_entry *context = find_context(model, previous);
    char small[CONTEXT_WORD_LETTERS + 1];
    if (!context || !small_letters(word, small))
        return trie;
    uint32_t lo, hi;
    prefix_range(model, context, small, &lo, &hi);
    double share =
        lo < hi && strcmp(model->followers[lo].word, small) == 0 ? model->followers[lo].prob : 0.0;
    return share + context->backoff * trie;
}

namespace {

// The best-first search of the trie below a node: a queue of the paths that may still hold
// probable words, by the probability of reaching them, which no word below them can exceed.
struct search_path {
    int parent; // index into the paths, -1 for the start
    char letter;
    int depth; // letters of the word so far, the prefix's included
    const ptrie_node *node;
};

struct search_item {
    double bound; // the trie's probability of the path, or of the word when word is set
    int path;
    bool word;
    bool operator<(const search_item &other) const { return bound < other.bound; }
};

struct scored_word {
    std::string word; // small letters
    double score;     // P(word | previous), unnormalised over the prefix
};

std::string letters_of(const std::vector<search_path> &paths, int at) {
    std::string word;
    for (; at >= 0 && paths[at].parent >= 0; at = paths[at].parent)
        word.push_back(paths[at].letter);
    std::reverse(word.begin(), word.end());
    return word;
}

} // namespace

int context_top_words(ptrie_node *root, const context_model *model, const char *previous,
                      const char *prefix, int n, context_candidate *out) {
    double mass;
    ptrie_node *start = walk(root, prefix, &mass);
    size_t prefix_length = strlen(prefix);
    if (!start || n <= 0 || prefix_length > (size_t)longest_word)
        return 0;
    context_view view;
    bool with_context = view.open(model, previous, prefix);
    char small_prefix[CONTEXT_WORD_LETTERS + 1];
    small_letters(prefix, small_prefix); // the walk found letters only
    double backoff = with_context ? view.backoff : 1.0;
    std::vector<scored_word> scored;
    std::vector<int32_t> follower_ids;
    if (with_context) {
        for (uint32_t f = view.lo; f < view.hi; ++f) {
            const context_follower &follower = model->followers[f];
            if (strlen(follower.word) > (size_t)longest_word)
                continue;
            double trie = trie_probability(start, mass, follower.word + prefix_length);
            scored.push_back({follower.word, follower.prob + backoff * trie});
            follower_ids.push_back(follower.word_id);
        }
        std::sort(follower_ids.begin(), follower_ids.end());
    }
    // The other words come in the order of their trie probabilities, which their scores follow;
    // the search stops once n of them are found and nothing left can tie with the last.
    std::vector<search_path> paths = {{-1, 0, (int)prefix_length, start}};
    std::priority_queue<search_item> queue;
    queue.push({mass, 0, false});
    int others = 0;
    double last_found = 0.0;
    while (!queue.empty()) {
        search_item item = queue.top();
        if (others >= n && item.bound < last_found)
            break;
        queue.pop();
        const ptrie_node *node = paths[(size_t)item.path].node;
        if (item.word) {
            if (!std::binary_search(follower_ids.begin(), follower_ids.end(), node->word_id)) {
                scored.push_back(
                    {small_prefix + letters_of(paths, item.path), backoff * item.bound});
                ++others;
                last_found = item.bound;
            }
            continue;
        }
        int end = node->alphabet_size;
        int depth = paths[(size_t)item.path].depth;
        if (node->probs[end] > 0.0)
            queue.push({item.bound * node->probs[end], item.path, true});
        if (depth == longest_word)
            continue;
        for (int slot = 0; slot < end; ++slot) {
            if (!node->children[slot] || node->probs[slot] <= 0.0)
                continue;
            paths.push_back({item.path, ptrie_uncode(slot), depth + 1, node->children[slot]});
            queue.push({item.bound * node->probs[slot], (int)paths.size() - 1, false});
        }
    }
    std::sort(scored.begin(), scored.end(), [](const scored_word &a, const scored_word &b) {
        return a.score != b.score ? a.score > b.score : a.word < b.word;
    });
    double total = (with_context ? view.share : 0.0) + backoff * mass;
    int written = 0;
    for (; written < n && written < (int)scored.size(); ++written) {
        const std::string &word = scored[(size_t)written].word;
        context_candidate &candidate = out[written];
        memcpy(candidate.word, prefix, prefix_length);
        memcpy(candidate.word + prefix_length, word.c_str() + prefix_length,
               word.size() - prefix_length + 1);
        candidate.prob = total > 0.0 ? scored[(size_t)written].score / total : 0.0;
    }
    return written;
}
