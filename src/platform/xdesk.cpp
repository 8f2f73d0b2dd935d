#include "platform/xdesk.h"

#include <allegro.h>
#include <xalleg.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cctype>

namespace {

Display *desk = nullptr; // our own connection: the library's is busy on its own thread
Window window = 0;       // the library's window, the one the user sees

void press(KeySym symbol) {
    KeyCode code = XKeysymToKeycode(desk, symbol);
    if (code == 0)
        return;
    XTestFakeKeyEvent(desk, code, True, CurrentTime);
    XTestFakeKeyEvent(desk, code, False, CurrentTime);
}

// The window manager's frame child carries the hints; without one the window itself.
void refuse_focus(void) {
    Window managed = _xwin.wm_window ? _xwin.wm_window : window;
    XWMHints *hints = XGetWMHints(desk, managed);
    XWMHints fresh = {};
    XWMHints *h = hints ? hints : &fresh;
    h->flags |= InputHint;
    h->input = False;
    XSetWMHints(desk, managed, h);
    if (hints)
        XFree(hints);
    XFlush(desk);
}

} // namespace

int sys_desk_open(int typing, const char **reason) {
    desk = XOpenDisplay(nullptr);
    if (!desk) {
        *reason = "cannot open the X display";
        return 0;
    }
    window = _xwin.window;
    if (typing) {
        int event, error, major, minor;
        if (!XTestQueryExtension(desk, &event, &error, &major, &minor)) {
            *reason = "the X display lacks the X Test extension";
            return 0;
        }
        refuse_focus();
    }
    return 1;
}

int sys_pointer_in_window(void) {
    if (!desk || !window)
        return 1;
    Window root, child;
    int root_x, root_y, x, y;
    unsigned int buttons;
    if (!XQueryPointer(desk, window, &root, &child, &root_x, &root_y, &x, &y, &buttons))
        return 0; // on another screen
    return x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H;
}

void sys_type_keys(int backspaces, const char *text) {
    if (!desk)
        return;
    for (int i = 0; i < backspaces; i++)
        press(XK_BackSpace);
    for (const char *c = text; *c; c++) {
        if (*c == ' ')
            press(XK_space);
        else if (std::isalpha((unsigned char)*c))
            press(XK_a + (std::tolower((unsigned char)*c) - 'a'));
    }
    XFlush(desk);
}
