// Command lines are read with getopt_long. Each program words its own messages, so getopt is
// kept quiet and what it refused is handed back as the option the user wrote.
#pragma once

#include <getopt.h>

#include <string>

// Starts getopt_long afresh at argv[1], silent: one process (a test) may parse many lines.
void cmdline_start(void);

enum cmdline_fault {
    CMDLINE_UNKNOWN,        // no such option
    CMDLINE_NEEDS_VALUE,    // the option's value is missing
    CMDLINE_TAKES_NO_VALUE, // --flag=value for a flag
};

struct cmdline_refusal {
    cmdline_fault fault;
    std::string option; // as written, without any "=value": "--speed", "-o"
};

// What getopt_long refused when it returned '?' or ':' (the optstring starts with ':').
cmdline_refusal cmdline_refused(int code, char **argv, const option *longopts);

// True when the whole of text is a number from low to high.
bool cmdline_number(const char *text, double low, double high, double *value);

// "PROGRAM VERSION" on standard output, for --version.
void print_version(const char *program);
