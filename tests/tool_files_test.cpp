// The tools' files as a user meets them: inputs that are not regular files refused at once;
// outputs never written over an input, never replacing an existing file unasked, and never
// left cut by a full disk or a kill.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Must be an absolute path: the commands change directory before the shell looks the tool up. It
// also goes into the command lines unquoted, so it can hold no spaces or shell characters.
const std::string build_dir = HEX_BUILD_DIR;

// Single quotes keep spaces and dollar signs from the shell; the path itself must not contain a
// single quote.
std::string quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

// A file that cannot be opened reads as an empty string, so a comparison with known, non-empty
// content also fails when the file is gone.
std::string file_text(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before a tool is started on the file.
void write_file(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The tool's exit code, or -1 when the shell did not exit normally, together with all that the
// tool wrote to standard error.
struct run_result {
    int status;
    std::string err;
};

// Runs a command line in dir; its standard output is dropped.
run_result run_in(const fs::path &dir, const std::string &command) {
    // The error text is kept in the parent of dir, so that the directory a test inspects holds
    // only what the tool left there. The process id keeps test programs running side by side
    // apart.
    fs::path err = dir.parent_path() / ("stderr-" + std::to_string(getpid()));
    // The redirections bind to the last program of the line, so a command with a cd of its own in
    // front still has its tool's messages caught.
    std::string line = "cd " + quoted(dir) + " && " + command + " >/dev/null 2>" + quoted(err);
    int status = std::system(line.c_str());
    run_result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(err)};
    fs::remove(err);
    return result;
}

// Looks in dir itself and not below it: a search of the shared directory does not see the working
// directories of the tests inside it.
std::vector<std::string> temporaries_in(const fs::path &dir) {
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".partial-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// A frequency list, one word, a tab and a count from 1 to 100 per line. The fixed seed makes the
// same list on every run.
std::string random_words(int words, int letters, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    for (int w = 0; w < words; ++w) {
        for (int k = 0; k < letters; ++k)
            text += (char)('a' + random() % 26);
        text += "\t" + std::to_string(1 + random() % 100) + "\n";
    }
    return text;
}

// One row for every 10 ms, with a symbol on every 50th. Tick 1000 gives
// "tick,10000,161,1935,0,10,E": 1000 % 977 is 23, times 7 is 161, and 1000 % 613 is 387, times 5
// is 1935.
std::string session_log(int ticks) {
    std::string log = "kind,time_ms,mx,my,hex_column,hex_row,symbol\n";
    for (int k = 0; k < ticks; ++k)
        log += "tick," + std::to_string(10 * k) + "," + std::to_string(k % 977 * 7) + "," +
               std::to_string(k % 613 * 5) + "," + std::to_string(k % 40) + "," +
               std::to_string(k % 30) + "," + (k % 50 == 0 ? "E" : "") + "\n";
    return log;
}

// The inputs the cases read, made once per test program: small ones, ones whose outputs pass
// the 64 KiB of the full-disk case ("medium") and ones whose outputs take a while to write
// ("large", made when first asked for).
struct inputs {
    fs::path dir;
    inputs() {
        // A directory left by an earlier process with the same id is cleared before use.
        dir = fs::temp_directory_path() / ("tool_outputs_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string corpus;
        for (int line = 0; line < 20; ++line)
            corpus += "the cat sat on the mat with another cat\n";
        write_file(dir / "corpus.txt", corpus);
        fs::copy_file(build_dir + "/click.wav", dir / "click.wav");
        fs::copy_file(build_dir + "/silent.wav", dir / "silent.wav");
        write_file(dir / "other.tsv", "anna\t3\nthen\t2\n");
        run_in(dir, build_dir + "/hexmodel -f other.tsv -o other.mc");
    }
    ~inputs() { fs::remove_all(dir); }
    fs::path operator/(const char *name) const { return dir / name; }

    // The list, the model and the log of a size: "small", "medium" or "large".
    fs::path of_size(const std::string &size, const char *extension) {
        // The list stands for the whole set: while it is missing, the log, the list and the model
        // are all made, whichever of them was asked for.
        fs::path list = dir / (size + ".tsv");
        if (!fs::exists(list)) {
            write_file(dir / (size + ".csv"), session_log(size == "small"    ? 20
                                                          : size == "medium" ? 3000
                                                                             : 400000));
            write_file(list, size == "small"    ? "the\t50\ncat\t20\nthen\t5\n"
                             : size == "medium" ? random_words(2000, 7, 1)
                                                : random_words(120000, 9, 2));
            run_result built = run_in(dir, build_dir + "/hexmodel --skip 0 -f " + size +
                                               ".tsv -o " + size + ".mc");
            // A non-fatal check, because the fatal ones return without a value and this function
            // must return a path.
            EXPECT_EQ(built.status, 0) << built.err;
        }
        return dir / (size + extension);
    }
};

// Built at the first call and destroyed when the program exits normally, which deletes the
// directory with all the inputs.
inputs &shared_inputs() {
    static inputs made;
    return made;
}

// One tool run that writes out, with inputs of a size: "small", "medium" or "large".
struct tool {
    // Building the command line may itself create the inputs of that size, so this work is done
    // before the tool starts.
    const char *name;
    std::function<std::string(const std::string &size, const fs::path &out)> command;
};

// The commands keep a reference to the shared inputs, which are static and so outlive the returned
// list.
std::vector<tool> tools() {
    inputs &in = shared_inputs();
    return {
        {"hexmodel",
         [&in](const std::string &size, const fs::path &out) {
             return build_dir + "/hexmodel --skip 0 -f " + quoted(in.of_size(size, ".tsv")) +
                    " -o " + quoted(out);
         }},
        {"hexmodel --merge",
         [&in](const std::string &size, const fs::path &out) {
             return build_dir + "/hexmodel --merge " + quoted(in.of_size(size, ".mc")) + " " +
                    quoted(in / "other.mc") + " -o " + quoted(out);
         }},
        {"hex-grains",
         [](const std::string &size, const fs::path &out) {
             // This tool takes no list or log, so the length of the sound sets how much it writes.
             const char *seconds = size == "small" ? "0.1" : size == "medium" ? "5" : "1800";
             return build_dir + "/hex-grains --click-prob 0.5 --seconds " + seconds +
                    " --force -o " + quoted(out);
         }},
        {"hexplot",
         [&in](const std::string &size, const fs::path &out) {
             return build_dir + "/hexplot " + quoted(in.of_size(size, ".csv")) + " --force -o " +
                    quoted(out);
         }},
    };
}

// Each test works in a directory of its own, named after it. It lies inside the shared directory,
// hence on the same file system, without which hard links to the inputs could not be made.
class ToolFiles : public ::testing::Test {
  protected:
    fs::path work;
    void SetUp() override {
        work =
            shared_inputs().dir / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }
};

TEST_F(ToolFiles, AnOutputThatIsAnInputIsRefusedThroughLinksToo) {
    inputs &in = shared_inputs();
    // Called for its effect: the small list, log and model must exist before the cases name them.
    in.of_size("small", ".mc");
    struct {
        const char *tool;
        fs::path input;
        std::function<std::string(const fs::path &out)> command;
    } cases[] = {
        {"hexmodel corpus", in / "corpus.txt",
         [&](const fs::path &out) {
             return build_dir + "/hexmodel --skip 0 " + quoted(in / "corpus.txt") + " -o " +
                    quoted(out);
         }},
        {"hexmodel list", in / "small.tsv",
         [&](const fs::path &out) {
             return build_dir + "/hexmodel -f " + quoted(in / "small.tsv") + " -o " + quoted(out);
         }},
        {"hexmodel --merge, first model", in / "small.mc",
         [&](const fs::path &out) {
             return build_dir + "/hexmodel --merge " + quoted(in / "small.mc") + " " +
                    quoted(in / "other.mc") + " -o " + quoted(out);
         }},
        {"hexmodel --merge, second model", in / "other.mc",
         [&](const fs::path &out) {
             // With --force the refusal cannot come from the output merely existing; it has to
             // come from its being an input.
             return build_dir + "/hexmodel --merge " + quoted(in / "small.mc") + " " +
                    quoted(in / "other.mc") + " --force -o " + quoted(out);
         }},
        // hex-grains reads its samples from the working directory first.
        {"hex-grains sample", in / "click.wav",
         [&](const fs::path &out) {
             // This cd comes after the one run_in puts in front and so decides: the click.wav of
             // the shared directory is the sample read, the file that out also names.
             return "cd " + quoted(in.dir) + " && " + build_dir +
                    "/hex-grains --click-prob 0.5 --seconds 0.1 --force -o " + quoted(out);
         }},
        {"hexplot log", in / "small.csv",
         [&](const fs::path &out) {
             return build_dir + "/hexplot " + quoted(in / "small.csv") + " --force -o " +
                    quoted(out);
         }},
    };
    for (const auto &c : cases) {
        std::string before = file_text(c.input);
        fs::path symlink = work / "symlink", hard_link = work / "hard_link";
        // Creating a link fails where the name exists, so the previous case's links go first.
        // Removing a symbolic link leaves its target alone.
        fs::remove(symlink);
        fs::remove(hard_link);
        fs::create_symlink(c.input, symlink);
        fs::create_hard_link(c.input, hard_link);
        // Three names of one file. Resolving the path unmasks the symbolic link, but the hard link
        // is an equal name with a different path, known only by its device and inode numbers.
        for (const fs::path &out : {c.input, symlink, hard_link}) {
            SCOPED_TRACE(std::string(c.tool) + " -o " + out.string());
            run_result result = run_in(work, c.command(out));
            EXPECT_EQ(result.status, 2) << result.err;
            EXPECT_NE(result.err.find("nothing written"), std::string::npos) << result.err;
            EXPECT_EQ(file_text(c.input), before);
            // A new file renamed over the link would have left a regular file here.
            EXPECT_TRUE(fs::is_symlink(symlink));
            // A temporary could lie beside the link or beside its target, so both directories are
            // searched.
            EXPECT_EQ(temporaries_in(in.dir), std::vector<std::string>());
            EXPECT_EQ(temporaries_in(work), std::vector<std::string>());
        }
    }
}

TEST_F(ToolFiles, AnExistingOutputIsReplacedOnlyWhenAsked) {
    inputs &in = shared_inputs();
    in.of_size("small", ".mc");
    std::string merge =
        build_dir + "/hexmodel --merge " + quoted(in / "small.mc") + " " + quoted(in / "other.mc");
    // Relative output names land in the test's directory, because run_in changes to it first.
    std::string grains = build_dir + "/hex-grains --click-prob 0.5 --seconds 0.1 -o out.wav";
    std::string plot = build_dir + "/hexplot " + quoted(in / "small.csv");
    struct {
        const char *what;
        std::string command, output;
        int status; // 2: refused, the old file kept; 0: replaced
    } cases[] = {
        {"--merge without -o", merge, "newmodel.mc", 2},
        {"--merge without -o, --force", merge + " --force", "newmodel.mc", 0},
        {"--merge -o names the file", merge + " -o newmodel.mc", "newmodel.mc", 0},
        {"hex-grains", grains, "out.wav", 2},
        {"hex-grains --force", grains + " --force", "out.wav", 0},
        {"hexplot, default picture", plot, "session.svg", 2},
        {"hexplot -o", plot + " -o plot.svg", "plot.svg", 2},
        {"hexplot --force", plot + " -o plot.svg --force", "plot.svg", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since the case before may have replaced it with a tool's
        // output.
        write_file(work / c.output, "the user's own file\n");
        run_result result = run_in(work, c.command);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 2) {
            EXPECT_NE(result.err.find(c.output + " exists"), std::string::npos) << result.err;
            EXPECT_EQ(file_text(work / c.output), "the user's own file\n");
        } else {
            EXPECT_NE(file_text(work / c.output), "the user's own file\n");
        }
        EXPECT_EQ(temporaries_in(work), std::vector<std::string>());
    }
}

TEST_F(ToolFiles, AFullDiskLeavesTheOldFileWhole) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    fs::path disk = work / "disk";
    fs::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    // The old file takes 16 of the 64 KiB, so at most 48 KiB are left for a new one beside it and
    // a medium output runs out of space.
    std::string old_file(16 * 1024, 'x');
    // The checks in this loop are non-fatal on purpose: a fatal one would leave the test with the
    // file system still mounted.
    for (const tool &t : tools()) {
        SCOPED_TRACE(t.name);
        fs::path out = disk / "out";
        write_file(out, old_file);
        run_result result = run_in(work, t.command("medium", out));
        // Status 1 is a failure while working, unlike the 2 of a refused output.
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("cannot write " + out.string() + ": No space left on device"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(file_text(out), old_file);
        EXPECT_EQ(temporaries_in(disk), std::vector<std::string>());
    }
    // Has to come before TearDown, which cannot remove a directory that is still a mount point.
    EXPECT_EQ(umount(disk.c_str()), 0);
}

// Starts the command and kills it once its temporary has bytes in it: while it writes.
int kill_while_writing(const fs::path &dir, const std::string &command, std::string *what) {
    // Unlike run_in, the child stays in the test program's own directory, so the command must name
    // its output by an absolute path.
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // The inner exec replaces the shell by the tool, so the child's process id is the tool's
        // and the signal hits the tool rather than a shell waiting for it.
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), (char *)nullptr);
        // Reached only if the shell could not be started. A plain exit would run the child's copy
        // of the static destructors and delete the shared inputs under the parent.
        _exit(127);
    }
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < give_up) {
        for (const std::string &name : temporaries_in(dir)) {
            // The tool may rename its temporary between the listing and this call. The size then
            // comes back as the largest value, which is above 0, so the error has to be checked
            // too.
            std::error_code error;
            writing |= fs::file_size(dir / name, error) > 0 && !error;
        }
        if (!writing)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    *what = writing ? "killed while writing" : "never seen writing";
    // If the tool has already ended, the signal changes nothing: the child has not been waited
    // for, so its id is not reused and waitpid still reports its real exit, which the caller can
    // tell from a kill.
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(ToolFiles, AKillWhileWritingLeavesTheOldFileWholeAndTheNextRunCleansUp) {
    for (const tool &t : tools()) {
        SCOPED_TRACE(t.name);
        fs::path out = work / "out";
        std::string old_file = "the old output\n";
        write_file(out, old_file);
        std::string what;
        // The argument is evaluated before the call, so making the large inputs does not count
        // towards the 60 seconds.
        int status = kill_while_writing(work, t.command("large", out), &what);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << what << ", status " << status;
        EXPECT_EQ(what, "killed while writing");
        EXPECT_EQ(file_text(out), old_file);
        // SIGKILL cannot be caught, so the tool had no chance to tidy up and its one temporary
        // must still be there.
        std::vector<std::string> left = temporaries_in(work);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("out.partial-", 0), 0u) << left[0];

        // The same output name with small inputs: this run has to finish its own file and also
        // remove the temporary of the killed one.
        run_result next = run_in(work, t.command("small", out));
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_NE(file_text(out), old_file);
        EXPECT_EQ(temporaries_in(work), std::vector<std::string>());
    }
}

