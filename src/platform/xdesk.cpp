// The connection and the pointer over the window; the keys are in xdesk_typing.cpp.
#include "platform/xdesk.h"

#include "platform/window_input.h"

#include <allegro.h>
#include <xalleg.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

Display *desk = nullptr;
bool desk_tried = false;
Window window = 0;    // the library's window, the one drawn into
Window top_level = 0; // its ancestor among the root's children: the manager's frame, or itself

// Crossing events say what a query cannot: a Leave without an Enter since means another client
// grabbed the pointer (or the pointer left) even when the pointer still lies over the window.
bool entered = false;
int last_x = 0, last_y = 0;
bool have_position = false;
// The answer of the latest query. The pointer cannot move, cross into or out of the window or
// be grabbed, nor another window come between or the window be moved, without an event here
// (the motion is hinted: one event until the next query): till one comes the answer stands and
// the display is not asked again. But while the library holds the pointer (its full-screen
// mode grabs it), the pointer's events go to the library alone: then every call asks.
bool asked = false, over_at_last_query = true;

bool library_holds_pointer(void) {
    return _xwin.mouse_grabbed != 0;
}

Window find_top_level(Window w) {
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(desk, w, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}

// Whether any event came.
bool read_events(void) {
    bool any = false;
    while (XPending(desk)) {
        XEvent event;
        XNextEvent(desk, &event);
        any = true;
        switch (event.type) {
        case EnterNotify:
            entered = true;
            break;
        case LeaveNotify:
            // Into a window of its own is still inside; the library's window has none.
            if (event.xcrossing.detail != NotifyInferior)
                entered = false;
            break;
        case ReparentNotify:
            top_level = 0; // the manager framed it anew (or let it go)
            break;
        default:
            break;
        }
    }
    return any;
}

// Over the window's own pixels, and the window the topmost one there.
bool over_window(void) {
    Window root, child;
    int root_x, root_y, x, y;
    unsigned int buttons;
    if (!XQueryPointer(desk, window, &root, &child, &root_x, &root_y, &x, &y, &buttons))
        return false; // on another screen
    last_x = x;
    last_y = y;
    have_position = true;
    if (x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H || child != None)
        return false;
    Window topmost;
    if (!XQueryPointer(desk, root, &root, &topmost, &root_x, &root_y, &x, &y, &buttons))
        return false;
    if (top_level == 0)
        top_level = find_top_level(window);
    return topmost == top_level;
}

} // namespace

Display *sys_desk_display(void) {
    if (!desk_tried) {
        desk_tried = true;
        desk = XOpenDisplay(nullptr);
    }
    return desk;
}

int sys_desk_open(int typing, const char **reason) {
    if (!sys_desk_display()) {
        *reason = "cannot open the X display";
        return 0;
    }
    window = _xwin.window;
    if (window) {
        XSelectInput(desk, window,
                     EnterWindowMask | LeaveWindowMask | PointerMotionMask | PointerMotionHintMask);
        Window managed = _xwin.wm_window ? _xwin.wm_window : window;
        XSelectInput(desk, managed, StructureNotifyMask);
        entered = over_window();
        read_events();
        sys_window_input_without_motion();
    }
    if (typing) {
        int event, error, major, minor;
        if (!XTestQueryExtension(desk, &event, &error, &major, &minor)) {
            *reason = "the X display lacks the X Test extension";
            return 0;
        }
    }
    return 1;
}

int sys_pointer_in_window(void) {
    if (!desk || !window)
        return 1;
    if (read_events() || !asked || library_holds_pointer()) {
        over_at_last_query = over_window();
        asked = true;
        // The events that came before the answer: a grab begun before the query is seen with
        // it. The motion after the query comes as a new hint.
        read_events();
    }
    return over_at_last_query && entered;
}

int sys_desk_pointer(int *x, int *y) {
    if (!have_position)
        return 0;
    *x = last_x;
    *y = last_y;
    return 1;
}
