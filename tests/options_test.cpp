/*
 * Feeds made-up command lines to parse_options and compares the filled hex_options, or the exact
 * text of the refusal, with what is expected. Some cases go one step further and look at the
 * session_settings that options_session_settings derives from the parsed options, including the
 * fields recorded in the log's header. The parser keeps getopt state between calls, so the many
 * parses in one process also check that one command line does not disturb the next. Only the
 * --keep-text case touches the file system and the environment, and it puts both back at its end.
 */
#include "interface/hex.h"
#include "program/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace {

// Takes the words by value because it puts a program name in front, where argv[0] stands and no
// option is looked for. The cast only gives the array the type that main's argv has.
bool parse(std::vector<const char *> words, hex_options *options, std::string *error) {
    words.insert(words.begin(), "hex");
    return parse_options((int)words.size(), const_cast<char **>(words.data()), options, error);
}

TEST(Options, DefaultsAndValues) {
    hex_options options;
    std::string error;
    // An empty command line must succeed and leave the defaults, with an empty file name standing
    // for an option not given.
    ASSERT_TRUE(parse({}, &options, &error));
    EXPECT_FALSE(options.sound);
    EXPECT_EQ(options.speed, 1.0);
    EXPECT_TRUE(options.learn_file.empty());
    EXPECT_TRUE(options.out_file.empty());

    ASSERT_TRUE(parse({"--sound", "--speed", "0.25", "--learn", "me.mc", "--phrases", "p.txt",
                       "--log", "s.csv", "--force", "--out", "note.txt"},
                      &options, &error));
    EXPECT_TRUE(options.sound);
    EXPECT_EQ(options.speed, 0.25);
    EXPECT_EQ(options.learn_file, "me.mc");
    EXPECT_EQ(options.phrases_file, "p.txt");
    EXPECT_EQ(options.log_file, "s.csv");
    EXPECT_TRUE(options.force);
    EXPECT_EQ(options.out_file, "note.txt");
}

TEST(Options, ValuesMayFollowAnEqualsSign) {
    hex_options options;
    std::string error;
    // The same options as in the separate form, now joined to their values; both spellings must
    // fill the same fields.
    ASSERT_TRUE(
        parse({"--speed=2", "--learn=me.mc", "--phrases=p.txt", "--log=a=b.csv"}, &options, &error))
        << error;
    EXPECT_EQ(options.speed, 2.0);
    EXPECT_EQ(options.learn_file, "me.mc");
    EXPECT_EQ(options.phrases_file, "p.txt");
    EXPECT_EQ(options.log_file, "a=b.csv"); // only the first '=' splits
    EXPECT_FALSE(options.version);
}

TEST(Options, StudySettingsReachTheSession) {
    hex_options options;
    std::string error;
    ASSERT_TRUE(parse({}, &options, &error));
    // Settings travel in two steps: the parse fills hex_options, then this call derives what a
    // study session needs from it.
    session_settings defaults = options_session_settings(&options);
    EXPECT_EQ(defaults.session_number, 1);
    EXPECT_FALSE(defaults.shuffle);
    // 0 can only mean that no count was given, since --count itself accepts nothing below 1.
    EXPECT_EQ(defaults.count, 0);
    // Only the file name is looked for, so the folder in front of it may differ from one setup to
    // another.
    EXPECT_NE(defaults.model_file.find("newmodel.mc"), std::string::npos);

    // 4294967295 is 2^32 - 1, the largest seed allowed, and would not survive a detour through a
    // signed 32-bit integer. "P 7" and "no pull" are single words here, as a shell passes quoted
    // text, so their spaces must be kept.
    ASSERT_TRUE(parse({"--phrases", "p.txt", "--log=s.csv", "--force", "--participant", "P 7",
                       "--condition=no pull", "--session", "12", "--shuffle", "4294967295",
                       "--count=5", "--speed", "2", "--learn", "me.mc"},
                      &options, &error))
        << error;
    session_settings s = options_session_settings(&options);
    EXPECT_EQ(s.phrases_file, "p.txt");
    EXPECT_EQ(s.log_file, "s.csv");
    EXPECT_TRUE(s.force);
    EXPECT_EQ(s.participant, "P 7");
    EXPECT_EQ(s.condition, "no pull");
    EXPECT_EQ(s.session_number, 12);
    // Whether to shuffle is held apart from the seed, because 0 is a seed that --shuffle accepts
    // and so cannot stand for no shuffling.
    EXPECT_TRUE(s.shuffle);
    EXPECT_EQ(s.shuffle_seed, 4294967295u);
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.speed, 2.0);
    EXPECT_EQ(s.learn_file, "me.mc");
}

