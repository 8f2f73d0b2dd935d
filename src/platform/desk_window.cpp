#include "platform/desk_window.h"

#include "platform/xdesk.h"

#include <allegro.h>
#include <xalleg.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The icon's sizes, each as width, height and the ARGB pixels, rows from the top: the layout of
// _NET_WM_ICON. Drawn by the build (tools/icongen).
const unsigned long window_icon[] = {
#include "platform/window_icon.inc"
};

constexpr const char *program_class = "hexwrite";
constexpr int smallest_side = 100;    // as --window allows
constexpr int frame_wait_ms = 500;    // for a manager that says it tells the frame's extents
constexpr int manager_wait_ms = 2000; // for the manager to map the window handed to it

bool refuse_focus = false;

Atom atom(Display *desk, const char *name) {
    return XInternAtom(desk, name, False);
}

// The 32-bit items of a property (Xlib hands them as longs), empty when it is missing.
std::vector<unsigned long> cardinals(Display *desk, Window w, const char *name, Atom type) {
    Atom actual;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(desk, w, atom(desk, name), 0, 4096, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        const unsigned long *values = reinterpret_cast<const unsigned long *>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

void set_cardinals(Display *desk, Window w, const char *name, Atom type, const unsigned long *items,
                   int count) {
    XChangeProperty(desk, w, atom(desk, name), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(items), count);
}

// A manager that follows the extended hints names a live window of its own on the root.
bool manager_running(Display *desk) {
    const Window root = DefaultRootWindow(desk);
    std::vector<unsigned long> check = cardinals(desk, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty())
        return false;
    std::vector<unsigned long> self =
        cardinals(desk, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !self.empty() && self[0] == check[0];
}

bool manager_supports(Display *desk, const char *name) {
    std::vector<unsigned long> supported =
        cardinals(desk, DefaultRootWindow(desk), "_NET_SUPPORTED", XA_ATOM);
    return std::find(supported.begin(), supported.end(), atom(desk, name)) != supported.end();
}

// Waits for an event of the given type on w; false after ms milliseconds without one.
bool wait_for(Display *desk, Window w, int type, Atom property, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        XEvent event;
        while (XCheckTypedWindowEvent(desk, w, type, &event))
            if (type != PropertyNotify || event.xproperty.atom == property)
                return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection = {ConnectionNumber(desk), POLLIN, 0};
        poll(&connection, 1, (int)std::min<long>(left.count(), 50));
        XEventsQueued(desk, QueuedAfterReading);
    }
}

// Left, right, top and bottom of the frame the manager will put around w; zeros when it does not
// say.
std::vector<unsigned long> frame_extents(Display *desk, Window w) {
    std::vector<unsigned long> extents = cardinals(desk, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() < 4 && manager_supports(desk, "_NET_REQUEST_FRAME_EXTENTS")) {
        XSelectInput(desk, w, PropertyChangeMask);
        XEvent request = {};
        request.xclient.type = ClientMessage;
        request.xclient.window = w;
        request.xclient.message_type = atom(desk, "_NET_REQUEST_FRAME_EXTENTS");
        request.xclient.format = 32;
        XSendEvent(desk, DefaultRootWindow(desk), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &request);
        XFlush(desk);
        wait_for(desk, w, PropertyNotify, atom(desk, "_NET_FRAME_EXTENTS"), frame_wait_ms);
        XSelectInput(desk, w, NoEventMask);
        extents = cardinals(desk, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    }
    extents.resize(4, 0);
    return extents;
}

// The extents of the frame the manager has put around the mapped window w, once it says them.
std::vector<unsigned long> frame_now(Display *desk, Window w) {
    std::vector<unsigned long> extents;
    const bool told = manager_running(desk) && manager_supports(desk, "_NET_FRAME_EXTENTS");
    for (int waited = 0; told && waited < frame_wait_ms; waited += 10) {
        extents = cardinals(desk, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (extents.size() >= 4)
            break;
        usleep(10000);
    }
    extents.resize(4, 0);
    return extents;
}

// The work area of the current desktop, as x, y, width, height; empty without a manager's.
std::vector<unsigned long> work_area(Display *desk) {
    const Window root = DefaultRootWindow(desk);
    std::vector<unsigned long> areas = cardinals(desk, root, "_NET_WORKAREA", XA_CARDINAL);
    std::vector<unsigned long> current = cardinals(desk, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    size_t desktop = current.empty() ? 0 : current[0];
    if (areas.size() < 4 * (desktop + 1))
        desktop = 0;
    if (areas.size() < 4)
        return {};
    return {areas.begin() + 4 * desktop, areas.begin() + 4 * desktop + 4};
}

// The largest size up to width x height whose frame lies within the work area; false when the
// size already fits (or no manager tells its work area).
bool fitted_size(Display *desk, const std::vector<unsigned long> &frame, int *width, int *height) {
    if (!manager_running(desk))
        return false;
    const std::vector<unsigned long> area = work_area(desk);
    if (area.empty())
        return false;
    const long room_w = (long)area[2] - (long)(frame[0] + frame[1]);
    const long room_h = (long)area[3] - (long)(frame[2] + frame[3]);
    const int fitted_w = (int)std::max<long>(smallest_side, std::min<long>(*width, room_w));
    const int fitted_h = (int)std::max<long>(smallest_side, std::min<long>(*height, room_h));
    if (fitted_w == *width && fitted_h == *height)
        return false;
    *width = fitted_w;
    *height = fitted_h;
    return true;
}

void set_identity(Display *desk, Window w) {
    const unsigned long pid = (unsigned long)getpid();
    set_cardinals(desk, w, "_NET_WM_PID", XA_CARDINAL, &pid, 1);
    // The process id means something only with the machine it runs on.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char *name = host;
        XTextProperty machine;
        if (XStringListToTextProperty(&name, 1, &machine)) {
            XSetWMClientMachine(desk, w, &machine);
            XFree(machine.value);
        }
    }
    set_cardinals(desk, w, "_NET_WM_ICON", XA_CARDINAL, window_icon,
                  (int)(sizeof window_icon / sizeof window_icon[0]));
}

void set_override_redirect(Display *desk, Window w, bool on) {
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = on ? True : False;
    XChangeWindowAttributes(desk, w, CWOverrideRedirect, &attributes);
}

// The hints of the "no input" model: the input field false and no WM_TAKE_FOCUS.
void set_no_input_hints(Display *desk, Window w) {
    XWMHints *hints = XGetWMHints(desk, w);
    XWMHints fresh = {};
    XWMHints *h = hints ? hints : &fresh;
    h->flags |= InputHint;
    h->input = False;
    XSetWMHints(desk, w, h);
    if (hints)
        XFree(hints);
    Atom *protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(desk, w, &protocols, &count)) {
        const Atom take_focus = atom(desk, "WM_TAKE_FOCUS");
        std::vector<Atom> kept;
        for (int i = 0; i < count; i++)
            if (protocols[i] != take_focus)
                kept.push_back(protocols[i]);
        if ((int)kept.size() != count)
            XSetWMProtocols(desk, w, kept.data(), (int)kept.size());
        XFree(protocols);
    }
}

Window managed_window(void) {
    return _xwin.wm_window ? _xwin.wm_window : _xwin.window;
}

} // namespace

void sys_request_no_focus(int refuse) {
    refuse_focus = refuse != 0;
}

void sys_window_name_class(void) {
    xwin_set_window_name(program_class, program_class);
}

void sys_window_before_mode(int *width, int *height, int windowed) {
    Display *desk = sys_desk_display();
    const Window w = managed_window();
    if (!desk || !w)
        return;
    set_identity(desk, w);
    if (windowed)
        fitted_size(desk, frame_extents(desk, w), width, height);
    if (refuse_focus) {
        // A manager that follows the extended hints does not focus a window whose last user
        // input came at time 0.
        const unsigned long never = 0;
        set_cardinals(desk, w, "_NET_WM_USER_TIME", XA_CARDINAL, &never, 1);
        // The library's first mapping then passes the manager by, which would have read hints
        // that accept the focus (some managers focus a new window whatever its user time).
        set_override_redirect(desk, w, true);
    }
    XSync(desk, False);
}

void sys_window_after_mode(void) {
    Display *desk = sys_desk_display();
    const Window w = managed_window();
    if (!desk || !w || !refuse_focus)
        return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(desk, w, &attributes) || attributes.map_state == IsUnmapped) {
        // The library's full-screen mode shows a window of its own instead.
        set_override_redirect(desk, w, false);
        XSync(desk, False);
        return;
    }
    XSelectInput(desk, w, StructureNotifyMask);
    XUnmapWindow(desk, w);
    XFlush(desk);
    wait_for(desk, w, UnmapNotify, None, manager_wait_ms);
    set_override_redirect(desk, w, false);
    set_no_input_hints(desk, w);
    XMapWindow(desk, w);
    XFlush(desk);
    wait_for(desk, w, MapNotify, None, manager_wait_ms);
    XSelectInput(desk, w, NoEventMask);
    XSync(desk, False);
}

int sys_window_fitted(int *width, int *height) {
    Display *desk = sys_desk_display();
    const Window w = managed_window();
    if (!desk || !w)
        return 0;
    return fitted_size(desk, frame_now(desk, w), width, height) ? 1 : 0;
}

void sys_window_before_refit(void) {
    Display *desk = sys_desk_display();
    const Window w = managed_window();
    if (!desk || !w || !refuse_focus)
        return;
    // The library sets hints that accept the focus with each mode: the window leaves the manager
    // for that, and is handed over again by sys_window_after_mode.
    XSelectInput(desk, w, StructureNotifyMask);
    XWithdrawWindow(desk, w, DefaultScreen(desk));
    XFlush(desk);
    wait_for(desk, w, UnmapNotify, None, manager_wait_ms);
    for (int waited = 0; waited < manager_wait_ms; waited += 10) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(desk, w, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root && cardinals(desk, w, "WM_STATE", atom(desk, "WM_STATE")).empty())
            break;
        usleep(10000);
    }
    XSelectInput(desk, w, NoEventMask);
    set_override_redirect(desk, w, true);
    XSync(desk, False);
}
