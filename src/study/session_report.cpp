/*
 * Prints the results as a fixed-width table, using one row function for the phrases and the
 * closing total so that their columns line up.
 */
#include "study/session_report.h"

static void print_line(FILE *report, const std::string &name, const entry_metrics &m,
                       const std::string &text) {
    // These widths repeat those of the heading in session_report_print, so change both together.
    // The text comes last and unpadded, so its length shifts no column.
    std::fprintf(report, "%6s %7.2f %7.4f %7.4f %7.4f %7.4f %6.3f %15.3f %10d %8.3f  %s\n",
                 name.c_str(), m.wpm, m.msd_error_rate, m.corrected_error_rate,
                 m.uncorrected_error_rate, m.total_error_rate, m.kspc, m.crossings_per_character,
                 m.fixes, m.seconds, text.c_str());
}

void session_report_print(FILE *report, const std::vector<reported_phrase> &phrases,
                          const entry_metrics &total) {
    // Error rates: minimum string distance, corrected, uncorrected, total.
    std::fprintf(report, "%6s %7s %7s %7s %7s %7s %6s %15s %10s %8s  %s\n", "phrase", "wpm", "msd",
                 "corr", "uncorr", "total", "kspc", "crossings/char", "backspaces", "seconds",
                 "transcribed");
    // With no phrases the loop prints nothing, and the table is the heading and the total.
    for (const reported_phrase &p : phrases)
        print_line(report, std::to_string(p.number), p.metrics,
                   metrics_shown_text(p.transcribed) + (p.finished ? "" : " (unfinished)"));
    print_line(report, "all", total, "");
}
