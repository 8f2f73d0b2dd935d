/*
 * Builds a list of places where a run-time file may be, then returns the first that exists. The
 * list is rebuilt on each lookup, so a change of working directory counts at once.
 */
#include "base/runfiles.h"

#include "base/install_dirs.h"
#include "base/user_dirs.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

static const char DATA_SUBDIR[] = "hexwrite";

std::vector<std::string> runtime_file_candidates(const char *name) {
    std::vector<std::string> candidates{name};
    if (fs::path(name).is_absolute())
        return candidates;
    std::string user_data = xdg_user_dir("XDG_DATA_HOME", ".local/share");
    if (!user_data.empty())
        candidates.push_back((fs::path(user_data) / DATA_SUBDIR / name).string());
    // A failed read_symlink sets error instead of throwing, and both folders derived from the
    // executable are then skipped.
    std::error_code error;
    fs::path exe_dir = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (!error) {
        candidates.push_back((exe_dir / name).string());
        // An executable in /opt/x/bin gives /opt/x/share/hexwrite/NAME.
        candidates.push_back(
            (exe_dir.parent_path() / "share" / DATA_SUBDIR / name).lexically_normal().string());
    }
    candidates.push_back((fs::path(HEXWRITE_INSTALLED_DATA_DIR) / name).string());
    return candidates;
}

std::string find_runtime_file(const char *name) {
    std::error_code error;
    for (const std::string &candidate : runtime_file_candidates(name))
        if (fs::exists(candidate, error))
            return candidate;
    return name;
}
