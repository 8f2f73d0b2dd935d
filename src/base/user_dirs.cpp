/*
 * Looks up folders in the environment first and falls back on the password database or on a path
 * under the home.
 */
#include "base/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string home_dir(void) {
    const char *home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd *entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

std::string xdg_user_dir(const char *variable, const char *fallback) {
    const char *value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    std::string home = home_dir();
    return home.empty() ? "" : home + "/" + fallback;
}

std::string expand_home(const std::string &path) {
    // Only a "~" alone or before a slash counts, so "~name/x" stays unchanged; substr(1) keeps the
    // "/a" of "~/a".
    if (path != "~" && path.rfind("~/", 0) != 0)
        return path;
    std::string home = home_dir();
    return home.empty() ? path : home + path.substr(1);
}
