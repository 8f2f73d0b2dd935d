// The cost of keeping the text in the --out file: one symbol written and synced to the disk by
// the file's own thread after the update handed it over, waited for here, in a file in the build
// folder (a real disk, not a tmpfs). The update itself only hands the text over.
#include "program/out_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const std::string path = std::string(HEX_BUILD_DIR) + "/out_file_bench.txt";

// A letter appended to a sentence of about 100 characters; the sentence starts again when full.
void BM_OutFileLetter(benchmark::State &state) {
    std::remove(path.c_str());
    std::string error;
    if (!out_file_open(path.c_str(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string text;
    for (auto _ : state) {
        text += 'E';
        if (text.size() > 100)
            text = "E";
        out_file_keep(text);
        out_file_wait();
    }
    out_file_close();
    std::remove(path.c_str());
}
BENCHMARK(BM_OutFileLetter)->Unit(benchmark::kMicrosecond);

// A backspace that steps back into a word: the tail is cut, then written again.
void BM_OutFileBackspace(benchmark::State &state) {
    std::remove(path.c_str());
    std::string error;
    if (!out_file_open(path.c_str(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string long_text(100, 'E');
    bool shorter = false;
    for (auto _ : state) {
        out_file_keep(shorter ? long_text.substr(0, 90) : long_text);
        out_file_wait();
        shorter = !shorter;
    }
    out_file_close();
    std::remove(path.c_str());
}
BENCHMARK(BM_OutFileBackspace)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
