// The end-of-session table of a copy task: one line per phrase (finished, or left unfinished)
// and one for the total over the finished ones.
#pragma once

#include "study/metrics.h"

#include <cstdio>
#include <string>
#include <vector>

struct reported_phrase {
    int number; // 1-based
    bool finished;
    std::string transcribed;
    entry_metrics metrics;
};

void session_report_print(FILE *report, const std::vector<reported_phrase> &phrases,
                          const entry_metrics &total);
