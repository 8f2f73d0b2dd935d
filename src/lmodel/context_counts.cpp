/*
 * Turns running text and pair lists into counts of which word follows which, then writes the
 * pruned counts as a binary model or a text list. Characters pass through text_reader, which hands
 * each finished word to a callback; the callback numbers the word and raises a pair's count in
 * context_counts. Both writers take their contexts from prune, so they agree on what is kept and
 * on each word's total. Counts pile up over repeated calls, and writing does not change them. The
 * binary layout and its ordering must match what the reader in context_model.cpp checks.
 */
#include "lmodel/context_counts.h"

#include "lmodel/context_model.h"
#include "lmodel/ptrie.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A word's index is its position in both words and left_out, so the two grow together and no entry
// is removed or moved. The pair keys hold these indices.
struct context_counts {
    std::unordered_map<std::string, uint32_t> index; // of each word in words
    std::vector<std::string> words;
    std::unordered_map<uint64_t, int64_t> pairs; // (prev << 32 | next) -> count
    std::vector<int64_t> left_out;               // of each word: pairs a list left out

    uint32_t word(const std::string &text) {
        // The size of words is offered as the index: a new word gets the next free one, and a
        // known word keeps its own.
        auto [at, added] = index.try_emplace(text, (uint32_t)words.size());
        if (added) {
            words.push_back(text);
            left_out.push_back(0);
        }
        return at->second;
    }
    void add(uint32_t previous, uint32_t next, int64_t count) {
        // The cast comes before the shift because a 32-bit value cannot be shifted by 32. Indices
        // 1 and 2 give the key 4294967298; a pair not seen before starts from 0.
        pairs[(uint64_t)previous << 32 | next] += count;
    }
};

namespace {

struct file_closer {
    void operator()(FILE *file) const { fclose(file); }
};

constexpr size_t read_block = 1 << 20;

// The running-text reader's state between blocks.
class text_reader {
  public:
    text_reader(context_text_word *each_word, void *context)
        : each_word(each_word), context(context) {}

    // State lives in the object, so a word cut by the end of a block goes on with the next block's
    // first letter. "Hi. Yo" reports hi and yo, both without a previous word.
    void take(char ch) {
        if (ptrie_isletter(ch)) {
            // The 256th letter of a run sets too_long instead of being stored, which leaves the
            // last byte of word for the terminator.
            if (length < CONTEXT_WORD_LETTERS)
                word[length++] = ptrie_uncode(ptrie_code(ch));
            else
                too_long = true;
            blank_line = false;
            return;
        }
        // The word must end before the sentence does: it still needs its own previous word, and
        // end_word sets has_previous, which sentence_end then has to clear.
        end_word();
        if (ch == '.' || ch == '!' || ch == '?') {
            sentence_end();
        } else if (ch == '\n') {
            // The flag is still set when nothing but white space came since the last newline. In
            // "a\n\nb" the second newline ends the sentence; in "a\nb" the two words stay a pair.
            if (blank_line)
                sentence_end();
            blank_line = true;
        }
        // Commas, digits and the like make the line non-blank but do not end the sentence, so "a,
        // b" is a pair and "don't" gives don followed by t.
        if (ch != '\n' && ch != ' ' && ch != '\t' && ch != '\r' && ch != '\f' && ch != '\v')
            blank_line = false;
    }
    // Needed after the last block, or a word that runs up to the end of the file would be lost.
    void finish() { end_word(); }

  private:
    context_text_word *each_word;
    void *context;
    char word[CONTEXT_WORD_LETTERS + 1];
    int length = 0;
    bool too_long = false;
    std::string previous;
    bool has_previous = false;
    bool blank_line = true;

