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

static const char BLANKS[] = " \t\r";

static std::string trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

static const option *find_option(const option *longopts, const std::string &name) {
    for (const option *o = longopts; o->name; ++o)
        if (name == o->name)
            return o;
    return nullptr;
}

// The word for one `key = value` line, or false with the reason.
static bool line_argument(const std::string &line, const option *longopts, std::string *argument,
                          std::string *reason) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        *reason = "expected 'key = value', not '" + line + "'";
        return false;
    }
    std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    const option *o = key.empty() ? nullptr : find_option(longopts, key);
    if (!o) {
        *reason = "unknown setting '" + key + "'";
        return false;
    }
    if (o->has_arg == no_argument) {
        if (value == "yes" || value == "true" || value == "on")
            *argument = "--" + key;
        else if (value == "no" || value == "false" || value == "off")
            argument->clear();
        else {
            *reason = key + " takes yes or no, not '" + value + "'";
            return false;
        }
        return true;
    }
    if (value.empty()) {
        *reason = key + " needs a value";
        return false;
    }
    *argument = "--" + key + "=" + expand_home(value);
    return true;
}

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
    std::ifstream in(path);
    if (!in) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string line, argument, reason;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string content = trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        if (!line_argument(content, longopts, &argument, &reason)) {
            *error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        if (!argument.empty())
            settings->push_back({number, argument});
    }
    if (in.bad()) {
        *error = path + ": read failed";
        return false;
    }
    return true;
}

std::string settings_file_path(const char *folder, const char *name) {
    std::string config = xdg_user_dir("XDG_CONFIG_HOME", ".config");
    return config.empty() ? "" : config + "/" + folder + "/" + name;
}

// ---- Writing one setting ------------------------------------------------------------------

// Whether a line of the file (its end included) sets key.
static bool sets_key(const std::string &line, const std::string &key) {
    const std::string content = trimmed(line.substr(0, line.find('\n')));
    const size_t equals = content.find('=');
    return !content.empty() && content[0] != '#' && equals != std::string::npos &&
           trimmed(content.substr(0, equals)) == key;
}

bool settings_file_write(const std::string &path, const std::string &key, const std::string &value,
                         std::string *error) {
    std::string bytes;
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
        const size_t content_end = old.find_last_not_of("\r\n") + 1;
        lines[last] = setting + old.substr(content_end); // its line end as it was
    } else {
        if (!lines.empty() && lines.back().back() != '\n')
            lines.back() += '\n';
        lines.push_back(setting + "\n");
    }
    std::string written;
    for (const std::string &line : lines)
        written += line;
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, failure);
    if (failure) {
        *error = path + ": cannot make " + folder.string() + ": " + failure.message();
        return false;
    }
    return safe_write_file(path.c_str(), written, error);
}
