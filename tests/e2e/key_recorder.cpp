// key_recorder FILE: a small X client that takes the keyboard focus and keeps, in FILE, the text
// that the keys it receives make: characters are added (Return as a line end), BackSpace takes
// the last one back. A change of the keyboard map is read as toolkits read it.
// FILE is rewritten after every key. Says "ready" on standard output once it has the focus;
// if another window takes the focus from it, it says "focus lost" on standard error and takes
// it back. Runs until it is killed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>
#include <unistd.h>

static void keep(const char *path, const std::string &text) {
    FILE *file = std::fopen(path, "w");
    if (!file)
        return;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

// The key's symbol as the server's map has it now. Xlib's cached map has been seen to miss a key
// bound just after the whole map changed (its notice never reached the cache), leaving the key
// without a symbol: a real client that reads the server's map gets the letter.
static int server_lookup(Display *display, const XKeyEvent &key, char *chars, KeySym *symbol) {
    int per = 0;
    KeySym *symbols = XGetKeyboardMapping(display, (KeyCode)key.keycode, 1, &per);
    if (!symbols)
        return 0;
    *symbol = symbols[(key.state & ShiftMask) && per > 1 ? 1 : 0];
    XFree(symbols);
    if (*symbol < ' ' || *symbol > '~') // Latin-1's printable ASCII keysyms are the characters
        return 0;
    chars[0] = (char)*symbol;
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: key_recorder FILE\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_recorder: cannot open the display\n");
        return 1;
    }
    // Beside the program's window, which sits at the screen origin.
    Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 850, 650, 120, 80, 0, 0, 0xffffff);
    XStoreName(display, window, "key_recorder");
    XSelectInput(display, window, KeyPressMask | ExposureMask | FocusChangeMask);
    XMapWindow(display, window);
    XSync(display, False);
    for (int i = 0; i < 100; i++) { // until the window is viewable
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        if (attributes.map_state == IsViewable)
            break;
        usleep(10000);
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    keep(argv[1], "");
    std::printf("ready\n");
    std::fflush(stdout);

    std::string text;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == FocusOut) {
                std::fprintf(stderr, "focus lost\n");
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
            }
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            if (event.type != KeyPress)
                continue;
            char chars[8];
            KeySym symbol;
            int n = XLookupString(&event.xkey, chars, sizeof chars, &symbol, nullptr);
            if (n == 0 && symbol == NoSymbol)
                n = server_lookup(display, event.xkey, chars, &symbol);
            if (symbol == XK_BackSpace) {
                if (!text.empty())
                    text.pop_back();
            } else if (symbol == XK_Return) {
                text += '\n';
            } else if (n == 1 && chars[0] >= ' ' && chars[0] <= '~') {
                text += chars[0];
            } else {
                continue;
            }
            keep(argv[1], text);
        }
        usleep(5000);
    }
}
