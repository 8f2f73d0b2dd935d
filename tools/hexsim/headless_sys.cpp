/*
 * Answers the platform calls with fixed measures and a pointer set by the caller, and turns
 * drawing into a running hash instead of pixels. Each drawing call hands a number for its kind and
 * its arguments to mix_call, which feeds them byte by byte to the hash. headless_reset_digest
 * restarts the hash and switches it on. The pointer and the hash are plain statics without a lock.
 */
#include "headless_sys.h"

#include "base/state.h"
#include "platform/sys_text.h"
#include "platform/sysutils.h"
#include "platform/window_mode.h"
#include "platform/xdesk.h"

#include <cstring>

static int pointer_x = 400, pointer_y = 300;

// FNV-1a over the calls: cheap enough to keep on for every frame.
static unsigned long long digest = 14695981039346656037ull;
// Checked first in every drawing call: with the digest off a call costs a test and a return.
static bool digest_on = false;

// The multiplication after each XOR makes the order of the bytes count. Integers enter as they lie
// in memory, so digests compare only between builds with the same int size and byte order.
static void mix_bytes(const void *data, size_t length) {
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < length; i++) {
        digest ^= bytes[i];
        digest *= 1099511628211ull;
    }
}

// The kind goes in first, so that two different calls with equal arguments differ. The text's
// terminator is mixed in too, which marks where one text ends and the next call begins. With a
// count of 0 values is not read and may be null.
static void mix_call(int kind, const int *values, int count, const char *text = nullptr) {
    mix_bytes(&kind, sizeof kind);
    mix_bytes(values, count * sizeof *values);
    if (text)
        mix_bytes(text, std::strlen(text) + 1);
}

void headless_set_pointer(int x, int y) {
    pointer_x = x;
    pointer_y = y;
}

unsigned long long headless_drawing_digest(void) {
    return digest;
}

void headless_reset_digest(void) {
    digest = 14695981039346656037ull;
    digest_on = true;
}

void sys_init(int *w, int *h) {
    *w = 800;
    *h = 600;
}
int sys_aborted(void) {
    return 0;
}
int sys_mouse_x(void) {
    return pointer_x;
}
int sys_mouse_y(void) {
    return pointer_y;
}

void sys_clear_to_color(int r, int g, int b) {
    if (!digest_on)
        return;
    const int values[] = {r, g, b};
    mix_call(0, values, 3);
}
void sys_circlefill(int x, int y, int radius, int r, int g, int b) {
    if (!digest_on)
        return;
    const int values[] = {x, y, radius, r, g, b};
    mix_call(1, values, 6);
}
void sys_line(int x1, int y1, int x2, int y2, int r, int g, int b) {
    if (!digest_on)
        return;
    const int values[] = {x1, y1, x2, y2, r, g, b};
    mix_call(2, values, 7);
}
void sys_polygon(int n, int *points, int r, int g, int b) {
    if (!digest_on)
        return;
    const int values[] = {n, r, g, b};
    mix_call(3, values, 4);
    // The points are x, y pairs, hence 2 * n integers; n itself was mixed in above.
    mix_bytes(points, 2 * n * sizeof *points);
}
void sys_shadowtext(const char *text, int x, int y, int r, int g, int b) {
    if (!digest_on)
        return;
    const int values[] = {x, y, r, g, b};
    mix_call(4, values, 5, text);
}
void sys_shadowtext_small(const char *text, int x, int y, int r, int g, int b) {
    if (!digest_on)
        return;
    const int values[] = {x, y, r, g, b};
    mix_call(5, values, 5, text);
}
void sys_swap_buffers(void) {
    if (!digest_on)
        return;
    mix_call(6, nullptr, 0);
}

SAMPLE *sys_cache_sample(const char *) {
    return nullptr;
}
int sys_sample_len(SAMPLE *) {
    return 0;
}
void *sys_sample_buffer(SAMPLE *) {
    return nullptr;
}
void sys_play_sample(SAMPLE *, double, double) {}

void sys_rest(int) {}
void sys_update_timer(void) {}
// With no timer thread the waiting caller makes the tick itself, so update_now rises at once and
// the wait costs no real time.
void sys_wait_for_tick(void) {
    sys_timer();
}
void sys_poll_input(void) {}
std::atomic<int> update_now{0};

void sys_timer(void) {
    update_now.fetch_add(1);
}

// No window and no other programs: measures of an 8 x 8 font, the pointer always inside.
int sys_text_height(int) {
    return 8;
}
// strlen counts bytes, so a character of several bytes in UTF-8 measures as several cells.
int sys_text_width(const char *text, int) {
    return 8 * (int)std::strlen(text);
}
int sys_sized_text_width(const char *text, int height) {
    return height * (int)std::strlen(text);
}
void sys_request_text_size(int) {}
void sys_sizedtext(const char *, int, int, int, int, int, int, int) {}
int sys_desk_open(int, const char **) {
    return 1;
}
int sys_pointer_in_window(void) {
    return 1;
}
void sys_type_keys(int, const char *) {}
unsigned long sys_focus_window(void) {
    return 0;
}
void sys_request_no_focus(int) {}
void sys_request_window(int, int, int) {}
int sys_set_window_mode(void) {
    return 0;
}
