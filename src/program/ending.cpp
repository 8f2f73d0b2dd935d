/*
 * Guards the standard streams at start and ends the program once. hex_finish holds a mutex while
 * it closes the output file, finishes the live settings, prints the text, saves the personal
 * models and closes the session; it stores the status for later callers. stdout_closed_at_start
 * carries what the guard found to print_text, so the guard has to run before anything else opens a
 * file.
 */
#include "program/ending.h"

#include "interface/editor.h"
#include "interface/hex.h"
#include "lmodel/learner.h"
#include "lmodel/pair_learner.h"
#include "program/live_settings.h"
#include "program/out_file.h"
#include "study/session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

bool stdout_closed_at_start = false;

std::mutex finishing;
bool finished = false;
int finish_status = 0;

int status_of(const end_request &why) {
    switch (why.cause) {
    case END_SIGNAL:
        // Signal 15, for instance, gives 143.
        return 128 + why.signal;
    case END_DISPLAY_LOST:
    case END_WINDOW_LOST:
        return 1;
    default:
        return 0;
    }
}

void say_why(const end_request &why) {
    if (why.cause == END_SIGNAL)
        std::fprintf(stderr, "hex: ended by signal %d (%s)\n", why.signal, strsignal(why.signal));
    else if (why.cause == END_DISPLAY_LOST)
        std::fputs("hex: the connection to the display was lost\n", stderr);
    else if (why.cause == END_WINDOW_LOST)
        std::fputs("hex: the window was lost (the display refused to draw it)\n", stderr);
}

// The one line of text; false, with the reason on stderr, when it did not reach standard output.
bool print_text(const std::string &text) {
    if (stdout_closed_at_start) {
        std::fprintf(stderr, "hex: standard output is closed: the text was not printed\n");
        return false;
    }
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    // Kept at once, since fclose may overwrite errno: the message takes this value when the flush
    // failed, and the newer errno when only the close did.
    const int write_error = errno;
    if (std::fclose(stdout) != 0 || !written) {
        std::fprintf(stderr, "hex: the text could not be printed on standard output: %s\n",
                     std::strerror(written ? errno : write_error));
        return false;
    }
    return true;
}

} // namespace

void ending_guard_standard_streams(void) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            stdout_closed_at_start = true;
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // open returns the lowest free number, so going upwards it normally lands on fd itself;
        // closing it then would leave the stream closed again.
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

int hex_finish(const end_request &why) {
    std::lock_guard<std::mutex> once(finishing);
    if (finished)
        return finish_status;
    say_why(why);
    bool ok = out_file_close();
    live_settings_finish();
    // The call stands before && so that it runs even when an earlier step failed; the saves below
    // do the same.
    ok = print_text(edit_written_text()) && ok;
    if (personal_model)
        ok = learner_save(personal_model) && ok;
    if (personal_pairs)
        ok = pair_learner_save(personal_pairs) && ok;
    session_close(stderr);
    ok = !session_failed() && ok; // a log that could not be written, said when it failed
    finish_status = ok ? status_of(why) : 1;
    finished = true;
    return finish_status;
}