    void sentence_end() { has_previous = false; }
    void end_word() {
        if (!length && !too_long)
            return;
        if (too_long) {
            sentence_end();
        } else {
            word[length] = '\0';
            // Both pointers lead into the reader's own buffers, which the next word overwrites, so
            // a callback must copy what it wants to keep. previous is replaced only after the
            // call.
            each_word(word, has_previous ? previous.c_str() : nullptr, context);
            previous.assign(word, (size_t)length);
            has_previous = true;
        }
        length = 0;
        too_long = false;
    }
};

// A word of 1..255 letters in small letters, or false.
bool word_of_letters(const char *text, std::string *word) {
    // On false, *word may already be resized and partly filled.
    size_t length = strlen(text);
    if (length == 0 || length > CONTEXT_WORD_LETTERS)
        return false;
    word->resize(length);
    for (size_t k = 0; k < length; ++k) {
        if (!ptrie_isletter(text[k]))
            return false;
        (*word)[k] = ptrie_uncode(ptrie_code(text[k]));
    }
    return true;
}

// A decimal number of digits only, at most INT32_MAX.
bool parse_count(const char *text, int *value) {
    if (!*text)
        return false;
    long long result = 0;
    for (const char *ch = text; *ch; ++ch) {
        if (*ch < '0' || *ch > '9')
            return false;
        result = result * 10 + (*ch - '0');
        // Testing after each digit keeps result far from overflowing a long long, however many
        // digits follow. A sign or a space fails the digit test above.
        if (result > INT32_MAX)
            return false;
    }
    *value = (int)result;
    return true;
}

// One word's followers after pruning, and its total.
struct kept_context {
    uint32_t word;
    int64_t total; // every pair the word starts, left out or not
    std::vector<std::pair<uint32_t, int64_t>> followers; // most counted first
    int64_t left_out() const {
        int64_t kept = 0;
        for (const auto &[next, count] : followers)
            kept += count;
        return total - kept;
    }
};

// The contexts that pruning keeps, in the alphabetical order of their words; rank gives each
// word's place in that order.
std::vector<kept_context> prune(const context_counts *counts, context_pruning pruning,
                                std::vector<uint32_t> *rank, context_summary *summary) {
    size_t words = counts->words.size();
    std::vector<uint32_t> order(words);
    for (uint32_t w = 0; w < words; ++w)
        order[w] = w;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return counts->words[a] < counts->words[b]; });
    rank->assign(words, 0);
    // rank is the inverse of order. For words the, a, cat at indices 0, 1, 2, order is 1, 2, 0 and
    // rank is 2, 0, 1.
    for (uint32_t r = 0; r < words; ++r)
        (*rank)[order[r]] = r;

    // Totals start from what earlier lists left out, so a list pruned before still yields the full
    // total.
    std::vector<int64_t> totals(counts->left_out);
    std::vector<std::vector<std::pair<uint32_t, int64_t>>> followers(words);
    *summary = {};
    for (const auto &[key, count] : counts->pairs) {
        uint32_t previous = (uint32_t)(key >> 32), next = (uint32_t)key;
        // Added before the minimum is tested, so a pair dropped below still weighs in its word's
        // total.
        totals[previous] += count;
        summary->pairs += count;
        ++summary->distinct_pairs;
        if (count >= pruning.min_pair_count)
            followers[previous].push_back({next, count});
    }
    for (int64_t left : counts->left_out)
        summary->pairs += left;
    std::vector<kept_context> kept;
    for (uint32_t w : order) {
        auto &list = followers[w];
        // A word whose followers were all pruned is no context, and its total is not written
        // anywhere.
        if (list.empty())
            continue;
        // The tie-break by rank makes the order, and so the cut below, independent of the hash
        // map's iteration order.
        std::sort(list.begin(), list.end(), [&](const auto &a, const auto &b) {
            return a.second != b.second ? a.second > b.second : (*rank)[a.first] < (*rank)[b.first];
        });
        if (pruning.top_followers > 0 && list.size() > (size_t)pruning.top_followers)
            list.resize((size_t)pruning.top_followers);
        summary->kept_pairs += (long long)list.size();
        kept.push_back({w, totals[w], std::move(list)});
    }
    summary->contexts = (long long)kept.size();
    return kept;
}

// Writes the lowest byte first on any machine, as get_int32 reads it: 258 becomes the bytes 2, 1,
// 0, 0.
void put_int32(FILE *file, int32_t value) {
    uint32_t bits = (uint32_t)value;
    unsigned char bytes[4] = {(unsigned char)bits, (unsigned char)(bits >> 8),
                              (unsigned char)(bits >> 16), (unsigned char)(bits >> 24)};
    fwrite(bytes, 1, sizeof bytes, file);
}

} // namespace

context_counts *context_counts_create(void) {
    return new context_counts();
}

void context_counts_release(context_counts *counts) {
    delete counts;
}

// ---- Reading running text ----

int context_read_text(const char *filename, context_text_word *each_word, void *context) {
    std::unique_ptr<FILE, file_closer> file(fopen(filename, "r"));
    if (!file)
        return 0;
    std::unique_ptr<char[]> block(new char[read_block]);
    text_reader reader(each_word, context);
    size_t got;
    while ((got = fread(block.get(), 1, read_block, file.get())) > 0)
        for (size_t k = 0; k < got; ++k)
            reader.take(block[k]);
    // fread returns 0 both at the end and on an error; this tells them apart. Words reported
    // before the error have already reached the callback.
    if (ferror(file.get()))
        return 0;
    reader.finish();
    return 1;
}

// ---- Counting ----

