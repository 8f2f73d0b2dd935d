#include "program/live_settings.h"

#include "base/settings_file.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/texts.h"
#include "motion/dynamics.h"
#include "platform/sys_text.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The speed's steps: each about 1.4 times the one before, so that two make a doubling.
constexpr double speed_steps[] = {0.25, 0.35, 0.5, 0.7, 1.0, 1.4, 2.0, 2.8, 4.0};
constexpr double dead_zone_step = 10.0, dead_zone_max = 300.0; // pixels of the 800 x 600 layout
constexpr int text_size_min = 6, text_size_max = 200;
constexpr double text_size_factor = 1.25;
constexpr int word_stage_full = WORD_STAGE_MAX;

std::string kept_in;       // the settings file, or "" for none
double pull_when_on = 1.0; // the strength the pull comes back with
int word_stage_when_on = word_stage_full;
std::string change; // the latest change for the log, "key=value"
bool change_taken = true;
std::string reading;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

double next_speed(double speed, int step) {
    if (step > 0) {
        for (double s : speed_steps)
            if (s > speed + 1e-9)
                return s;
        return speed_steps[std::size(speed_steps) - 1];
    }
    for (size_t i = std::size(speed_steps); i-- > 0;)
        if (speed_steps[i] < speed - 1e-9)
            return speed_steps[i];
    return speed_steps[0];
}

// To the next multiple of the step in the direction asked.
double next_dead_zone(double pixels, int step) {
    const double steps = pixels / dead_zone_step;
    const double to = step > 0 ? std::floor(steps + 1e-9) + 1 : std::ceil(steps - 1e-9) - 1;
    return std::clamp(to * dead_zone_step, 0.0, dead_zone_max);
}

// A quarter larger or smaller, at least two pixels; the built-in layout (0) starts from the
// size that suits the window.
int next_text_size(int size, int step) {
    if (size <= 0)
        size = text_size_for_window();
    const int to = step > 0 ? std::max(size + 2, (int)std::lround(size * text_size_factor))
                            : std::min(size - 2, (int)std::lround(size / text_size_factor));
    return std::clamp(to, text_size_min, text_size_max);
}

double dead_zone_pixels(void) {
    return d_zone * 10.0; // the dynamics count in tens of pixels
}

// The option's key in the settings file, the log header's key, and the value both write.
struct kept_value {
    const char *file_key, *log_key;
    std::string value;
};

kept_value value_of(int setting) {
    switch (setting) {
    case SETTING_SPEED:
        return {"speed", "speed", number(pointer_gain)};
    case SETTING_DEAD_ZONE:
        return {"dead-zone", "dead_zone", number(dead_zone_pixels())};
    case SETTING_TEXT_SIZE:
        return {"text-size", "text_size", std::to_string(text_size)};
    case SETTING_PULL:
        return {"pull", "pull", number(probability_forces_on ? pull_strength : 0.0)};
    case SETTING_WORD_STAGE:
        return {"word-stage", "word_stage", std::to_string(word_stage_size)};
    }
    return {"", "", ""};
}

// The settings file is written on a thread of its own: a write (aside, synced, renamed) takes
// milliseconds, longer than a tick may wait. Changes that come while one is written are kept
// together by the next, the latest value of each key.
struct keeper_state {
    std::mutex guard;
    std::condition_variable changed, settled;
    std::map<std::string, std::string> waiting; // file key -> value
    std::string path;
    bool writing = false, stopping = false;
    std::thread thread;
};
keeper_state keeper;

void keeping_thread() {
    // As the other writing threads: never take the core from the interface that woke it.
    sched_param normal = {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
    setpriority(PRIO_PROCESS, (id_t)gettid(), 10);
    std::unique_lock<std::mutex> lock(keeper.guard);
    for (;;) {
        keeper.changed.wait(lock, [] { return keeper.stopping || !keeper.waiting.empty(); });
        if (keeper.waiting.empty())
            return;
        std::map<std::string, std::string> batch;
        batch.swap(keeper.waiting);
        const std::string path = keeper.path;
        keeper.writing = true;
        lock.unlock();
        for (const auto &[key, value] : batch) {
            std::string error;
            if (!settings_file_write(path, key, value, &error))
                std::fprintf(stderr, "hex: the setting is not kept: %s\n", error.c_str());
        }
        lock.lock();
        keeper.writing = false;
        keeper.settled.notify_all();
    }
}

void keep(int setting) {
    const kept_value kept = value_of(setting);
    change = std::string(kept.log_key) + "=" + kept.value;
    change_taken = false;
    if (kept_in.empty())
        return;
    std::lock_guard<std::mutex> lock(keeper.guard);
    keeper.waiting[kept.file_key] = kept.value;
    keeper.path = kept_in;
    if (!keeper.thread.joinable()) {
        keeper.stopping = false;
        keeper.thread = std::thread(keeping_thread);
    }
    keeper.changed.notify_one();
}

} // namespace

void live_settings_start(const hex_options &options, const std::string &settings_path) {
    kept_in = settings_path;
    pull_when_on = options.pull > 0.0 ? options.pull : 1.0;
    word_stage_when_on = options.word_stage > 0 ? options.word_stage : word_stage_full;
    change.clear();
    change_taken = true;
}

void live_settings_offer(const hex_options &options) {
    if (options.fixed_settings)
        live_settings = {nullptr, nullptr};
    else
        live_settings = {live_settings_step, live_settings_reading};
}

void live_settings_step(int setting, int step) {
    switch (setting) {
    case SETTING_SPEED:
        pointer_gain = next_speed(pointer_gain, step);
        break;
    case SETTING_DEAD_ZONE:
        d_zone = next_dead_zone(dead_zone_pixels(), step) / 10.0;
        break;
    case SETTING_TEXT_SIZE:
        text_size = next_text_size(text_size, step);
        sys_use_text_size(text_size);
        break;
    case SETTING_PULL:
        probability_forces_on = step > 0 ? 1 : 0;
        pull_strength = step > 0 ? pull_when_on : 0.0;
        break;
    case SETTING_WORD_STAGE:
        word_stage_size = step > 0 ? word_stage_when_on : 0;
        break;
    default:
        return;
    }
    keep(setting);
}

const char *live_settings_reading(int setting) {
    switch (setting) {
    case SETTING_SPEED:
        reading = "speed " + number(pointer_gain);
        break;
    case SETTING_DEAD_ZONE:
        reading = "dead zone " + number(dead_zone_pixels()) + " px";
        break;
    case SETTING_TEXT_SIZE:
        reading = text_size > 0 ? "text size " + std::to_string(text_size) + " px"
                                : std::string("text size built-in");
        break;
    case SETTING_PULL:
        reading = probability_forces_on ? "pull on" : "pull off";
        break;
    case SETTING_WORD_STAGE:
        reading = word_stage_size > 0 ? "word stage on" : "word stage off";
        break;
    default:
        reading.clear();
    }
    return reading.c_str();
}

const char *live_settings_take_change(void) {
    if (change_taken)
        return "";
    change_taken = true;
    return change.c_str();
}

void live_settings_settle(void) {
    std::unique_lock<std::mutex> lock(keeper.guard);
    keeper.settled.wait(lock, [] { return keeper.waiting.empty() && !keeper.writing; });
}

void live_settings_finish(void) {
    {
        std::lock_guard<std::mutex> lock(keeper.guard);
        if (!keeper.thread.joinable())
            return;
        keeper.stopping = true;
        keeper.changed.notify_one();
    }
    keeper.thread.join(); // after the changes still waiting are written
}
