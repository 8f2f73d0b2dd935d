// The command line's settings handed to the modules that act on them: before the start-up (the
// window, the model, the forces, the dead zone, the texts, the symbols of the table, the rest
// and the typing), and after it (the connection to the display for the pointer test and for
// typing).
#pragma once

#include "program/options.h"

#include <string>

void apply_options(const hex_options &options);
// After hex_startup, when the window's size is known: --text-size auto becomes the size that
// suits it.
void size_texts_to_window(const hex_options &options);
// After hex_startup. False with a reason when --type cannot type; without --type a display
// that cannot be asked only leaves the pointer test out.
bool connect_to_desk(std::string *error);
