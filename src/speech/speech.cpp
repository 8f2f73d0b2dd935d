#include "speech/speech.h"

#include <alsa/asoundlib.h>
#include <espeak-ng/speak_lib.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The synthesiser hands its samples to a callback with the user data of the utterance.
typedef void sample_sink(void *context, const short *samples, int count);
struct utterance {
    sample_sink *sink;
    void *context;
};

int synth_callback(short *samples, int count, espeak_EVENT *events) {
    const utterance *to = static_cast<const utterance *>(events->user_data);
    if (to && samples && count > 0)
        to->sink(to->context, samples, count);
    return 0; // go on
}

// The synthesiser in its synchronous mode: espeak_Synth returns once the samples are out.
int sample_rate = 0;

bool start_synthesiser(const speech_settings &settings, std::string *why) {
    if (sample_rate <= 0) {
        sample_rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (sample_rate <= 0) {
            *why = "the speech synthesiser could not start (its data is missing)";
            return false;
        }
        espeak_SetSynthCallback(synth_callback);
    }
    if (espeak_SetVoiceByName(settings.voice.c_str()) != EE_OK) {
        *why = "the speech synthesiser has no voice '" + settings.voice + "'";
        return false;
    }
    espeak_SetParameter(espeakRATE, settings.rate, 0);
    return true;
}

void synthesise(const std::string &text, sample_sink *sink, void *context) {
    utterance to = {sink, context};
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr,
                 &to);
}

// ---- The sound device and the thread that speaks ------------------------------------------

void drop_message(const char *, int, const char *, int, const char *, ...) {}

// The thread is detached: the end of the program never waits for an utterance under way. The
// speaker lives until the process ends, never destroyed under a thread that may still wait on it.
struct speaker {
    snd_pcm_t *pcm = nullptr;
    std::mutex lock;
    std::condition_variable wake, ended;
    std::deque<std::string> queue;
    bool stopping = false;
    bool running = false;
};
speaker &voice = *new speaker;

void play(void *context, const short *samples, int count) {
    snd_pcm_t *pcm = static_cast<snd_pcm_t *>(context);
    while (count > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, (snd_pcm_uframes_t)count);
        if (written < 0 && snd_pcm_recover(pcm, (int)written, 1) < 0)
            return; // the device went away: this utterance is lost
        if (written > 0) {
            samples += written;
            count -= (int)written;
        }
    }
}

void speak_queued(snd_pcm_t *pcm) {
    for (;;) {
        std::string text;
        {
            std::unique_lock<std::mutex> held(voice.lock);
            voice.wake.wait(held, [] { return voice.stopping || !voice.queue.empty(); });
            if (voice.stopping)
                break;
            text = std::move(voice.queue.front());
            voice.queue.pop_front();
        }
        synthesise(text, play, pcm);
    }
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
    std::lock_guard<std::mutex> held(voice.lock);
    voice.running = false;
    voice.ended.notify_all();
}

} // namespace

bool speech_start(const speech_settings &settings, std::string *why) {
    if (voice.pcm)
        return true;
    if (!start_synthesiser(settings, why))
        return false;
    snd_lib_error_set_handler(drop_message); // the library's own lines say nothing we don't
    snd_pcm_t *pcm = nullptr;
    // A tenth of a second of latency: a word starts soon after it is written.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           (unsigned)sample_rate, 1, 100000) < 0) {
        if (pcm)
            snd_pcm_close(pcm);
        *why = "no usable sound device";
        return false;
    }
    voice.pcm = pcm;
    voice.stopping = false;
    voice.running = true;
    std::thread(speak_queued, pcm).detach();
    return true;
}

void speech_say(const char *text) {
    if (!voice.pcm || !text || !*text)
        return;
    {
        std::lock_guard<std::mutex> held(voice.lock);
        voice.queue.emplace_back(text);
    }
    voice.wake.notify_one();
}

void speech_stop(void) {
    if (!voice.pcm)
        return;
    std::unique_lock<std::mutex> held(voice.lock);
    voice.stopping = true;
    voice.queue.clear();
    voice.wake.notify_one();
    // A long utterance is not waited for beyond a moment: the thread closes the device itself.
    voice.ended.wait_for(held, std::chrono::milliseconds(500), [] { return !voice.running; });
    voice.pcm = nullptr;
}

// ---- Into a file ----------------------------------------------------------------------------------

static void collect(void *context, const short *samples, int count) {
    auto *all = static_cast<std::vector<short> *>(context);
    all->insert(all->end(), samples, samples + count);
}

static void put_le(std::vector<unsigned char> *out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out->push_back((unsigned char)(value >> (8 * i)));
}

bool speech_to_wav(const speech_settings &settings, const char *text, const char *path,
                   std::string *why) {
    if (voice.pcm) {
        *why = "speech is under way";
        return false;
    }
    if (!start_synthesiser(settings, why))
        return false;
    std::vector<short> samples;
    synthesise(text, collect, &samples);
    const uint32_t data_bytes = (uint32_t)(samples.size() * sizeof(short));
    std::vector<unsigned char> head;
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    put_le(&head, 36 + data_bytes, 4);
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(&head, 16, 4);
    put_le(&head, 1, 2); // PCM
    put_le(&head, 1, 2); // mono
    put_le(&head, (uint32_t)sample_rate, 4);
    put_le(&head, (uint32_t)sample_rate * 2, 4);
    put_le(&head, 2, 2);
    put_le(&head, 16, 2);
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    put_le(&head, data_bytes, 4);
    FILE *file = std::fopen(path, "wb");
    if (!file) {
        *why = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
                   std::fwrite(samples.data(), sizeof(short), samples.size(), file) ==
                       samples.size();
    written = std::fclose(file) == 0 && written;
    if (!written)
        *why = std::string("cannot write ") + path;
    return written;
}
