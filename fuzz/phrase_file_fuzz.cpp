// Phrase files (hex --phrases FILE): whatever the bytes, the reader either refuses them with a
// reason that names the file, or hands back phrases that the interface can write: letters,
// digits, the symbol table's marks and spaces only, no outer space, within the sentence's and
// the word's capacity. Choosing a shuffled subset keeps to what was read.
#include "fuzz_file.h"
#include "interface/layout.h"
#include "study/phrase_file.h"

#include <algorithm>
#include <string>
#include <vector>

static bool writable(const std::string &phrase) {
    if (phrase.empty() || phrase.size() > PHRASE_MAX_CHARACTERS || phrase.front() == ' ' ||
        phrase.back() == ' ')
        return false;
    size_t word = 0;
    for (char c : phrase) {
        if (!layout_writes(c))
            return false;
        word = c != ' ' ? word + 1 : 0;
        if (word > PHRASE_MAX_WORD)
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file file("phrases");
    const char *path = file.hold(data, size);
    std::vector<std::string> phrases;
    std::string error;
    if (!phrase_file_read(path, &phrases, &error)) {
        if (error.find(path) == std::string::npos)
            abort();
        return 0;
    }
    if (phrases.empty() || !std::all_of(phrases.begin(), phrases.end(), writable))
        abort();
    std::vector<std::string> chosen = phrases;
    unsigned seed = size > 0 ? data[0] : 0;
    int count = (int)(seed % (phrases.size() + 1));
    if (!phrase_file_select(&chosen, true, seed, count, &error) ||
        chosen.size() != (count ? (size_t)count : phrases.size()))
        abort();
    for (const std::string &phrase : chosen)
        if (std::find(phrases.begin(), phrases.end(), phrase) == phrases.end())
            abort();
    return 0;
}
