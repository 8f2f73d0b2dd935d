// desk_client: the other programs of a desktop, for the tests of the program among them.
//   desk_client record FILE NAME X Y [OWN]   a window NAME at (X, Y), 300 x 200, that asks for
//       the keyboard focus once it is shown and keeps in FILE the text its keys make, after its
//       own text OWN: characters are added, BackSpace takes the last one back, and a key that
//       arrives with a modifier is kept as <MASK:KEY> (a shortcut). Says "ready" on standard
//       output once it has the focus, and "focus lost" or "focus back" on standard error when
//       the focus leaves or returns. Runs until it is killed.
//   desk_client grab SECONDS                  grabs the pointer for SECONDS ("grabbed" once held)
//   desk_client latch MASK                    latches the modifiers of MASK (an X modifier mask)
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A focus asked for while the manager is still framing the window is refused; it is asked again.
int ignore_error(Display *, XErrorEvent *) {
    return 0;
}

bool viewable(Display *display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

void keep(const char *path, const std::string &text) {
    FILE *file = std::fopen(path, "w");
    if (!file)
        return;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

// Asks the window manager for the focus as a pager would, and sets it too (without a manager).
void ask_focus(Display *display, Window window) {
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 2;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &request);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

int record(Display *display, const char *path, const char *name, int x, int y, const char *own) {
    Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 300, 200, 0, 0, 0xffffff);
    XStoreName(display, window, name);
    XSizeHints *size = XAllocSizeHints();
    size->flags = USPosition | USSize;
    size->x = x;
    size->y = y;
    size->width = 300;
    size->height = 200;
    XSetWMNormalHints(display, window, size);
    XFree(size);
    XSelectInput(display, window, KeyPressMask | FocusChangeMask | StructureNotifyMask);
    XMapWindow(display, window);
    XSetErrorHandler(ignore_error);
    std::string text = own;
    keep(path, text);
    bool focused = false;
    int waited_ms = 0;
    for (int i = 0; i < 1000 && !focused; i++) {
        if (viewable(display, window) && i % 20 == 0)
            ask_focus(display, window);
        else if (i % 100 == 99) // a map request that a manager still starting let go
            XMapWindow(display, window);
        Window focus;
        int revert;
        XGetInputFocus(display, &focus, &revert);
        focused = focus == window;
        if (!focused)
            usleep(10000);
        waited_ms = i * 10;
    }
    if (!focused) {
        Window focus;
        int revert;
        XGetInputFocus(display, &focus, &revert);
        std::fprintf(stderr, "desk_client: %s (0x%lx) did not get the focus, 0x%lx has it%s\n",
                     name, window, focus, viewable(display, window) ? "" : " (not shown)");
        return 1;
    }
    while (XPending(display)) { // the focus events of the start
        XEvent event;
        XNextEvent(display, &event);
    }
    std::printf("ready after %d ms\n", waited_ms);
    std::fflush(stdout);

    const unsigned int shortcut =
        ShiftMask | LockMask | ControlMask | Mod1Mask | Mod4Mask | Mod5Mask;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == FocusOut && event.xfocus.mode == NotifyNormal &&
            event.xfocus.detail != NotifyInferior)
            std::fprintf(stderr, "focus lost\n");
        if (event.type == FocusIn && event.xfocus.mode == NotifyNormal &&
            event.xfocus.detail != NotifyInferior)
            std::fprintf(stderr, "focus back\n");
        if (event.type != KeyPress)
            continue;
        KeySym symbol = XkbKeycodeToKeysym(display, event.xkey.keycode, 0, 0);
        const char *key = XKeysymToString(symbol);
        if (IsModifierKey(symbol) || symbol == XK_Caps_Lock || symbol == XK_Num_Lock)
            continue; // the test's own setting up
        if (event.xkey.state & shortcut) {
            text +=
                "<" + std::to_string(event.xkey.state & shortcut) + ":" + (key ? key : "?") + ">";
        } else if (symbol == XK_BackSpace) {
            if (!text.empty())
                text.pop_back();
        } else if (symbol == XK_space) {
            text += ' ';
        } else if (symbol >= XK_a && symbol <= XK_z) {
            text += (char)('a' + (symbol - XK_a));
        } else {
            continue;
        }
        keep(path, text);
    }
}

int grab(Display *display, double seconds) {
    Window root = DefaultRootWindow(display);
    for (int i = 0; i < 100; i++) {
        if (XGrabPointer(display, root, False, PointerMotionMask, GrabModeAsync, GrabModeAsync,
                         None, None, CurrentTime) == GrabSuccess) {
            XSync(display, False);
            std::printf("grabbed\n");
            std::fflush(stdout);
            usleep((useconds_t)(seconds * 1e6));
            XUngrabPointer(display, CurrentTime);
            XSync(display, False);
            return 0;
        }
        usleep(10000);
    }
    std::fprintf(stderr, "desk_client: the pointer could not be grabbed\n");
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "desk_client: cannot open the display\n");
        return 1;
    }
    if (argc >= 6 && std::strcmp(argv[1], "record") == 0)
        return record(display, argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]),
                      argc > 6 ? argv[6] : "");
    if (argc == 3 && std::strcmp(argv[1], "grab") == 0)
        return grab(display, std::atof(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "latch") == 0) {
        const unsigned int mask = (unsigned int)std::strtoul(argv[2], nullptr, 0);
        XkbLatchModifiers(display, XkbUseCoreKbd, mask, mask);
        XSync(display, False);
        return 0;
    }
    std::fprintf(stderr, "usage: desk_client record FILE NAME X Y [OWN] | grab SECONDS | "
                         "latch MASK\n");
    return 2;
}
