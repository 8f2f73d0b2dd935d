#include "tracker/libloader.h"

#include "base/regular_file.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

thread_local uint32_t last_error = 0;
thread_local std::string last_error_text;

void fail(uint32_t code, const char *text) {
    last_error = code;
    last_error_text = text ? text : "";
}

// "name.dll" without a directory becomes "libname.so"; anything else is used as it stands.
std::string linux_file_name(const char *name) {
    const std::string file = name;
    const std::string dll = ".dll";
    if (file.find('/') != std::string::npos || file.size() <= dll.size() ||
        strcasecmp(file.c_str() + file.size() - dll.size(), dll.c_str()) != 0)
        return file;
    return "lib" + file.substr(0, file.size() - dll.size()) + ".so";
}

// The loader leaves errno alone, so the only account of why dlopen failed is its text:
// "<object>: <what failed>: <system error text>". The file asked for is missing when the object
// named is that file (a missing dependency is named itself) and the system text is ENOENT's.
bool names_missing_file(const std::string &text, const std::string &file) {
    return text.starts_with(file + ": ") && text.ends_with(std::string(": ") + strerror(ENOENT));
}

// The first file of that name where the loader looks (the name itself when it holds a '/', else
// each directory of LD_LIBRARY_PATH), when it is there but not a regular file: a FIFO there
// would block the loader's open, a device feed it for ever. Otherwise "".
std::string unusable_candidate(const std::string &file) {
    std::string candidates;
    if (file.find('/') != std::string::npos) {
        candidates = file;
    } else if (const char *path = getenv("LD_LIBRARY_PATH")) {
        std::string dirs = path;
        for (size_t start = 0; start <= dirs.size();) {
            size_t end = dirs.find_first_of(":;", start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            std::string candidate = (dir.empty() ? "." : dir) + "/" + file;
            struct stat status;
            if (stat(candidate.c_str(), &status) == 0) {
                candidates = candidate;
                break;
            }
            start = end + 1;
        }
    }
    std::string why;
    struct stat status;
    if (candidates.empty() || stat(candidates.c_str(), &status) != 0 ||
        regular_file_check(candidates.c_str(), &why))
        return "";
    return why;
}

} // namespace

libloader_handle libloader_open(const char *name) {
    const std::string file = linux_file_name(name);
    const std::string unusable = unusable_candidate(file);
    if (!unusable.empty()) {
        fail(LIBLOADER_FAILED, (unusable + ", not a library").c_str());
        return nullptr;
    }
    void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char *text = dlerror();
        const bool missing = text && names_missing_file(text, file);
        fail(missing ? LIBLOADER_FILE_NOT_FOUND : LIBLOADER_FAILED, text);
    }
    return lib;
}

void *libloader_symbol(libloader_handle lib, const char *name) {
    dlerror(); // drop any older text, so that the one kept belongs to this lookup
    void *address = dlsym(lib, name);
    if (!address)
        fail(LIBLOADER_SYMBOL_NOT_FOUND, dlerror());
    return address;
}

int libloader_close(libloader_handle lib) {
    if (dlclose(lib) == 0)
        return 1;
    fail(LIBLOADER_FAILED, dlerror());
    return 0;
}

uint32_t libloader_error(void) {
    return last_error;
}

const char *libloader_error_text(void) {
    return last_error_text.c_str();
}
