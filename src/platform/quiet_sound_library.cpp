#include "platform/quiet_sound_library.h"

#include <alsa/asoundlib.h>

// The library's own handler prints; this one drops the message.
static void drop_message(const char *, int, const char *, int, const char *, ...) {}

void sys_quiet_sound_library(void) {
    snd_lib_error_set_handler(drop_message);
}
