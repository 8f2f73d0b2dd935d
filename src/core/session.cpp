/*
 * Follows a copy task from update to update, measures each finished phrase and logs what happens.
 * One static session holds the state: session_open fills it, session_after_update advances it once
 * per update, and session_close reports and resets it. An update first runs the copy task, which
 * may finish a phrase, clear the edit buffers and move to the next target; only then are its rows
 * written. With a log but no phrases, just tick rows are written.
 */
#include "core/session.h"

#include "core/editor.h"
#include "core/metrics.h"
#include "core/phrase_file.h"
#include "core/session_log.h"
#include "core/session_report.h"

#include <chrono>
#include <cmath>
#include <vector>

// The phrase being copied. Its clock starts at its first crossing.
struct phrase_progress {
    bool started = false;
    long long first_crossing_ms = 0;
    int crossings = 0;
    int backspaces = 0;
};

// current indexes phrases and equals their number when all are copied; finished grows in step with
// it. log stays null without a log file.
struct session {
    bool active = false;
    std::vector<std::string> phrases;
    size_t current = 0;
    FILE *log = nullptr;
    double start_ms = 0.0;
    long updates = 0;
    long long last_row_ms = 0;
    phrase_progress progress;
    std::vector<reported_phrase> finished;
};

static session the_session;

static double steady_now_ms(void) {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
static double (*clock_ms)(void) = steady_now_ms;

void session_use_clock(double (*now_ms)(void)) {
    clock_ms = now_ms ? now_ms : steady_now_ms;
}

// ---- Open and close ------------------------------------------------------------------------

bool session_open(const char *phrases_file, const char *log_file, bool force, std::string *error) {
    // Built aside and moved into the_session at the end, so a failure leaves the_session as it
    // was. The phrases are read before the log is created, so a bad phrase file neither leaves a
    // new log behind nor, with force, empties an old one.
    session opened;
    if (*phrases_file && !phrase_file_read(phrases_file, &opened.phrases, error))
        return false;
    if (*log_file && !(opened.log = session_log_create(log_file, force, error)))
        return false;
    opened.active = *phrases_file || *log_file;
    opened.start_ms = clock_ms();
    the_session = std::move(opened);
    return true;
}

static entry_metrics session_total(void) {
    entry_metrics total{};
    for (const reported_phrase &p : the_session.finished)
        metrics_add(&total, &p.metrics);
    metrics_finish_total(&total);
    return total;
}

void session_close(FILE *report) {
    session &s = the_session;
    if (!s.phrases.empty()) {
        entry_metrics total = session_total();
        if (report)
            session_report_print(report, s.finished, total);
        // Stamped with the last update's time and number, not with the moment of closing.
        session_log_write(s.log, session_log_session_row(s.last_row_ms, s.updates, total));
    }
    session_log_close(s.log);
    s = session();
}

// ---- State -------------------------------------------------------------------------------------

int session_active(void) {
    return the_session.active;
}

const char *session_phrase(void) {
    const session &s = the_session;
    return s.current < s.phrases.size() ? s.phrases[s.current].c_str() : nullptr;
}

int session_done(void) {
    return !the_session.phrases.empty() && !session_phrase();
}

int session_finished_count(void) {
    return (int)the_session.finished.size();
}

// ---- The copy task -------------------------------------------------------------------------

// The phrase row of the phrase just finished; the next phrase starts from empty buffers.
static std::string finish_phrase(long long now_ms) {
    session &s = the_session;
    std::string transcribed = edit_written_text();
    const std::string &target = s.phrases[s.current];
    // The entry borrows the characters of target and transcribed, so both have to outlive
    // metrics_measure. With the first crossing at 2000 ms and now_ms at 8000, the phrase took 6.0
    // seconds.
    phrase_entry entry = {target.c_str(), transcribed.c_str(),
                          (now_ms - s.progress.first_crossing_ms) / 1000.0, s.progress.crossings,
                          s.progress.backspaces};
    reported_phrase done = {transcribed, metrics_measure(&entry)};
    std::string row = session_log_phrase_row(now_ms, s.updates, (int)s.current + 1, target,
                                             transcribed, done.metrics);
    s.finished.push_back(done);
    s.current++;
    s.progress = phrase_progress();
    edit_init();
    return row;
}

// Takes in the crossing and symbol of the update that ends at now_ms; returns the phrase row
// when it finished a phrase, else "".
static std::string copy_task_step(const session_tick *tick, long long now_ms) {
    session &s = the_session;
    if (!session_phrase())
        return "";
    if (tick->crossed && !s.progress.started) {
        s.progress.started = true;
        s.progress.first_crossing_ms = now_ms;
    }
    // Counted before the finish test, so that a crossing in the finishing update belongs to the
    // phrase it ends.
    s.progress.crossings += tick->crossed ? 1 : 0;
    if (std::string(tick->symbol) == "<-")
        s.progress.backspaces++;
    if (*tick->symbol &&
        metrics_phrase_finished(session_phrase(), edit_written_text().c_str(), tick->symbol))
        return finish_phrase(now_ms);
    return "";
}

void session_after_update(const session_tick *tick) {
    session &s = the_session;
    if (!s.active)
        return;
    long long now_ms = std::llround(clock_ms() - s.start_ms);
    s.updates++;
    s.last_row_ms = now_ms;
    // Taken before copy_task_step, which may advance current: the tick that finishes phrase 1 has
    // to carry 1, not 2. Its row then comes ahead of the phrase row.
    std::string copying = session_phrase() ? std::to_string(s.current + 1) : "";
    std::string phrase_row = copy_task_step(tick, now_ms);
    session_log_write(s.log, session_log_tick_row(now_ms, s.updates, tick, copying));
    if (!phrase_row.empty())
        session_log_write(s.log, phrase_row);
}
