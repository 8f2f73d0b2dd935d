// Personal model files (hex --learn FILE): whatever the bytes, opening them over a model either
// adds their words or ignores the file with a message, the model stays one that the model file
// reader accepts, also after words are written and taken back, and a file saved at the end
// reads back as a model.
//
// The file lies in a scratch folder of its own (on a memory file system where there is one), so
// that saving can make its temporary file beside it and rename it, as it does for the user. So
// that a save costs what the code costs, not what the disk or a thread's start does, and the
// reader is fuzzed at full speed, this build never syncs (fsync below) and saves on the calling
// thread.
#include "fuzz_file.h"
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"

#include <filesystem>
#include <string>
#include <system_error>

extern "C" int fsync(int) {
    return 0;
}
extern "C" int fdatasync(int) {
    return 0;
}

namespace {

namespace fs = std::filesystem;

// The scratch folder, removed when the fuzzer ends.
struct scratch_folder {
    fs::path path;
    scratch_folder() {
        fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "learner_open_fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            perror("mkdtemp");
            abort();
        }
        path = pattern;
    }
    ~scratch_folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void hold_bytes(const fs::path &path, const uint8_t *data, size_t size) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        perror("personal file");
        abort();
    }
}

bool reads_back(fuzz_file *written, const ptrie_node *tree) {
    if (ptrie_write_checked(const_cast<ptrie_node *>(tree), written->path) != 1)
        return false;
    ptrie_node *back = ptrie_read(written->path);
    if (!back)
        return false;
    prune_sub_tree(back);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    learner_saves_in_background = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static scratch_folder scratch;
    static fuzz_file written("written");
    const fs::path personal = scratch.path / "personal.mc";
    hold_bytes(personal, data, size);
    ptrie_node *model = ptrie_create(PTRIE_ALPHABET);
    for (const char *word : {"the", "then", "cat", "a"})
        ptrie_insert(model, word);

    learner *learning = learner_open(personal.c_str(), model);
    for (const char *word : {"the", "zebra", "zebra", "Then"})
        learner_commit(learning, word);
    learner_withdraw(learning, "zebra");
    const bool kept = learner_save(learning) == 1;

    for (const ptrie_node *tree : {(const ptrie_node *)model, learner_counts(learning)})
        if (!reads_back(&written, tree))
            abort();
    // What a save leaves reads as a model.
    if (kept) {
        ptrie_node *saved = ptrie_read(personal.c_str());
        if (!saved)
            abort();
        prune_sub_tree(saved);
    }
    learner_close(learning);
    prune_sub_tree(model);
    return 0;
}
