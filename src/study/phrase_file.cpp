#include "study/phrase_file.h"

#include "base/regular_file.h"
#include "base/runfiles.h"
#include "interface/layout.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

namespace {

bool is_outer_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// What the interface writes besides the space: the letters, the digits and the marks of the
// symbol table.
bool is_writable(unsigned char c) {
    return c != ' ' && layout_writes((char)c);
}

// The refusal of a character the interface cannot write, with the marks it can.
std::string not_writable(const std::string &what) {
    std::string marks;
    for (int group = 1; group <= 6; group++)
        for (int move = 1; move <= 6; move++) {
            const symbol_meaning symbol = symbol_in_table(1, group, move);
            if (symbol.kind == SYMBOL_MARK && !std::isdigit((unsigned char)symbol.label[0]))
                marks += std::string(" ") + symbol.label;
        }
    return "a phrase holds only letters, digits, spaces and the marks" + marks + ", not " + what;
}

std::string shown(unsigned char c) {
    char text[16];
    if (c >= 0x21 && c < 0x7f)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "byte 0x%02x", c);
    return text;
}

// One line as its bytes arrive. Leading white space is dropped; white space after the content
// waits in pending until a byte of content follows it, so trailing white space never counts
// against the length, however long it is.
struct line_reader {
    std::string phrase, pending;
    size_t pending_length = 0; // pending holds at most what could still fit
    std::string fault;

    void take(unsigned char c) {
        if (is_outer_space(c)) {
            if (phrase.empty())
                return;
            if (phrase.size() + pending.size() < PHRASE_MAX_CHARACTERS)
                pending += (char)c;
            pending_length++;
            return;
        }
        if (phrase.size() + pending_length + 1 > PHRASE_MAX_CHARACTERS) {
            fault = "a phrase is longer than the " + std::to_string(PHRASE_MAX_CHARACTERS) +
                    " characters the sentence holds";
            return;
        }
        for (unsigned char between : pending)
            if (between != ' ') {
                fault = not_writable(shown(between));
                return;
            }
        if (!is_writable(c)) {
            fault = not_writable(shown(c));
            return;
        }
        phrase += pending;
        phrase += (char)c;
        pending.clear();
        pending_length = 0;
    }

    // At the line's end: the fault of a word too long to write, if there is one.
    void finish() {
        if (!fault.empty())
            return;
        size_t word = 0;
        for (char c : phrase) {
            word = c == ' ' ? 0 : word + 1;
            if (word > PHRASE_MAX_WORD) {
                fault = "a word is longer than the " + std::to_string(PHRASE_MAX_WORD) +
                        " letters the interface writes in one word";
                return;
            }
        }
    }

    void reset() { *this = line_reader(); }
};

} // namespace

bool phrase_file_read(const char *path, std::vector<std::string> *phrases, std::string *error) {
    std::string found = find_runtime_file(path);
    std::string reason;
    if (!regular_file_check(found.c_str(), &reason)) {
        *error = "the phrase file " + reason;
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(found.c_str(), "rb"), std::fclose);
    if (!file) {
        *error = std::string("cannot read the phrase file '") + path + "': " + std::strerror(errno);
        return false;
    }
    line_reader line;
    int number = 1;
    auto refused = [&]() {
        *error = std::string(path) + ":" + std::to_string(number) + ": " + line.fault;
        return false;
    };
    auto end_line = [&]() {
        line.finish();
        if (!line.fault.empty())
            return refused();
        if (!line.phrase.empty())
            phrases->push_back(line.phrase);
        line.reset();
        number++;
        return true;
    };
    unsigned char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        for (size_t k = 0; k < got; k++) {
            if (chunk[k] == '\n') {
                if (!end_line())
                    return false;
                continue;
            }
            line.take(chunk[k]);
            if (!line.fault.empty())
                return refused();
        }
    if (std::ferror(file.get())) {
        *error = std::string("cannot read the phrase file '") + path + "': " + std::strerror(errno);
        return false;
    }
    if (!end_line())
        return false;
    if (phrases->empty()) {
        *error = std::string("the phrase file '") + path + "' holds no phrase";
        return false;
    }
    return true;
}

// A place drawn uniformly from 0..bound - 1: outputs at or above the largest multiple of bound
// that 2^32 holds are drawn again, so that the remainder is as likely for every place.
static uint32_t bounded_draw(std::mt19937 *generator, uint32_t bound) {
    const uint64_t outputs = uint64_t(1) << 32;
    const uint64_t limit = outputs - outputs % bound;
    uint64_t drawn;
    do
        drawn = (*generator)();
    while (drawn >= limit);
    return (uint32_t)(drawn % bound);
}

void phrase_file_shuffle(std::vector<std::string> *phrases, unsigned seed) {
    std::mt19937 generator(seed);
    for (size_t place = phrases->size(); place-- > 1;)
        std::swap((*phrases)[place], (*phrases)[bounded_draw(&generator, (uint32_t)place + 1)]);
}

bool phrase_file_select(std::vector<std::string> *phrases, bool shuffle, unsigned seed, int count,
                        std::string *error) {
    if (count > (int)phrases->size()) {
        *error = "--count " + std::to_string(count) + " asks for more phrases than the " +
                 std::to_string(phrases->size()) + " there are";
        return false;
    }
    if (shuffle)
        phrase_file_shuffle(phrases, seed);
    if (count > 0)
        phrases->resize((size_t)count);
    return true;
}
