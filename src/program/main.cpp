// The interactive program. On Linux the graphics library's wrapped entry point adds nothing, so
// this is a plain main.
#include "base/cmdline.h"
#include "base/settings_file.h"
#include "granular/grain_engine.h"
#include "granular/grain_mixer.h"
#include "granular/sys_granular.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/pointer_control.h"
#include "motion/dynamics.h"
#include "platform/endings.h"
#include "program/apply_options.h"
#include "program/ending.h"
#include "program/options.h"
#include "program/out_file.h"
#include "program/speaking.h"
#include "program/wiring.h"
#include "study/session.h"

#include <cstdio>

// Xlib lets no program go on once its display is gone: this ends the session from the handler.
[[noreturn]] static void finish_without_display(void) {
    end_request lost;
    lost.cause = END_DISPLAY_LOST;
    sys_exit_at_once(hex_finish(lost));
}

int main(int argc, char **argv) {
    ending_guard_standard_streams();
    hex_options options;
    std::string error;
    const std::string settings_path = settings_file_path("hexwrite", "hex.conf");
    if (!parse_options_with_settings(settings_path, argc, argv, &options, &error)) {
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
    if (options.keep_text && !options_keep_text(&options, &error)) {
        std::fprintf(stderr, "hex: %s\n", error.c_str());
        return 2;
    }
    if (!options.out_file.empty() && !out_file_open(options.out_file.c_str(), &error)) {
        std::fprintf(stderr, "hex: %s\n", error.c_str());
        return 2;
    }
    session_settings study = options_session_settings(&options);
    if (!session_open(&study, &error)) {
        std::fprintf(stderr, "hex: %s\n", error.c_str());
        return 2;
    }

    apply_options(options);
    hex_startup();
    size_texts_to_window(options);
    if (!connect_to_desk(&error)) {
        std::fprintf(stderr, "hex: %s\n", error.c_str());
        return 1;
    }
    sys_on_display_lost(finish_without_display);
    if (options.speak)
        speaking_start({options.voice, options.speech_rate});
    wire_program_to_interface(options, settings_path);
    if (options.sound && sys_sound_usable()) {
        init_granular();
        sys_granular_connect(fill_buffer, set_buffer_length);
        sys_granular_between_polls(hex_update, pointer_ending_chosen);
        // Until an ending: each 64-byte chunk of audio calls hex_update, which steps the
        // interface when a tick is pending. 1024 frames per stream buffer: 2048 bytes, 32 chunks.
        play_grain_audio(1024, sample_rate, n_bits, n_channels, sys_ended);
    } else {
        if (options.sound)
            std::fprintf(stderr, "hex: no usable sound device: running without sound\n");
        hex_main_loop(sys_ended);
    }
    const int status = hex_finish(sys_end_request());
    // The library's shutdown would wait for the lost display for ever.
    if (sys_display_lost())
        sys_exit_at_once(status);
    return status;
}
