// Thousands of ticks of scripted pointer motion through the whole update, with the default model
// and a fixed random seed: every drawing call, the interface state and the completion table of
// every tick go into digests that must match the ones recorded here. A change meant to make the
// tick faster must leave all three exactly as they were.
#include "interface/editor.h"
#include "interface/hex.h"
#include "lattice/hexutils.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// FNV-1a over the bytes of every value added.
struct digest {
    uint64_t hash = 14695981039346656037ull;

    void bytes(const void *data, size_t length) {
        const auto *at = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < length; i++)
            hash = (hash ^ at[i]) * 1099511628211ull;
    }
    void add(int value) { bytes(&value, sizeof value); }
    void add(double value) { bytes(&value, sizeof value); } // the bit pattern
    void add(const char *text) { bytes(text, std::strlen(text) + 1); }
};

// A writer that steers the pointer towards the hexagon of each move of a few words, at
// changing speeds and with pauses, and now and then runs off fast in some direction for a few
// hundred ticks, carrying the plane thousands of pixels away (the trail then reaches far into
// the fish-eye's floor) and writing whatever it crosses; after a stray crossing it goes back to
// the first stage and ends the word with a space.
class pointer_script {
  public:
    void next(int *x, int *y) {
        int offset_x = 0, offset_y = 0;
        if (cur_hex_x != last_x || cur_hex_y != last_y) {
            int code = get_code(cur_hex_x - last_x, cur_hex_y - last_y);
            if (planned < count && codes[planned] == code)
                planned++;
            else
                planned = count; // a stray crossing: plan afresh
            last_x = cur_hex_x;
            last_y = cur_hex_y;
        }
        if (left > 0) { // a pause or a run
            left--;
            offset_x = run_x;
            offset_y = run_y;
        } else {
            if (planned == count)
                plan();
            if (left == 0 && planned < count) {
                int tx, ty;
                neighbour(cur_hex_x, cur_hex_y, codes[planned] - 1, &tx, &ty);
                double dx = tx - half_width, dy = ty - half_height;
                double length = std::sqrt(dx * dx + dy * dy) + 1e-9;
                offset_x = (int)(dx / length * speed) + (int)draw(11) - 5;
                offset_y = (int)(dy / length * speed) + (int)draw(11) - 5;
            }
        }
        *x = half_width + offset_x;
        *y = half_height + offset_y;
    }

  private:
    uint32_t state = 12345;
    int codes[120] = {0};
    int count = 0, planned = 0;
    int left = 0, run_x = 0, run_y = 0;
    int last_x = 1, last_y = 0;
    double speed = 100;

    uint32_t draw(uint32_t below) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state % below;
    }
    void plan() {
        static const char *const words[] = {"the",  "quick", "brown", "fox",  "jumps", "over",
                                            "lazy", "dog",   "hex",   "word", "qxzj",  "of"};
        count = planned = 0;
        speed = 150 + draw(150);
        uint32_t kind = draw(12);
        if (kind == 0) { // run off
            double angle = draw(360) * M_PI / 180.0;
            left = 100 + (int)draw(300);
            run_x = (int)(290 * std::cos(angle));
            run_y = (int)(290 * std::sin(angle));
            return;
        }
        if (kind == 1) { // pause
            left = 5 + (int)draw(60);
            run_x = run_y = 0;
            return;
        }
        if (select_state != 0) {
            codes[count++] = (select_state + 2) % 6 + 1; // the way back writes nothing
            codes[count++] = 2;                          // then a space
            codes[count++] = 6;
            return;
        }
        // compute_selection_edges plans from the first stage and adds the closing space.
        count = compute_selection_edges(words[draw(12)], codes);
    }
};

