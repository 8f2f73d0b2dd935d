// The word stage: group "QX <-", then down-right, opens a stage whose neighbours offer the
// model's most probable completions of the word being written; crossing into one writes the
// rest of that word and a space in one step, the way back cancels. The candidates are the exact
// ones of the prefix (lmodel/candidates.h), frozen when the stage is entered: what the writer
// saw when choosing stays what the crossing takes, whatever the model learns meanwhile.
#pragma once

#include "interface/layout.h"
#include "lmodel/candidates.h"

// ---- Candidates -------------------------------------------------------------------------------

// The up to word_stage_size candidates for prefix after the word previous (small letters, ""
// for none: the start of the text), most probable first, by the context model when there is
// one; kept until the prefix or the previous word changes, or forget_word_candidates. *list
// points into that store, valid until the next call.
int word_candidates_for_after(const char *previous, const char *prefix,
                              const word_candidate **list);
// The same for the word being written: its letters after the last mark (edit_model_prefix).
int current_word_candidates(const word_candidate **list);
// The model changed (a word learned or taken back): the next query searches afresh.
void forget_word_candidates(void);

// ---- The stage --------------------------------------------------------------------------------

int word_stage_open(void);
// Opens the stage, entered by the move with this direction code: the current candidates are
// frozen, the first one straight on, the next ones beside it, the way back empty.
void word_stage_enter(int code);
// Closes the stage without taking anything (the copy task may clear the text, a test resets).
void word_stage_close(void);
// While open: the candidate offered at direction k (0..5), or null.
const word_candidate *word_stage_offer(int k);
// While open: the direction code 1..6 of the candidate of this rank, 0 when none is offered.
int word_stage_move_of(int rank);
// The frozen list joined by spaces ("" when closed): what the log records as offered.
const char *word_stage_offered(void);
