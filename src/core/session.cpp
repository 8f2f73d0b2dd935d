#include "core/session.h"

#include "core/editor.h"
#include "core/metrics.h"
#include "base/runfiles.h"
#include "core/hex.h"
#include "platform/sysutils.h"

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

static const char log_header[] =
    "kind,time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,click_prob,"
    "symbol,phrase,target,transcribed,seconds,wpm,error_rate,crossings_per_character,"
    "backspaces\n";

// Colour of the target phrase: apart from the yellow of the written text.
static const int phrase_r = 120, phrase_g = 220, phrase_b = 255;
static const char done_line[] = "done - Escape ends the session";

struct finished_phrase {
    std::string target, transcribed;
    entry_metrics metrics;
};

// The phrase being copied. Its clock starts at its first crossing.
struct phrase_progress {
    bool started = false;
    long long first_crossing_ms = 0;
    int crossings = 0;
    int backspaces = 0;
};

struct session {
    bool active = false;
    std::vector<std::string> phrases;
    size_t current = 0;
    FILE *log = nullptr;
    double start_ms = 0.0;
    long updates = 0;
    long long last_row_ms = 0;
    // Events of the update in progress, taken in by session_after_update.
    int pending_crossings = 0;
    std::vector<std::string> pending_labels;
    phrase_progress progress;
    std::vector<finished_phrase> finished;
    std::vector<std::string> pending_rows; // phrase rows, written after their tick row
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

// ---- Files ---------------------------------------------------------------------------------

// path: as given, or the file of that name beside the executable when the working directory has
// none (the sample phrases are installed there).
static bool read_phrases(const char *path, std::vector<std::string> *phrases, std::string *error) {
    std::ifstream in(find_runtime_file(path));
    if (!in) {
        *error = std::string("cannot read the phrase file '") + path + "': " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        phrases->push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    if (phrases->empty()) {
        *error = std::string("the phrase file '") + path + "' holds no phrase";
        return false;
    }
    return true;
}

static FILE *create_log(const char *path, bool force, std::string *error) {
    // "x": never replace a file that is there, unless asked to.
    FILE *log = std::fopen(path, force ? "w" : "wx");
    if (!log) {
        if (errno == EEXIST)
            *error = std::string("the log file '") + path + "' exists; --force replaces it";
        else
            *error =
                std::string("cannot create the log file '") + path + "': " + std::strerror(errno);
        return nullptr;
    }
    std::fputs(log_header, log);
    std::fflush(log);
    return log;
}

static std::string csv_field(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

static void write_row(const std::string &row) {
    if (!the_session.log)
        return;
    std::fputs(row.c_str(), the_session.log);
    std::fflush(the_session.log);
}

static std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
static std::string format(const char *pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The columns from phrase to the end, shared by phrase and session rows.
static std::string metrics_columns(const std::string &phrase, const std::string &target,
                                   const std::string &transcribed, const entry_metrics &m) {
    return phrase + "," + csv_field(target) + "," + csv_field(transcribed) +
           format(",%.3f,%.2f,%.4f,%.3f,%d\n", m.seconds, m.wpm, m.error_rate,
                  m.crossings_per_character, m.backspaces);
}

// ---- Open and close ------------------------------------------------------------------------

bool session_open(const char *phrases_file, const char *log_file, bool force, std::string *error) {
    session opened;
    if (*phrases_file && !read_phrases(phrases_file, &opened.phrases, error))
        return false;
    if (*log_file && !(opened.log = create_log(log_file, force, error)))
        return false;
    opened.active = *phrases_file || *log_file;
    opened.start_ms = clock_ms();
    the_session = std::move(opened);
    return true;
}

static entry_metrics session_total(void) {
    entry_metrics total{};
    for (const finished_phrase &p : the_session.finished)
        metrics_add(&total, &p.metrics);
    metrics_finish_total(&total);
    return total;
}

static void print_table(FILE *report, const entry_metrics &total) {
    std::fprintf(report, "%6s %7s %7s %15s %10s %8s  %s\n", "phrase", "wpm", "error",
                 "crossings/char", "backspaces", "seconds", "transcribed");
    auto line = [&](const std::string &name, const entry_metrics &m, const std::string &text) {
        std::fprintf(report, "%6s %7.2f %7.4f %15.3f %10d %8.3f  %s\n", name.c_str(), m.wpm,
                     m.error_rate, m.crossings_per_character, m.backspaces, m.seconds,
                     text.c_str());
    };
    for (size_t k = 0; k < the_session.finished.size(); k++)
        line(std::to_string(k + 1), the_session.finished[k].metrics,
             the_session.finished[k].transcribed);
    line("all", total, "");
}

void session_close(FILE *report) {
    if (!the_session.phrases.empty()) {
        entry_metrics total = session_total();
        if (report)
            print_table(report, total);
        write_row(
            format("session,%lld,%ld,,,,,,,,,,", the_session.last_row_ms, the_session.updates) +
            metrics_columns(std::to_string(total.phrases), "", "", total));
    }
    if (the_session.log)
        std::fclose(the_session.log);
    the_session = session();
}

// ---- Hooks -----------------------------------------------------------------------------------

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

void session_hexagon_crossed(void) {
    if (the_session.active)
        the_session.pending_crossings++;
}

void session_symbol_written(const char *label) {
    if (the_session.active)
        the_session.pending_labels.push_back(label);
}

// Sentence then word, as the phrase-finish test and the transcription read them.
static std::string written_text(void) {
    return std::string(edit_get_sentence_buf()) + edit_get_word_buf();
}

static std::string without_outer_spaces(const std::string &text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

static void finish_phrase(long long now_ms) {
    session &s = the_session;
    std::string transcribed = without_outer_spaces(written_text());
    const std::string &target = s.phrases[s.current];
    phrase_entry entry = {target.c_str(), transcribed.c_str(),
                          (now_ms - s.progress.first_crossing_ms) / 1000.0, s.progress.crossings,
                          s.progress.backspaces};
    finished_phrase done = {target, transcribed, metrics_measure(&entry)};
    s.pending_rows.push_back(
        format("phrase,%lld,%ld,,,,,,,,,,", now_ms, s.updates) +
        metrics_columns(std::to_string(s.current + 1), target, transcribed, done.metrics));
    s.finished.push_back(done);
    s.current++;
    s.progress = phrase_progress();
    edit_init(); // the next phrase starts from empty buffers
}

// Takes in the crossings and symbols of the update that ends at now_ms.
static void copy_task_step(long long now_ms) {
    session &s = the_session;
    if (!session_phrase())
        return;
    if (s.pending_crossings > 0 && !s.progress.started) {
        s.progress.started = true;
        s.progress.first_crossing_ms = now_ms;
    }
    s.progress.crossings += s.pending_crossings;
    for (const std::string &label : s.pending_labels) {
        if (label == "<-")
            s.progress.backspaces++;
        if (metrics_phrase_finished(session_phrase(), written_text().c_str(), label.c_str())) {
            finish_phrase(now_ms);
            break;
        }
    }
}

void session_after_update(void) {
    session &s = the_session;
    if (!s.active)
        return;
    long long now_ms = std::llround(clock_ms() - s.start_ms);
    s.updates++;
    s.last_row_ms = now_ms;
    std::string copying = session_phrase() ? std::to_string(s.current + 1) : "";
    std::string symbols;
    for (const std::string &label : s.pending_labels)
        symbols += label;
    copy_task_step(now_ms);
    write_row(format("tick,%lld,%ld,%d,%d,%d,%d,%d,%d,%d,%.4f,", now_ms, s.updates, sys_mouse_x(),
                     sys_mouse_y(), mx, my, cur_hex_x, cur_hex_y, select_state, click_prob) +
              symbols + "," + copying + ",,,,,,,\n");
    for (const std::string &row : s.pending_rows)
        write_row(row);
    s.pending_rows.clear();
    s.pending_crossings = 0;
    s.pending_labels.clear();
}

void session_draw_phrase(void) {
    if (the_session.phrases.empty())
        return;
    const char *phrase = session_phrase();
    // Capitals and a leading space, so that the letters stand over those of the sentence.
    std::string text = " ";
    for (const char *c = phrase ? phrase : ""; *c; c++)
        text += (char)std::toupper((unsigned char)*c);
    // The built-in font is 8 pixels high: anchored at y 12 the phrase's top edge is the window's
    // and its last row lies just above the sentence's first.
    sys_shadowtext_small(phrase ? text.c_str() : done_line, 10, 12, phrase_r, phrase_g, phrase_b);
}
