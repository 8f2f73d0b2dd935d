// The interactive program's settings file (~/.config/hexwrite/hex.conf): whatever the bytes, the
// options read from it and an empty command line are ones the command line could give, or the
// file is refused with a reason that names it.
#include "fuzz_file.h"
#include "program/options.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file settings("settings");
    std::string path = settings.hold(data, size);
    char program[] = "hex";
    char *argv[] = {program, nullptr};
    hex_options options;
    std::string error;
    if (parse_options_with_settings(path, 1, argv, &options, &error)) {
        if (!(options.speed >= 0.25 && options.speed <= 4.0) || options.help || options.version)
            abort();
    } else if (error.rfind(path, 0) != 0) {
        abort();
    }
    return 0;
}
