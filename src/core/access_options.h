// The options for pointer-only use and the window, handed to the modules that act on them:
// before the start-up (window size, model, forces, dead zone, texts), and after it (the
// connection to the display for the pointer test and for typing).
#pragma once

#include "core/options.h"

#include <string>

void apply_access_options(const hex_options &options);
// After hex_startup. False with a reason when --type cannot type; without --type a display
// that cannot be asked only leaves the pointer test out.
bool connect_to_desk(std::string *error);
