#include "base/runfiles.h"
#include "base/install_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs in an empty working directory with its own data home; the test executable sits in the
// build folder, beside the built newmodel.mc.
class RuntimeFiles : public ::testing::Test {
  protected:
    fs::path dir, previous;

    void SetUp() override {
        char pattern[] = "/tmp/runfiles_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "work");
        previous = fs::current_path();
        fs::current_path(dir / "work");
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    static void touch(const fs::path &path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
};

TEST_F(RuntimeFiles, CandidatesComeInTheDocumentedOrder) {
    fs::path exe_dir = fs::read_symlink("/proc/self/exe").parent_path();
    std::vector<std::string> expected = {
        "newmodel.mc",
        (dir / "data/hexwrite/newmodel.mc").string(),
        (exe_dir / "newmodel.mc").string(),
        (exe_dir.parent_path() / "share/hexwrite/newmodel.mc").string(),
        std::string(HEXWRITE_INSTALLED_DATA_DIR) + "/newmodel.mc",
    };
    EXPECT_EQ(runtime_file_candidates("newmodel.mc"), expected);
    EXPECT_EQ(runtime_file_candidates("/abs/p.txt"), std::vector<std::string>{"/abs/p.txt"});

    // Without XDG_DATA_HOME (or with a relative one) the data home is under the home folder.
    for (const char *value : {(const char *)nullptr, "relative"}) {
        if (value)
            setenv("XDG_DATA_HOME", value, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(runtime_file_candidates("a.wav")[1],
                  (dir / "home/.local/share/hexwrite/a.wav").string());
    }
}

TEST_F(RuntimeFiles, TheFirstFolderThatHoldsTheFileWins) {
    // The build folder holds newmodel.mc beside this executable.
    fs::path exe_dir = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_TRUE(fs::exists(exe_dir / "newmodel.mc"));
    EXPECT_EQ(find_runtime_file("newmodel.mc"), (exe_dir / "newmodel.mc").string());

    touch(dir / "data/hexwrite/newmodel.mc");
    EXPECT_EQ(find_runtime_file("newmodel.mc"), (dir / "data/hexwrite/newmodel.mc").string());

    touch(dir / "work/newmodel.mc");
    EXPECT_EQ(find_runtime_file("newmodel.mc"), "newmodel.mc");

    // Found nowhere: the name itself, so that the reader's message names it.
    EXPECT_EQ(find_runtime_file("no-such-file.wav"), "no-such-file.wav");
}

} // namespace
