// Text-entry measures of a copy task: speed, minimum-string-distance error rate and effort.
// Pure functions of the texts, counts and times they are given; no state.
#pragma once

#include <string>

// One copied phrase as the session saw it. Times in seconds.
struct phrase_entry {
    const char *target;      // the phrase shown
    const char *transcribed; // what was written when the phrase finished
    double seconds;          // from the phrase's first hexagon crossing to its last symbol
    int crossings;           // hexagon changes while the phrase was copied
    int backspaces;          // backspace symbols written while the phrase was copied
};

struct entry_metrics {
    int phrases; // 1 for one phrase; the number of phrases in a total
    double seconds;
    int characters;    // |T|: transcribed characters as compared
    int distance;      // Levenshtein distance between target and transcription, as compared
    int longer;        // length of the longer of the two, as compared
    double wpm;        // (|T| - 1) / S * 60 / 5; 0 when S is 0 or |T| < 2. A total counts
                       // (|T| - 1) per phrase over the summed seconds.
    double error_rate; // distance / longer; 0 when both are empty
    // Crossings per character entered, the finishing space counted as one: 2 when no crossing
    // is wasted.
    double crossings_per_character;
    int crossings;
    int backspaces;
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
// Totals over finished phrases: rates over the summed characters, distances, crossings and
// seconds. Start from a zeroed record, add every phrase, then finish.
void metrics_add(entry_metrics *total, const entry_metrics *phrase);
void metrics_finish_total(entry_metrics *total);
