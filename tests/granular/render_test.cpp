// The render command, run as a user runs it.
#include "wav_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class render_test : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = fs::temp_directory_path() / ("hex_grains_" + std::to_string(getpid()));
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory); }

    // Runs hex-grains with the arguments, from the folder given or from the test's own; returns
    // its exit status and keeps its standard error.
    int run(const std::string &arguments, const fs::path &from = fs::current_path()) {
        fs::path errors = directory / "stderr.txt";
        std::string command = "cd " + from.string() + " && " + std::string(HEX_BUILD_DIR) +
                              "/hex-grains " + arguments + " >" +
                              (directory / "stdout.txt").string() + " 2>" + errors.string();
        int status = std::system(command.c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        error_text = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    wav_sound render(double click_prob, double seconds) {
        std::string out = (directory / "out.wav").string();
        std::ostringstream arguments;
        // Each render replaces the one before.
        arguments << "--click-prob " << click_prob << " --seconds " << seconds << " --force -o "
                  << out;
        EXPECT_EQ(run(arguments.str()), 0) << error_text;
        wav_sound sound;
        std::string error;
        EXPECT_TRUE(wav_read(out.c_str(), &sound, &error)) << error;
        return sound;
    }

    fs::path directory;
    std::string error_text;
};

// Onsets: samples beyond 1/80 of full scale after at least 16 quiet ones. One click grain peaks
// near 1/17 of full scale and rings for less than 16 frames.
double onsets_per_second(const wav_sound &sound) {
    int onsets = 0, quiet = 16;
    for (uint16_t sample : sound.samples) {
        if (std::abs(sample - 0x8000) > 400) {
            onsets += quiet >= 16;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets * static_cast<double>(sound.rate) / sound.frames();
}

TEST_F(render_test, RejectsIncompleteOrUnsoundArgumentsWithUsage) {
    const char *bad[] = {
        "",
        "--seconds 1 -o x.wav",
        "--click-prob 0.5 -o x.wav",
        "--click-prob 0.5 --seconds 1",
        "--click-prob 1.5 --seconds 1 -o x.wav",
        "--click-prob abc --seconds 1 -o x.wav",
        "--click-prob 0.5 --seconds 0 -o x.wav",
        "--click-prob 0.5 --seconds 1 -o",
        "--click-prob 0.5 --seconds 1 -o x.wav --loud",
    };
    for (const char *arguments : bad) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_NE(error_text.find("usage: hex-grains"), std::string::npos) << arguments;
    }
    EXPECT_FALSE(fs::exists("x.wav"));
}

// Samples in the working directory, which hex-grains searches first: one that holds less than a
// whole frame was read, so it is too short for grains, not missing.
TEST_F(render_test, ASampleOfLessThanAFrameIsTooShortNotMissing) {
    const struct {
        const char *what;
        uint32_t data_bytes;
    } cases[] = {{"one byte of data", 1}, {"no data", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string wav =
            std::string("RIFF") + std::string(4, '\0') + "WAVEfmt " +
            std::string("\x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0", 20) + "data" +
            std::string(1, (char)c.data_bytes) + std::string(3, '\0') +
            std::string(c.data_bytes, '\x7f');
        std::ofstream(directory / "click.wav", std::ios::binary) << wav;
        EXPECT_EQ(run("--click-prob 1 --seconds 0.1 --force -o " + (directory / "g.wav").string(),
                      directory),
                  0)
            << error_text;
        EXPECT_NE(error_text.find("Sample click.wav is too short for grains (0 frames"),
                  std::string::npos)
            << error_text;
        EXPECT_EQ(error_text.find("missing"), std::string::npos) << error_text;
    }
}

TEST_F(render_test, ProbabilityZeroIsSilenceAndOneIsClicks) {
    wav_sound none = render(0.0, 1.5);
    EXPECT_EQ(none.rate, 22050);
    EXPECT_EQ(none.channels, 1);
    ASSERT_EQ(none.frames(), 33075);
    EXPECT_EQ(none.samples, std::vector<uint16_t>(33075, 0x8000));

    wav_sound all = render(1.0, 1.5);
    EXPECT_GT(onsets_per_second(all), 100.0);
}

TEST_F(render_test, ClickOnsetsPerSecondGrowWithTheProbability) {
    double sparse = onsets_per_second(render(0.1, 3.0));
    double middle = onsets_per_second(render(0.4, 3.0));
    double dense = onsets_per_second(render(1.0, 3.0));
    EXPECT_GT(sparse, 0.0);
    EXPECT_GT(middle, 1.5 * sparse);
    EXPECT_GT(dense, 1.5 * middle);
}

} // namespace
