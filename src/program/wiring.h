// What the program adds to every update of the interface: the copy task's phrase drawn over the
// grid, with a line at the bottom of the window while the personal model waits for another
// program's lock to be saved, and after the frame the text kept in the --out file, the copy
// task's step (its log row with the setting the pointer changed, if any) and the keys typed, in
// that order. Also the commands of the "more" stage that the program carries out: "[SPEAK]"
// while a voice speaks, and the settings stage unless --fixed-settings.
#pragma once

#include "program/options.h"

#include <string>

// Hands the interface the program's hooks and commands (interface/hex.h, interface/layout.h);
// call after speaking_start and before the first update. Changed settings are kept in the file
// at settings_path (empty: nowhere).
void wire_program_to_interface(const hex_options &options, const std::string &settings_path);
