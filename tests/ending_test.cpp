// How the program ends: each case in a child process of its own, since the ending runs once and
// closes standard output.
#include "interface/editor.h"
#include "program/ending.h"
#include "program/out_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process id keeps two test runs at once from sharing files. It is read in the parent, before
// any fork, so parent and child use the same paths.
std::filesystem::path scratch(const char *name) {
    return std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
}

std::string contents(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the child's standard output leads: a file that is read back, /dev/full, which opens
// normally but fails writes with "no space left", or no open descriptor 1 at all.
enum class output { file, full_device, closed };

struct ending_case {
    const char *name;
    end_cause cause;
    int signal;
    output out;
    // The expected exit status. A signal gives 128 plus its number, so SIGTERM (15) gives 143, but
    // text that cannot be printed gives 1 whatever the cause, even a signal.
    int status;
    std::string printed; // on standard output (a file)
    std::string told;    // a part of what standard error holds, "" for nothing
};

TEST(HexFinish, PrintsTheTextKeepsItAndGivesTheStatus) {
    const ending_case cases[] = {
        {"Escape", END_ESCAPE, 0, output::file, 0, "HELLO WORLD\n", ""},
        {"close button", END_CLOSE_BUTTON, 0, output::file, 0, "HELLO WORLD\n", ""},
        {"SIGTERM", END_SIGNAL, SIGTERM, output::file, 143, "HELLO WORLD\n", "signal 15"},
        {"SIGINT", END_SIGNAL, SIGINT, output::file, 130, "HELLO WORLD\n", "signal 2"},
        {"SIGHUP", END_SIGNAL, SIGHUP, output::file, 129, "HELLO WORLD\n", "signal 1"},
        {"display lost", END_DISPLAY_LOST, 0, output::file, 1, "HELLO WORLD\n", "display was lost"},
        {"full disk", END_ESCAPE, 0, output::full_device, 1, "", "could not be printed"},
        {"closed standard output", END_ESCAPE, 0, output::closed, 1, "",
         "standard output is closed"},
        {"signal and full disk", END_SIGNAL, SIGTERM, output::full_device, 1, "",
         "could not be printed"},
    };
    const std::filesystem::path printed = scratch("printed.txt"), told = scratch("told.txt"),
                                kept = scratch("kept.txt");
    for (const ending_case &c : cases) {
        // Written afresh for each case; the temporary stream closes at the end of the statement,
        // so the line is on disk before the child opens the file.
        std::ofstream(kept) << "earlier\n";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Opened while descriptor 1 is still taken, so in the closed case this file cannot
            // land on it.
            const int err = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
            if (c.out == output::closed) {
                close(STDOUT_FILENO);
            } else {
                const int out = open(c.out == output::file ? printed.c_str() : "/dev/full",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(out, STDOUT_FILENO);
                close(out);
            }
            // Comes before the kept file is opened: open hands out the lowest free descriptor,
            // which in the closed case would be 1.
            ending_guard_standard_streams();
            std::string error;
            if (!out_file_open(kept.c_str(), &error))
                _exit(99);
            // " HELLO" and the word "WORLD": a backspace stepped back into it.
            edit_init();
            edit_add_string("HELLO");
            edit_space();
            edit_add_string("WORLD");
            edit_space();
            edit_backspace();
            out_file_keep(edit_written_text());
            end_request why;
            why.cause = c.cause;
            why.signal = c.signal;
            const int status = hex_finish(why);
            // _exit flushes no stdio buffers, so the printed text has to be out by the time
            // hex_finish returns. 98 and 99 are statuses no case expects, so they show up as
            // failures.
            _exit(hex_finish(why) == status ? status : 98); // once: the same again
        }
        int status = 0;
        // Waiting for the child's end also means its files are complete before they are read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;
        // In the other two cases the child never opens this file, which may still hold an earlier
        // case's text.
        if (c.out == output::file) {
            EXPECT_EQ(contents(printed), c.printed) << c.name;
        }
        // Checked in every case: the text is added after the earlier line even when printing
        // fails.
        EXPECT_EQ(contents(kept), "earlier\nHELLO WORLD\n") << c.name;
        const std::string message = contents(told);
        // Silence is checked exactly, a message only for the part the case names.
        if (c.told.empty()) {
            EXPECT_EQ(message, "") << c.name;
        } else {
            EXPECT_NE(message.find(c.told), std::string::npos) << c.name << ": " << message;
        }
    }
    for (const auto &path : {printed, told, kept})
        std::filesystem::remove(path);
}

} // namespace
