/*
 * Answers queries on a trie of words and adds the words of a text file to one. The queries go down
 * the trie letter by letter from a prefix or a node, then take the likeliest slot or draw at
 * random until a word ends. Many random walks together give a table of completions, which has its
 * own release function here. Construction reads the file in blocks, passes over the leading lines
 * and gathers letters into words that go to the trie.
 */
#include "lmodel/plmodel.h"
#include "lmodel/plmodel_internal.h"

#include <sys/stat.h>

// ---- Queries ----

ptrie_node *plmodel_walk_tree(ptrie_node *node, char ch) {
    if (!ptrie_isletter(ch))
        return nullptr;
    return ptrie_child(node, ptrie_code(ch));
}

// Extends prefix greedily, taking the likeliest slot at each node, and returns the log probability
// of the added part alone: a letter at 0.5 and then a word end at 0.8 give log 0.4. A prefix the
// trie does not hold returns 0.0, with the matched part in out. out needs room for longest_word +
// 1 characters.
double plmodel_most_probable(ptrie_node *root, const char *prefix, char *out) {
    double log_prob = 0.0;
    ptrie_node *node = root;
    int length = 0;
    for (; prefix[length]; ++length) {
        ptrie_node *next =
            length < longest_word ? plmodel_walk_tree(node, prefix[length]) : nullptr;
        if (!next) {
            out[length] = '\0';
            return 0.0;
        }
        out[length] = prefix[length];
        node = next;
    }
    for (;;) {
        int end = node->alphabet_size;
        int best = -1;
        double best_prob = 0.0;
        for (int slot = 0; slot <= end; ++slot) {
            // Strictly greater, so a tie goes to the lower slot, and a letter beats the word end,
            // which is tried last.
            if (ptrie_prob(node, slot) > best_prob) {
                best_prob = ptrie_prob(node, slot);
                best = slot;
            }
        }
        // No slot has a positive probability, so no word can be finished from here.
        if (best < 0) {
            out[length] = '\0';
            return -INFINITY;
        }
        ptrie_node *next = best < end ? ptrie_child(node, best) : nullptr;
        if (best == end || !next || length == longest_word) {
            // A walk stopped by longest_word or by a missing child adds nothing for the word end.
            if (best == end)
                log_prob += log(best_prob);
            out[length] = '\0';
            return log_prob;
        }
        log_prob += log(best_prob);
        out[length++] = ptrie_uncode(best);
        node = next;
    }
}

// Null when the trie lacks the prefix, and also when a walk's step fails, which abandons all
// samples.
hashtable *plmodel_monte_carlo(ptrie_node *root, const char *prefix, int samples) {
    ptrie_node *start = root;
    for (const char *ch = prefix; *ch; ++ch) {
        start = plmodel_walk_tree(start, *ch);
        if (!start)
            return nullptr;
    }
    // The samples are independent walks. Several run side by side, one step each in turn, so
    // that while one waits for its next node to arrive from memory the others draw.
    constexpr int side_by_side = 8;
    sample_walk walks[side_by_side];
    int prefix_length = (int)std::min(strlen(prefix), (size_t)longest_word);
    sample_tally tally(samples);
    draw_source draws;
    int started = 0, running = 0;
    // The first running places of walks are the live ones; with 3 samples, 3 walks start and the
    // other places stay unused.
    for (; running < side_by_side && started < samples; ++running, ++started)
        walks[running].begin(start, prefix, prefix_length);
    while (running > 0) {
        for (int at = 0; at < running; ++at) {
            sample_walk &walk = walks[at];
            int entry = draw_entry(walk.node, draws);
            // An entry among the held children continues the walk; one outside that range ends it,
            // and the sample is counted.
            if (entry >= 0 && entry < walk.node->used) {
                if (!walk.step(entry))
                    return nullptr;
                continue;
            }
            tally.count(walk);
            if (started < samples) {
                walk.begin(start, prefix, prefix_length);
                ++started;
            } else {
                // The last live walk takes the finished one's place, and at steps back so that it
                // still gets its turn this round. With 8 running and place 2 finished, walk 7
                // moves to 2 and 7 remain.
                walks[at--] = walks[--running];
            }
        }
    }
    return tally.completion_table(samples);
}

// Draws one word from node downwards; out holds the letters below node, not those leading to it,
// and needs longest_word + 1 characters. The letter of a missing child is not written.
void plmodel_random_walk(ptrie_node *node, char *out) {
    draw_source draws;
    int length = 0;
    while (length < longest_word) {
        int entry = draw_entry(node, draws);
        if (entry < 0 || entry == node->used || !ptrie_held_children(node)[entry])
            break;
        out[length++] = ptrie_uncode(ptrie_held_letters(node)[entry]);
        node = ptrie_held_children(node)[entry];
    }
    out[length] = '\0';
}

