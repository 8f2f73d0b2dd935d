#include "interface/editor.h"

#include <cctype>
#include <cstring>

static char word_buf[EDIT_WORD_CAPACITY];
static char sentence_buf[EDIT_SENTENCE_CAPACITY];
int word_ptr = 0;

void edit_init(void) {
    word_buf[0] = '\0';
    sentence_buf[0] = '\0';
    word_ptr = 0;
}

void edit_add_string(const char *s) {
    size_t add = strlen(s);
    if (word_ptr + add >= sizeof word_buf)
        return;
    memcpy(word_buf + word_ptr, s, add + 1);
    word_ptr += (int)add;
}

// The sentence's length once the word is committed with its spaces.
static size_t committed_length(size_t length, bool needs_leading) {
    return length + (needs_leading ? 1 : 0) + word_ptr + 1;
}

static bool needs_leading_space(size_t length) {
    return length == 0 || sentence_buf[length - 1] != ' ';
}

bool edit_space_fits(void) {
    size_t length = strlen(sentence_buf);
    return committed_length(length, needs_leading_space(length)) < sizeof sentence_buf;
}

void edit_space(void) {
    size_t length = strlen(sentence_buf);
    bool needs_leading = needs_leading_space(length);
    if (committed_length(length, needs_leading) >= sizeof sentence_buf)
        return;
    if (needs_leading)
        sentence_buf[length++] = ' ';
    memcpy(sentence_buf + length, word_buf, word_ptr);
    length += word_ptr;
    sentence_buf[length++] = ' ';
    sentence_buf[length] = '\0';
    word_buf[0] = '\0';
    word_ptr = 0;
}

void edit_backspace(void) {
    if (word_ptr >= 2) {
        word_buf[--word_ptr] = '\0';
        return;
    }
    // A word of one letter or none: the previous word of the sentence becomes the current word.
    size_t length = strlen(sentence_buf);
    if (length > 0 && sentence_buf[length - 1] == ' ')
        sentence_buf[--length] = '\0';
    char *space = strrchr(sentence_buf, ' ');
    const char *previous = space ? space + 1 : sentence_buf;
    size_t previous_length = strlen(previous);
    if (previous_length >= sizeof word_buf)
        previous_length = sizeof word_buf - 1; // a sentence word never exceeds a word
    memmove(word_buf, previous, previous_length);
    word_buf[previous_length] = '\0';
    word_ptr = (int)previous_length;
    if (space)
        *space = '\0';
    else
        sentence_buf[0] = '\0';
}

const char *edit_get_word_buf(void) {
    return word_buf;
}
const char *edit_get_sentence_buf(void) {
    return sentence_buf;
}

std::string edit_text(void) {
    std::string text = sentence_buf;
    // After a backspace into the previous word the sentence lacks its trailing space; on screen
    // the word still stands apart from it.
    if (!text.empty() && text.back() != ' ' && word_ptr > 0)
        text += ' ';
    return text + word_buf;
}

std::string edit_written_text(void) {
    std::string text = edit_text();
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

const char *edit_previous_word(void) {
    static char previous[EDIT_WORD_CAPACITY];
    size_t end = strlen(sentence_buf);
    while (end > 0 && sentence_buf[end - 1] == ' ')
        end--;
    size_t start = end;
    while (start > 0 && sentence_buf[start - 1] != ' ')
        start--;
    size_t length = end - start < sizeof previous ? end - start : sizeof previous - 1;
    for (size_t i = 0; i < length; i++)
        previous[i] = (char)std::tolower((unsigned char)sentence_buf[start + i]);
    previous[length] = '\0';
    return previous;
}
