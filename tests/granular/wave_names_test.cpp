/*
 * Fills a temporary folder with matching and non-matching names and checks the list that
 * read_wave_names returns for it.
 */
#include "granular/wave_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(wave_names, ListsLongerNamesEndingInWavInAnyCase) {
    fs::path directory = fs::temp_directory_path() / ("wave_names_" + std::to_string(getpid()));
    fs::create_directories(directory);
    for (const char *name : {"a.wav", "B.WAV", "c.wave", ".wav", "notes.txt"})
        std::ofstream(directory / name) << "x";
    fs::create_directory(directory / "loops.Wav"); // entries of any kind count

    // read_wave_names takes no path and lists the working directory. The old one is restored
    // before the assertions, since a failed ASSERT leaves the test at once.
    fs::path previous = fs::current_path();
    fs::current_path(directory);
    int count = -1;
    char **names = read_wave_names(&count);
    fs::current_path(previous);
    fs::remove_all(directory);

    ASSERT_EQ(count, 3);
    std::vector<std::string> listed(names, names + count);
    // Directory order is unspecified; sorting puts capitals first.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"B.WAV", "a.wav", "loops.Wav"}));
    EXPECT_EQ(names[count], nullptr);
    // The caller owns each name as well as the array.
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

} // namespace
