// The five programs run from a scratch directory with --help, --version and values given after
// '=', checking what each writes and the status it ends with.
#include "base/version.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Each entry serves twice, as the file name of the executable under HEX_BUILD_DIR and as the name
// expected in its output, so the two must stay the same.
const char *const programs[] = {"hex", "hexmodel", "hexplot", "hexsim", "hex-grains"};

class Cli : public ::testing::Test {
  protected:
    // Each test gets its own directory, so files one test makes, such as m.mc, are not there for
    // another.
    std::string dir;
    // The results of the latest run() only; a test that runs several programs must check them
    // before the next call.
    int status = -1;
    std::string out, err;

    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/cli_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Set only once the directory exists: if mkdtemp fails, dir stays empty and TearDown names
        // no directory to remove.
        dir = pattern;
        std::ofstream(dir + "/phrases.txt") << "a\n";
        // Two words counted 5 and 2, which is where the "7 words read, 2 distinct words" expected
        // of hexmodel comes from. The temporary stream closes at the end of the statement, so the
        // data is on disk before a program starts.
        std::ofstream(dir + "/list.tsv") << "the\t5\ncat\t2\n";
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // A file that cannot be opened gives "", the same as an empty one, so a missing output shows
    // up as a failed comparison in the test.
    std::string text(const std::string &path) {
        std::stringstream content;
        content << std::ifstream(path).rdbuf();
        return content.str();
    }

    // The shell splits the arguments, so one string can hold several. The cd comes first: relative
    // names in the arguments, and the files out and err, then all lie in the scratch directory.
    void run(const std::string &program, const std::string &arguments) {
        std::string command =
            "cd '" + dir + "' && " HEX_BUILD_DIR "/" + program + " " + arguments + " >out 2>err";
        int raw = std::system(command.c_str());
        // system() returns a wait status, not an exit code. The -1 stands for a shell that did not
        // exit normally, and matches no status the tests expect.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        out = text(dir + "/out");
        err = text(dir + "/err");
    }
};

TEST_F(Cli, HelpIsTheFullUsageOnStandardOutput) {
    for (const char *program : programs) {
        run(program, "--help");
        EXPECT_EQ(status, 0) << program;
        EXPECT_EQ(err, "") << program;
        // The usage's first line names the program; every usage lists --version.
        EXPECT_NE(out.find(std::string("sage: ") + program + " "), std::string::npos)
            << program << ": " << out;
        EXPECT_NE(out.find("--version"), std::string::npos) << program << ": " << out;
    }
}

TEST_F(Cli, VersionIsOneLineOfNameAndVersion) {
    for (const char *program : programs) {
        run(program, "--version");
        EXPECT_EQ(status, 0) << program;
        // The whole output is compared, so an extra line or a missing newline fails too.
        EXPECT_EQ(out, std::string(program) + " " HEXWRITE_VERSION "\n");
        EXPECT_EQ(err, "") << program;
    }
}

TEST_F(Cli, ValuesAfterAnEqualsSignAreRead) {
    // The cases run in order in one directory: the second writes the m.mc that the third names.
    // The frames expected of hex-grains are 0.1 s * 22050 Hz = 2205.
    struct {
        const char *program, *arguments;
        int status;
        const char *out; // found in standard output
    } cases[] = {
        // hex opens a window for a run, so the value is seen through its check and --version.
        {"hex", "--speed=0.5 --log=s.csv --version", 0, "hex " HEXWRITE_VERSION},
        {"hexmodel", "--skip=0 --output=m.mc --frequencies=list.tsv", 0,
         "hexmodel: m.mc: 7 words read, 2 distinct words"},
        {"hexmodel", "--merge=m.mc m.mc --output=sum.mc --version", 0, "hexmodel "},
        {"hexsim", "--seed=3 --noise=0.5 --max-seconds=5 phrases.txt", 0,
         "pull off, 200 samples, noise 0.5 px, gain 1.5, track 1, seed 3"},
        {"hex-grains", "--click-prob=0 --seconds=0.1 --output=g.wav --seed=2", 0,
         "g.wav: 2205 frames (0.100 s) at 22050 Hz, click probability 0"},
    };
    for (const auto &c : cases) {
        run(c.program, c.arguments);
        EXPECT_EQ(status, c.status) << c.program << " " << c.arguments << ": " << err;
        EXPECT_NE(out.find(c.out), std::string::npos)
            << c.program << " " << c.arguments << ": " << out;
    }

    // hexplot writes only the picture, so it is looked for where --output= says.
    std::ofstream(dir + "/s.csv")
        << "kind,time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,"
           "click_prob,symbol,phrase,target,transcribed,seconds,wpm,error_rate,"
           "crossings_per_character,backspaces\n"
           "tick,0,1,400,300,0,0,1,0,0,0.5000,,,,,,,,,\n";
    run("hexplot", "--output=plot.svg s.csv");
    EXPECT_EQ(status, 0) << err;
    // The closing tag is the end of an SVG document, so finding it shows that the picture was
    // written through and not cut off.
    EXPECT_NE(text(dir + "/plot.svg").find("</svg>"), std::string::npos);
}

TEST_F(Cli, BadCommandLinesEndWithStatusTwoAReasonAndTheUsage) {
    // The reasons concern the arguments alone. Files such as m.mc, a.csv and s.csv do not exist in
    // this test's directory, so a program that opened its input first would give another message.
    struct {
        const char *program, *arguments;
        const char *reason; // the first line of standard error
    } cases[] = {
        {"hex", "--speed=9", "hex: --speed takes a number from 0.25 to 4, not '9'"},
        {"hex", "--sound=yes", "hex: --sound takes no value"},
        {"hex", "extra", "hex: unexpected argument 'extra'"},
        {"hexmodel", "--skip=-1 list.tsv",
         "hexmodel: expected a whole number from 0 to 2147483647 for --skip"},
        {"hexmodel", "--merge=m.mc", "hexmodel: --merge needs two model files"},
        {"hexmodel", "-f", "hexmodel: missing value for -f"},
        {"hexplot", "--output", "hexplot: --output needs a value"},
        {"hexplot", "-x s.csv", "hexplot: unknown option -x"},
        {"hexplot", "a.csv b.csv", "hexplot: one session log only"},
        {"hexplot", "", "hexplot: no session log given"},
        {"hexsim", "--gain=0 phrases.txt", "hexsim: bad value for --gain: 0"},
        {"hexsim", "--no-pull=1 phrases.txt", "hexsim: --no-pull takes no value"},
        {"hexsim", "phrases.txt phrases.txt", "hexsim: one phrase file only"},
        {"hex-grains", "--click-prob=2 --seconds=1 -o g.wav",
         "hex-grains: the click probability must lie in 0..1: 2"},
        {"hex-grains", "--click-prob=0 --seconds=1 -o g.wav more",
         "hex-grains: unexpected argument more"},
    };
    for (const auto &c : cases) {
        run(c.program, c.arguments);
        EXPECT_EQ(status, 2) << c.program << " " << c.arguments;
        EXPECT_EQ(out, "") << c.program << " " << c.arguments;
        // Without a newline find() gives npos and substr() takes the whole text, so a one-line
        // message is still compared.
        EXPECT_EQ(err.substr(0, err.find('\n')), c.reason) << c.program << " " << c.arguments;
        // The first letter is left out so that "Usage: " and "usage: " both match; the space after
        // the name keeps "hex" from matching "hexmodel".
        EXPECT_NE(err.find(std::string("sage: ") + c.program + " "), std::string::npos)
            << c.program << " " << c.arguments << ": " << err;
    }
}

} // namespace
