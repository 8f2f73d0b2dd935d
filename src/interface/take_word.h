// "Take the word": a symbol of group "QX <-" (its place in interface/layout.h) that writes the
// rest of the completion shown at the top of the screen and a space, in one crossing. The
// completion is the one the last frame showed (the word whose path it drew), as the writer saw
// it when crossing.
#pragma once

#include <string>

// The completion shown by this frame for the word typed so far; null or "" shows none.
void remember_shown_completion(const char *typed, const char *completion);
// The completion shown by the latest frame, "" when none was.
const char *shown_completion(void);
// The characters that taking the word adds to typed: the rest of the shown completion, in
// capitals as the labels write them ("" when the completion is typed in full). False when the
// completion shown was not for typed, or none was shown.
bool completion_rest(const char *typed, std::string *rest);

// What the latest take added to the word (as completion_rest gave it), for the copy task's
// record of the input.
void note_taken(const std::string &rest);
const std::string &last_taken(void);
