/*
 * Checks how a text file of `key = value` lines is turned into long command-line options and
 * merged with the real command line. Some tests call settings_file_read with a small option table
 * and compare the resulting argument strings or the exact error text; others go through
 * parse_options_with_settings and look at the filled hex_options. Each test gets its own temporary
 * directory from the fixture, and one file there is rewritten for every case. Expected errors
 * begin with that file's path, so they are built at run time.
 */
#include "base/settings_file.h"
#include "program/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class SettingsFile : public ::testing::Test {
  protected:
    // Both are set in SetUp, because the directory name is known only once mkdtemp has filled it
    // in.
    std::string dir, path;

    // mkdtemp replaces the X's in place, so the pattern has to be a writable array rather than a
    // string literal. HOME is fixed so that the expected `~` expansions and default paths don't
    // depend on who runs the tests.
    void SetUp() override {
        char pattern[] = "/tmp/settings_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/hex.conf";
        setenv("HOME", "/home/writer", 1);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // The temporary stream truncates the old text and closes at the end of the statement, so the
    // new text is on disk before the reader opens the file.
    void write(const std::string &text) { std::ofstream(path) << text; }

    // Puts a program name in front, since option parsing starts at the second word. The words are
    // taken by value, so the insertion leaves the caller's list alone.
    bool parse(std::vector<const char *> words, hex_options *options, std::string *error) {
        words.insert(words.begin(), "hex");
        return parse_options_with_settings(path, (int)words.size(),
                                           const_cast<char **>(words.data()), options, error);
    }
};

// The argument kind decides how a value is read: `sound` takes none, so the file gives it yes or
// no, while the others pass their value on. The all-null entry ends the table.
const option table[] = {
    {"sound", no_argument, nullptr, 1},
    {"speed", required_argument, nullptr, 2},
    {"learn", required_argument, nullptr, 3},
    {nullptr, 0, nullptr, 0},
};

TEST_F(SettingsFile, LinesBecomeLongOptions) {
    struct {
        const char *text;
        // Expected arguments in file order. A switch turned off yields nothing, repeated keys are
        // all kept, only the first `=` splits the line, and `~` expands only at the start of a
        // value.
        std::vector<std::string> arguments;
    } cases[] = {
        {"speed = 0.8\n", {"--speed=0.8"}},
        {"  speed=2  \r\n", {"--speed=2"}},
        {"# a comment\n\n   \n\t# indented comment\nspeed = 1\n", {"--speed=1"}},
        {"learn = ~/notes/personal.mc\n", {"--learn=/home/writer/notes/personal.mc"}},
        {"learn = /data/~/x.mc\n", {"--learn=/data/~/x.mc"}},
        {"learn = a = b.mc\n", {"--learn=a = b.mc"}},
        {"sound = yes\n", {"--sound"}},
        {"sound = on\nsound = true\n", {"--sound", "--sound"}},
        {"sound = no\nsound = off\nsound = false\n", {}},
        {"speed = 1\nspeed = 2", {"--speed=1", "--speed=2"}}, // no final newline
        {"", {}},
    };
    for (auto &c : cases) {
        write(c.text);
        // Fresh for each case, so that no settings carry over from the one before.
        std::vector<setting> settings;
        std::string error;
        ASSERT_TRUE(settings_file_read(path, table, &settings, &error)) << c.text << error;
        std::vector<std::string> arguments;
        for (const setting &s : settings)
            arguments.push_back(s.argument);
        EXPECT_EQ(arguments, c.arguments) << c.text;
    }
}

TEST_F(SettingsFile, BadLinesAreNamedByTheirNumber) {
    struct {
        const char *text;
        const char *reason;
    } cases[] = {
        {"# speed\n\nspeed 2\n", ":3: expected 'key = value', not 'speed 2'"},
        {"colour = red\n", ":1: unknown setting 'colour'"},
        {"--speed = 2\n", ":1: unknown setting '--speed'"},
        {"= 2\n", ":1: unknown setting ''"},
        {"speed = 1\nspeed =\n", ":2: speed needs a value"},
        {"sound = maybe\n", ":1: sound takes yes or no, not 'maybe'"},
        {"sound\n", ":1: expected 'key = value', not 'sound'"},
    };
    for (auto &c : cases) {
        write(c.text);
        std::vector<setting> settings;
        std::string error;
        EXPECT_FALSE(settings_file_read(path, table, &settings, &error)) << c.text;
        EXPECT_EQ(error, path + c.reason);
    }
}

// A NUL byte would cut the value that the option reads; a line past the limit is refused as soon
// as it passes it. Either is named by its line.
TEST_F(SettingsFile, NulBytesAndOverlongLinesAreRefusedByTheirNumber) {
    // The prefix `learn = /` is 9 characters, so this line is exactly SETTINGS_LINE_MAX long and
    // still accepted; one more `p` is refused. The newline isn't counted, and comments are held to
    // the same limit.
    const std::string longest = "learn = /" + std::string(SETTINGS_LINE_MAX - 9, 'p');
    struct {
        // A std::string with explicit lengths below, as building one from a plain literal would
        // stop at the first NUL.
        std::string text;
        const char *reason; // nullptr: read
    } cases[] = {
        {std::string("speed = 0.5\0junk\n", 18), ":1: holds a NUL byte"},
        {std::string("sound = yes\n# a \0 in a comment\n", 32), ":2: holds a NUL byte"},
        {"sound = yes\n" + longest + "\n", nullptr},
        {"sound = yes\n" + longest + "p\n", ":2: longer than 4096 characters"},
        {"# " + std::string(1 << 20, '#'), ":1: longer than 4096 characters"},
    };
    for (auto &c : cases) {
        write(c.text);
        std::vector<setting> settings;
        std::string error;
        bool read = settings_file_read(path, table, &settings, &error);
        EXPECT_EQ(read, c.reason == nullptr) << error;
        if (c.reason) {
            EXPECT_EQ(error, path + c.reason);
        }
    }
}

