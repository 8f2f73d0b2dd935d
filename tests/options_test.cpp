#include "core/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool parse(std::vector<const char *> words, hex_options *options, std::string *error) {
    words.insert(words.begin(), "hex");
    return parse_options((int)words.size(), const_cast<char **>(words.data()), options, error);
}

TEST(Options, DefaultsAndValues) {
    hex_options options;
    std::string error;
    ASSERT_TRUE(parse({}, &options, &error));
    EXPECT_FALSE(options.sound);
    EXPECT_EQ(options.speed, 1.0);
    EXPECT_TRUE(options.learn_file.empty());

    ASSERT_TRUE(parse({"--sound", "--speed", "0.25", "--learn", "me.mc", "--phrases", "p.txt",
                       "--log", "s.csv", "--force"},
                      &options, &error));
    EXPECT_TRUE(options.sound);
    EXPECT_EQ(options.speed, 0.25);
    EXPECT_EQ(options.learn_file, "me.mc");
    EXPECT_EQ(options.phrases_file, "p.txt");
    EXPECT_EQ(options.log_file, "s.csv");
    EXPECT_TRUE(options.force);
}

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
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
        {{"--colour"}, "unknown option '--colour'"},
    };
    for (auto &c : cases) {
        hex_options options;
        std::string error;
        EXPECT_FALSE(parse(c.words, &options, &error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

} // namespace
