// Run-time files (model, font, samples) are looked up in the working directory first and then
// beside the executable, so the program runs from anywhere.
#pragma once

#include <string>

// The path to open for a run-time file: name itself when it exists in the working directory or
// nowhere, else the copy beside the executable.
std::string find_runtime_file(const char *name);
