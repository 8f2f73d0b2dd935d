// Text-entry measures of a copy task: speed, the minimum-string-distance error rate, the error
// rates of the input stream (correct, incorrect-not-fixed, incorrect-fixed, fixes), keystrokes
// and crossings per character. Pure functions of the texts, counts and times they are given.
#pragma once

#include <string>

// One copied phrase as the session saw it. Times in seconds.
struct phrase_entry {
    const char *target;      // P: the phrase shown
    const char *transcribed; // T: what was written when the phrase ended
    // IS: the symbols selected while the phrase was copied, in order: letters, ' ' for a space,
    // '<' for a backspace. The space that finishes a phrase plays the part of the Enter key
    // and is left out.
    const char *input_stream;
    double seconds; // from the phrase's first hexagon crossing to its last update
    int crossings;  // hexagon changes while the phrase was copied
    bool finished;  // ended by its finishing space (else still being copied at the end)
};

struct entry_metrics {
    int phrases; // 1 for one phrase; the number of phrases in a total
    double seconds;
    int characters;        // |T| as compared
    int target_characters; // |P| as compared
    int distance;          // MSD(P, T): Levenshtein distance, as compared
    int longer;            // max(|P|, |T|)
    int keystrokes;        // |IS|
    // The categories of the input stream: C = max(|P|, |T|) - MSD, INF = MSD,
    // IF = |IS| - |T| - F (entered, then erased), F = backspaces.
    int correct, incorrect_not_fixed, incorrect_fixed, fixes;
    int crossings;
    int entered; // characters entered: |T|, plus one for the finishing space of a finished phrase
    double wpm;  // (|T| - 1) / S * 60 / 5; 0 when S is 0 or |T| < 2. A total counts
                 // (|T| - 1) per phrase over the summed seconds.
    double msd_error_rate;         // MSD / max(|P|, |T|); 0 when both are empty
    double corrected_error_rate;   // IF / (C + INF + IF)
    double uncorrected_error_rate; // INF / (C + INF + IF)
    double total_error_rate;       // (INF + IF) / (C + INF + IF); rates are 0 over no character
    double kspc;                   // |IS| / |T|; 0 when T is empty
    // Crossings per character entered: 2 when no crossing is wasted.
    double crossings_per_character;
};

// The form in which texts are compared: lower case, leading and trailing spaces removed.
std::string metrics_comparable(const char *text);
int metrics_levenshtein(const char *a, const char *b);

// A phrase is finished by a space written once the text is at least as long as the target.
// written: the text after the symbol; symbol: the label written ("_" is the space).
bool metrics_phrase_finished(const char *target, const char *written, const char *symbol);

// Words of five characters per minute: timed characters (|T| - 1 for one phrase: its first
// character has no time span of its own) over seconds; 0 when timed < 1 or seconds <= 0.
double metrics_words_per_minute(int timed, double seconds);

entry_metrics metrics_measure(const phrase_entry *entry);
// Totals over finished phrases: counts summed, then the rates of the sums. Start from a zeroed
// record, add every phrase, then finish.
void metrics_add(entry_metrics *total, const entry_metrics *phrase);
void metrics_finish_total(entry_metrics *total);
