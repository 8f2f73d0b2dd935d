// type_text TEXT: types TEXT ("\n" in it a line end) into the window that has the keyboard
// focus, as --type does, through the platform's own typing with X Test.
#include "platform/xdesk.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: type_text TEXT\n");
        return 2;
    }
    std::string text;
    for (const char *c = argv[1]; *c; c++) {
        if (c[0] == '\\' && c[1] == 'n') {
            text += '\n';
            c++;
        } else {
            text += *c;
        }
    }
    if (!sys_desk_display()) {
        std::fprintf(stderr, "type_text: no display\n");
        return 1;
    }
    sys_type_keys(0, text.c_str());
    XSync(sys_desk_display(), False); // every key handled by the server before the connection goes
    return 0;
}
