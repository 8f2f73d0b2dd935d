/*
 * Turns a copied phrase into counts and rates, and adds phrases up into a session total.
 * metrics_measure compares the texts, sorts the input stream's selections into counts and passes
 * them to finish_rates. metrics_add sums only counts and wpm_sum, so the rates of a total are out
 * of date until metrics_finish_total derives them again. No state is kept between calls.
 */
#include "study/metrics.h"

#include "interface/layout.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

std::string metrics_comparable(const char *text) {
    std::string s(text);
    size_t first = s.find_first_not_of(' ');
    // Text that is empty or all spaces must leave here, since substr throws when its start is
    // npos.
    if (first == std::string::npos)
        return "";
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

int metrics_levenshtein(const char *a, const char *b) {
    size_t n = std::strlen(a), m = std::strlen(b);
    // One row of the distance table: row[j] is the distance between a[0..i) and b[0..j).
    std::vector<int> row(m + 1);
    for (size_t j = 0; j <= m; j++)
        row[j] = (int)j;
    for (size_t i = 1; i <= n; i++) {
        // The row is overwritten in place, so diagonal keeps the previous row's value at j - 1,
        // which a substitution builds on. For "ab" against "b" the row goes from 0 1 to 1 1 to 2
        // 1, giving distance 1.
        int diagonal = row[0];
        row[0] = (int)i;
        for (size_t j = 1; j <= m; j++) {
            int above = row[j];
            int substitute = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
            diagonal = above;
        }
    }
    return row[m];
}

double metrics_words_per_minute(int timed, double seconds) {
    if (timed < 1 || seconds <= 0.0)
        return 0.0;
    // 25 timed characters in 10 seconds give 25 / 10 * 60 / 5 = 30 words per minute.
    return timed / seconds * 60.0 / 5.0;
}

// Only lengths are compared, so a wrong text that is long enough also finishes. Outer spaces are
// left out on both sides and cannot make up missing characters.
bool metrics_phrase_finished(const char *target, const char *written, const char *symbol) {
    return (symbol[0] == '_' || std::strcmp(symbol, enter_label) == 0) &&
           metrics_comparable(written).size() >= metrics_comparable(target).size();
}

std::string metrics_shown_text(const std::string &text) {
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\n', '|');
    return shown;
}

static double ratio(int part, int whole) {
    return whole > 0 ? (double)part / whole : 0.0;
}

static void finish_rates(entry_metrics *m) {
    m->wpm = metrics_words_per_minute(m->timed, m->seconds);
    m->wpm_mean = m->phrases > 0 ? m->wpm_sum / m->phrases : 0.0;
    m->msd_error_rate = ratio(m->distance, m->longer);
    // Equals longer + incorrect_fixed, because correct and incorrect_not_fixed add up to longer.
    int categorised = m->correct + m->incorrect_not_fixed + m->incorrect_fixed;
    m->corrected_error_rate = ratio(m->incorrect_fixed, categorised);
    m->uncorrected_error_rate = ratio(m->incorrect_not_fixed, categorised);
    m->total_error_rate = ratio(m->incorrect_not_fixed + m->incorrect_fixed, categorised);
    m->kspc = ratio(m->keystrokes, m->characters);
    m->crossings_per_character = ratio(m->crossings, m->entered);
}

entry_metrics metrics_measure(const phrase_entry *entry) {
    std::string target = metrics_comparable(entry->target);
    // Lower-cased but not trimmed: metrics_comparable would remove outer spaces that have to count
    // as errors.
    std::string transcribed = entry->transcribed;
    for (char &c : transcribed)
        c = (char)std::tolower((unsigned char)c);
    std::string stream = entry->input_stream;
    entry_metrics m{};
    m.phrases = 1;
    m.seconds = entry->seconds;
    m.characters = (int)transcribed.size();
    // The first character has no time span of its own: S starts at its entry.
    m.timed = std::max(0, m.characters - 1);
    m.target_characters = (int)target.size();
    m.distance = metrics_levenshtein(target.c_str(), transcribed.c_str());
    m.longer = std::max(m.characters, m.target_characters);
    m.keystrokes = (int)stream.size();
    m.fixes = (int)std::count(stream.begin(), stream.end(), '<');
    const int takes = (int)std::count(stream.begin(), stream.end(), (char)METRICS_TAKE);
    const int commands = (int)std::count_if(stream.begin(), stream.end(), [](char c) {
        return c == METRICS_SHIFT || c == METRICS_SYMBOLS || c == METRICS_LETTERS;
    });
    // The stream "ab<c*" whose take entered 4 characters gives 5 - 1 - 1 - 0 + 4 = 7. With 6
    // characters left in the text, incorrect_fixed is 1.
    m.entered_characters = m.keystrokes - m.fixes - takes - commands + entry->taken_characters;
    // Never negative, as the distance cannot exceed the longer length.
    m.correct = m.longer - m.distance;
    m.incorrect_not_fixed = m.distance;
    // What was entered and is not in T was erased. A backspace that erased nothing leaves the
    // count as it is; one that stepped back over a space and a one-letter word erased both.
    m.incorrect_fixed = std::max(0, m.entered_characters - m.characters);
    m.crossings = entry->crossings;
    m.entered = m.characters + (entry->finished ? 1 : 0);
    finish_rates(&m);
    // Set after finish_rates, which computed wpm_mean from a wpm_sum still at zero; hence the mean
    // is set again below.
    m.wpm_sum = m.wpm;
    m.wpm_mean = m.wpm;
    return m;
}

void metrics_add(entry_metrics *total, const entry_metrics *phrase) {
    total->phrases += phrase->phrases;
    total->seconds += phrase->seconds;
    total->characters += phrase->characters;
    total->timed += phrase->timed;
    total->target_characters += phrase->target_characters;
    total->distance += phrase->distance;
    total->longer += phrase->longer;
    total->keystrokes += phrase->keystrokes;
    total->entered_characters += phrase->entered_characters;
    total->correct += phrase->correct;
    total->incorrect_not_fixed += phrase->incorrect_not_fixed;
    total->incorrect_fixed += phrase->incorrect_fixed;
    total->fixes += phrase->fixes;
    total->crossings += phrase->crossings;
    total->entered += phrase->entered;
    total->wpm_sum += phrase->wpm_sum;
}

// Phrases of 10 timed characters in 10 and in 5 seconds have 12 and 24 wpm: the total's wpm is 20
// / 15 * 12 = 16, its wpm_mean 18.
void metrics_finish_total(entry_metrics *total) {
    finish_rates(total);
}
