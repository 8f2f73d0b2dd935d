/*
 * Turns a target text and its transcription into speed, error rate and effort. Both texts pass
 * through one normal form first, so length, distance and the finish test agree on what counts as a
 * character. Counts and rates are kept apart: the counts are summed over the phrases and the rates
 * worked out from the sums, so a long phrase weighs more in a total than a short one.
 */
#include "core/metrics.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

std::string metrics_comparable(const char *text) {
    std::string s(text);
    size_t first = s.find_first_not_of(' ');
    // Empty or all spaces: passing npos to substr as a start would throw.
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
        // diagonal holds the previous row's value at j - 1, which row[j - 1] has already lost to
        // this row; it is therefore read before row[0] is overwritten.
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
    return timed / seconds * 60.0 / 5.0;
}

// For the target "the cat" (7) a space after "the ca" compares 6 and the phrase goes on; after
// seven characters it finishes, even with wrong letters among them.
bool metrics_phrase_finished(const char *target, const char *written, const char *symbol) {
    return symbol[0] == '_' &&
           metrics_comparable(written).size() >= metrics_comparable(target).size();
}

static void finish_rates(entry_metrics *m) {
    m->wpm =
        metrics_words_per_minute(m->characters - m->phrases, m->seconds); // one per phrase untimed
    m->error_rate = m->longer > 0 ? (double)m->distance / m->longer : 0.0;
    int entered = m->characters + m->phrases; // each phrase also took its finishing space
    m->crossings_per_character = entered > 0 ? (double)m->crossings / entered : 0.0;
}

entry_metrics metrics_measure(const phrase_entry *entry) {
    std::string target = metrics_comparable(entry->target);
    std::string transcribed = metrics_comparable(entry->transcribed);
    entry_metrics m{};
    m.phrases = 1;
    m.seconds = entry->seconds;
    m.characters = (int)transcribed.size();
    m.distance = metrics_levenshtein(target.c_str(), transcribed.c_str());
    m.longer = (int)std::max(target.size(), transcribed.size());
    m.crossings = entry->crossings;
    m.backspaces = entry->backspaces;
    finish_rates(&m);
    return m;
}

// The rates in total stay as they were until metrics_finish_total works them out.
void metrics_add(entry_metrics *total, const entry_metrics *phrase) {
    total->phrases += phrase->phrases;
    total->seconds += phrase->seconds;
    total->characters += phrase->characters;
    total->distance += phrase->distance;
    total->longer += phrase->longer;
    total->crossings += phrase->crossings;
    total->backspaces += phrase->backspaces;
}

void metrics_finish_total(entry_metrics *total) {
    finish_rates(total);
}