int context_counts_add_text(context_counts *counts, const char *filename, long long *pairs) {
    // Passed through the void pointer, since a lambda that converts to a plain function pointer
    // cannot capture anything.
    struct tally {
        context_counts *counts;
        uint32_t last = 0; // the index of the word just read
        long long pairs = 0;
    } state{counts};
    auto each_word = [](const char *word, const char *previous, void *context) {
        auto *state = static_cast<tally *>(context);
        uint32_t index = state->counts->word(word);
        // previous is tested only for null: when it is set, it is the word reported just before,
        // whose index last already holds. This spares a second lookup.
        if (previous) {
            state->counts->add(state->last, index, 1);
            ++state->pairs;
        }
        state->last = index;
    };
    int read = context_read_text(filename, each_word, &state);
    // Set on failure too: pairs read before the error stay in counts and are included here.
    if (pairs)
        *pairs = state.pairs;
    return read;
}

int context_counts_add_pair(context_counts *counts, const char *previous, const char *next,
                            int count) {
    std::string first, second;
    bool left_out = strcmp(next, "*") == 0;
    // Every check comes before the first change to counts, which is what lets a refused pair leave
    // no trace.
    if (!word_of_letters(previous, &first) || (!left_out && !word_of_letters(next, &second)) ||
        count < 0)
        return 0;
    // A zero count returns before either word is given an index, so it adds no word.
    if (count == 0)
        return 1;
    uint32_t from = counts->word(first);
    if (left_out)
        counts->left_out[from] += count;
    else
        counts->add(from, counts->word(second), count);
    return 1;
}

const char *context_pair_line_error(char *line, const char **previous, const char **next,
                                    int *count) {
    char *first_tab = strchr(line, '\t');
    char *second_tab = first_tab ? strchr(first_tab + 1, '\t') : nullptr;
    // Exactly two tabs are required, and the line is left unmodified until that is known.
    if (!second_tab || strchr(second_tab + 1, '\t'))
        return "expected prev<TAB>next<TAB>count";
    *first_tab = '\0';
    *second_tab = '\0';
    const char *words[2] = {line, first_tab + 1};
    if (!parse_count(second_tab + 1, count))
        return "the count must be a whole number from 0 to 2147483647";
    for (int k = 0; k < 2; ++k) {
        // Only the second word may be the star, which stands for followers left out.
        if (k == 1 && strcmp(words[k], "*") == 0)
            continue;
        size_t length = strlen(words[k]);
        if (length == 0)
            return k == 0 ? "the first word is empty" : "the second word is empty";
        if (length > CONTEXT_WORD_LETTERS)
            return "a word is longer than 255 letters";
        for (const char *ch = words[k]; *ch; ++ch)
            if (!ptrie_isletter(*ch))
                return k == 0 ? "the first word must be made of ASCII letters only"
                              : "the second word must be made of ASCII letters only, or be *";
    }
    *previous = words[0];
    *next = words[1];
    return nullptr;
}

// ---- Writing ----

void context_counts_discounts(const context_counts *counts, double discounts[3]) {
    double n[5] = {0, 0, 0, 0, 0};
    // These are the counts before any pruning; amounts known only as left out belong to no
    // distinct pair and are not seen here.
    for (const auto &[key, count] : counts->pairs)
        if (count >= 1 && count <= 4)
            n[count] += 1;
    // n1 to n3 are divisors below, and a zero n4 would make D3 a full 3. With 100, 50, 30 and 15
    // pairs, y is 0.5 and the discounts are 0.5, 1.1 and 2.
    if (n[1] > 0 && n[2] > 0 && n[3] > 0 && n[4] > 0) {
        double y = n[1] / (n[1] + 2 * n[2]);
        for (int k = 1; k <= 3; ++k)
            discounts[k - 1] = std::clamp(k - (k + 1) * y * n[k + 1] / n[k], 0.0, (double)k);
        return;
    }
    // This is the value the D1 formula gives as well, since 1 - 2 y n2 / n1 reduces to y.
    double one = n[1] > 0 && n[2] > 0 ? n[1] / (n[1] + 2 * n[2]) : 0.5;
    for (int k = 0; k < 3; ++k)
        discounts[k] = one;
}

