/*
 * Answers candidate queries from a one-entry cache and, while the stage is open, from a separate
 * copy of that list with a direction for each rank. A query searches the model only when its key
 * has changed or the cache was forgotten. Entering the stage copies the list, so later queries and
 * forgetting leave the offers untouched until the stage is closed or entered again.
 */
#include "interface/word_stage.h"

#include "interface/editor.h"
#include "interface/hex.h"
#include "lmodel/context_model.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

struct candidate_store {
    bool valid = false;
    std::string prefix;   // as given, in the case it was typed
    std::string previous; // the word before it, as edit_previous_word gave it
    int size = 0;         // word_stage_size when searched
    int count = 0;
    word_candidate words[WORD_STAGE_MAX];
};
candidate_store store;

struct open_stage {
    bool open = false;
    int count = 0;
    word_candidate words[WORD_STAGE_MAX];
    int move_of[WORD_STAGE_MAX]; // direction code 1..6 of each rank
    std::string offered;
};
open_stage stage;

// Adding 6 before the second remainder keeps left turns in range: code 1 with turn -1 gives (-1 +
// 6) % 6 + 1 = 6.
int code_after(int code, int turn) {
    return ((code - 1 + turn) % 6 + 6) % 6 + 1;
}

} // namespace

// The most probable words given the previous word too: the prefix itself, which the search
// may find among them, is never offered.
static int best_in_context(const char *previous, const char *prefix, int wanted,
                           word_candidate *out) {
    // One entry more than wanted, so that dropping the prefix itself still leaves a full list.
    context_candidate found[WORD_STAGE_MAX + 1];
    const int n =
        context_top_words(lmodel_root, lmodel_context, previous, prefix, wanted + 1, found);
    const size_t typed = std::strlen(prefix);
    int count = 0;
    for (int k = 0; k < n && count < wanted; k++) {
        if (std::strlen(found[k].word) <= typed)
            continue;
        // Runs up to and including the terminating zero; the cast keeps tolower defined for
        // negative chars.
        for (size_t i = 0; i <= std::strlen(found[k].word); i++)
            out[count].word[i] = (char)std::tolower((unsigned char)found[k].word[i]);
        out[count].prob = found[k].prob;
        count++;
    }
    return count;
}

int word_candidates_for_after(const char *previous, const char *prefix,
                              const word_candidate **list) {
    // The capped size is also the cache key, so the search never writes past store.words.
    const int wanted = word_stage_size < WORD_STAGE_MAX ? word_stage_size : WORD_STAGE_MAX;
    if (!store.valid || store.prefix != prefix || store.previous != previous ||
        store.size != wanted) {
        store.prefix = prefix;
        store.previous = previous;
        store.size = wanted;
        store.count = lmodel_context && *previous
                          ? best_in_context(previous, prefix, wanted, store.words)
                          : plmodel_best_completions(lmodel_root, prefix, wanted, store.words);
        store.valid = true;
    }
    *list = store.words;
    return store.count;
}

int current_word_candidates(const word_candidate **list) {
    return word_candidates_for_after(edit_previous_word(), edit_model_prefix(), list);
}

// Only the flag falls: a list handed out earlier stays readable until the next search overwrites
// it.
void forget_word_candidates(void) {
    store.valid = false;
}

int word_stage_open(void) {
    return stage.open ? 1 : 0;
}

void word_stage_enter(int code) {
    const word_candidate *list;
    stage = open_stage();
    stage.open = true;
    stage.count = current_word_candidates(&list);
    // Straight on first, then alternately beside it: the way back (three turns) is never used.
    static const int turns[WORD_STAGE_MAX] = {0, -1, 1, -2, 2};
    for (int rank = 0; rank < stage.count; rank++) {
        stage.words[rank] = list[rank];
        // Entered with code 1, ranks 0 to 4 get codes 1, 6, 2, 5, 3, and 4, the way back, stays
        // free.
        stage.move_of[rank] = code_after(code, turns[rank]);
        stage.offered += (rank ? " " : "") + std::string(list[rank].word);
    }
}

void word_stage_close(void) {
    stage = open_stage();
}

// The result points into the stage, so closing or entering it again overwrites what it shows.
const word_candidate *word_stage_offer(int k) {
    for (int rank = 0; stage.open && rank < stage.count; rank++)
        if (stage.move_of[rank] == k + 1)
            return &stage.words[rank];
    return nullptr;
}

int word_stage_move_of(int rank) {
    return stage.open && rank >= 0 && rank < stage.count ? stage.move_of[rank] : 0;
}

// The pointer lasts only until the stage is next entered or closed.
const char *word_stage_offered(void) {
    return stage.offered.c_str();
}
