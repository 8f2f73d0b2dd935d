#include "study/metrics.h"

#include <gtest/gtest.h>

namespace {

TEST(Metrics, LevenshteinDistance) {
    struct {
        const char *a, *b;
        int distance;
    } cases[] = {{"kitten", "sitting", 3}, {"", "abc", 3}, {"abc", "", 3}, {"flaw", "lawn", 2},
                 {"same", "same", 0},      {"", "", 0},    {"ab", "ba", 2}};
    for (auto &c : cases)
        EXPECT_EQ(metrics_levenshtein(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

// Worked cases of the literature's definitions: C = max(|P|, |T|) - MSD, INF = MSD,
// IF = characters entered - |T| (entered, then erased), F = backspaces; corrected
// IF / (C + INF + IF), uncorrected INF / (C + INF + IF), total (INF + IF) / (C + INF + IF),
// KSPC = |IS| / |T| with IS the selections made. A take ('*') is one selection; the characters
// it entered count as typed ones would.
TEST(Metrics, WorkedCasesOfTheInputStreamCategories) {
    struct {
        const char *target, *transcribed, *stream;
        int taken;
        int correct, not_fixed, fixed, fixes;
        double msd, corrected, uncorrected, total, kspc;
    } cases[] = {
        // A letter fixed at once.
        {"the", "THE", "THW<E", 0, 3, 0, 1, 1, 0.0, 0.25, 0.0, 0.25, 5.0 / 3.0},
        // An error left standing.
        {"the", "THW", "THW", 0, 2, 1, 0, 0, 1.0 / 3.0, 0.0, 1.0 / 3.0, 1.0 / 3.0, 1.0},
        // Both: a letter missing and one added are not fixed, an "x" is fixed.
        {"the quick brown", "TH QUICK BRPOWN", "TH QUIX<CK BRPOWN", 0, 13, 2, 1, 1, 2.0 / 15.0,
         1.0 / 16.0, 2.0 / 16.0, 3.0 / 16.0, 17.0 / 15.0},
        // One backspace on a word of one letter takes the letter and the space before it.
        {"hi", "HI", "HI A<", 0, 2, 0, 2, 1, 0.0, 0.5, 0.0, 0.5, 2.5},
        // A backspace on empty text erases nothing; the target is compared in lower case
        // without its outer spaces.
        {"Hello world ", "HELO WORLD", "<HELO WORLD", 0, 10, 1, 0, 1, 1.0 / 11.0, 0.0, 1.0 / 11.0,
         1.0 / 11.0, 1.1},
        // Nothing written.
        {"hi", "", "", 0, 0, 2, 0, 0, 1.0, 0.0, 1.0, 1.0, 0.0},
        // A space selected before the first word stays in the text: an error not fixed (it
        // used to count as fixed, with no backspace at all).
        {"hi", " HI", " HI", 0, 2, 1, 0, 0, 1.0 / 3.0, 0.0, 1.0 / 3.0, 1.0 / 3.0, 1.0},
        // So does one after the last word of a phrase left unfinished: it stands where the
        // target's next space does.
        {"hi there", "HI ", "HI ", 0, 3, 5, 0, 0, 5.0 / 8.0, 0.0, 5.0 / 8.0, 5.0 / 8.0, 1.0},
        // "cat" taken after "THE CA": the take enters the T (its space is the Enter key).
        {"the cat", "THE CAT", "THE CA*", 1, 7, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 1.0},
        // Two takes ("E " and "T") save selections: fewer keystrokes than characters.
        {"the cat", "THE CAT", "TH*CA*", 3, 7, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 6.0 / 7.0},
        // "THEY " taken, then its space and Y erased by two backspaces: both count as fixed.
        {"the cat", "THE CAT", "TH*<< CAT", 3, 7, 0, 2, 2, 0.0, 2.0 / 9.0, 0.0, 2.0 / 9.0,
         9.0 / 7.0},
    };
    for (auto &c : cases) {
        phrase_entry entry = {c.target, c.transcribed, c.stream, c.taken, 10.0, 0, true};
        entry_metrics m = metrics_measure(&entry);
        EXPECT_EQ(m.correct, c.correct) << c.stream;
        EXPECT_EQ(m.incorrect_not_fixed, c.not_fixed) << c.stream;
        EXPECT_EQ(m.incorrect_fixed, c.fixed) << c.stream;
        EXPECT_EQ(m.fixes, c.fixes) << c.stream;
        EXPECT_NEAR(m.msd_error_rate, c.msd, 1e-9) << c.stream;
        EXPECT_NEAR(m.corrected_error_rate, c.corrected, 1e-9) << c.stream;
        EXPECT_NEAR(m.uncorrected_error_rate, c.uncorrected, 1e-9) << c.stream;
        EXPECT_NEAR(m.total_error_rate, c.total, 1e-9) << c.stream;
        EXPECT_NEAR(m.kspc, c.kspc, 1e-9) << c.stream;
    }
}

TEST(Metrics, SpeedAndCrossingsPerCharacter) {
    struct {
        const char *target, *transcribed;
        double seconds;
        int crossings;
        bool finished;
        double wpm, crossings_per_character;
    } cases[] = {
        // 19 characters in 9 s: 18 / 9 * 12 = 24 wpm; 40 crossings for 19 letters and the
        // finishing space: nothing wasted.
        {"the quick brown fox", "THE QUICK BROWN FOX", 9.0, 40, true, 24.0, 2.0},
        {"cat", "CAR", 1.0, 8, true, 24.0, 2.0},
        // One character has no time span; no time at all gives no speed.
        {"a", "A", 2.0, 4, true, 0.0, 2.0},
        {"ab", "AB", 0.0, 6, true, 0.0, 2.0},
        // Unfinished: no finishing space was entered.
        {"hello", "HEL", 2.0, 6, false, 12.0, 2.0},
    };
    for (auto &c : cases) {
        phrase_entry entry = {c.target, c.transcribed, "", 0, c.seconds, c.crossings, c.finished};
        entry_metrics m = metrics_measure(&entry);
        EXPECT_NEAR(m.wpm, c.wpm, 1e-9) << c.target;
        EXPECT_NEAR(m.crossings_per_character, c.crossings_per_character, 1e-9) << c.target;
    }
}

TEST(Metrics, SessionTotalsAreTheRatesOfTheSums) {
    phrase_entry a = {"hello", "HELLO", "HELLO", 0, 4.0, 12, true};            // exact
    phrase_entry b = {"good day", "GOOD DAX", "GOOF<D DAX", 0, 6.0, 20, true}; // one fix, one error
    entry_metrics total{};
    for (phrase_entry *p : {&a, &b}) {
        entry_metrics m = metrics_measure(p);
        metrics_add(&total, &m);
    }
    metrics_finish_total(&total);
    EXPECT_EQ(total.phrases, 2);
    // Speed as the rate of the sums, and as the mean of the phrases' rates (12 and 14 wpm).
    EXPECT_NEAR(total.wpm, (4 + 7) / 10.0 * 12.0, 1e-9);
    EXPECT_NEAR(total.wpm_mean, 13.0, 1e-9);
    EXPECT_NEAR(total.msd_error_rate, 1.0 / 13.0, 1e-9);
    // C = 5 + 7, INF = 1, IF = 1.
    EXPECT_NEAR(total.corrected_error_rate, 1.0 / 14.0, 1e-9);
    EXPECT_NEAR(total.uncorrected_error_rate, 1.0 / 14.0, 1e-9);
    EXPECT_NEAR(total.total_error_rate, 2.0 / 14.0, 1e-9);
    EXPECT_NEAR(total.kspc, 15.0 / 13.0, 1e-9);
    EXPECT_NEAR(total.crossings_per_character, 32.0 / 15.0, 1e-9);
    EXPECT_EQ(total.fixes, 1);
}

TEST(Metrics, PhraseFinishesOnASpaceOnceLongEnough) {
    struct {
        const char *target, *written, *symbol;
        bool finished;
    } cases[] = {
        {"hi", " HI ", "_", true},
        {"hi", " HX ", "_", true},        // errors do not hold a phrase back
        {"  hi ", " HI ", "_", true},     // the target's outer spaces do not count
        {"hi there", " HI ", "_", false}, // too short: the space only separates words
        {"hi", " H ", "_", false},
        {"hi", "HI", "E", false}, // a letter never finishes
        {"hi", " HI", "<-", false},
        {"hi", " HIYA ", "_", true},
    };
    for (auto &c : cases)
        EXPECT_EQ(metrics_phrase_finished(c.target, c.written, c.symbol), c.finished)
            << c.target << " / '" << c.written << "' / " << c.symbol;
}

} // namespace
