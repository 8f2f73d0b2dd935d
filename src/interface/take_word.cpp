#include "interface/take_word.h"

static std::string taken; // added by the latest take

void note_taken(const std::string &rest) {
    taken = rest;
}

const std::string &last_taken(void) {
    return taken;
}