class FrameDigest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_interface_state();
        pull_law = PULL_LAW_PLAIN; // the law the digests were recorded with
        draw_every_tick = 1;       // as they were recorded: a frame and a sample every tick
        old_hex_x = old_hex_y = 0;
        cur_pos_x = cur_pos_y = 0;
        open_update_buffers();
        lmodel_root = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
        ASSERT_NE(lmodel_root, nullptr) << ptrie_read_error();
        ptrie_normalize(lmodel_root);
        std::fill(std::begin(letter_storage), std::end(letter_storage), 0.0);
        letter_probs = letter_storage;
        srand(20240611);
    }
    void TearDown() override {
        draw_every_tick = 0;
        plmodel_release_completions(word_table);
        word_table = nullptr;
        prune_sub_tree(lmodel_root);
        lmodel_root = nullptr;
        close_update_buffers();
    }

    double letter_storage[27];
};

void add_drawing(digest *d) {
    for (const draw_call &call : fake_sys_calls) {
        d->add((int)call.kind);
        for (int value : {call.x1, call.y1, call.x2, call.y2, call.r, call.g, call.b})
            d->add(value);
        d->add(call.text.c_str());
    }
}

void add_state(digest *d) {
    for (int value :
         {mx, my, cur_hex_x, cur_hex_y, old_hex_x, old_hex_y, cur_pos_x, cur_pos_y, select_state})
        d->add(value);
    for (double value : {dmx, dmy, ddmx, ddmy, click_prob})
        d->add(value);
    double x, y, force_x, force_y;
    dynamics_get_state(&x, &y, &force_x, &force_y);
    for (double value : {x, y, force_x, force_y})
        d->add(value);
    for (double p : neighbour_probs)
        d->add(p);
    for (int k = 0; k < 27; k++)
        d->add(letter_probs[k]);
    for (int code : completion_edges)
        d->add(code);
    d->add(edit_get_word_buf());
    d->add(edit_get_sentence_buf());
}

void add_table(digest *d, const hashtable *table) {
    if (!table) {
        d->add(-1);
        return;
    }
    d->add(table->size);
    d->add(table->count);
    for (int k = 0; k < table->size; k++) {
        const auto *entry = static_cast<const word_entry *>(table->slots[k].value);
        d->add(table->slots[k].key);
        d->add(entry ? entry->word : "");
        d->add(entry ? entry->prob : -1.0);
    }
}

TEST_F(FrameDigest, ScriptedSessionDrawsAndDecidesAsRecorded) {
    digest drawing, state, tables;
    pointer_script script;
    int ticks_without_table = 0, longest_reach = 0;
    for (int tick = 0; tick < 4000; tick++) {
        script.next(&fake_mouse_x, &fake_mouse_y);
        fake_sys_calls.clear();
        update_now = 1;
        hex_update();
        add_drawing(&drawing);
        add_state(&state);
        add_table(&tables, word_table);
        ticks_without_table += word_table == nullptr;
        longest_reach = std::max(longest_reach, std::abs(mx) + std::abs(my));
    }
    // The script must reach what the digests are meant to guard: written text, words the model
    // does not know, and a trail that leaves the screen far behind.
    EXPECT_GT(std::strlen(edit_get_sentence_buf()), 20u) << edit_get_sentence_buf();
    EXPECT_GT(ticks_without_table, 0);
    EXPECT_LT(ticks_without_table, 3000);
    EXPECT_GT(longest_reach, 3000);

    EXPECT_EQ(drawing.hash, 12314526544178354798u);
    EXPECT_EQ(state.hash, 6902280141034117334u);
    EXPECT_EQ(tables.hash, 9938686471194597276u);
}

// The completion table alone, for prefixes of every kind and for sample counts that make the
// table grow far past its first size.
TEST_F(FrameDigest, SeededCompletionTablesAsRecorded) {
    digest tables;
    for (const char *prefix : {"", "T", "THE", "qu", "Tha", "zz", "a"})
        for (int samples : {1, 2, 200, 5000}) {
            hashtable *table = plmodel_monte_carlo(lmodel_root, prefix, samples);
            add_table(&tables, table);
            plmodel_release_completions(table);
        }
    EXPECT_EQ(tables.hash, 17780071371171294888u);
}

} // namespace
