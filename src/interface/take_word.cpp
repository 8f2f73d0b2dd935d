#include "interface/take_word.h"

#include <cctype>
#include <cstring>

namespace {

std::string shown_for;   // the word typed when the completion was shown
std::string shown_whole; // the completion as shown
std::string taken;       // added by the latest take

bool same_letters(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

} // namespace

void remember_shown_completion(const char *typed, const char *completion) {
    shown_for = typed ? typed : "";
    shown_whole = completion ? completion : "";
}

const char *shown_completion(void) {
    return shown_whole.c_str();
}

bool completion_rest(const char *typed, std::string *rest) {
    // A completion always starts with the word it completes; the check keeps a stale one (the
    // text changed since it was shown) from being taken.
    if (shown_whole.empty() || !same_letters(shown_for, typed) ||
        !same_letters(shown_whole.substr(0, shown_for.size()), typed))
        return false;
    *rest = shown_whole.substr(shown_for.size());
    for (char &c : *rest)
        c = (char)std::toupper((unsigned char)c);
    return true;
}

void note_taken(const std::string &rest) {
    taken = rest;
}

const std::string &last_taken(void) {
    return taken;
}
