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
#include <deque>
#include <map>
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

    // The contexts with the user's own pairs mixed in (context_model_mix_user), by previous word:
    // they stand in for the file's. Their followers lie after the file's in followers and
    // running, each context in a range of its own that it reuses while it is large enough.
    std::map<std::string, context_entry> mixed;
    std::map<std::string, uint32_t> mixed_room;
    std::deque<std::string> user_words; // followers that the vocabulary lacks

    const char *word(uint32_t index) const { return text.data() + word_at[index]; }
};

namespace {

// ---- The file ----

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
    const char *damage =
        words < 0 || letters < 0 || contexts < 0 || pairs < 0 ? "a count of the header is negative"
        : letters < words || (int64_t)letters > CONTEXT_WORD_LETTERS * (int64_t)words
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

// The header's counts, once read_whole has checked them against the file's length.
struct header_counts {
    int32_t words, letters, contexts, pairs;
    double discounts[3];
};

// The discounts of the header; false with the read error.
bool read_header(const unsigned char *data, header_counts *header) {
    header->words = get_int32(data + 8);
    header->letters = get_int32(data + 12);
    header->contexts = get_int32(data + 16);
    header->pairs = get_int32(data + 20);
    static const int32_t most[3] = {1000000, 2000000, 3000000};
    for (int k = 0; k < 3; ++k) {
        int32_t millionths = get_int32(data + 24 + 4 * k);
        if (millionths < 0 || millionths > most[k]) {
            set_read_error("discount %d is %d millionths, outside 0 to %d (byte %d)", k + 1,
                           (int)millionths, (int)most[k], 24 + 4 * k);
            return false;
        }
        header->discounts[k] = millionths / 1e6;
    }
    return true;
}

// The vocabulary into model->text and model->word_at; false with the read error.
bool read_vocabulary(const unsigned char *data, const header_counts &header, context_model *model) {
    long at = header_bytes;
    const long end = header_bytes + (long)header.words + header.letters;
    model->text.reserve((size_t)header.letters + (size_t)header.words);
    model->word_at.reserve((size_t)header.words);
    const unsigned char *last = nullptr;
    int last_length = 0;
    for (int32_t w = 0; w < header.words; ++w) {
        int length = data[at];
        if (length == 0) {
            set_read_error("a word of no letters at byte %ld", at);
            return false;
        }
        if (at + 1 + length > end) {
            set_read_error("the words pass the end of the vocabulary at byte %ld", end);
            return false;
        }
        const unsigned char *letters = data + at + 1;
        for (int k = 0; k < length; ++k)
            if (letters[k] < 'a' || letters[k] > 'z') {
                set_read_error("a word holds a character other than a to z at byte %ld",
                               at + 1 + k);
                return false;
            }
        if (last) {
            int order = memcmp(last, letters, (size_t)std::min(last_length, length));
            if (order > 0 || (order == 0 && last_length >= length)) {
                set_read_error("the words are not in strictly ascending order at byte %ld", at);
                return false;
            }
        }
        model->word_at.push_back((uint32_t)model->text.size());
        model->text.insert(model->text.end(), letters, letters + length);
        model->text.push_back('\0');
        last = letters;
        last_length = length;
        at += 1 + length;
    }
    if (at != end) {
        set_read_error("the vocabulary ends at byte %ld, not at byte %ld as the header says", at,
                       end);
        return false;
    }
    return true;
}

// One walk of the trie along vocabulary words [at, end), in their alphabetical order: each
// word starts from the nodes it shares with the word before.
struct vocabulary_walk {
    const context_model *model;
    std::vector<int32_t> *ids;
    size_t at, end;
    const ptrie_node *path[CONTEXT_WORD_LETTERS + 1];
    int walked = 0; // path[0..walked] are the nodes of the current word's first letters
    const char *word = nullptr;