TEST(Options, HelpAndVersionAreFlags) {
    struct {
        std::vector<const char *> words;
        bool help, version;
    } cases[] = {
        {{"--version"}, false, true},
        {{"--help"}, true, false},
        {{"-h"}, true, false},
        {{"--speed", "2", "--version"}, false, true},
    };
    for (auto &c : cases) {
        hex_options options;
        std::string error;
        // Asking for help or the version is a successful parse, so a caller has to look at the two
        // flags itself before going on.
        ASSERT_TRUE(parse(c.words, &options, &error)) << c.words[0] << ": " << error;
        EXPECT_EQ(options.help, c.help) << c.words[0];
        EXPECT_EQ(options.version, c.version) << c.words[0];
    }
}

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
    // The reasons are compared word for word, so changing a message in the parser means changing
    // it here. Rows with a bad number for --shuffle or --count also give --phrases, which leaves
    // the range as the only ground for refusal. "nan" has its own row because it compares false
    // with both limits and would slip through a test that only asks whether a value is too small
    // or too large. "--speed=" has a value, an empty one, and so gets a different reason from a
    // bare "--speed".
    struct {
        std::vector<const char *> words;
        const char *reason;
    } cases[] = {
        {{"--speed", "0.2"}, "--speed takes a number from 0.25 to 4, not '0.2'"},
        {{"--speed", "4.5"}, "--speed takes a number from 0.25 to 4, not '4.5'"},
        {{"--speed", "fast"}, "--speed takes a number from 0.25 to 4, not 'fast'"},
        {{"--speed", "nan"}, "--speed takes a number from 0.25 to 4, not 'nan'"},
        {{"--speed"}, "--speed needs a value"},
        {{"--log"}, "--log needs a value"},
        {{"--out"}, "--out needs a value"},
        {{"--colour"}, "unknown option '--colour'"},
        {{"--colour=red"}, "unknown option '--colour'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--speed="}, "--speed takes a number from 0.25 to 4, not ''"},
        {{"--speed=0.2"}, "--speed takes a number from 0.25 to 4, not '0.2'"},
        {{"--force=yes"}, "--force takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--sound", "stray"}, "unexpected argument 'stray'"},
        {{"--session", "0"}, "--session takes a whole number from 1 to 2147483647, not '0'"},
        {{"--session", "1.5"}, "--session takes a whole number from 1 to 2147483647, not '1.5'"},
        {{"--phrases", "p", "--shuffle", "-1"},
         "--shuffle takes a whole number from 0 to 4294967295, not '-1'"},
        {{"--phrases", "p", "--count", "0"},
         "--count takes a whole number from 1 to 2147483647, not '0'"},
        {{"--shuffle", "3"}, "--shuffle and --count choose among the phrases of --phrases FILE"},
        {{"--count", "3"}, "--shuffle and --count choose among the phrases of --phrases FILE"},
        {{"--participant", "a\nb"}, "--participant takes one line of printable text"},
        {{"--condition=\t"}, "--condition takes one line of printable text"},
        // A failed parse must not leave getopt midway into the next one's words.
        {{"--log", "s.csv", "--speed"}, "--speed needs a value"},
    };
    // The rows run one after another in the same process, so anything a refused command line
    // leaves behind in getopt would show up in the row after it.
    for (auto &c : cases) {
        hex_options options;
        std::string error;
        EXPECT_FALSE(parse(c.words, &options, &error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

} // namespace

namespace {

// The options for pointer-only use and the window: their values, and the refusals of values
// out of range or malformed.
TEST(Options, PointerOnlyAndWindowOptions) {
    // Read from a fresh struct without any parse, so these are the values the type itself starts
    // with.
    hex_options defaults;
    EXPECT_EQ(defaults.window_w, 800);
    EXPECT_EQ(defaults.window_h, 600);
    EXPECT_EQ(defaults.pull, 0.0);
    EXPECT_EQ(defaults.word_stage, 5);
    EXPECT_EQ(defaults.dead_zone, 30.0);
    EXPECT_EQ(defaults.text_size, TEXT_SIZE_AUTO);
    EXPECT_EQ(defaults.pull_law, PULL_LAW_PLAIN);
    EXPECT_EQ(defaults.backspace_prior, 0.05);
    EXPECT_FALSE(defaults.take_word);
    EXPECT_FALSE(defaults.draw_every_tick);
    EXPECT_EQ(defaults.frame_rate, 100);

    hex_options options;
    std::string error;
    // Joined and separate values are mixed with flags on purpose, so that a flag does not swallow
    // the word after it. A dead zone of 0 is the lowest value accepted and has to replace the
    // default of 30.
    ASSERT_TRUE(parse({"--type", "--rest-zone", "--quit-symbol", "--window", "1600x1200",
                       "--text-size=24", "--model", "m.mc", "--pull", "0.5", "--dead-zone=0",
                       "--pull-law", "conditioned", "--backspace-prior=0.1", "--word-stage=3",
                       "--draw-every-tick", "--frame-rate", "50"},
                      &options, &error))
        << error;
    EXPECT_TRUE(options.type && options.rest_zone && options.quit_symbol);
    EXPECT_TRUE(options.draw_every_tick);
    EXPECT_EQ(options.window_w, 1600);
    EXPECT_EQ(options.window_h, 1200);
    EXPECT_EQ(options.text_size, 24);
    EXPECT_EQ(options.model_file, "m.mc");
    EXPECT_EQ(options.pull, 0.5);
    EXPECT_EQ(options.dead_zone, 0.0);
    EXPECT_EQ(options.pull_law, PULL_LAW_CONDITIONED);
    // An exact comparison holds only if the text is turned into the same double as the literal
    // 0.1; a value that had passed through a float would differ.
    EXPECT_EQ(options.backspace_prior, 0.1);
    EXPECT_EQ(options.word_stage, 3);
    EXPECT_EQ(options.frame_rate, 50);

    // Many rows sit just outside a limit: a width of 99 where 100 is the least, a speech rate of
    // 79 against 80, a word stage of 6 against 5. Fractions such as 2.5 and 60.5 lie inside their
    // ranges and are refused because they are not whole, rather than being rounded. A text size of
    // 2 falls in the gap between 0, which has a meaning of its own, and 6, where real sizes begin.
    // The last row is refused for the pair, as both options name a place for the text.
    struct {
        std::vector<const char *> words;
        const char *error;
    } refused[] = {
        {{"--window", "1600"}, "--window takes WIDTHxHEIGHT, each 100 to 10000, not '1600'"},
        {{"--window", "1600x1200x3"},
         "--window takes WIDTHxHEIGHT, each 100 to 10000, not '1600x1200x3'"},
        {{"--window", "99x600"}, "--window takes WIDTHxHEIGHT, each 100 to 10000, not '99x600'"},
        {{"--window", "-800x600"},
         "--window takes WIDTHxHEIGHT, each 100 to 10000, not '-800x600'"},
        {{"--pull", "1.5"}, "--pull takes a number from 0 to 1, not '1.5'"},
        {{"--dead-zone", "-1"}, "--dead-zone takes a number from 0 to 300, not '-1'"},
        {{"--pull-law", "strong"}, "--pull-law takes plain or conditioned, not 'strong'"},
        {{"--backspace-prior", "0.6"}, "--backspace-prior takes a number from 0 to 0.5, not '0.6'"},
        {{"--take-word=1"}, "--take-word takes no value"},
        {{"--word-stage", "6"}, "--word-stage takes a whole number from 0 to 5, not '6'"},
        {{"--speech-rate", "79"}, "--speech-rate takes a whole number from 80 to 450, not '79'"},
        {{"--voice", "en;x"},
         "--voice takes a voice name of letters, digits, '-', '_' and '+', not 'en;x'"},
        {{"--voice="}, "--voice takes a voice name, not ''"},
        {{"--word-stage", "2.5"}, "--word-stage takes a whole number from 0 to 5, not '2.5'"},
        {{"--frame-rate", "0"}, "--frame-rate takes a whole number from 1 to 100, not '0'"},
        {{"--frame-rate", "60.5"}, "--frame-rate takes a whole number from 1 to 100, not '60.5'"},
        {{"--text-size", "12.5"},
         "--text-size takes auto, 0 (the built-in layout) or a whole number from 6 to 200, not "
         "'12.5'"},
        {{"--text-size", "2"},
         "--text-size takes auto, 0 (the built-in layout) or a whole number from 6 to 200, not "
         "'2'"},
        {{"--model"}, "--model needs a value"},
        {{"--fullscreen=1"}, "--fullscreen takes no value"},
        {{"--keep-text", "--out", "n.txt"},
         "--keep-text and --out both say where the text is kept: give one"},
    };
    for (auto &r : refused) {
        // New options and a new reason for each row, so that nothing from the previous refusal can
        // make this one pass.
        hex_options o;
        std::string why;
        EXPECT_FALSE(parse(r.words, &o, &why)) << r.words[0];
        EXPECT_EQ(why, r.error);
    }
}

// --keep-text: the text goes to notes.txt of the user's data folder, made when missing.
TEST(Options, KeepTextKeepsItInTheUsersDataFolder) {
    const std::string data = testing::TempDir() + "keep-text-data";
    // A folder left by an earlier run would hide whether options_keep_text really makes the
    // missing one.
    std::filesystem::remove_all(data);
    // On Linux this variable names the user's data folder; pointing it at a temporary place keeps
    // the test away from the real notes. It holds for the whole process, which is why it is unset
    // again at the end.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    hex_options o;
    std::string why;
    ASSERT_TRUE(parse({"--keep-text"}, &o, &why)) << why;
    // Runs after the parse and does the work on disk: it makes the folder and then sets out_file
    // to the path inside it.
    ASSERT_TRUE(options_keep_text(&o, &why)) << why;
    EXPECT_EQ(o.out_file, data + "/hexwrite/notes.txt");
    EXPECT_TRUE(std::filesystem::is_directory(data + "/hexwrite"));
    // A file where the folder should be: refused with the reason.
    std::filesystem::remove_all(data);
    // Only the outer folder is made here; the next line puts an empty plain file under the name
    // hexwrite, so no directory of that name can be created.
    std::filesystem::create_directories(data);
    std::fclose(std::fopen((data + "/hexwrite").c_str(), "w"));
    EXPECT_FALSE(options_keep_text(&o, &why));
    // rfind with position 0 matches only at the start, so this asks whether the message begins
    // with the given text. What follows the last colon is left open and only shown on failure.
    EXPECT_EQ(why.rfind("--keep-text: cannot make " + data + "/hexwrite: ", 0), 0u) << why;
    unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(data);
}

} // namespace

namespace {

// --gaze sets the eye tracker's values; any other option changes them wherever it stands, and
// --take-word asks for the word stage of five.
TEST(Options, TheGazePresetYieldsToTheOptionsAroundIt) {
    // The expected values use the preset's own constants, so tuning the preset does not break the
    // test. Speed 0.75 is given once after and once before --gaze, and wins both times. A word
    // stage of 0 must count as given even though it is zero, or the preset would overwrite it. In
    // the last row there is no preset: speed stays at 1.0, and --take-word, coming later, raises
    // the stage from 0 to 5.
    struct {
        std::vector<const char *> words;
        double speed;
        int word_stage;
        bool rest_zone;
    } cases[] = {
        {{"--gaze"}, GAZE_SPEED, GAZE_WORD_STAGE, GAZE_REST_ZONE},
        {{"--gaze", "--speed", "0.75"}, 0.75, GAZE_WORD_STAGE, GAZE_REST_ZONE},
        {{"--speed", "0.75", "--gaze"}, 0.75, GAZE_WORD_STAGE, GAZE_REST_ZONE},
        {{"--word-stage", "0", "--gaze"}, GAZE_SPEED, 0, GAZE_REST_ZONE},
        {{"--word-stage", "0", "--take-word"}, 1.0, 5, false},
    };
    for (auto &c : cases) {
        hex_options options;
        std::string error;
        ASSERT_TRUE(parse(c.words, &options, &error)) << error;
        EXPECT_EQ(options.speed, c.speed) << c.words[0];
        EXPECT_EQ(options.word_stage, c.word_stage) << c.words[0];
        EXPECT_EQ(options.rest_zone, c.rest_zone) << c.words[0];
    }
}

} // namespace

namespace {

TEST(Options, SpeechSettings) {
    hex_options options;
    std::string error;
    // The defaults are checked before the parse, on the untouched struct; the same object then
    // takes the new values.
    EXPECT_FALSE(options.speak);
    EXPECT_EQ(options.voice, "en");
    EXPECT_EQ(options.speech_rate, 175);
    ASSERT_TRUE(parse({"--speak", "--voice", "en-us", "--speech-rate=220"}, &options, &error))
        << error;
    EXPECT_TRUE(options.speak);
    EXPECT_EQ(options.voice, "en-us");
    EXPECT_EQ(options.speech_rate, 220);
}

// The letters as hex writes them: sentence case, auto-capitals and the double space's stop by
// default, each of earlier versions' ways back by its option, and all in the log's header.
TEST(Options, TheLettersCaseAndTheDoubleSpace) {
    // The header is to show what is in effect, not just what was typed: --capitals also turns
    // auto_capitals to "no", although that option was not named. The double space is independent
    // of both and changes only by its own option.
    const struct {
        std::vector<const char *> words;
        const char *text_case, *auto_capitals, *double_space;
    } cases[] = {
        {{}, "sentence", "yes", "yes"},
        {{"--capitals"}, "capitals", "no", "yes"},
        {{"--no-auto-capitals"}, "sentence", "no", "yes"},
        {{"--no-double-space"}, "sentence", "yes", "no"},
    };
    for (const auto &c : cases) {
        hex_options options;
        std::string error;
        ASSERT_TRUE(parse(c.words, &options, &error)) << error;
        // Collecting the fields by key makes the check independent of their order. A key that is
        // absent reads as an empty string, which matches none of the expected values and so fails.
        std::map<std::string, std::string> header;
        for (const header_field &field : options_session_settings(&options).recorded)
            header[field.key] = field.value;
        // The first case has no words at all, so taking words[0] there would read past the end of
        // an empty vector.
        const std::string name = c.words.empty() ? "defaults" : c.words[0];
        EXPECT_EQ(header["text_case"], c.text_case) << name;
        EXPECT_EQ(header["auto_capitals"], c.auto_capitals) << name;
        EXPECT_EQ(header["double_space"], c.double_space) << name;
    }
    hex_options options;
    std::string error;
    // A flag refuses even a value that would agree with it, so "yes" is no more welcome than "no".
    EXPECT_FALSE(parse({"--capitals=yes"}, &options, &error));
    EXPECT_EQ(error, "--capitals takes no value");
}

} // namespace
