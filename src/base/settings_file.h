// A settings file holds `key = value` lines that stand for long options of the program's command
// line, so that one option table serves both: `speed = 0.8` is `--speed=0.8`. Blank lines and
// lines whose first non-blank character is `#` are skipped. A value that starts with `~/` has it
// replaced by the home folder. A flag (an option that takes no value) is given with yes, true or
// on and left out with no, false or off.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

struct setting {
    int line;             // from 1, for messages
    std::string argument; // the command-line word it stands for: "--speed=0.8", "--sound"
};

// Longest line read, in bytes without its newline: a longer one is refused once it passes this.
constexpr size_t SETTINGS_LINE_MAX = 4096;

// Appends the settings of the file at path, in the file's order. A missing file holds none.
// False with "PATH:LINE: reason" for a line that is not `key = value` with a key of longopts,
// that holds a NUL byte or that is longer than SETTINGS_LINE_MAX, or with "PATH: reason" for a
// file that cannot be read. A reason shows at most an excerpt of the line (settings_excerpt).
bool settings_file_read(const std::string &path, const option *longopts,
                        std::vector<setting> *settings, std::string *error);

// Text from a settings file as a message shows it: at most SETTINGS_EXCERPT_MAX characters, then
// "..."; control characters and bytes outside ASCII as \xHH, so that nothing the file holds
// reaches the terminal as it stands.
constexpr size_t SETTINGS_EXCERPT_MAX = 40;
std::string settings_excerpt(const std::string &text);

// $XDG_CONFIG_HOME/FOLDER/NAME, by default ~/.config/FOLDER/NAME; empty without a home.
std::string settings_file_path(const char *folder, const char *name);

// Sets key to value in the file at path: the last line that sets key becomes "key = value" (so
// that it still wins over any earlier one), or that line is added at the end; every other line,
// comments and blank lines among them, stays as it was. The new file is written aside and
// renamed over the old one (base/safe_output.h), which keeps its permissions and a symbolic
// link; its folder is made when missing. False with "PATH: reason".
bool settings_file_write(const std::string &path, const std::string &key, const std::string &value,
                         std::string *error);
