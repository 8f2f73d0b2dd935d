/*
 * Collects the trimmed, non-blank lines of a text file as phrases, and fails when there are none.
 */
#include "core/phrase_file.h"

#include "base/runfiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>

bool phrase_file_read(const char *path, std::vector<std::string> *phrases, std::string *error) {
    std::ifstream in(find_runtime_file(path));
    if (!in) {
        *error = std::string("cannot read the phrase file '") + path + "': " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // The '\r' is trimmed too, so a file with Windows line ends gives the same phrases.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        phrases->push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    // Phrases are appended, so this test relies on the caller's list having started empty.
    if (phrases->empty()) {
        *error = std::string("the phrase file '") + path + "' holds no phrase";
        return false;
    }
    return true;
}
