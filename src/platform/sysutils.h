// Platform services: window, back buffer, fonts, shadowed text, drawing, mouse, Escape key,
// tick timer and samples. Colours are red, green, blue in 0..255; positions are window pixels.
// Implemented over Allegro 4 in sysutils.cpp (hexplatform); tests link a recording double.
#pragma once

struct BITMAP;
struct FONT;
struct SAMPLE;

extern BITMAP *screen_buf; // the back buffer: window-sized, created by sys_init, never freed
extern FONT *big_font;     // the large font of sys_shadowtext

// Opens the window (800 x 600 unless sys_request_window asked otherwise) and everything else,
// and watches for the endings of platform/endings.h; writes the window size. Exits with status
// -1 and a message on stderr when there is no display, or sound, the graphics mode or the back
// buffer cannot be set up. From then on the window's input waits for sys_poll_input.
void sys_init(int *w, int *h);
// The first object of the datafile (found with find_runtime_file, kept loaded for good) when it
// is a font that passed the trial of platform/font_file.h, else the built-in font; a file that
// exists but is refused is named on stderr with the reason. sys_init sets big_font from
// "arial.dat" the same way, with the trial made before the library starts.
FONT *sys_load_font(const char *filename);
int sys_aborted(void); // non-zero while Escape is held down
int sys_mouse_x(void);
int sys_mouse_y(void);

void sys_clear_to_color(int r, int g, int b);
void sys_circlefill(int x, int y, int radius, int r, int g, int b);
void sys_line(int x1, int y1, int x2, int y2, int r, int g, int b);
void sys_polygon(int n, int *points, int r, int g, int b);
// Large font, centred on x; the text's top edge lies 12 pixels above y, its shadow 4 px
// right and 4 px down.
void sys_shadowtext(const char *text, int x, int y, int r, int g, int b);
// Built-in font, starting at x; same shadow rule.
void sys_shadowtext_small(const char *text, int x, int y, int r, int g, int b);
// Shows the frame drawn since the last one: only the parts where either drew something, since
// every frame is drawn over the same background. Does nothing once the display is lost.
void sys_swap_buffers(void);

SAMPLE *sys_cache_sample(const char *filename); // null when the file cannot be loaded
int sys_sample_len(SAMPLE *sample);             // length in sample frames
void *sys_sample_buffer(SAMPLE *sample);
void sys_play_sample(SAMPLE *sample, double volume, double pan);
// A volume or pan in 0..1 as the library's 0..255, truncated towards zero (0.5 gives 127).
int sys_sample_level(double fraction);

void sys_rest(int ms);
// Starts the tick: a deadline every 10 ms from now, on the monotonic clock.
void sys_update_timer(void);
// Sleeps until the next deadline in one step and calls sys_timer for every tick due (a signal
// cuts the sleep short, with none due); starts the tick first if sys_update_timer did not.
void sys_wait_for_tick(void);
void sys_timer(void); // adds 1 to update_now and nothing else
// The window's events handled on the calling (main) thread, once a tick: the pointer, the keys,
// the close button, and the parts of the window uncovered shown again.
void sys_poll_input(void);