// A FIFO would block its reader for ever, a device feed it without end, a directory fail it
// late: each input of each tool is refused at once, with its name.
TEST_F(ToolFiles, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    inputs &in = shared_inputs();
    fs::path fifo = work / "fifo", directory = work / "directory";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(directory);
    std::string model = quoted(in.of_size("small", ".mc"));
    struct {
        const char *what;
        // The line is placed behind timeout, so it must begin with a program and not with a shell
        // command such as cd.
        std::function<std::string(const fs::path &input)> command;
        int status;
        std::string message; // after the input's name
    } cases[] = {
        {"hexmodel corpus",
         [](const fs::path &input) { return build_dir + "/hexmodel -o m.mc " + quoted(input); }, 1,
         "hexmodel: cannot read corpus: "},
        {"hexmodel list",
         [](const fs::path &input) { return build_dir + "/hexmodel -o m.mc -f " + quoted(input); },
         1, "hexmodel: cannot read frequency list: "},
        {"hexmodel --merge",
         [&](const fs::path &input) {
             // The first model is a good one, so the failure can come only from the second.
             return build_dir + "/hexmodel -o m.mc --merge " + model + " " + quoted(input);
         },
         1, "hexmodel: cannot read model: "},
        {"hexplot", [](const fs::path &input) { return build_dir + "/hexplot " + quoted(input); },
         1, "hexplot: cannot read '"},
        // A sample that is not a file is left out with a message, as a missing one is.
        {"hex-grains",
         [&](const fs::path &input) {
             // The link of the previous input is still there and would make the next one fail.
             fs::remove(work / "click.wav");
             fs::create_symlink(input, work / "click.wav");
             return build_dir + "/hex-grains --click-prob 1 --seconds 0.1 --force -o g.wav";
         },
         0, "hex-grains: click.wav is a "},
    };
    // Five commands with three inputs each, 15 runs. The FIFO has no writer, so merely opening it
    // for reading in the ordinary way would wait.
    for (const auto &c : cases)
        for (const fs::path &input : {fifo, directory, fs::path("/dev/zero")}) {
            SCOPED_TRACE(std::string(c.what) + " " + input.string());
            // A reader that blocks is stopped, and then fails with status 124.
            run_result result = run_in(work, "timeout 20 " + c.command(input));
            EXPECT_EQ(result.status, c.status) << result.err;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
            // The refusal must come without a partly written output left behind.
            EXPECT_EQ(temporaries_in(work), std::vector<std::string>());
        }
}

} // namespace