const char *context_counts_write(const context_counts *counts, context_pruning pruning,
                                 const double discounts[3], FILE *file, context_summary *summary) {
    context_summary local;
    context_summary *said = summary ? summary : &local;
    std::vector<uint32_t> rank;
    std::vector<kept_context> kept = prune(counts, pruning, &rank, said);
    if (kept.empty())
        return "no word pair is left to write";
    // No follower's count exceeds its context's total, so this test also covers the 32-bit casts
    // of the pair counts below.
    for (const kept_context &context : kept)
        if (context.total > INT32_MAX)
            return "a word's pairs pass the 32-bit limit of a context model file";
    // The vocabulary: every word of a pair kept, in alphabetical order.
    std::vector<char> used(counts->words.size(), 0);
    for (const kept_context &context : kept) {
        used[context.word] = 1;
        for (const auto &[next, count] : context.followers)
            used[next] = 1;
    }
    std::vector<uint32_t> vocabulary;
    for (uint32_t w = 0; w < used.size(); ++w)
        if (used[w])
            vocabulary.push_back(w);
    // Comparing ranks gives alphabetical order without comparing the strings again.
    std::sort(vocabulary.begin(), vocabulary.end(),
              [&](uint32_t a, uint32_t b) { return rank[a] < rank[b]; });
    std::vector<int32_t> place(counts->words.size(), -1);
    long long letters = 0;
    for (size_t k = 0; k < vocabulary.size(); ++k) {
        place[vocabulary[k]] = (int32_t)k;
        letters += (long long)counts->words[vocabulary[k]].size();
    }
    said->words = (long long)vocabulary.size();
    // The header is 36 bytes: 8 of mark, four counts and three discounts of 4 each. A word takes a
    // length byte and its letters, a context three integers, a pair two. For the single pair the,
    // cat that is 36 + 2 + 6 + 12 + 8 = 64, and the reader refuses a file of another length.
    said->bytes = 36 + said->words + letters + 12 * said->contexts + 8 * said->kept_pairs;
    // The last check before output begins: any error returned leaves file untouched. It also
    // bounds the header's counts, each smaller than the total.
    if (said->bytes > INT32_MAX)
        return "the model passes the 32-bit limits of a context model file";

    static const unsigned char mark[8] = {'h', 'e', 'x', 'c', 't', 'x', 0, CONTEXT_FILE_VERSION};
    fwrite(mark, 1, sizeof mark, file);
    put_int32(file, (int32_t)said->words);
    put_int32(file, (int32_t)letters);
    put_int32(file, (int32_t)said->contexts);
    put_int32(file, (int32_t)said->kept_pairs);
    for (int k = 0; k < 3; ++k)
        put_int32(file, (int32_t)std::lround(std::clamp(discounts[k], 0.0, k + 1.0) * 1e6));
    for (uint32_t w : vocabulary) {
        const std::string &word = counts->words[w];
        // One byte is enough for the length because no word is longer than 255 letters.
        fputc((int)word.size(), file);
        fwrite(word.data(), 1, word.size(), file);
    }
    for (kept_context &context : kept) {
        put_int32(file, place[context.word]);
        put_int32(file, (int32_t)context.total);
        put_int32(file, (int32_t)context.followers.size());
        // prune left the followers most counted first, but the reader demands ascending vocabulary
        // places and searches them by halves. The contexts themselves already come in that order.
        std::sort(context.followers.begin(), context.followers.end(),
                  [&](const auto &a, const auto &b) { return rank[a.first] < rank[b.first]; });
        for (const auto &[next, count] : context.followers) {
            put_int32(file, place[next]);
            put_int32(file, (int32_t)count);
        }
    }
    return nullptr;
}

const char *context_counts_write_list(const context_counts *counts, context_pruning pruning,
                                      FILE *file, context_summary *summary) {
    context_summary local;
    context_summary *said = summary ? summary : &local;
    std::vector<uint32_t> rank;
    std::vector<kept_context> kept = prune(counts, pruning, &rank, said);
    if (kept.empty())
        return "no word pair is left to write";
    for (const kept_context &context : kept)
        if (context.total > INT32_MAX)
            return "a word's pairs pass the 32-bit limit of a pair list's counts";
    std::vector<char> used(counts->words.size(), 0);
    long long bytes = 0;
    for (const kept_context &context : kept) {
        const char *previous = counts->words[context.word].c_str();
        used[context.word] = 1;
        for (const auto &[next, count] : context.followers) {
            used[next] = 1;
            bytes += fprintf(file, "%s\t%s\t%lld\n", previous, counts->words[next].c_str(),
                             (long long)count);
        }
        // With a total of 10 and kept counts of 6 and 3, the line says 1. Read back through
        // context_counts_add_pair, it goes into left_out and restores the total of 10.
        int64_t left = context.left_out();
        if (left > 0)
            bytes += fprintf(file, "%s\t*\t%lld\n", previous, (long long)left);
    }
    // Counts each word once, whether it leads, follows or does both; the star is not among them.
    said->words = (long long)std::count(used.begin(), used.end(), 1);
    said->bytes = bytes;
    return nullptr;
}
