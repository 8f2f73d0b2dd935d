/*
 * Formats a copy task's results as a fixed-width table: a header, a row for each phrase numbered
 * from 1, then the total, whose text column stays empty.
 */
#include "core/session_report.h"

static void print_line(FILE *report, const std::string &name, const entry_metrics &m,
                       const std::string &text) {
    // The column widths match the header's format in session_report_print, so change both
    // together.
    std::fprintf(report, "%6s %7.2f %7.4f %15.3f %10d %8.3f  %s\n", name.c_str(), m.wpm,
                 m.error_rate, m.crossings_per_character, m.backspaces, m.seconds, text.c_str());
}

void session_report_print(FILE *report, const std::vector<reported_phrase> &phrases,
                          const entry_metrics &total) {
    std::fprintf(report, "%6s %7s %7s %15s %10s %8s  %s\n", "phrase", "wpm", "error",
                 "crossings/char", "backspaces", "seconds", "transcribed");
    for (size_t k = 0; k < phrases.size(); k++)
        print_line(report, std::to_string(k + 1), phrases[k].metrics, phrases[k].transcribed);
    print_line(report, "all", total, "");
}
