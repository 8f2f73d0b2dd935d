// Typing into the focused window through X Test, with no modifier the program did not mean.
#include "platform/xdesk.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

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

// The keysym that types c: a space, Return for a line end, and for the printable ASCII
// characters the Latin-1 keysym of the same number; NoSymbol for anything else.
KeySym keysym_of(char c) {
    if (c == ' ')
        return XK_space;
    if (c == '\n')
        return XK_Return;
    const unsigned char code = (unsigned char)c;
    return code > 0x20 && code < 0x7f ? (KeySym)code : NoSymbol;
}

// Where a keysym lies on the keyboard map: its key, the group and the modifiers of its level.
struct key_place {
    KeyCode code = 0;
    int group = 0;
    unsigned int mods = 0;
};

// The modifiers that select level on a key of this type; false when no map entry gives it.
bool level_mods(XkbKeyTypePtr type, int level, unsigned int *mods) {
    *mods = 0;
    if (level == 0)
        return true;
    for (int e = 0; e < type->map_count; e++)
        if (type->map[e].active && type->map[e].level == level) {
            *mods = type->map[e].mods.mask;
            return true;
        }
    return false;
}

// The key of symbol in group: one that needs no modifier when there is such a key, else the
// first found; false when the group has none.
bool find_in_group(XkbDescPtr xkb, int group, KeySym symbol, key_place *found) {
    bool any = false;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; code++) {
        const int groups = XkbKeyNumGroups(xkb, code);
        if (groups == 0)
            continue;
        const int g = group % groups; // a key with fewer groups wraps, as XKB's default does
        XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, g);
        for (int level = 0; level < type->num_levels; level++) {
            unsigned int mods;
            if (XkbKeySymEntry(xkb, code, level, g) != symbol || !level_mods(type, level, &mods))
                continue;
            if (!any || (found->mods != 0 && mods == 0)) {
                *found = {(KeyCode)code, group, mods};
                any = true;
            }
        }
    }
    return any;
}

// The key of symbol in the active group, else in another group of the map.
bool find_key(Display *desk, KeySym symbol, int active, key_place *found) {
    XkbDescPtr xkb = XkbGetMap(desk, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return false;
    bool any = find_in_group(xkb, active, symbol, found);
    for (int group = 0; group < XkbNumKbdGroups && !any; group++)
        any = group != active && find_in_group(xkb, group, symbol, found);
    XkbFreeKeyboard(xkb, 0, True);
    return any;
}

// Keys this program gave a symbol of its own, the oldest first.
std::vector<KeyCode> bound_keys;

// A key the map leaves without symbols, or, when there is none, the one bound longest ago:
// 0 when neither exists.
KeyCode key_to_bind(Display *desk) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(desk, &min, &max);
    KeySym *map = XGetKeyboardMapping(desk, (KeyCode)min, max - min + 1, &per);
    KeyCode spare = 0;
    for (int code = max; map && code >= min && spare == 0; code--) {
        bool empty = true;
        for (int i = 0; i < per; i++)
            empty = empty && map[(code - min) * per + i] == NoSymbol;
        if (empty)
            spare = (KeyCode)code;
    }
    if (map)
        XFree(map);
    if (spare != 0 || bound_keys.empty())
        return spare;
    // Bound again: the focused program has had a moment to read the keys it typed before.
    spare = bound_keys.front();
    bound_keys.erase(bound_keys.begin());
    XSync(desk, False);
    usleep(50000);
    return spare;
}

// A key bound to symbol, a letter with its other case on the second level, so that one key
// serves both; 0 when no key can be bound. The binding stays after the program: a program that
// reads the map late still finds it, and the next session finds the symbol there.
KeyCode bind_key(Display *desk, KeySym symbol) {
    const KeyCode code = key_to_bind(desk);
    if (code == 0)
        return 0;
    KeySym lower, upper;
    XConvertCase(symbol, &lower, &upper);
    KeySym pair[2] = {lower, upper};
    XChangeKeyboardMapping(desk, code, 2, pair, 1);
    // The server tells the other programs of the change after the request: a key pressed at
    // once could reach the focused one before it knows of the binding. 30 ms was seen too short
    // on a loaded machine (a letter lost); a key is bound once a session, so the wait is rare.
    XSync(desk, False);
    usleep(100000);
    bound_keys.push_back(code);
    return code;
}

bool missing_told = false;

// Presses and releases code with the modifiers in mods held, each through a key the modifier map
// gives it (Shift, or the level-three shift, AltGr).
void press(Display *desk, KeyCode code, unsigned int mods) {
    std::vector<KeyCode> held;
    if (mods != 0) {
        XModifierKeymap *map = XGetModifierMapping(desk);
        for (int m = 0; map && m < 8; m++)
            if (mods & (1u << m))
                for (int k = 0; k < map->max_keypermod; k++) {
                    const KeyCode modifier = map->modifiermap[m * map->max_keypermod + k];
                    if (modifier != 0) {
                        held.push_back(modifier);
                        break;
                    }
                }
        if (map)
            XFreeModifiermap(map);
    }
    for (KeyCode modifier : held)
        XTestFakeKeyEvent(desk, modifier, True, CurrentTime);
    XTestFakeKeyEvent(desk, code, True, CurrentTime);
    XTestFakeKeyEvent(desk, code, False, CurrentTime);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        XTestFakeKeyEvent(desk, *m, False, CurrentTime);
}

// Types symbol as the keyboard map needs: its key in the active group with the modifiers of its
// level; in another group, with that group locked for the key; where the map has none, on a key
// bound to it.
void type_symbol(Display *desk, KeySym symbol) {
    XkbStateRec state;
    const int active = XkbGetState(desk, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    key_place place;
    if (!find_key(desk, symbol, active, &place) &&
        !(bind_key(desk, symbol) && find_key(desk, symbol, active, &place))) {
        if (!missing_told)
            std::fprintf(stderr,
                         "hex: --type: the keyboard map has no key for '%s' and none can be "
                         "given it; it was not typed\n",
                         XKeysymToString(symbol));
        missing_told = true;
        return;
    }
    if (place.group != active)
        XkbLockGroup(desk, XkbUseCoreKbd, place.group);
    press(desk, place.code, place.mods);
    if (place.group != active)
        XkbLockGroup(desk, XkbUseCoreKbd, state.locked_group);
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
        type_symbol(desk, XK_BackSpace);
    for (const char *c = text; *c; c++)
        if (keysym_of(*c) != NoSymbol)
            type_symbol(desk, keysym_of(*c));
    XFlush(desk);
}
