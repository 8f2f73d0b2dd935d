#include "program/typing.h"

#include "interface/editor.h"
#include "interface/letter_case.h"
#include "platform/xdesk.h"

#include <cctype>
#include <string>
#include <vector>

int typing_on = 0;

namespace {

// The text as last typed (the editor's, as keys: no leading spaces) and, for each of its
// characters, the window that had the focus when it went out.
std::string typed;
std::vector<unsigned long> typed_into;

std::string text_as_keys(void) {
    // The text as it stands, spaces and line ends at its end included (they were written), the
    // spaces at its start not.
    std::string now = edit_text();
    const size_t first = now.find_first_not_of(' ');
    now.erase(0, first == std::string::npos ? now.size() : first);
    // Letters that are capitals only because every letter is go out as lower-case keys.
    if (text_case == TEXT_CASE_CAPITALS)
        for (char &c : now)
            c = (char)std::tolower((unsigned char)c);
    return now;
}

} // namespace

void type_what_was_written(void) {
    if (!typing_on)
        return;
    const std::string now = text_as_keys();
    if (now == typed)
        return;
    size_t same = 0;
    while (same < now.size() && same < typed.size() && now[same] == typed[same])
        same++;
    const unsigned long focus = sys_focus_window();
    int backspaces = 0;
    for (size_t i = same; i < typed.size(); i++)
        if (focus != 0 && typed_into[i] == focus)
            backspaces++;
    typed = now;
    typed_into.resize(same);
    typed_into.resize(now.size(), focus);
    sys_type_keys(backspaces, now.c_str() + same);
}
