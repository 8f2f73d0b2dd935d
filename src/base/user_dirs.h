// The user's own folders: the home and the XDG base folders beneath it.
#pragma once

#include <string>

// $HOME, else the password database's entry; empty when neither is known.
std::string home_dir(void);

// $VARIABLE when it holds an absolute path (a relative one is ignored, as the base-directory
// rules ask), else FALLBACK under the home; empty without a home.
// xdg_user_dir("XDG_CONFIG_HOME", ".config") is ~/.config by default.
std::string xdg_user_dir(const char *variable, const char *fallback);

// path with a leading "~/" (or a lone "~") replaced by the home folder; other paths unchanged.
std::string expand_home(const std::string &path);