// Whatever a line holds, a message shows at most a short excerpt of it, with control characters
// and other bytes written out.
TEST_F(SettingsFile, MessagesShowOnlyAnExcerptOfTheLine) {
    // Excerpts stop at 40 characters followed by `...`. With the key `colour` plus forty x's, the
    // 6 letters leave room for 34 x's, hence substr(6).
    const std::string forty(40, 'x');
    struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {forty + "yz\n", ":1: expected 'key = value', not '" + forty + "...'"},
        {"colour" + forty + " = red\n", ":1: unknown setting 'colour" + forty.substr(6) + "...'"},
        {"sound = \x1b[31mred\n", ":1: sound takes yes or no, not '\\x1b[31mred'"},
        {"sound = caf\xc3\xa9\n", ":1: sound takes yes or no, not 'caf\\xc3\\xa9'"},
    };
    for (auto &c : cases) {
        write(c.text);
        std::vector<setting> settings;
        std::string error;
        EXPECT_FALSE(settings_file_read(path, table, &settings, &error));
        EXPECT_EQ(error, path + c.reason);
    }
    // A value that the option refuses, quoted by the option's own reason.
    write("speed = " + std::string(4000, '9') + "\n");
    // At 4008 characters the line is under the length limit, so it gets as far as the option's own
    // range check, whose message must be shortened too.
    hex_options options;
    std::string error;
    EXPECT_FALSE(parse({}, &options, &error));
    EXPECT_EQ(error, path + ":1: --speed takes a number from 0.25 to 4, not '" +
                         std::string(40, '9') + "...'");
}

TEST_F(SettingsFile, AMissingFileHoldsNoSettingsAndADirectoryIsRefused) {
    std::vector<setting> settings;
    std::string error;
    // Having no file is normal and succeeds with an empty list; a path that exists but is a
    // directory is an error, reported without a line number.
    EXPECT_TRUE(settings_file_read(dir + "/none.conf", table, &settings, &error)) << error;
    EXPECT_TRUE(settings.empty());
    EXPECT_FALSE(settings_file_read(dir, table, &settings, &error));
    EXPECT_EQ(error, dir + " is a directory");
}

TEST_F(SettingsFile, PathFollowsXdgConfigHome) {
    setenv("XDG_CONFIG_HOME", "/etc/writer", 1);
    EXPECT_EQ(settings_file_path("hexwrite", "hex.conf"), "/etc/writer/hexwrite/hex.conf");
    // A relative value gives the same result as an unset variable: `.config` under HOME.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1); // ignored, as the base-directory rules ask
    EXPECT_EQ(settings_file_path("hexwrite", "hex.conf"), "/home/writer/.config/hexwrite/hex.conf");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings_file_path("hexwrite", "hex.conf"), "/home/writer/.config/hexwrite/hex.conf");
}

TEST_F(SettingsFile, TheCommandLineOverridesTheFile) {
    write("speed = 2\nsound = yes\nlearn = ~/me.mc\n");
    hex_options options;
    std::string error;
    ASSERT_TRUE(parse({"--speed", "1"}, &options, &error)) << error;
    EXPECT_EQ(options.speed, 1.0);
    EXPECT_TRUE(options.sound);
    EXPECT_EQ(options.learn_file, "/home/writer/me.mc");

    // A fresh object, so the 2.0 can only come from the file and shows that the 1.0 above was an
    // override.
    hex_options from_file;
    ASSERT_TRUE(parse({}, &from_file, &error)) << error;
    EXPECT_EQ(from_file.speed, 2.0);
}

TEST_F(SettingsFile, ABadValueIsNamedByItsLine) {
    write("sound = yes\n\nspeed = 9\n");
    hex_options options;
    std::string error;
    EXPECT_FALSE(parse({}, &options, &error));
    // The option's own message is kept whole, with the path and line put in front of it.
    EXPECT_EQ(error, path + ":3: --speed takes a number from 0.25 to 4, not '9'");

    write("version = yes\n");
    EXPECT_FALSE(parse({}, &options, &error));
    EXPECT_EQ(error, path + ":1: help and version are not settings");

    // The command line's own faults come first, and --help and --version never read the file.
    EXPECT_FALSE(parse({"--speed", "0"}, &options, &error));
    // The file still holds the refused `version = yes`, so a message without the path shows that
    // the command line was checked before it.
    EXPECT_EQ(error, "--speed takes a number from 0.25 to 4, not '0'");
    // That same bad file would make this parse fail if it were read.
    hex_options version;
    EXPECT_TRUE(parse({"--version"}, &version, &error)) << error;
    EXPECT_TRUE(version.version);
}

} // namespace
