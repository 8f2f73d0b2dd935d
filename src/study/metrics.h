// Text-entry measures of a copy task: speed, the minimum-string-distance error rate, the error
// rates of the input stream (correct, incorrect-not-fixed, incorrect-fixed, fixes), keystrokes
// and crossings per character. Pure functions of the texts, counts and times they are given.
#pragma once

#include <string>

// Selections in the input stream besides the characters they enter (letters, digits, marks,
// ' ' a space): a take writes the rest of a word and a space; Enter enters a line end; the
// shift, the symbol table and the way back to the letters enter nothing.
enum {
    METRICS_TAKE = '*',
    METRICS_ENTER = '\n',
    METRICS_SHIFT = '^',
    METRICS_SYMBOLS = '{',
    METRICS_LETTERS = '}',
};
// How the logs and the table write a line end, in a text or an input stream: '|', which no
// phrase and no text holds.
std::string metrics_shown_text(const std::string &text);

// One copied phrase as the session saw it. Times in seconds.
struct phrase_entry {
    const char *target; // P: the phrase shown; compared without its outer spaces
    // T: what was written when the phrase ended, spaces the writer selected before the first
    // word or after the last kept (they stand in the text: errors not fixed). The editor's own
    // leading space and the space that finished the phrase are not part of it.
    const char *transcribed;
    // IS: the selections made while the phrase was copied, in order: letters, digits and marks,
    // ' ' for a space, '<' for a backspace, METRICS_TAKE for a take, and the other selections
    // above. The space or Enter that finishes a phrase plays the part of the Enter key and is
    // left out; a take that finishes one stays in.
    const char *input_stream;
    // The characters the takes of IS entered: their letters and spaces (the space of a take
    // that finishes the phrase is its Enter key and is not counted).
    int taken_characters;
    double seconds; // S: from the entry of IS's first selection to the entry of its last
    int crossings;  // hexagon changes while the phrase was copied
    bool finished;  // ended by its finishing space (else still being copied at the end)
};

struct entry_metrics {
    int phrases; // 1 for one phrase; the number of phrases in a total
    double seconds;
    int characters;        // |T|
    int timed;             // |T| - 1 (0 for an empty T): the characters S times
    int target_characters; // |P| as compared
    int distance;          // MSD(P, T): Levenshtein distance, in lower case
    int longer;            // max(|P|, |T|)
    int keystrokes;        // |IS|: selections, a take, a shift and a change of table among them
    // Characters the selections entered: letters, digits, marks, spaces, line ends, takes' text.
    int entered_characters;
    // The categories of the input stream: C = max(|P|, |T|) - MSD, INF = MSD,
    // IF = entered characters - |T| (entered, then erased), F = backspaces.
    int correct, incorrect_not_fixed, incorrect_fixed, fixes;
    int crossings;
    int entered; // characters entered: |T|, plus one for the finishing space of a finished phrase
    double wpm;  // timed / S * 60 / 5; 0 when S is 0 or |T| < 2. A total: the summed timed
                 // characters over the summed seconds.
    double wpm_sum;                // the phrases' wpm added up
    double wpm_mean;               // the mean of the phrases' wpm (one phrase: its wpm)
    double msd_error_rate;         // MSD / max(|P|, |T|); 0 when both are empty
    double corrected_error_rate;   // IF / (C + INF + IF)
    double uncorrected_error_rate; // INF / (C + INF + IF)
    double total_error_rate;       // (INF + IF) / (C + INF + IF); rates are 0 over no character
    double kspc;                   // |IS| / |T|; 0 when T is empty
    // Crossings per character entered: 2 when no crossing is wasted.
    double crossings_per_character;
};

// The form in which texts are compared: lower case (a capital and its small letter count as the
// same character; marks, digits and line ends as characters of their own), leading and
// trailing spaces removed.
std::string metrics_comparable(const char *text);
int metrics_levenshtein(const char *a, const char *b);

// A phrase is finished by a space or an Enter written once the text is at least as long as the
// target. written: the text after the symbol; symbol: the label written ("_" is the space).
bool metrics_phrase_finished(const char *target, const char *written, const char *symbol);

// Words of five characters per minute: timed characters (|T| - 1 for one phrase: its first
// character has no time span of its own) over seconds; 0 when timed < 1 or seconds <= 0.
double metrics_words_per_minute(int timed, double seconds);

entry_metrics metrics_measure(const phrase_entry *entry);
// Totals over finished phrases: counts summed, then the rates of the sums, and the mean of the
// phrases' wpm beside them. Start from a zeroed record, add every phrase, then finish.
void metrics_add(entry_metrics *total, const entry_metrics *phrase);
void metrics_finish_total(entry_metrics *total);
