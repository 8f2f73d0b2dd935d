// The settings the pointer changes while writing (the "[SETTINGS]" stage of interface/layout.h):
// the speed, the dead zone, the text size, the pull and the word stage. Each change takes
// effect at once, is kept in the settings file under the option's own key (off the caller's
// thread), so that the next start begins with it, and is handed to the update log.
#pragma once

#include "program/options.h"

#include <string>

// The settings as started, and the file the changes are kept in (settings_file_path; empty:
// kept nowhere). The values stand in for a setting turned on again: the pull's strength when
// it was started above 0 (else 1), the word stage's size when above 0 (else 5).
void live_settings_start(const hex_options &options, const std::string &settings_path);
// Hands the interface the stage's calls (layout.h live_settings); --fixed-settings hands none.
void live_settings_offer(const hex_options &options);

// The calls the stage makes: a setting a step up (+1) or down (-1), and what it reads now
// ("speed 1.4", "pull on").
void live_settings_step(int setting, int step);
const char *live_settings_reading(int setting);

// The change made since the last call, as the update log's column writes it ("speed=1.4",
// with the log header's key), else "".
const char *live_settings_take_change(void);

// The settings file is written on a thread of its own, so that a step never waits for the disk.
// live_settings_settle waits until every change made so far is in the file (for callers that
// read it next); live_settings_finish writes what is still waiting and ends the thread (at the
// end of the program; later changes start it again).
void live_settings_settle(void);
void live_settings_finish(void);
