// --type: the keys sent follow the text as it stands.
#include "interface/editor.h"
#include "program/typing.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

namespace {

TEST(Typing, FollowsTheTextAsItStands) {
    reset_interface_state();
    typing_on = 1;
    struct {
        const char *symbol;
        const char *sent; // all the keys so far, '\b' a BackSpace
    } steps[] = {
        {"H", "h"},      {"I", "hi"},       {"_", "hi "},
        {"<-", "hi \b"}, {"<-", "hi \b\b"}, {"O", "hi \b\bo"},
    };
    for (auto s : steps) {
        if (s.symbol[0] == '_')
            edit_space();
        else if (s.symbol[0] == '<')
            edit_backspace();
        else
            edit_add_string(s.symbol);
        type_what_was_written();
        EXPECT_EQ(fake_typed, s.sent) << s.symbol;
    }
    EXPECT_EQ(edit_written_text(), "HO");
}

} // namespace
