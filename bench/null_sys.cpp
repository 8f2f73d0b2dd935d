// Platform double for benchmarks: draws nothing, so a benchmark measures only our own code.
#include "core/state.h"
#include "platform/sysutils.h"

// Answers the platform calls with fixed values and empty bodies, so no call waits; the pointer is
// two globals that other code can set, starting at the centre of the 800 by 600 screen.
int null_mouse_x = 400, null_mouse_y = 300;

void sys_init(int *w, int *h) {
    *w = 800;
    *h = 600;
}
int sys_aborted(void) {
    return 0;
}
int sys_mouse_x(void) {
    return null_mouse_x;
}
int sys_mouse_y(void) {
    return null_mouse_y;
}
void sys_clear_to_color(int, int, int) {}
void sys_circlefill(int, int, int, int, int, int) {}
void sys_line(int, int, int, int, int, int, int) {}
void sys_polygon(int, int *, int, int, int) {}
void sys_shadowtext(const char *, int, int, int, int, int) {}
void sys_shadowtext_small(const char *, int, int, int, int, int) {}
void sys_swap_buffers(void) {}
// Null is the only sample handed out, so length 0 and a null buffer agree with it.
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
// One call adds one to update_now; sys_rest and sys_update_timer leave it unchanged.
void sys_timer(void) {
    update_now.fetch_add(1);
}
