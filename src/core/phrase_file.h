// The target phrases of a copy task: one per line of a text file.
#pragma once

#include <string>
#include <vector>

// Reads path (as given, or the file of that name beside the executable when the working
// directory has none: the sample phrases are installed there): one phrase per line, outer
// spaces and tabs trimmed, blank lines skipped. False with a one-line reason when the file
// cannot be read or holds no phrase.
bool phrase_file_read(const char *path, std::vector<std::string> *phrases, std::string *error);
