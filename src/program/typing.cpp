#include "program/typing.h"

#include "interface/editor.h"
#include "platform/xdesk.h"

#include <cctype>
#include <string>

int typing_on = 0;

static std::string typed; // what the focused window was sent, as the editor's text

void type_what_was_written(void) {
    if (!typing_on)
        return;
    // The text as it stands, spaces at its end included (they were written), at its start not.
    std::string now = edit_text();
    now.erase(0, now.find_first_not_of(' ') == std::string::npos ? now.size()
                                                                 : now.find_first_not_of(' '));
    if (now == typed)
        return;
    for (char &c : now)
        c = (char)std::tolower((unsigned char)c); // letters go out as lower-case keys
    size_t same = 0;
    while (same < now.size() && same < typed.size() && now[same] == typed[same])
        same++;
    sys_type_keys((int)(typed.size() - same), now.c_str() + same);
    typed = now;
}
