// The end-of-session table of a copy task: one line per finished phrase and one for the total.
#pragma once

#include "core/metrics.h"

#include <cstdio>
#include <string>
#include <vector>

struct reported_phrase {
    std::string transcribed;
    entry_metrics metrics;
};

void session_report_print(FILE *report, const std::vector<reported_phrase> &phrases,
                          const entry_metrics &total);
