#include "program/out_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::filesystem::path scratch(const char *name) {
    return std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
}

std::string contents(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Texts as the updates hand them over ("|" for a finished line of the copy task), and what the
// file holds after each, and after closing.
TEST(OutFile, HoldsTheEarlierContentThenTheSessionsText) {
    const struct {
        const char *name;
        std::string before; // the file's content before the session; "-" for no file
        std::vector<std::string> texts;
        std::vector<std::string> after_each;
        std::string closed;
    } cases[] = {
        {"new file", "-", {"H", "HE", "HE", "HEL"}, {"H", "HE", "HE", "HEL"}, "HEL\n"},
        {"after a line", "old\n", {"A", "AB"}, {"old\nA", "old\nAB"}, "old\nAB\n"},
        {"after an unfinished line", "old", {"A"}, {"old\nA"}, "old\nA\n"},
        {"backspace and step back",
         "x\n",
         {"HELLO WORLD", "HELLO WORL", "HELLO", "HELLO W"},
         {"x\nHELLO WORLD", "x\nHELLO WORL", "x\nHELLO", "x\nHELLO W"},
         "x\nHELLO W\n"},
        {"everything taken back", "x\n", {"A", ""}, {"x\nA", "x\n"}, "x\n"},
        {"nothing written", "keep", {}, {}, "keep"},
        {"phrases one a line",
         "",
         {"E", "|", "", "O", "|"},
         {"E", "E\n", "E\n", "E\nO", "E\nO\n"},
         "E\nO\n"},
    };
    const std::filesystem::path path = scratch("out.txt");
    for (const auto &c : cases) {
        std::filesystem::remove(path);
        if (c.before != "-")
            std::ofstream(path, std::ios::binary) << c.before;
        std::string error;
        ASSERT_TRUE(out_file_open(path.c_str(), &error)) << c.name << ": " << error;
        EXPECT_TRUE(out_file_active());
        for (size_t i = 0; i < c.texts.size(); i++) {
            if (c.texts[i] == "|")
                out_file_next_line();
            else
                out_file_keep(c.texts[i]);
            out_file_wait();
            EXPECT_EQ(contents(path), c.after_each[i]) << c.name << ", update " << i;
        }
        EXPECT_TRUE(out_file_close()) << c.name;
        EXPECT_FALSE(out_file_active());
        EXPECT_EQ(contents(path), c.closed) << c.name;
    }
    std::filesystem::remove(path);
}

TEST(OutFile, RefusesWhatIsNoRegularFileAndASecondSession) {
    std::string error;
    const std::filesystem::path fifo = scratch("out.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(out_file_open(fifo.c_str(), &error)); // at once, with no reader
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    std::filesystem::remove(fifo);

    EXPECT_FALSE(out_file_open(std::filesystem::temp_directory_path().c_str(), &error));
    EXPECT_FALSE(out_file_open("/no/such/folder/out.txt", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    // Another session holds the file.
    const std::filesystem::path path = scratch("locked.txt");
    std::ofstream(path) << "theirs\n";
    const int other = open(path.c_str(), O_RDWR);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    EXPECT_FALSE(out_file_open(path.c_str(), &error));
    EXPECT_NE(error.find("another session"), std::string::npos) << error;
    close(other);
    EXPECT_EQ(contents(path), "theirs\n");
    std::filesystem::remove(path);
}

// A file that cannot grow (here: the file size limit; a full disk in the end-to-end test): the
// first failure is told at once, later ones are still tried, and closing reports it.
TEST(OutFile, AFailedWriteIsToldAndReported) {
    const std::filesystem::path path = scratch("limited.txt");
    // Longer than the message, which goes to a file under the same limit while captured.
    const std::string earlier = std::string(299, '.') + "\n";
    std::ofstream(path) << earlier;
    std::string error;
    ASSERT_TRUE(out_file_open(path.c_str(), &error)) << error;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    limit.rlim_cur = earlier.size() + 3;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStderr();
    out_file_keep("AB");
    out_file_wait();
    out_file_keep("ABCDEF"); // past the limit
    out_file_wait();
    out_file_keep("ABCDEFG");
    out_file_wait();
    const std::string told = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(contents(path).substr(0, 302), earlier + "AB"); // the earlier content whole
    EXPECT_NE(told.find("could not be kept"), std::string::npos) << told;
    EXPECT_EQ(told.find('\n'), told.size() - 1) << "told once: " << told;
    out_file_keep("AB"); // fits again: written
    out_file_wait();
    EXPECT_EQ(contents(path), earlier + "AB");
    EXPECT_FALSE(out_file_close());
    std::signal(SIGXFSZ, SIG_DFL);
    std::filesystem::remove(path);
}

// A program that ends without closing the file (a start-up failure after it was opened) ends
// with its own status, the writing thread left as it is.
TEST(OutFile, AnEndWithoutClosingKeepsItsStatus) {
    const std::filesystem::path path = scratch("unclosed.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        if (!out_file_open(path.c_str(), &error))
            _exit(99);
        out_file_keep("AB");
        std::exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    std::filesystem::remove(path);
}

} // namespace
