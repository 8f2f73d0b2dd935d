#include "study/session.h"

#include "base/sha256.h"
#include "base/state.h"
#include "base/version.h"
#include "interface/editor.h"
#include "interface/layout.h"
#include "interface/take_word.h"
#include "study/metrics.h"
#include "study/phrase_file.h"
#include "study/session_log.h"
#include "study/session_output.h"
#include "study/session_report.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// The phrase being copied, from its first crossing on.
struct phrase_progress {
    bool started = false;
    long long first_crossing_ms = 0;
    int crossings = 0;
    // ' ' space, '<' backspace, METRICS_TAKE a take; the finishing space left out.
    std::string input_stream;
    int taken_characters = 0;                        // what the takes of input_stream entered
    long long first_entry_ms = 0, last_entry_ms = 0; // of input_stream's selections
};

struct session {
    bool active = false;
    std::vector<std::string> phrases;
    size_t current = 0;
    session_output updates, phrase_rows;
    session_header header{};
    bool header_written = false;
    double start_ms = 0.0;
    long updates_made = 0;
    long long last_row_ms = 0;
    phrase_progress progress;
    std::vector<reported_phrase> reported;
    std::vector<session_phrase_row> finished_rows;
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

// A path as the header records it: absolute when the file is there.
static std::string full_path(const std::string &path) {
    if (path.empty())
        return "";
    char *resolved = realpath(path.c_str(), nullptr);
    std::string full = resolved ? resolved : path;
    std::free(resolved);
    return full;
}

static session_header header_of(const session_settings *s) {
    session_header h{};
    h.participant = s->participant;
    h.condition = s->condition;
    h.session_number = s->session_number;
    h.started = session_log_timestamp(std::time(nullptr));
    h.version = HEXWRITE_VERSION;
    h.speed = s->speed;
    h.pull = s->pull;
    h.dead_zone = s->dead_zone;
    h.pull_law = s->pull_law;
    h.backspace_prior = s->backspace_prior;
    h.take_word = s->take_word;
    h.settings = s->recorded;
    h.model = full_path(s->model_file);
    std::string unreadable; // the start-up says why when it reads the model
    if (!s->model_file.empty())
        sha256_file(s->model_file.c_str(), &h.model_sha256, &unreadable);
    h.learn = s->learn_file.empty() ? "" : full_path(s->learn_file);
    h.phrases = s->phrases_file.empty() ? "" : full_path(s->phrases_file);
    h.shuffle = s->shuffle ? std::to_string(s->shuffle_seed) : "";
    h.count = s->count > 0 ? std::to_string(s->count) : "";
    return h;
}

bool session_open(const session_settings *settings, std::string *error) {
    session opened;
    const char *phrases_file = settings->phrases_file.c_str();
    const char *log_file = settings->log_file.c_str();
    if (*phrases_file && !(phrase_file_read(phrases_file, &opened.phrases, error) &&
                           phrase_file_select(&opened.phrases, settings->shuffle,
                                              settings->shuffle_seed, settings->count, error)))
        return false;
    if (*log_file) {
        if (!session_output_create(&opened.updates, log_file, settings->force, error))
            return false;
        std::string rows_path = session_log_phrases_path(log_file);
        if (!session_output_create(&opened.phrase_rows, rows_path.c_str(), settings->force,
                                   error)) {
            session_output_discard(&opened.updates);
            return false;
        }
        opened.header = header_of(settings);
    }
    opened.active = *phrases_file || *log_file;
    opened.start_ms = clock_ms();
    the_session = std::move(opened);
    return true;
}

// The header blocks wait for the first row: the window's size is known once it is open.
static void write_headers(void) {
    session &s = the_session;
    if (s.header_written)
        return;
    s.header_written = true;
    s.header.window_width = screen_w;
    s.header.window_height = screen_h;
    std::string block = session_log_header(&s.header);
    session_output_write(&s.updates, block + session_log_update_columns);
    session_output_write(&s.phrase_rows, block + session_log_phrase_columns);
}

static void write_phrase_row(const session_phrase_row &row) {
    write_headers();
    session_output_write(&the_session.phrase_rows, session_log_phrase_row(&row));
}

static entry_metrics session_total(void) {
    entry_metrics total{};
    for (const session_phrase_row &row : the_session.finished_rows)
        metrics_add(&total, &row.metrics);
    metrics_finish_total(&total);
    return total;
}

// T: the text as it stands, less the space the editor puts before the first word and, once
// finished, the space or the line end that finished the phrase. Spaces the writer selected
// stay: they are in the text.
static std::string transcribed_text(bool finished) {
    std::string text = edit_text();
    if (*edit_get_sentence_buf() && !text.empty() && text.front() == ' ')
        text.erase(0, 1);
    if (finished && !text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// The phrase as it stands now: finished by the update at now_ms, or left unfinished.
static session_phrase_row measure_phrase(long long now_ms, bool finished) {
    session &s = the_session;
    const phrase_progress &p = s.progress;
    std::string transcribed = transcribed_text(finished);
    const std::string &target = s.phrases[s.current];
    const bool entered = !p.input_stream.empty();
    const long long first = entered ? p.first_entry_ms : p.first_crossing_ms;
    const long long last = entered ? p.last_entry_ms : p.first_crossing_ms;
    phrase_entry entry = {target.c_str(),
                          transcribed.c_str(),
                          p.input_stream.c_str(),
                          p.taken_characters,
                          (last - first) / 1000.0,
                          p.crossings,
                          finished};
    session_phrase_row row = {(int)s.current + 1,
                              finished ? "finished" : "unfinished",
                              target,
                              transcribed,
                              p.input_stream,
                              p.first_crossing_ms,
                              now_ms,
                              first,
                              last,
                              metrics_measure(&entry)};
    s.reported.push_back({row.phrase, finished, transcribed, row.metrics});
    return row;
}

void session_close(FILE *report) {
    session &s = the_session;
    write_headers();
    if (!s.phrases.empty()) {
        if (session_phrase() && s.progress.started)
            write_phrase_row(measure_phrase(s.last_row_ms, false));
        entry_metrics total = session_total();
        if (report)
            session_report_print(report, s.reported, total);
        bool any = !s.finished_rows.empty();
        session_phrase_row totals = {0,
                                     "session",
                                     "",
                                     "",
                                     "",
                                     any ? s.finished_rows.front().start_ms : 0,
                                     any ? s.finished_rows.back().end_ms : 0,
                                     any ? s.finished_rows.front().first_entry_ms : 0,
                                     any ? s.finished_rows.back().last_entry_ms : 0,
                                     total};
        write_phrase_row(totals);
    }
    session_output_close(&s.updates);
    session_output_close(&s.phrase_rows);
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
    return (int)the_session.finished_rows.size();
}

int session_failed(void) {
    return session_output_failed();
}

// ---- The copy task -------------------------------------------------------------------------

// A take: one selection that writes the rest of a word and a space (today the [W] symbol).
// The one place where the copy task tells a take from the other symbols; letters: what it
// added to the word.
static bool is_take(const char *symbol, std::string *letters) {
    if (std::strcmp(symbol, take_word_label) != 0)
        return false;
    *letters = last_taken();
    return true;
}

// The selection of a symbol in the input stream: a letter (as written), a digit or a mark is
// itself; the commands have their codes (study/metrics.h).
static char selection_of(const char *symbol) {
    static const struct {
        const char *label;
        char selection;
    } commands[] = {{enter_label, (char)METRICS_ENTER},
                    {shift_label, (char)METRICS_SHIFT},
                    {symbols_label, (char)METRICS_SYMBOLS},
                    {letters_label, (char)METRICS_LETTERS}};
    for (const auto &command : commands)
        if (std::strcmp(symbol, command.label) == 0)
            return command.selection;
    if (symbol[0] == '_')
        return ' ';
    return symbol[0] == '<' ? '<' : symbol[0];
}

// Takes in the crossing and symbol of the update that ends at now_ms; true when it finished
// the phrase, whose row is then in *finished.
static bool copy_task_step(const tick_record *tick, long long now_ms,
                           session_phrase_row *finished) {
    session &s = the_session;
    phrase_progress &p = s.progress;
    if (!session_phrase())
        return false;
    if (tick->crossed && !p.started) {
        p.started = true;
        p.first_crossing_ms = now_ms;
    }
    p.crossings += tick->crossed ? 1 : 0;
    if (!*tick->symbol)
        return false;
    // A take ends a phrase as a space (or Enter) does, and is a selection all the same: it
    // enters the phrase's last letters. Its space, when it finishes the phrase, is the Enter key.
    std::string letters;
    const bool take = is_take(tick->symbol, &letters);
    const bool done = metrics_phrase_finished(session_phrase(), edit_written_text().c_str(),
                                              take ? "_" : tick->symbol);
    if (take || !done) {
        p.input_stream += take ? (char)METRICS_TAKE : selection_of(tick->symbol);
        p.taken_characters += take ? (int)letters.size() + (done ? 0 : 1) : 0;
        if (p.input_stream.size() == 1)
            p.first_entry_ms = now_ms;
        p.last_entry_ms = now_ms;
    }
    if (!done)
        return false;
    *finished = measure_phrase(now_ms, true);
    s.finished_rows.push_back(*finished);
    s.current++;
    s.progress = phrase_progress();
    edit_init();
    return true;
}

void session_after_update(const tick_record *tick) {
    session &s = the_session;
    if (!s.active)
        return;
    long long now_ms = std::llround(clock_ms() - s.start_ms);
    s.updates_made++;
    s.last_row_ms = now_ms;
    const int copying = session_phrase() ? (int)s.current + 1 : 0;
    session_phrase_row finished;
    bool phrase_done = copy_task_step(tick, now_ms, &finished);
    write_headers();
    session_output_write(&s.updates, session_log_update_row(now_ms, s.updates_made, tick, copying));
    if (phrase_done)
        write_phrase_row(finished);
}
