// The ALSA library writes its own lines ("ALSA lib ...") to standard error while the sound
// driver looks for a device. The program says in one line of its own when there is none.
#pragma once

void sys_quiet_sound_library(void); // before install_sound: ALSA's messages go nowhere
