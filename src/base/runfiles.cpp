#include "base/runfiles.h"

#include <filesystem>
#include <system_error>

std::string find_runtime_file(const char *name) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(name, error))
        return name;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return name;
    fs::path beside = exe.parent_path() / name;
    if (fs::exists(beside, error))
        return beside.string();
    return name;
}
