/*
 * Stands in for the system layer without a window, sound or real time. Drawing calls become
 * draw_call records in fake_sys_calls, in the order made, while input and focus queries answer
 * from globals that a test sets beforehand. Samples come from a map filled by fake_sys_add_sample,
 * and waiting for a tick advances update_now at once.
 */
#include "fake_sys.h"

#include "base/state.h"
#include "platform/sys_text.h"
#include "platform/sysutils.h"
#include "platform/window_mode.h"
#include "platform/xdesk.h"

#include <cmath>
#include <cstring>
#include <map>

struct SAMPLE {
    int len;
    std::vector<unsigned short> data;
};

std::vector<draw_call> fake_sys_calls;
int fake_mouse_x = 400, fake_mouse_y = 300;
int fake_escape_down = 0;
bool fake_sys_recording = true;

static std::map<std::string, SAMPLE> samples;

// Turning fake_sys_recording off drops drawing calls only; input, samples, typed text and ticks
// work as before.
static void record(draw_call call) {
    if (fake_sys_recording)
        fake_sys_calls.push_back(std::move(call));
}

// Samples, fake_typed, update_now, the text size, the focus window and fake_pointer_inside keep
// their values across a reset.
void fake_sys_reset(void) {
    fake_sys_calls.clear();
    fake_mouse_x = 400;
    fake_mouse_y = 300;
    fake_escape_down = 0;
    fake_sys_recording = true;
}

void fake_sys_add_sample(const char *name, int frames) {
    SAMPLE &sample = samples[name];
    sample.len = frames;
    // The buffer holds four values more than len reports, all at the midpoint of the unsigned
    // 16-bit range.
    sample.data.assign(frames + 4, 0x8000);
}

std::vector<draw_call> fake_sys_calls_of(draw_kind kind) {
    std::vector<draw_call> out;
    for (const draw_call &call : fake_sys_calls)
        if (call.kind == kind)
            out.push_back(call);
    return out;
}

void sys_init(int *w, int *h) {
    *w = 800;
    *h = 600;
}
int sys_aborted(void) {
    return fake_escape_down;
}
int sys_mouse_x(void) {
    return fake_mouse_x;
}
int sys_mouse_y(void) {
    return fake_mouse_y;
}

void sys_clear_to_color(int r, int g, int b) {
    record({draw_kind::clear, 0, 0, 0, 0, r, g, b, {}});
}
void sys_circlefill(int x, int y, int radius, int r, int g, int b) {
    record({draw_kind::circle, x, y, radius, 0, r, g, b, {}});
}
void sys_line(int x1, int y1, int x2, int y2, int r, int g, int b) {
    record({draw_kind::line, x1, y1, x2, y2, r, g, b, {}});
}
// Keeps just the count and the first coordinate, which is read only when n is positive.
void sys_polygon(int n, int *points, int r, int g, int b) {
    record({draw_kind::polygon, n, n > 0 ? points[0] : 0, 0, 0, r, g, b, {}});
}
// The fake's fonts are 8 pixels high and 8 wide a character; the anchor lies 12 below the top
// and the shadow 4 right and down at that size, in proportion at any other height (0: the
// font's own).
static draw_call text_call(draw_kind kind, const char *text, int x, int y, int height, bool centred,
                           int r, int g, int b) {
    // For "ab" centred at (400, 300) with height 0, h is 8 and w 16, so the box starts at (392,
    // 288); with a shadow of 4 it ends at (412, 300). The record still holds the height as passed,
    // 0.
    const int h = height > 0 ? height : 8;
    const int w = h * (int)std::strlen(text);
    const int left = centred ? x - w / 2 : x;
    const int top = y - (int)std::lround(12.0 * h / 8), shadow = (int)std::lround(4.0 * h / 8);
    // The call is still recorded, but with an empty box whose two corners coincide.
    if (!text[0] || height < 0) // nothing is drawn
        return {kind, x, y, height, 0, r, g, b, text, left, top, left, top};
    return {kind, x, y, height, 0, r, g, b, text, left, top, left + w + shadow, top + h + shadow};
}

void sys_shadowtext(const char *text, int x, int y, int r, int g, int b) {
    record(text_call(draw_kind::text, text, x, y, 0, true, r, g, b));
}
void sys_shadowtext_small(const char *text, int x, int y, int r, int g, int b) {
    record(text_call(draw_kind::text_small, text, x, y, 0, false, r, g, b));
}
void sys_swap_buffers(void) {
    record({draw_kind::swap, 0, 0, 0, 0, 0, 0, 0, {}});
}

// A name that was not added gives null. The pointer refers to the map's own entry, which stays in
// place when other samples are added.
SAMPLE *sys_cache_sample(const char *filename) {
    auto found = samples.find(filename);
    return found == samples.end() ? nullptr : &found->second;
}
int sys_sample_len(SAMPLE *sample) {
    return sample->len;
}
void *sys_sample_buffer(SAMPLE *sample) {
    return sample->data.data();
}
void sys_play_sample(SAMPLE *, double, double) {}
void sys_rest(int) {}
void sys_update_timer(void) {}
// Returns at once after one tick, so a loop of waits runs as fast as the code allows.
void sys_wait_for_tick(void) {
    sys_timer();
}
void sys_poll_input(void) {}
std::atomic<int> update_now{0};

void sys_timer(void) {
    update_now.fetch_add(1);
}

// ---- Text measures, sized text and the X desk: the built-in font's 8 x 8 cells ----------------
int fake_pointer_inside = 1;
std::string fake_typed;
unsigned long fake_focus_window = 1;

int sys_text_height(int) {
    return 8;
}
int sys_text_width(const char *text, int) {
    return 8 * (int)std::strlen(text);
}
// The same width text_call uses for a positive height, without the shadow.
int sys_sized_text_width(const char *text, int height) {
    return height * (int)std::strlen(text);
}
void sys_request_text_size(int) {}
int fake_text_size_used = 0;
void sys_use_text_size(int height) {
    fake_text_size_used = height;
}
void sys_sizedtext(const char *text, int x, int y, int height, int centred, int r, int g, int b) {
    record(text_call(draw_kind::text, text, x, y, height, centred != 0, r, g, b));
}
int sys_desk_open(int, const char **) {
    return 1;
}
int sys_pointer_in_window(void) {
    return fake_pointer_inside;
}
unsigned long sys_focus_window(void) {
    return fake_focus_window;
}
void sys_request_no_focus(int) {}
// Appends to what earlier calls typed, backspaces first: 2 and "hi" add two '\b' characters, then
// "hi".
void sys_type_keys(int backspaces, const char *text) {
    for (int i = 0; i < backspaces; i++)
        fake_typed += '\b';
    fake_typed += text;
}
void sys_request_window(int, int, int) {}
int sys_set_window_mode(void) {
    return 0;
}
