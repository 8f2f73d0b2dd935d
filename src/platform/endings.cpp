#include "platform/endings.h"

#include <allegro.h>
#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

namespace {

// Written by handlers on any thread, read by the main loop: lock-free atomics only. The cause
// and the signal's number go into one word so that a reader never sees one without the other.
std::atomic<int> requested{END_NONE};
std::atomic<int> display_gone{0};
std::atomic<void (*)(void)> display_lost_finish{nullptr};
pthread_t main_thread;

const int watched_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The first request wins: a close after a signal keeps the signal's status.
void request(end_cause cause, int signal_number) {
    int none = END_NONE;
    requested.compare_exchange_strong(none, cause | signal_number << 8);
}

void on_signal(int signal_number) {
    if (requested.load() == (END_SIGNAL | signal_number << 8)) {
        // Asked twice: the user means it, even if the ending is stuck.
        std::signal(signal_number, SIG_DFL);
        raise(signal_number);
        return;
    }
    request(END_SIGNAL, signal_number);
}

void on_close_button(void) {
    request(END_CLOSE_BUTTON, 0);
}

int on_display_io_error(Display *) {
    display_gone.store(1);
    request(END_DISPLAY_LOST, 0);
    void (*finish)(void) = display_lost_finish.load();
    if (!pthread_equal(pthread_self(), main_thread)) {
        // The main thread normally sees the request within a tick and ends the process; it can
        // only be held up by a drawing call waiting for the library's lock, which this thread
        // may hold.
        for (int i = 0; i < 200; ++i)
            usleep(10000);
    }
    if (finish)
        finish();
    sys_exit_at_once(1);
}

// Xlib goes on when this returns; the loop sees the request and ends through the normal path.
int on_display_error(Display *, XErrorEvent *) {
    display_gone.store(1);
    request(END_WINDOW_LOST, 0);
    return 0;
}

} // namespace

void sys_watch_window(void) {
    XSetErrorHandler(on_display_error);
}

void sys_watch_endings(void) {
    main_thread = pthread_self();
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : watched_signals)
        sigaction(signal_number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    set_close_button_callback(on_close_button);
    XSetIOErrorHandler(on_display_io_error);
}

int sys_ended(void) {
    return requested.load() != END_NONE || key[KEY_ESC];
}

end_request sys_end_request(void) {
    end_request why;
    const int word = requested.load();
    why.cause = static_cast<end_cause>(word & 0xff);
    why.signal = word >> 8;
    if (why.cause == END_NONE && key[KEY_ESC])
        why.cause = END_ESCAPE;
    return why;
}

void sys_on_display_lost(void (*finish)(void)) {
    display_lost_finish.store(finish);
}

int sys_display_lost(void) {
    return display_gone.load();
}

void sys_exit_at_once(int status) {
    std::fflush(nullptr);
    _exit(status);
}
