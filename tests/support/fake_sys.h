// Recording double of the sys_ functions: every drawing call is kept in fake_sys_calls, the
// pointer and the Escape key are set by the test, and samples come from fake_sys_add_sample.
#pragma once

#include <string>
#include <vector>

enum class draw_kind { clear, circle, line, polygon, text, text_small, swap };

struct draw_call {
    draw_kind kind;
    int x1, y1, x2, y2; // circle: centre and radius in x2; text: anchor, and sized text's height
    int r, g, b;
    std::string text;
    // Text: the pixels it covers, its shadow included, by the platform's rules over the fake's
    // fonts (right and bottom exclusive).
    int left = 0, top = 0, right = 0, bottom = 0;
};

extern std::vector<draw_call> fake_sys_calls;
extern int fake_mouse_x, fake_mouse_y;
extern int fake_escape_down;
extern int fake_pointer_inside;         // what sys_pointer_in_window says (1)
extern std::string fake_typed;          // what sys_type_keys sent: '\b' for a BackSpace
extern unsigned long fake_focus_window; // what sys_focus_window says (1)
extern bool fake_sys_recording;         // false: drawing calls cost nothing and are not kept
extern int fake_text_size_used;         // the height of the latest sys_use_text_size

void fake_sys_reset(void); // forgets the calls, centres the pointer, releases Escape
// Makes sys_cache_sample(name) return a sample of the given frames (16-bit data, all silence).
void fake_sys_add_sample(const char *name, int frames);
std::vector<draw_call> fake_sys_calls_of(draw_kind kind);
