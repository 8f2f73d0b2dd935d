// Typing into the focused window through X Test, with no modifier the program did not mean.
#include "platform/xdesk.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

const char *const modifier_names[8] = {"Shift", "Lock", "Control", "Mod1 (Alt)",
                                       "Mod2",  "Mod3", "Mod4",    "Mod5 (AltGr)"};
bool modifiers_told = false;

// Num Lock changes only the keypad, which is never typed: the user's setting stays.
unsigned int modifiers_to_clear(Display *desk, XModifierKeymap *map) {
    unsigned int mask = 0xff;
    const KeyCode num_lock = XKeysymToKeycode(desk, XK_Num_Lock);
    for (int m = 0; m < 8; m++)
        for (int k = 0; k < map->max_keypermod; k++)
            if (num_lock != 0 && map->modifiermap[m * map->max_keypermod + k] == num_lock)
                mask &= ~(1u << m);
    return mask;
}

// Releases the keys held down for the modifiers in mask (a held key of another keyboard, or one
// held through X Test by another client).
void release_held(Display *desk, XModifierKeymap *map, unsigned int mask) {
    char keys[32];
    XQueryKeymap(desk, keys);
    for (int m = 0; m < 8; m++) {
        if (!(mask & (1u << m)))
            continue;
        for (int k = 0; k < map->max_keypermod; k++) {
            const KeyCode code = map->modifiermap[m * map->max_keypermod + k];
            if (code != 0 && (keys[code / 8] & (1 << (code % 8))))
                XTestFakeKeyEvent(desk, code, False, CurrentTime);
        }
    }
}

void tell_cleared(unsigned int cleared) {
    if (modifiers_told)
        return;
    modifiers_told = true;
    std::string names;
    for (int m = 0; m < 8; m++)
        if (cleared & (1u << m))
            names += std::string(names.empty() ? "" : ", ") + modifier_names[m];
    std::fprintf(stderr,
                 "hex: --type: %s was held, latched or locked; cleared so that the keys typed "
                 "are not shortcuts\n",
                 names.c_str());
}

void clear_modifiers(Display *desk) {
    XkbStateRec state;
    if (XkbGetState(desk, XkbUseCoreKbd, &state) != Success)
        return;
    XModifierKeymap *map = XGetModifierMapping(desk);
    if (!map)
        return;
    const unsigned int unwanted = modifiers_to_clear(desk, map);
    const unsigned int held = state.base_mods & unwanted;
    const unsigned int latched = state.latched_mods & unwanted;
    const unsigned int locked = state.locked_mods & unwanted;
    if (held)
        release_held(desk, map, held);
    if (latched)
        XkbLatchModifiers(desk, XkbUseCoreKbd, latched, 0);
    if (locked)
        XkbLockModifiers(desk, XkbUseCoreKbd, locked, 0);
    XFreeModifiermap(map);
    if (held | latched | locked)
        tell_cleared(held | latched | locked);
}

void press(Display *desk, KeySym symbol) {
    KeyCode code = XKeysymToKeycode(desk, symbol);
    if (code == 0)
        return;
    XTestFakeKeyEvent(desk, code, True, CurrentTime);
    XTestFakeKeyEvent(desk, code, False, CurrentTime);
}

} // namespace

unsigned long sys_focus_window(void) {
    Display *desk = sys_desk_display();
    if (!desk)
        return 0;
    Window focus = None;
    int revert;
    XGetInputFocus(desk, &focus, &revert);
    return focus == None ? 0 : focus; // PointerRoot (1) names a focus too: the pointer's window
}

void sys_type_keys(int backspaces, const char *text) {
    Display *desk = sys_desk_display();
    if (!desk || (backspaces == 0 && *text == '\0'))
        return;
    clear_modifiers(desk);
    for (int i = 0; i < backspaces; i++)
        press(desk, XK_BackSpace);
    for (const char *c = text; *c; c++) {
        if (*c == ' ')
            press(desk, XK_space);
        else if (std::isalpha((unsigned char)*c))
            press(desk, XK_a + (std::tolower((unsigned char)*c) - 'a'));
    }
    XFlush(desk);
}
