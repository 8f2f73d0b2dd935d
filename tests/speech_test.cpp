// Speech: a word said into a WAV file through the synthesiser is sound, not silence; a voice
// that does not exist is refused; the program says each committed word once.
#include "interface/editor.h"
#include "interface/layout.h"
#include "program/speaking.h"
#include "speech/speech.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(Speech, AWordSaidIntoAFileIsSound) {
    std::string path = "/tmp/speech_test_" + std::to_string(getpid()) + ".wav";
    std::string why;
    speech_settings settings;
    ASSERT_TRUE(speech_to_wav(settings, "hello", path.c_str(), &why)) << why;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> wav((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    const uint32_t rate = wav[24] | wav[25] << 8 | wav[26] << 16 | (uint32_t)wav[27] << 24;
    const size_t samples = (wav.size() - 44) / 2;
    // A word takes a few tenths of a second and is loud somewhere in it.
    EXPECT_GT(samples, rate / 10);
    double energy = 0;
    for (size_t i = 0; i < samples; i++) {
        const int16_t v = (int16_t)(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
        energy += (double)v * v;
    }
    EXPECT_GT(std::sqrt(energy / (double)samples), 300.0);
}

TEST(Speech, AnUnknownVoiceIsRefused) {
    speech_settings settings;
    settings.voice = "no-such-voice";
    std::string why;
    EXPECT_FALSE(speech_to_wav(settings, "hello", "/tmp/never.wav", &why));
    EXPECT_EQ(why, "the speech synthesiser has no voice 'no-such-voice'");
}

std::vector<std::string> said;
void record(const char *text) {
    said.push_back(text);
}

// Each word is said once, when a space or a take commits it; a letter, a backspace or a space
// that commits nothing says nothing.
TEST(Speaking, EachCommittedWordIsSaidOnce) {
    reset_interface_state();
    speaking_use_voice(record, 1);
    struct {
        const char *symbol;
        const char *said; // "" for nothing
    } steps[] = {{"H", ""}, {"I", ""}, {"_", "hi"}, {"_", ""}, {"Y", ""},
                 {"O", ""}, {"<-", ""}, {"<-", ""}, {"[W]", ""}};
    for (auto s : steps) {
        said.clear();
        if (s.symbol[0] == '_')
            edit_space();
        else if (s.symbol[0] == '<')
            edit_backspace();
        else if (s.symbol[0] != '[')
            edit_add_string(s.symbol);
        tick_record tick{};
        tick.symbol = s.symbol;
        speak_what_was_written(&tick);
        EXPECT_EQ(said, *s.said ? std::vector<std::string>{s.said} : std::vector<std::string>{})
            << s.symbol;
    }
    // A take: the word and its space in one update.
    said.clear();
    edit_add_string("THERE");
    edit_space();
    tick_record take{};
    take.symbol = take_word_label;
    speak_what_was_written(&take);
    EXPECT_EQ(said, std::vector<std::string>{"there"});
    said.clear();
    speak_the_text();
    EXPECT_EQ(said, std::vector<std::string>{edit_written_text()});
    speaking_use_voice(nullptr, 0);
}

} // namespace
