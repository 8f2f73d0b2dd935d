// Run-time files (model, font, samples, phrases) are looked up in a fixed order of folders, so the
// program runs from the build tree, from an installed prefix (moved or not) and from anywhere:
//   1. the working directory
//   2. the user's data folder, $XDG_DATA_HOME/hexwrite (by default ~/.local/share/hexwrite)
//   3. beside the executable (the build tree)
//   4. ../share/hexwrite from the executable's folder (an installed prefix, wherever it now is)
//   5. the data folder of the configured install prefix
// Files the user names on the command line are opened as given, except a phrase file, which is
// looked up the same way so that "hex --phrases phrases.txt" finds the installed one.
#pragma once

#include <string>
#include <vector>

// The paths tried for name, in the order above; an absolute path is its only candidate.
// Folders that cannot be known (no home, no /proc) are left out.
std::vector<std::string> runtime_file_candidates(const char *name);

// The first candidate that exists, or name itself when none does (so that messages name it).
std::string find_runtime_file(const char *name);