    void start(const ptrie_node *root, size_t from, size_t to) {
        path[0] = root;
        at = from;
        end = to;
        word = at < end ? model->word((uint32_t)at) : nullptr;
    }
    // One node further along the current word, or on to the next word; false once done.
    bool step() {
        if (!word)
            return false;
        const ptrie_node *child =
            word[walked] ? ptrie_child(path[walked], ptrie_code(word[walked])) : nullptr;
        if (child) {
            path[++walked] = child;
            ptrie_prefetch_draw(child);
            return true;
        }
        const ptrie_node *node = path[walked];
        if (!word[walked] && node->word_id != 0 && node->end_count > 0)
            (*ids)[at] = node->word_id;
        if (++at == end) {
            word = nullptr;
            return false;
        }
        const char *next = model->word((uint32_t)at);
        int common = 0;
        while (common < walked && next[common] && next[common] == word[common])
            ++common;
        walked = common;
        word = next;
        return true;
    }
};

// The word id of each vocabulary word in root, 0 where root holds no such word. Several walks
// over parts of the vocabulary go side by side, one node each in turn, so that while one waits
// for its next node to arrive from memory the others go on.
std::vector<int32_t> word_ids_in(const context_model *model, const ptrie_node *root) {
    size_t words = model->word_at.size();
    std::vector<int32_t> ids(words, 0);
    constexpr size_t side_by_side = 8;
    vocabulary_walk walks[side_by_side];
    for (size_t k = 0; k < side_by_side; ++k) {
        walks[k].model = model;
        walks[k].ids = &ids;
        walks[k].start(root, words * k / side_by_side, words * (k + 1) / side_by_side);
    }
    for (bool going = true; going;) {
        going = false;
        for (vocabulary_walk &walk : walks)
            going |= walk.step();
    }
    return ids;
}

// The contexts into model, checked and bound at once: a follower that root does not hold
// (id 0) is left out and its share backs off. False with the read error.
bool read_contexts(const unsigned char *data, const header_counts &header,
                   const std::vector<int32_t> &ids, context_model *model) {
    long at = header_bytes + (long)header.words + header.letters;
    // The length check bounds every read: C contexts of 12 bytes and P followers of 8 lie
    // within the file, so only the split between them can be wrong.
    model->contexts.reserve((size_t)header.contexts);
    model->followers.reserve((size_t)header.pairs);
    model->running.reserve((size_t)header.pairs);
    int64_t last_context = -1, pairs = 0;
    for (int32_t c = 0; c < header.contexts; ++c) {
        long context_at = at;
        int32_t word = get_int32(data + at), total = get_int32(data + at + 4),
                count = get_int32(data + at + 8);
        at += 12;
        const char *damage =
            word < 0 || word >= header.words ? "a context's word is not in the vocabulary"
            : word <= last_context           ? "the contexts are not in ascending order"
            : total <= 0                     ? "a context's total is not positive"
            : count <= 0                     ? "a context has no follower"
            : pairs + count > header.pairs   ? "the followers pass the header's number of pairs"
                                             : nullptr;
        if (damage) {
            set_read_error("%s at byte %ld", damage, context_at);
            return false;
        }
        last_context = word;
        pairs += count;
        context_entry entry = {(uint32_t)word, (uint32_t)model->followers.size(), 0, 1.0};
        int64_t sum = 0, last_follower = -1;
        double kept = 0.0;
        for (int32_t f = 0; f < count; ++f, at += 8) {
            int32_t follower = get_int32(data + at), pair_count = get_int32(data + at + 4);
            const char *fault = follower < 0 || follower >= header.words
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
            int32_t id = ids[(size_t)follower];
            double discount = header.discounts[std::min(pair_count, 3) - 1];
            double share = std::max(pair_count - discount, 0.0) / total;
            if (id == 0 || share <= 0.0)
                continue; // the trie cannot write it, or it keeps no share: it backs off
            kept += share;
            model->followers.push_back({model->word((uint32_t)follower), id, share});
            model->running.push_back(kept);
        }
        if (sum > total) {
            set_read_error("the pairs of the context at byte %ld count %lld, more than its total "
                           "%d",
                           context_at, (long long)sum, (int)total);
            return false;
        }
        entry.count = (uint32_t)model->followers.size() - entry.first;
        entry.backoff = std::max(0.0, 1.0 - kept);
        if (entry.count > 0)
            model->contexts.push_back(entry);
    }
    if (pairs != header.pairs) {
        set_read_error("the contexts hold %lld pairs, not %d as the header says (byte %ld)",
                       (long long)pairs, (int)header.pairs, at);
        return false;
    }
    return true;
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

// The file's own context of a word in small letters.
const context_entry *file_context(const context_model *model, const char *word) {
    auto at = std::lower_bound(model->contexts.begin(), model->contexts.end(), word,
                               [&](const context_entry &entry, const char *key) {
                                   return strcmp(model->word(entry.word), key) < 0;
                               });
    if (at == model->contexts.end() || strcmp(model->word(at->word), word) != 0)
        return nullptr;
    return &*at;
}

const context_entry *find_context(const context_model *model, const char *previous) {
    char word[CONTEXT_WORD_LETTERS + 1];
    if (!model || !previous || !*previous || !small_letters(previous, word))
        return nullptr;
    auto mixed = model->mixed.find(word);
    return mixed != model->mixed.end() ? &mixed->second : file_context(model, word);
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

// The followers [lo, hi), whose words all start with the same depth letters, by the slot of
// the character after those: followers [from[s], to[s]) go on with letter s, and slot 26 holds
// the one that ends there. Alphabetical order puts the word that ends first, then the letters.
void split_by_next(const context_model *model, uint32_t lo, uint32_t hi, size_t depth,
                   uint32_t from[27], uint32_t to[27]) {
    if (lo == hi) { // also without a model
        std::fill(from, from + 27, lo);
        std::fill(to, to + 27, lo);
        return;
    }
    const context_follower *followers = model->followers.data();
    uint32_t at = lo;
    from[26] = at;
    if (at < hi && followers[at].word[depth] == '\0')
        ++at;
    to[26] = at;
    constexpr uint32_t scan = 16; // below this many, one pass beats the searches
    for (int slot = 0; slot < 26; ++slot) {
        char letter = ptrie_uncode(slot);
        from[slot] = at;
        if (hi - at < scan) {
            while (at < hi && followers[at].word[depth] == letter)
                ++at;
        } else {
            at = (uint32_t)(std::partition_point(followers + at, followers + hi,
                                                 [&](const context_follower &follower) {
                                                     return follower.word[depth] <= letter;
                                                 }) -
                            followers);
        }
        to[slot] = at;
    }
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
        reach *= ptrie_prob(node, ptrie_code(*ch));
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

// A completion counted by the context sampler: its text is head (head_length characters)
// followed by tail_length characters of tail, at most 49 in all.
struct drawn_word {
    int32_t key;
    int drawn;
    const char *head, *tail;
    size_t head_length, tail_length;
};

// The words drawn by one context_monte_carlo call, found by their keys.
class drawn_words {
  public:
    explicit drawn_words(size_t most) {
        size_t capacity = 16;
        while (capacity < 2 * most)
            capacity *= 2;
        slots.assign(capacity, -1);
        words.reserve(most);
    }
    // The word of key, added with no draw when it is new.
    drawn_word &of(int32_t key, const char *head, size_t head_length, const char *tail) {
        size_t mask = slots.size() - 1;
        size_t at = ((uint32_t)key * 2654435761u) & mask;
        while (slots[at] >= 0 && words[(size_t)slots[at]].key != key)
            at = (at + 1) & mask;
        if (slots[at] < 0) {
            slots[at] = (int)words.size();
            head_length = std::min(head_length, (size_t)longest_word);
            size_t tail_length = std::min(strlen(tail), longest_word - head_length);
            words.push_back({key, 0, head, tail, head_length, tail_length});
        }
        return words[(size_t)slots[at]];
    }

    // A completion table in the layout of plmodel_monte_carlo's: the entries most drawn first,
    // ties by key, in one block with their words that starts with the first entry.
    hashtable *completion_table(int samples) const {
        // The order as one integer, ascending: (samples - drawn, key).
        std::vector<uint64_t> order(words.size());
        for (size_t i = 0; i < words.size(); ++i)
            order[i] =
                (uint64_t)(uint32_t)(samples - words[i].drawn) << 32 | (uint32_t)words[i].key;
        std::sort(order.begin(), order.end());
        int size = 256;
        while ((size_t)size / 2 < words.size())
            size *= 2;
        size_t letters = 0;
        for (const drawn_word &word : words)
            letters += word.head_length + word.tail_length + 1;
        // No block without an entry: the release finds a block by its entries.
        auto *entries =
            words.empty()
                ? nullptr
                : static_cast<word_entry *>(malloc(words.size() * sizeof(word_entry) + letters));
        require(entries != NULL || words.empty(), "context_model", "entries!=NULL");
        char *text = reinterpret_cast<char *>(entries + words.size());
        // A prob is the share of one sample added once per sample, as plmodel_monte_carlo
        // adds it.
        int most = words.empty() ? 0 : samples - (int)(order[0] >> 32);
        std::vector<double> prob_of((size_t)most + 1, 0.0);
        for (size_t c = 1; c < prob_of.size(); ++c)
            prob_of[c] = prob_of[c - 1] + 1.0 / samples;
        hashtable *table = hashtable_create(size);
        for (size_t i = 0; i < words.size(); ++i) {
            const drawn_word &word = words[(size_t)slots[find((int32_t)(uint32_t)order[i])]];
            memcpy(text, word.head, word.head_length);
            memcpy(text + word.head_length, word.tail, word.tail_length);
            text[word.head_length + word.tail_length] = '\0';
            entries[i] = {text, prob_of[(size_t)word.drawn]};
            text += word.head_length + word.tail_length + 1;
            table->slots[i] = {word.key, &entries[i]};
        }
        table->count = (int32_t)words.size();
        return table;
    }

  private:
    std::vector<int> slots; // open addressing by key: indices into words, -1 when empty
    std::vector<drawn_word> words;

    size_t find(int32_t key) const {
        size_t mask = slots.size() - 1;
        size_t at = ((uint32_t)key * 2654435761u) & mask;
        while (words[(size_t)slots[at]].key != key)
            at = (at + 1) & mask;
        return at;
    }
};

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
    header_counts header;
    auto model = std::make_unique<context_model>();
    if (!read_header(bytes.data(), &header) || !read_vocabulary(bytes.data(), header, model.get()))
        return nullptr;
    std::vector<int32_t> ids = word_ids_in(model.get(), root);
    if (!read_contexts(bytes.data(), header, ids, model.get()))
        return nullptr;
    read_error[0] = '\0';
    return model.release();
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

// ---- The user's own pairs ----

// The word id of a word of root in small letters, 0 when root holds no such word.
static int32_t word_id_in(const ptrie_node *root, const char *word) {
    const ptrie_node *node = root;
    for (const char *c = word; *c && node; c++)
        node = ptrie_isletter(*c) ? ptrie_child(node, ptrie_code(*c)) : nullptr;
    return node && ptrie_count(node, node->alphabet_size) > 0 ? node->word_id : 0;
}

void context_model_mix_user(context_model *model, const ptrie_node *root, const char *previous,
                            const context_user_pair *pairs, int n, double share) {
    char word[CONTEXT_WORD_LETTERS + 1];
    if (!model || !previous || !small_letters(previous, word))
        return;
    long long total = 0;
    for (int k = 0; k < n; k++)
        total += pairs[k].count > 0 ? pairs[k].count : 0;
    if (total == 0 || share <= 0.0) {
        model->mixed.erase(word); // the file's context stands again
        return;
    }
    // The followers by word: the file's with (1 - share) of their shares, the user's adding
    // share times their part of the user's pairs.
    struct merged_follower {
        const char *word;
        int32_t id;
        double prob;
    };
    std::map<std::string, merged_follower> merged;
    const context_entry *file = file_context(model, word);
    for (uint32_t i = 0; file && i < file->count; i++) {
        const context_follower &f = model->followers[file->first + i];
        merged[f.word] = {f.word, f.word_id, (1.0 - share) * f.prob};
    }
    for (int k = 0; k < n; k++) {
        char next[CONTEXT_WORD_LETTERS + 1];
        if (pairs[k].count <= 0 || !small_letters(pairs[k].word, next))
            continue;
        int32_t id = word_id_in(root, next);
        if (id == 0)
            continue; // the trie cannot write it (yet): its share backs off
        auto at = merged.find(next);
        if (at == merged.end()) {
            model->user_words.emplace_back(next);
            at = merged.emplace(next, merged_follower{model->user_words.back().c_str(), id, 0.0})
                     .first;
        }
        at->second.prob += share * (double)pairs[k].count / (double)total;
    }
    // Their range: the context's own while it is large enough, else a new one at the end.
    uint32_t &room = model->mixed_room[word];
    auto entry = model->mixed.find(word);
    uint32_t first = entry != model->mixed.end() && merged.size() <= room
                         ? entry->second.first
                         : (uint32_t)model->followers.size();
    if (first == model->followers.size()) {
        room = (uint32_t)merged.size() * 2;
        model->followers.resize(model->followers.size() + room);
        model->running.resize(model->running.size() + room);
    }
    uint32_t at = first;
    double kept = 0.0;
    for (const auto &[key, follower] : merged) {
        kept += follower.prob;
        model->followers[at] = {follower.word, follower.id, follower.prob};
        model->running[at] = kept;
        at++;
    }
    double backoff = (1.0 - share) * (file ? file->backoff : 1.0);
    model->mixed[word] = {file ? file->word : UINT32_MAX, first, (uint32_t)merged.size(), backoff};
}

long context_model_contexts(const context_model *model) {
    return model ? (long)model->contexts.size() : 0;
}

long context_model_pairs(const context_model *model) {
    long pairs = 0;
    for (const context_entry &context : model ? model->contexts : std::vector<context_entry>())
        pairs += (long)context.count;
    return pairs;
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
        ptrie_probs(node, probs27);
        return node;
    }
    // The followers that go on with each character add their shares to it.
    uint32_t from[27], to[27];
    split_by_next(model, view.lo, view.hi, view.length, from, to);
    double trie = view.backoff * mass;
    double total = view.share + trie;
    double own[27];
    ptrie_probs(node, own);
    for (int slot = 0; slot < 27; ++slot) {
        double followed = range_share(model, view.context, from[slot], to[slot]);
        probs27[slot] = (followed + trie * own[slot]) / total;
    }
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
    std::vector<double> targets;
    targets.reserve((size_t)std::max(samples, 0));
    int walks = 0;
    for (int s = 0; s < samples; ++s) {
        double draw = rand() / ((double)RAND_MAX + 1.0);
        if (draw < followers_part)
            targets.push_back(before + draw / followers_part * view.share);
        else
            ++walks;
    }
    // The followers of the targets in one pass: sorted, each lies at or after the last one's,
    // found by doubling steps from there.
    std::sort(targets.begin(), targets.end());
    const double *running = model->running.data();
    drawn_words words((size_t)std::max(samples, 0));
    uint32_t at = view.lo;
    for (double target : targets) {
        uint32_t step = 1;
        while (at + step < view.hi && running[at + step - 1] <= target)
            step *= 2;
        const double *found = std::upper_bound(running + at + step / 2,
                                               running + std::min(at + step, view.hi), target);
        at = std::min((uint32_t)(found - running), view.hi - 1);
        const context_follower &follower = model->followers[at];
        // The prefix as typed, then the follower's own letters, as a walk would write them.
        words.of(follower.word_id, prefix, view.length, follower.word + view.length).drawn++;
    }
    hashtable *walked = nullptr;
    if (walks > 0) {
        walked = plmodel_monte_carlo(root, prefix, walks);
        if (!walked)
            return nullptr;
        for (int k = 0; k < walked->count; ++k) {
            const auto *entry = static_cast<const word_entry *>(walked->slots[k].value);
            words.of(walked->slots[k].key, entry->word, strlen(entry->word), "").drawn +=
                (int)std::lround(entry->prob * walks);
        }
    }
    hashtable *table = words.completion_table(samples);
    plmodel_release_completions(walked);
    return table;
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
    double trie = mass * ptrie_prob(node, node->alphabet_size);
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

// The best-first search below the prefix's node: a queue of the paths that may still lead to
// probable words, each by a bound that no word below it can pass, backoff * (the trie's
// probability of reaching it) + (the shares of the followers below it), and of the words found,
// by their probability.
struct search_path {
    int parent; // index into the paths, -1 for the start
    char letter;
    int depth; // letters of the word so far, the prefix's included
    const ptrie_node *node;
    double mass;     // the trie's probability of reaching the node
    uint32_t lo, hi; // the followers that start with the path
};

struct search_item {
    double bound; // of the path, or the probability of its word (unnormalised)
    int path;
    bool word;
    bool operator<(const search_item &other) const { return bound < other.bound; }
};

struct scored_word {
    int path;
    double score;
    std::string word; // small letters, filled once the word is among the best
};

std::string letters_of(const std::vector<search_path> &paths, int at) {
    std::string word;
    for (; at >= 0 && paths[(size_t)at].parent >= 0; at = paths[(size_t)at].parent)
        word.push_back(paths[(size_t)at].letter);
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
    double backoff = with_context ? view.backoff : 1.0;
    const context_entry *context = view.context;
    auto followed = [&](uint32_t lo, uint32_t hi) {
        return with_context ? range_share(model, context, lo, hi) : 0.0;
    };
    std::vector<search_path> paths = {
        {-1, 0, (int)prefix_length, start, mass, view.lo, with_context ? view.hi : view.lo}};
    std::priority_queue<search_item> queue;
    queue.push({backoff * mass + followed(view.lo, view.hi), 0, false});
    std::vector<scored_word> found;
    // Words come out best first; the search stops once n are out and nothing left can tie.
    while (!queue.empty()) {
        search_item item = queue.top();
        if ((int)found.size() >= n && item.bound < found.back().score)
            break;
        queue.pop();
        if (item.word) {
            found.push_back({item.path, item.bound, ""});
            continue;
        }
        const search_path path = paths[(size_t)item.path];
        const ptrie_node *node = path.node;
        uint32_t from[27], to[27];
        split_by_next(model, path.lo, path.hi, (size_t)path.depth, from, to);
        int end = node->alphabet_size;
        double word = backoff * path.mass * ptrie_prob(node, end) + followed(from[26], to[26]);
        if (word > 0.0)
            queue.push({word, item.path, true});
        if (path.depth == longest_word)
            continue;
        for (int held = 0; held < node->used; ++held) { // in letter order
            const ptrie_node *child = ptrie_held_children(node)[held];
            if (!child)
                continue;
            int slot = ptrie_held_letters(node)[held];
            double reach = path.mass * ptrie_held_probs(node)[held];
            double bound = backoff * reach + followed(from[slot], to[slot]);
            if (bound <= 0.0)
                continue;
            paths.push_back({item.path, ptrie_uncode(slot), path.depth + 1, child, reach,
                             from[slot], to[slot]});
            queue.push({bound, (int)paths.size() - 1, false});
        }
    }
    char small_prefix[CONTEXT_WORD_LETTERS + 1];
    small_letters(prefix, small_prefix); // the walk found letters only
    for (scored_word &word : found)
        word.word = small_prefix + letters_of(paths, word.path);
    std::sort(found.begin(), found.end(), [](const scored_word &a, const scored_word &b) {
        return a.score != b.score ? a.score > b.score : a.word < b.word;
    });
    double total = (with_context ? view.share : 0.0) + backoff * mass;
    int written = 0;
    for (; written < n && written < (int)found.size(); ++written) {
        const std::string &word = found[(size_t)written].word;
        context_candidate &candidate = out[written];
        memcpy(candidate.word, prefix, prefix_length);
        memcpy(candidate.word + prefix_length, word.c_str() + prefix_length,
               word.size() - prefix_length + 1);
        candidate.prob = total > 0.0 ? found[(size_t)written].score / total : 0.0;
    }
    return written;
}
