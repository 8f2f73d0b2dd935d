#include "interface/editor.h"

#include <cctype>
#include <cstring>

static char word_buf[EDIT_WORD_CAPACITY];
static char sentence_buf[EDIT_SENTENCE_CAPACITY];
int word_ptr = 0;
int double_space_stop_on = 0;

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '\n';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_sentence_end(char c) {
    return c == '.' || c == '?' || c == '!';
}

bool is_closing_mark(char c) {
    return c != '\0' && std::strchr(".,?!:;)", c) != nullptr;
}

// The sentence ends with the space that follows a word (or its marks): where a closing mark, a
// full stop of the double space or a line end takes that space's place.
bool ends_with_space_after_text(size_t length) {
    return length >= 2 && sentence_buf[length - 1] == ' ' &&
           !is_separator(sentence_buf[length - 2]);
}

bool needs_leading_space(size_t length) {
    return length == 0 || !is_separator(sentence_buf[length - 1]);
}

// The sentence's length once the word is committed with its separators.
size_t committed_length(size_t length, bool needs_leading) {
    return length + (needs_leading ? 1 : 0) + word_ptr + 1;
}

// Commits the word followed by end (a space or a line end); false when the sentence is full.
bool commit(char end) {
    size_t length = strlen(sentence_buf);
    bool needs_leading = needs_leading_space(length);
    if (committed_length(length, needs_leading) >= sizeof sentence_buf)
        return false;
    if (needs_leading)
        sentence_buf[length++] = ' ';
    memcpy(sentence_buf + length, word_buf, word_ptr);
    length += word_ptr;
    sentence_buf[length++] = end;
    sentence_buf[length] = '\0';
    word_buf[0] = '\0';
    word_ptr = 0;
    return true;
}

// mark before the sentence's final space.
void insert_before_final_space(char mark) {
    size_t length = strlen(sentence_buf);
    if (length + 1 >= sizeof sentence_buf)
        return;
    sentence_buf[length - 1] = mark;
    sentence_buf[length] = ' ';
    sentence_buf[length + 1] = '\0';
}

} // namespace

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

bool edit_space_fits(void) {
    size_t length = strlen(sentence_buf);
    return committed_length(length, needs_leading_space(length)) < sizeof sentence_buf;
}

void edit_space(void) {
    size_t length = strlen(sentence_buf);
    if (double_space_stop_on && word_ptr == 0 && ends_with_space_after_text(length) &&
        std::isalnum((unsigned char)sentence_buf[length - 2])) {
        insert_before_final_space('.');
        return;
    }
    commit(' ');
}

void edit_add_mark(char mark) {
    if (word_ptr == 0 && is_closing_mark(mark) &&
        ends_with_space_after_text(strlen(sentence_buf))) {
        insert_before_final_space(mark);
        return;
    }
    const char text[2] = {mark, '\0'};
    edit_add_string(text);
}

void edit_enter(void) {
    size_t length = strlen(sentence_buf);
    if (word_ptr > 0) {
        commit('\n');
        return;
    }
    if (ends_with_space_after_text(length)) {
        sentence_buf[length - 1] = '\n';
        return;
    }
    if (length + 1 >= sizeof sentence_buf)
        return;
    sentence_buf[length] = '\n';
    sentence_buf[length + 1] = '\0';
}

void edit_backspace(void) {
    if (word_ptr >= 2) {
        word_buf[--word_ptr] = '\0';
        return;
    }
    // A word of one character or none: the previous word of the sentence becomes the current
    // word, and the space or line end before it goes.
    size_t length = strlen(sentence_buf);
    if (length > 0 && is_separator(sentence_buf[length - 1]))
        sentence_buf[--length] = '\0';
    char *separator = nullptr;
    for (size_t i = length; i > 0 && !separator; i--)
        if (is_separator(sentence_buf[i - 1]))
            separator = sentence_buf + i - 1;
    const char *previous = separator ? separator + 1 : sentence_buf;
    size_t previous_length = strlen(previous);
    if (previous_length >= sizeof word_buf)
        previous_length = sizeof word_buf - 1; // a sentence word never exceeds a word
    memmove(word_buf, previous, previous_length);
    word_buf[previous_length] = '\0';
    word_ptr = (int)previous_length;
    if (separator)
        *separator = '\0';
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
    if (!text.empty() && !is_separator(text.back()) && word_ptr > 0)
        text += ' ';
    return text + word_buf;
}

std::string edit_written_text(void) {
    std::string text = edit_text();
    size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

const char *edit_model_prefix(void) {
    int start = word_ptr;
    while (start > 0 && is_letter(word_buf[start - 1]))
        start--;
    return word_buf + start;
}

const char *edit_previous_word(void) {
    static char previous[EDIT_WORD_CAPACITY];
    const std::string text = edit_text();
    size_t end = text.size() - strlen(edit_model_prefix());
    previous[0] = '\0';
    for (; end > 0 && !is_letter(text[end - 1]); end--)
        if (is_sentence_end(text[end - 1]) || text[end - 1] == '\n')
            return previous;
    size_t start = end;
    while (start > 0 && is_letter(text[start - 1]))
        start--;
    size_t length = end - start < sizeof previous ? end - start : sizeof previous - 1;
    for (size_t i = 0; i < length; i++)
        previous[i] = (char)std::tolower((unsigned char)text[start + i]);
    previous[length] = '\0';
    return previous;
}

bool edit_at_sentence_start(void) {
    const std::string text = edit_text();
    size_t at = text.size();
    while (at > 0 && std::strchr("(\"'", text[at - 1]))
        at--;
    size_t spaces = 0;
    for (; at > 0 && text[at - 1] == ' '; at--)
        spaces++;
    if (at == 0 || text[at - 1] == '\n')
        return true;
    if (spaces == 0)
        return false;
    while (at > 0 && std::strchr(")\"'", text[at - 1]))
        at--;
    return at > 0 && is_sentence_end(text[at - 1]);
}