word_entry *create_word_data(const char *word, double prob) {
    word_entry *entry = new_word_entry(word, strlen(word));
    entry->prob = prob;
    return entry;
}

// Compares the slots themselves, not pointers to them, in the form qsort takes. Slots that
// entry_before puts in neither order compare as equal.
int word_entry_comparator(const void *a, const void *b) {
    const auto &slot_a = *static_cast<const hash_slot *>(a);
    const auto &slot_b = *static_cast<const hash_slot *>(b);
    if (entry_before(slot_a, slot_b))
        return -1;
    if (entry_before(slot_b, slot_a))
        return 1;
    return 0;
}

void plmodel_release_completions(hashtable *table) {
    if (!table)
        return;
    // The entries of a completion table share one block, which starts with the entry at the
    // lowest address.
    void *block = nullptr;
    // Empty slots are passed over, and the block is freed once for all entries. Entries allocated
    // one by one must not come here, since a single free would not cover them.
    for (int at = 0; at < table->size; ++at)
        if (table->slots[at].value &&
            (!block || std::less<void *>()(table->slots[at].value, block)))
            block = table->slots[at].value;
    free(block);
    hashtable_destroy(table);
}

// ---- Model construction ----

ptrie_node *plmodel_analyse_file(const char *filename, ptrie_node *root) {
    plmodel_analyse_corpus(filename, &root, PLMODEL_SKIPPED_LINES, nullptr, nullptr, nullptr);
    return root;
}

plmodel_corpus_result plmodel_analyse_corpus(const char *filename, ptrie_node **root,
                                             int skip_lines, long long *words,
                                             plmodel_progress *progress, void *context) {
    if (words)
        *words = 0;
    std::unique_ptr<FILE, file_closer> file(fopen(filename, "r"));
    if (!file)
        return PLMODEL_CORPUS_UNREADABLE;
    // A small corpus needs no large block.
    struct stat info;
    // The extra byte lets a file that fits come in one read with room left over; 100 bytes get the
    // minimum of 4096. Anything but a regular file gets the full read_block, as its size says
    // nothing.
    const size_t block_size = fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)
                                  ? std::clamp((size_t)info.st_size + 1, (size_t)4096, read_block)
                                  : read_block;
    std::unique_ptr<char[]> block(new char[block_size]);
    corpus_reader reader;
    reader.root = nullptr;
    long long pieces_skipped = 0;
    int piece_length = 0; // characters of the current piece; 0 between pieces
    long long bytes_read = 0, next_report = progress_step;
    bool read_failed = false;
    for (;;) {
        size_t got = fread(block.get(), 1, block_size, file.get());
        if (got == 0) {
            read_failed = ferror(file.get()) != 0;
            break;
        }
        const char *at = block.get(), *end = at + got;
        while (at < end && !reader.root) {
            // Skipped lines: only their pieces are counted.
            if (piece_length == 0) {
                // Pieces are skipped, not whole lines: a line of line_piece + 5 characters uses up
                // two of skip_lines. The trie is created here, at the first piece that counts, so
                // a file that ends sooner leaves *root as it was.
                if (pieces_skipped >= skip_lines) {
                    reader.root = *root ? *root : (*root = ptrie_create(PTRIE_ALPHABET));
                    break;
                }
                ++pieces_skipped;
            }
            ++piece_length;
            if (*at++ == '\n' || piece_length == line_piece)
                piece_length = 0;
        }
        // The loop above stops without consuming the character that begins this piece. Both
        // piece_length and the letters gathered so far carry over to the next block, so a word
        // split between two reads stays whole.
        for (; at < end; ++at) {
            char ch = *at;
            ++piece_length;
            if (ptrie_isletter(ch))
                reader.word[reader.word_length++] = ch;
            else
                reader.end_word();
            // A line without a newline is cut every line_piece characters, and a word across the
            // cut is ended there. end_word is therefore also called with no letters gathered, as
            // after two spaces.
            if (ch == '\n' || piece_length == line_piece) {
                reader.end_word();
                piece_length = 0;
            }
        }
        bytes_read += (long long)got;
        if (progress && bytes_read >= next_report) {
            progress(bytes_read, context);
            next_report = bytes_read + progress_step;
        }
    }
    // The last word may end with the file, with no character after it to end it.
    if (reader.root)
        reader.end_word();
    if (words)
        *words = reader.words;
    // Words read before the error stay in the trie and in *words.
    if (read_failed)
        return PLMODEL_CORPUS_UNREADABLE;
    return reader.root ? PLMODEL_CORPUS_ADDED : PLMODEL_CORPUS_TOO_SHORT;
}
