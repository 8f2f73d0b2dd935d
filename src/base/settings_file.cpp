/*
 * Turns `key = value` lines into command-line words such as "--key=value", and changes a single
 * setting without disturbing the rest of the file. Reading checks each line against the program's
 * own getopt_long table, so the file accepts the same long names as the command line; refusals
 * give the path and line number. Writing loads the whole file, replaces or appends one line and
 * saves through safe_write_file. Both directions share trimmed(), so they agree on what a key is.
 */
#include "base/settings_file.h"

#include "base/regular_file.h"
#include "base/safe_output.h"
#include "base/user_dirs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

// The carriage return is included so that files with CRLF line ends read the same as those with
// LF.
static const char BLANKS[] = " \t\r";

static std::string trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// Only full names match, whereas getopt_long also accepts unambiguous abbreviations. The table
// must end with an entry whose name is null.
static const option *find_option(const option *longopts, const std::string &name) {
    for (const option *o = longopts; o->name; ++o)
        if (name == o->name)
            return o;
    return nullptr;
}

// The word for one `key = value` line, or false with the reason.
static bool line_argument(const std::string &line, const option *longopts, std::string *argument,
                          std::string *reason) {
    // Only the first equals sign separates, so "a = b=c" gives key "a" and value "b=c".
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        *reason = "expected 'key = value', not '" + settings_excerpt(line) + "'";
        return false;
    }
    std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    const option *o = key.empty() ? nullptr : find_option(longopts, key);
    if (!o) {
        *reason = "unknown setting '" + settings_excerpt(key) + "'";
        return false;
    }
    // A flag that is switched on becomes "--key"; one switched off gives an empty argument, which
    // the caller leaves out.
    if (o->has_arg == no_argument) {
        if (value == "yes" || value == "true" || value == "on")
            *argument = "--" + key;
        else if (value == "no" || value == "false" || value == "off")
            argument->clear();
        else {
            *reason = key + " takes yes or no, not '" + settings_excerpt(value) + "'";
            return false;
        }
        return true;
    }
    // Key and value are joined into one word, so the setting remains a single argument even when
    // its value contains spaces.
    if (value.empty()) {
        *reason = key + " needs a value";
        return false;
    }
    *argument = "--" + key + "=" + expand_home(value);
    return true;
}

// A missing file is not an error and adds nothing. Arguments are appended line by line, so after a
// refusal *settings still holds those from before the bad line.
bool settings_file_read(const std::string &path, const option *longopts,
                        std::vector<setting> *settings, std::string *error) {
    std::error_code failure;
    bool present = std::filesystem::exists(path, failure);
    if (failure) {
        *error = path + ": " + failure.message();
        return false;
    }
    if (!present)
        return true;
    if (!regular_file_check(path.c_str(), error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string line, argument, reason;
    int number = 1;
    auto refuse = [&](const std::string &why) {
        *error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    // Byte by byte, so that a huge line is refused without being read whole.
    for (int got; (got = in.get()) != std::char_traits<char>::eof();) {
        char ch = (char)got;
        if (ch == '\0')
            return refuse("holds a NUL byte");
        if (ch != '\n') {
            // Tested before the character is added, so a line of exactly SETTINGS_LINE_MAX
            // characters passes. Blanks count too, as trimming comes later.
            if (line.size() == SETTINGS_LINE_MAX)
                return refuse("longer than " + std::to_string(SETTINGS_LINE_MAX) + " characters");
            line.push_back(ch);
            // At the end of the data the code falls through, so a last line without a line end is
            // handled like the others.
            if (in.peek() != std::char_traits<char>::eof())
                continue;
        }
        std::string content = trimmed(line);
        line.clear();
        // A # starts a comment only at the beginning of a line; in "speed = 2 # fast" the value is
        // "2 # fast".
        if (!content.empty() && content[0] != '#') {
            if (!line_argument(content, longopts, &argument, &reason))
                return refuse(reason);
            if (!argument.empty())
                settings->push_back({number, argument});
        }
        ++number;
    }
    // Reaching the end sets the stream's eof and fail bits as well, so only bad() tells a read
    // error apart.
    if (in.bad()) {
        *error = path + ": read failed";
        return false;
    }
    return true;
}

// Makes text from the file fit for a message: bytes outside printable ASCII appear as hex, a tab
// as \x09. The limit counts input bytes, not the characters shown, and the dots appear only if
// something was left out.
std::string settings_excerpt(const std::string &text) {
    std::string shown;
    size_t characters = 0;
    // The unsigned type matters: a negative char would give a negative index into digits.
    for (unsigned char ch : text) {
        if (characters == SETTINGS_EXCERPT_MAX)
            return shown + "...";
        if (ch < 0x20 || ch >= 0x7f) {
            static const char digits[] = "0123456789abcdef";
            shown += {'\\', 'x', digits[ch >> 4], digits[ch & 15]};
        } else {
            shown += (char)ch;
        }
        ++characters;
    }
    return shown;
}

std::string settings_file_path(const char *folder, const char *name) {
    std::string config = xdg_user_dir("XDG_CONFIG_HOME", ".config");
    // An unknown configuration folder gives an empty path, not one that starts at the root
    // directory.
    return config.empty() ? "" : config + "/" + folder + "/" + name;
}

// ---- Writing one setting ------------------------------------------------------------------

// Whether a line of the file (its end included) sets key.
static bool sets_key(const std::string &line, const std::string &key) {
    // Cut at the newline first, because trimmed() does not strip it.
    const std::string content = trimmed(line.substr(0, line.find('\n')));
    const size_t equals = content.find('=');
    return !content.empty() && content[0] != '#' && equals != std::string::npos &&
           trimmed(content.substr(0, equals)) == key;
}

// If the key occurs several times, the last occurrence is replaced and the earlier ones stay.
// Comments and unrelated lines are kept byte for byte.
bool settings_file_write(const std::string &path, const std::string &key, const std::string &value,
                         std::string *error) {
    std::string bytes;
    // path_exists also reports a dangling symbolic link, which the check below then refuses.
    if (path_exists(path.c_str())) {
        if (!regular_file_check(path.c_str(), error))
            return false;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (in.bad()) {
            *error = path + ": read failed";
            return false;
        }
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\n', at);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        // Each piece keeps its newline, so joining the pieces gives the file back: "a\nb" splits
        // into "a\n" and "b".
        lines.push_back(bytes.substr(at, next - at));
        at = next;
    }
    const std::string setting = key + " = " + value;
    size_t last = lines.size();
    for (size_t i = 0; i < lines.size(); i++)
        if (sets_key(lines[i], key))
            last = i;
    if (last < lines.size()) {
        const std::string &old = lines[last];
        // For "speed = 1\r\n" this is the position of the \r, so the CRLF is carried over. The
        // line contains an equals sign, so the search always finds something.
        const size_t content_end = old.find_last_not_of("\r\n") + 1;
        lines[last] = setting + old.substr(content_end); // its line end as it was
    } else {
        // Without this the new setting would be glued to an unterminated last line.
        if (!lines.empty() && lines.back().back() != '\n')
            lines.back() += '\n';
        lines.push_back(setting + "\n");
    }
    std::string written;
    for (const std::string &line : lines)
        written += line;
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder to create. Folders that already exist are not an
    // error.
    if (!folder.empty())
        std::filesystem::create_directories(folder, failure);
    if (failure) {
        *error = path + ": cannot make " + folder.string() + ": " + failure.message();
        return false;
    }
    return safe_write_file(path.c_str(), written, error);
}
