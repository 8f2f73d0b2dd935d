// The model builder's command line: the input is split at NUL bytes into arguments. Whatever
// they are, parsing ends in a run with inputs, a merge or an evaluation, the help, the version,
// or a usage error that says what is wrong.
#include "hexmodel_args.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> args{"hexmodel"};
    std::string current;
    for (size_t at = 0; at < size; ++at) {
        if (data[at] == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += (char)data[at];
        }
    }
    if (size)
        args.push_back(current);
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    hexmodel_options options;
    std::string error;
    switch (hexmodel_parse_options((int)args.size(), argv.data(), &options, &error)) {
    case HEXMODEL_RUN:
        if ((options.inputs.empty() && options.merge.size() != 2 &&
             options.context_inputs.empty() && options.evaluate.empty()) ||
            options.skip < 0 || options.min_word_count < 0 || options.prune_count < 0 ||
            !(options.prune_ratio >= 0.0) || options.min_pair_count < 0 ||
            options.top_followers < 0)
            abort();
        for (int k = 0; k < 3; ++k)
            if (!(options.discounts[k] >= 0.0 && options.discounts[k] <= k + 1))
                abort();
        break;
    case HEXMODEL_HELP:
    case HEXMODEL_VERSION:
        break;
    case HEXMODEL_USAGE:
        if (error.empty())
            abort();
        break;
    }
    return 0;
}
