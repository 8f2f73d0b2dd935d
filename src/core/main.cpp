// The interactive program. On Linux the graphics library's wrapped entry point adds nothing, so
// this is a plain main.
#include "base/cmdline.h"
#include "core/editor.h"
#include "core/hex.h"
#include "core/options.h"
#include "core/session.h"
#include "granular/grain_engine.h"
#include "granular/grain_mixer.h"
#include "granular/sys_granular.h"
#include "lmodel/learner.h"
#include "motion/dynamics.h"

#include <cstdio>

int main(int argc, char **argv) {
    hex_options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "hex: %s\n%s", error.c_str(), options_usage());
        return 2;
    }
    if (options.help) {
        std::fputs(options_usage(), stdout);
        return 0;
    }
    if (options.version) {
        print_version("hex");
        return 0;
    }

    pointer_gain = options.speed;
    if (!options.learn_file.empty())
        learn_file = options.learn_file.c_str();
    session_settings study = options_session_settings(&options);
    if (!session_open(&study, &error)) {
        std::fprintf(stderr, "hex: %s\n", error.c_str());
        return 2;
    }

    hex_startup();
    if (options.sound && sys_sound_usable()) {
        init_granular();
        sys_granular_connect(fill_buffer, set_buffer_length);
        // Until Escape: each 64-byte chunk of audio calls hex_update, which steps the interface
        // when a tick is pending. 1024 frames per stream buffer: 2048 bytes, 32 chunks.
        play_grain_audio(1024, sample_rate, n_bits, n_channels);
    } else {
        if (options.sound)
            std::fprintf(stderr, "hex: no usable sound device: running without sound\n");
        hex_main_loop();
    }
    if (personal_model)
        learner_save(personal_model);
    session_close(stderr);
    // The text is not kept anywhere else: print it so that it is not lost.
    std::printf("%s\n", edit_written_text().c_str());
    return session_failed() ? 1 : 0;
}
