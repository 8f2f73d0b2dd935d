// --type: the keys sent follow the text as it stands, and the window each character went to.
#include "interface/editor.h"
#include "interface/letter_case.h"
#include "program/typing.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

namespace {

struct step {
    unsigned long focus; // the window that has the focus during the step
    const char *symbol;  // a letter, "_" a space, "<-" a backspace
    const char *sent;    // the keys of this step, '\b' a BackSpace
};

void perform(const step &s) {
    fake_focus_window = s.focus;
    if (s.symbol[0] == '_')
        edit_space();
    else if (s.symbol[0] == '<')
        edit_backspace();
    else
        edit_add_string(s.symbol);
    fake_typed.clear();
    type_what_was_written();
}

void run(const step *steps, size_t count) {
    for (size_t i = 0; i < count; i++) {
        perform(steps[i]);
        EXPECT_EQ(fake_typed, steps[i].sent) << "step " << i << ": " << steps[i].symbol;
    }
}

// A fresh session's typing: an empty text and a window that was sent nothing.
void start(unsigned long window) {
    reset_interface_state();
    typing_on = 1;
    fake_focus_window = window;
    type_what_was_written();
    fake_typed.clear();
}

TEST(Typing, FollowsTheTextAsItStands) {
    start(1);
    const step steps[] = {
        {1, "H", "h"},   {1, "I", "i"},   {1, "_", " "},
        {1, "<-", "\b"}, {1, "<-", "\b"}, {1, "O", "o"},
    };
    run(steps, std::size(steps));
    EXPECT_EQ(edit_written_text(), "HO");
}

// What went to one window is never taken back by keys sent to another; the program's own text
// goes on as written.
TEST(Typing, BackspacesDeleteOnlyWhatWentToTheFocusedWindow) {
    start(10);
    const step steps[] = {
        {10, "E", "e"},   {10, "E", "e"}, // into window 10
        {20, "O", "o"},                   // the focus moved to window 20
        {20, "<-", "\b"},                 // the O went there
        {20, "<-", ""},                   // that E went to 10: window 20's own text stays
        {10, "<-", "\b"},                 // back in 10, its E is deleted there
        {0, "A", "a"},                    // no window has the focus: sent, and kept with none
        {20, "<-", ""},
    };
    run(steps, std::size(steps));
    EXPECT_EQ(edit_written_text(), "");
}

} // namespace

namespace {

// The keys follow the text in its case, with its marks and line ends; with every letter a
// capital, the letters go out as lower-case keys, as they always did.
TEST(Typing, TheTextGoesOutInItsCaseWithMarksAndLineEnds) {
    for (int capitals : {0, 1}) {
        start(1);
        text_case = capitals ? TEXT_CASE_CAPITALS : TEXT_CASE_SENTENCE;
        std::string sent;
        const char *steps[] = {"Hello", ",", "_", "World", "?", "|", "<-", "!"};
        for (const char *step : steps) {
            if (step[0] == '|')
                edit_enter();
            else if (step[0] == ',' || step[0] == '?' || step[0] == '!')
                edit_add_mark(step[0]);
            else if (step[0] == '_')
                edit_space();
            else if (step[0] == '<')
                edit_backspace();
            else
                edit_add_string(capitals ? "X" : step);
            fake_typed.clear();
            type_what_was_written();
            sent += fake_typed;
        }
        EXPECT_EQ(sent, capitals ? "x, x?\n\b!" : "Hello, World?\n\b!") << capitals;
    }
    text_case = TEXT_CASE_CAPITALS;
}

} // namespace
