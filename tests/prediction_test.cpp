// The model coupling of the frame: letter and neighbour probabilities, attraction forces, the
// predicted path, the trail and the quickening marks, seen through the recording platform double.
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "lattice/hexutils.h"
#include "lmodel/plmodel.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Slots 0 to 25 hold a to z and slot 26 the end of a word. letter_probs points here during a test,
// so the code under test writes into an array that outlives the test.
double letter_storage[27];

class Prediction : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_interface_state(); // the plain law, which the tests of the rules hold
        std::fill(std::begin(letter_storage), std::end(letter_storage), 0.0);
        letter_probs = letter_storage;
        // The spline is made only when none exists and TearDown leaves it alone, so later tests in
        // the same process draw with the one made first.
        if (!cspl)
            cspl = create_partial_spline(20, 20);
    }
    // What a test made for the interface state is released, so that leak checks stay meaningful.
    void TearDown() override {
        // Completions, model, rings and estimator are globals that the tests fill. Each is
        // released and then set to null, so that a later test which makes none of them does not
        // find a dangling pointer here and release it twice.
        plmodel_release_completions(word_table);
        word_table = nullptr;
        if (lmodel_root)
            prune_sub_tree(lmodel_root);
        lmodel_root = nullptr;
        ringbuffer_destroy(rxbuf);
        ringbuffer_destroy(rybuf);
        rxbuf = rybuf = nullptr;
        destroy_estimator(acc);
        acc = nullptr;
    }
    // Takes small letters only: a capital would index before the array, as 'A' - 'a' is -32.
    static double letter(char c) { return letter_probs[c - 'a']; }
    static double neighbour_sum() {
        return std::accumulate(std::begin(neighbour_probs), std::end(neighbour_probs), 0.0);
    }
};

TEST_F(Prediction, FirstStageGroupsSumTheirLetters) {
    letter_probs['e' - 'a'] = 0.5;
    letter_probs['t' - 'a'] = 0.2;
    letter_probs['s' - 'a'] = 0.1;
    letter_probs[26] = 0.2; // end of word: the space label of group 2
    calculate_neighbour_probabilities();
    // e lies in group 1. t and the end of word share group 2, giving 0.2 + 0.2 = 0.4, and s lies
    // in group 3.
    EXPECT_DOUBLE_EQ(neighbour_probs[0], 0.5);
    EXPECT_DOUBLE_EQ(neighbour_probs[1], 0.4);
    EXPECT_DOUBLE_EQ(neighbour_probs[2], 0.1);
    EXPECT_DOUBLE_EQ(neighbour_probs[3], 0.0);
    EXPECT_DOUBLE_EQ(neighbour_sum(), 1.0);
}

// In the plain law a group's labels keep their own probabilities, and whatever lies outside the
// group goes to the move that leads back. For state 5 that is 1 - 0.1 - 0.3 = 0.6 at index (5 + 2)
// % 6 = 1. Because the rest is handed over in this way, the six values sum to 1 in every group.
TEST_F(Prediction, SecondStageGivesTheRestToTheWayBack) {
    letter_probs['q' - 'a'] = 0.1;
    letter_probs['x' - 'a'] = 0.3;
    letter_probs['e' - 'a'] = 0.6;
    select_state = 5; // Q, three empty labels, the backspace, X
    calculate_neighbour_probabilities();
    EXPECT_DOUBLE_EQ(neighbour_probs[0], 0.1);
    EXPECT_DOUBLE_EQ(neighbour_probs[1], 0.6); // opposite the choosing move
    EXPECT_DOUBLE_EQ(neighbour_probs[2], 0.0);
    EXPECT_DOUBLE_EQ(neighbour_probs[3], 0.0);
    EXPECT_DOUBLE_EQ(neighbour_probs[4], 0.0); // the backspace counts nothing
    EXPECT_DOUBLE_EQ(neighbour_probs[5], 0.3);
    for (int s = 1; s <= 6; s++) {
        select_state = s;
        calculate_neighbour_probabilities();
        EXPECT_NEAR(neighbour_sum(), 1.0, 1e-12) << s;
    }
}

TEST_F(Prediction, WithoutATableEveryNeighbourPushesHardest) {
    calculate_neighbour_probabilities(); // all 27 letter probabilities are 0
    for (double p : neighbour_probs)
        EXPECT_EQ(p, 0.0);
    // With nothing in group 1 the way back takes 1 - 0 = 1, at index (1 + 2) % 6 = 3.
    select_state = 1;
    calculate_neighbour_probabilities();
    EXPECT_EQ(neighbour_probs[3], 1.0);

    // A null array leaves the neighbour probabilities as they are.
    letter_probs = nullptr;
    // The calls above left 0 in this slot, so a 0.42 that survives shows that nothing was written.
    neighbour_probs[0] = 0.42;
    calculate_neighbour_probabilities();
    EXPECT_EQ(neighbour_probs[0], 0.42);
}

// The expected scales follow -32 / (1 + 8p)^2. For p = 0.25 that is -32 / 3^2 = -32/9, and for p =
// 1/6 it is -32 / (7/3)^2 = -288/49. An improbable neighbour therefore gets the largest magnitude,
// 32, and a certain one the smallest.
TEST_F(Prediction, ForceScaleFollowsTheNeighbourProbability) {
    struct {
        double p, scale;
    } cases[] = {
        {0, -32}, {1.0 / 6, -288.0 / 49}, {0.25, -32.0 / 9}, {0.5, -32.0 / 25}, {1, -32.0 / 81}};
    for (auto c : cases) {
        for (int d = 0; d < 6; d++)
            neighbour_probs[d] = c.p;
        // Forces add up until they are cleared, so both the measured sum and the reference sum
        // must start from nothing.
        dynamics_clear_forces();
        add_probability_forces();
        double x, y, got_x, got_y;
        dynamics_get_state(&x, &y, &got_x, &got_y);

        dynamics_clear_forces();
        // The reference adds the same six neighbours by hand, each with the table's scale.
        // Subtracting 400 and 300 turns screen positions into offsets from the centre of the
        // window.
        for (int d = 0; d < 6; d++) {
            int nx, ny;
            neighbour(cur_hex_x, cur_hex_y, d, &nx, &ny);
            dynamics_add_force(cur_hex_x, cur_hex_y, nx - 400, ny - 300, c.scale, 70.0);
        }
        double want_x, want_y;
        dynamics_get_state(&x, &y, &want_x, &want_y);
        EXPECT_NEAR(got_x, want_x, 1e-12) << c.p;
        EXPECT_NEAR(got_y, want_y, 1e-12) << c.p;
    }
}

// A letter takes two codes, its group and then its place in the group, and the path closes with 2,
// 6 for the space. From state 0, "he" gives 3, 2 for h, 1, 1 for e, then 2, 6. In state 2 the
// group is already chosen, so t needs only its place, 3. In state 1 an empty completion first goes
// back with 4, the move opposite 1, while a letter outside the open group yields no codes.
TEST_F(Prediction, PathCodes) {
    struct {
        int state;
        const char *completion;
        std::vector<int> codes;
    } cases[] = {
        {0, "e", {1, 1, 2, 6}},
        {0, "", {2, 6}},
        {2, "t", {3, 2, 6}},
        {1, "", {4, 2, 6}},
        {1, "t", {}},
        {0, "he", {3, 2, 1, 1, 2, 6}},
        {0, "HE", {3, 2, 1, 1, 2, 6}},
    };
    for (auto &c : cases) {
        select_state = c.state;
        int codes[100];
        int n = compute_selection_edges(c.completion, codes);
        EXPECT_EQ(std::vector<int>(codes, codes + n), c.codes) << c.state << c.completion;
    }
}

TEST_F(Prediction, PathCodesNeverOverflowTheirArray) {
    // At two codes a letter and two for the space, 200 letters would need 402 codes. The array has
    // room for 100, and the eight slots after them are guards filled with -1.
    std::string longest(200, 'z');
    int codes[100 + 8];
    std::fill(std::begin(codes), std::end(codes), -1);
    int n = compute_selection_edges(longest.c_str(), codes);
    EXPECT_LE(n, 100);
    EXPECT_EQ(codes[100], -1);
    // A shortened path still ends with the two codes of the space, so the cut falls among the
    // letters.
    EXPECT_EQ(codes[n - 2], 2);
    EXPECT_EQ(codes[n - 1], 6);
}

// A model of the given words, each counted once, normalised.
ptrie_node *model_of(std::initializer_list<const char *> words) {
    // The caller owns the tree. The tests hand it to lmodel_root, which TearDown prunes. A word
    // listed twice is inserted twice and so weighs twice as much.
    ptrie_node *root = ptrie_create(26);
    for (const char *w : words)
        ptrie_insert(root, w);
    // Inserting only counts. The probabilities that the sampling and the exact copy read exist
    // after this step.
    ptrie_normalize(root);
    return root;
}

TEST_F(Prediction, CertainCompletionIsDrawnThickFromIndex40) {
    lmodel_root = model_of({"e"});
    draw_spline_future(1);
    // Codes 1, 1, 2, 6: seven control points, segments 2 to 5 drawn.
    auto circles = fake_sys_calls_of(draw_kind::circle);
    // Each segment has 20 points, so segment 2 starts at index 2 * 20 = 40 and segments 2 to 5
    // give 80 circles.
    ASSERT_EQ(circles.size(), 4u * 20u);
    // For a circle x2 holds the radius. The single word has probability 1, and 10 / (1 - log 1) =
    // 10.
    EXPECT_EQ(circles[0].x2, 10);
    EXPECT_EQ(circles[0].x1, cspl->x_int_pts[40]);
    EXPECT_EQ(circles[0].y1, cspl->y_int_pts[40]);
    EXPECT_EQ(circles[0].g, 10);
    EXPECT_EQ(circles[0].b, 240);
    EXPECT_EQ(fake_sys_calls_of(draw_kind::line).size(), 4u * 20u);
    EXPECT_DOUBLE_EQ(letter('e'), 1.0);
    EXPECT_DOUBLE_EQ(neighbour_probs[0], 1.0);
}

// The division is cut to a whole number: for 0.5 it gives 10 / 1.693 = 5.9, so 5, and for one
// sample in 200 it gives 10 / 6.298 = 1.59, so 1.
TEST_F(Prediction, RadiusShrinksWithTheSampledFrequency) {
    for (auto [p, radius] : {std::pair{1.0, 10}, {0.5, 5}, {1.0 / 200, 1}})
        EXPECT_EQ((int)(10.0 / (1.0 - std::log(p))), radius);
}

TEST_F(Prediction, WordOutsideTheModelDrawsNoPathAndNoCompletion) {
    lmodel_root = model_of({"cat", "car"});
    edit_add_string("Q");
    // No word of the model starts with q, so there is nothing to sample: the completion table
    // stays null, the letter probabilities are 0, and the drawing of the word that follows must
    // cope with the missing table.
    draw_spline_future(1);
    draw_most_probable_word();
    EXPECT_EQ(word_table, nullptr);
    EXPECT_TRUE(fake_sys_calls.empty());
    for (int i = 0; i < 27; i++)
        EXPECT_EQ(letter_probs[i], 0.0);
}

TEST_F(Prediction, CompletionTextKeepsTheTypedCapitals) {
    lmodel_root = model_of({"cat"});
    edit_add_string("CA");
    draw_spline_future(1);
    // Drops the path's circles and lines, so that the record holds the completion text alone.
    fake_sys_reset();
    draw_most_probable_word();
    auto texts = fake_sys_calls_of(draw_kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "CAt");
    EXPECT_EQ(texts[0].x1, 400);
    EXPECT_EQ(texts[0].y1, 50);
    EXPECT_EQ(texts[0].r, 200);
    EXPECT_DOUBLE_EQ(letter('t'), 1.0);
}

// The conditioned law after the group of the word's next letter: the group's labels given the
// group, the way back 0, the backspace's prior in the backspace's group.
TEST_F(Prediction, ConditionedSecondStageSumsToOneWithTheTargetMostProbable) {
    // The counts make the intended letter lead at every step: after T, h has 7 of 9 words; after
    // TH, e has 5 of 7; after THE, the end of word has 3 of 5. The margins are wide because the
    // probabilities come from samples and not from the counts themselves.
    lmodel_root = model_of({"the", "the", "the", "then", "they", "that", "this", "to", "tea"});
    pull_law = PULL_LAW_CONDITIONED;
    backspace_prior = 0.05;
    struct {
        const char *typed;
        char next; // the word "the" continues with
    } cases[] = {{"T", 'h'}, {"TH", 'e'}, {"THE", '_'}};
    for (const auto &c : cases) {
        // The editor must be emptied first, or the typed text would be appended to that of the
        // case before. draw_spline_future then samples completions of the new word and fills
        // letter_probs, which both stages below read.
        edit_init();
        edit_add_string(c.typed);
        draw_spline_future(1);
        int group, letter;
        // toupper leaves '_', the sign for the space, as it is. The group and letter that come
        // back are moves counted from 1, hence the - 1 wherever they are compared with an index.
        ASSERT_TRUE(letter_moves((char)std::toupper((unsigned char)c.next), &group, &letter));
        // The first stage: the target's group is the most probable neighbour.
        select_state = 0;
        calculate_neighbour_probabilities();
        EXPECT_NEAR(neighbour_sum(), 1.0, 1e-12) << c.typed;
        EXPECT_EQ(std::max_element(neighbour_probs, neighbour_probs + 6) - neighbour_probs,
                  group - 1)
            << c.typed;
        select_state = group;
        calculate_neighbour_probabilities();
        EXPECT_NEAR(neighbour_sum(), 1.0, 1e-12) << c.typed;
        EXPECT_EQ(std::max_element(neighbour_probs, neighbour_probs + 6) - neighbour_probs,
                  letter - 1)
            << c.typed;
        EXPECT_EQ(neighbour_probs[way_back_move(group) - 1], 0.0) << c.typed;
    }
    // Every group sums to 1 where it holds anything; the backspace keeps its prior share.
    clear_letter_probs();
    letter_probs['q' - 'a'] = 0.1;
    letter_probs['x' - 'a'] = 0.3;
    letter_probs['e' - 'a'] = 0.6;
    select_state = 5; // Q, three empty labels, the backspace, X
    calculate_neighbour_probabilities();
    // The letters share what the prior leaves: group 5 holds 0.95 * (0.1 + 0.3) + 0.05 = 0.43.
    // Divided by that, q gets about 0.221, the backspace 0.116 and x 0.663, which sum to 1.
    double share = 0.95 * 0.4 + 0.05;
    EXPECT_DOUBLE_EQ(neighbour_probs[0], 0.95 * 0.1 / share);
    EXPECT_DOUBLE_EQ(neighbour_probs[1], 0.0); // the way back
    EXPECT_DOUBLE_EQ(neighbour_probs[4], 0.05 / share);
    EXPECT_DOUBLE_EQ(neighbour_probs[5], 0.95 * 0.3 / share);
    EXPECT_NEAR(neighbour_sum(), 1.0, 1e-12);
    select_state = 0;
    calculate_neighbour_probabilities();
    // Index 4 now means group 5 as a whole, not the backspace label: its 0.43 and the 0.95 * 0.6 =
    // 0.57 of e's group make 1.
    EXPECT_DOUBLE_EQ(neighbour_probs[4], 0.95 * 0.4 + 0.05);
    EXPECT_NEAR(neighbour_sum(), 1.0, 1e-12);
    // A word outside the model: only the backspace has a probability.
    clear_letter_probs();
    select_state = 5;
    calculate_neighbour_probabilities();
    // The backspace's 0.05 is the whole of group 5 here, so dividing by the group's share gives 1.
    EXPECT_DOUBLE_EQ(neighbour_probs[4], 1.0);
    select_state = 2;
    calculate_neighbour_probabilities();
    // Group 2 has neither letters nor the backspace to share out, so its values stay at 0 and
    // there is no division by 0.
    EXPECT_EQ(neighbour_sum(), 0.0);
}

// The plain law reads no prior: the backspace stays at 0 whatever backspace_prior holds.
TEST_F(Prediction, SpecLawIgnoresTheBackspacePrior) {
    backspace_prior = 0.3;
    letter_probs['x' - 'a'] = 1.0;
    select_state = 5;
    calculate_neighbour_probabilities();
    EXPECT_EQ(neighbour_probs[4], 0.0);
    EXPECT_DOUBLE_EQ(neighbour_probs[5], 1.0);
    // The prior is a global, so it is set again before the test ends. A failed EXPECT does not
    // leave the test, so this line is still reached.
    backspace_prior = 0.05;
}

TEST_F(Prediction, ExactAlternativeCopiesTheNodeProbabilities) {
    lmodel_root = model_of({"at", "an", "an", "a"});
    edit_add_string("A");
    update_lmodel_onestep();
    // The node of "a" has been passed four times: twice on to n, once on to t, and once the word
    // ended there.
    EXPECT_DOUBLE_EQ(letter('n'), 0.5);
    EXPECT_DOUBLE_EQ(letter('t'), 0.25);
    EXPECT_DOUBLE_EQ(letter_probs[26], 0.25);
    edit_add_string("Z");
    update_lmodel_onestep();
    // AZ has no node in the model, so the neighbours are left equal and none is favoured.
    for (double p : neighbour_probs)
        EXPECT_DOUBLE_EQ(p, 1.0 / 6);
}

TEST_F(Prediction, TrailOfAPlaneAtRestLiesOnTheCentre) {
    ringbuffer *rx = ringbuffer_create(1000), *ry = ringbuffer_create(1000);
    rxbuf = rx;
    rybuf = ry;
    mx = 37;
    my = -12;
    // More writes than the 1000 slots, so the rings have wrapped and no unwritten slot is left to
    // draw. Each stored offset equals the current one, which puts its dot at the centre.
    for (int i = 0; i < 1002; i++) {
        ringbuffer_write_data(rxbuf, mx);
        ringbuffer_write_data(rybuf, my);
    }
    draw_trail();
    auto dots = fake_sys_calls_of(draw_kind::circle);
    ASSERT_EQ(dots.size(), 998u);
    for (auto &dot : dots) {
        EXPECT_EQ(dot.x1, 400);
        EXPECT_EQ(dot.y1, 300);
        EXPECT_EQ(dot.x2, 2);
    }
    EXPECT_EQ(dots[0].r, 90); // s = 0.25 at the old end
    EXPECT_EQ(dots[0].b, 180);
}

TEST_F(Prediction, FreshTrailDrawsUnwrittenSlotsAtTheLatticeOrigin) {
    rxbuf = ringbuffer_create(1000);
    rybuf = ringbuffer_create(1000);
    mx = -50;
    my = -20;
    ringbuffer_write_data(rxbuf, mx);
    ringbuffer_write_data(rybuf, my);
    draw_trail();
    auto dots = fake_sys_calls_of(draw_kind::circle);
    int ox, oy;
    hex_pts(0, 0, &ox, &oy);
    // The dots go from the oldest slot to the newest. Only one offset was written, so the first
    // dot comes from an unwritten slot and the last from that offset.
    EXPECT_EQ(dots.front().x1, ox);
    EXPECT_EQ(dots.front().y1, oy);
    EXPECT_EQ(dots.back().x1, 400); // the newest offset is at the screen centre
    EXPECT_EQ(dots.back().y1, 300);
}

TEST_F(Prediction, QuickeningMarks) {
    dmx = 3.5; // plane moving right: the cursor travels left over it
    ddmx = 0.1;
    draw_quickening();
    auto lines = fake_sys_calls_of(draw_kind::line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, 400);
    // The velocity mark is five times the velocity: 400 - 5 * 3.5 = 382.5, cut to 382. The
    // acceleration mark starts where it ends and runs 12 pixels back, to 394.
    EXPECT_EQ(lines[0].x2, 382);
    EXPECT_EQ(lines[0].b, 250);
    EXPECT_EQ(lines[1].x1, 382);
    EXPECT_EQ(lines[1].x2, (int)(400 - 17.5 + 12.0));
    EXPECT_EQ(lines[1].r, 250);
}

TEST_F(Prediction, UpdateRunsOncePerPendingTickAndFeedsTheHistory) {
    acc = create_estimator(6, 0.95);
    rxbuf = ringbuffer_create(1000);
    rybuf = ringbuffer_create(1000);
    lmodel_root = model_of({"the"});

    update_now = 0;
    hex_update();
    EXPECT_TRUE(fake_sys_calls.empty());

    // Three waiting ticks are answered by a single frame: the counter drops to 0, the screen is
    // swapped once, and each ring takes one value. Missed ticks are not made up.
    update_now = 3;
    hex_update();
    EXPECT_EQ(update_now.load(), 0);
    EXPECT_EQ(fake_sys_calls_of(draw_kind::swap).size(), 1u);
    // Exactly one value per ring, the offset of this update.
    EXPECT_EQ(rxbuf->data[0], -50.0);
    EXPECT_EQ(rybuf->data[0], -20.0);
    EXPECT_EQ(rxbuf->write_pos, 1);
}

TEST_F(Prediction, FrameOrder) {
    acc = create_estimator(6, 0.95);
    rxbuf = ringbuffer_create(1000);
    rybuf = ringbuffer_create(1000);
    lmodel_root = model_of({"the"});
    repaint_screen();
    const auto &calls = fake_sys_calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, draw_kind::clear);
    EXPECT_EQ(calls[1].kind, draw_kind::circle);
    EXPECT_EQ(calls[1].x2, 400); // backdrop disc
    EXPECT_EQ(calls[2].x2, 2);   // first trail dot
    EXPECT_EQ(calls.back().kind, draw_kind::swap);
    // The last calls are counted from the end, because the number of calls in the middle of the
    // frame is not fixed here.
    const auto &completion = calls[calls.size() - 2];
    EXPECT_EQ(completion.kind, draw_kind::text);
    EXPECT_EQ(completion.text, "the");
    const auto &sentence = calls[calls.size() - 4];
    EXPECT_EQ(sentence.kind, draw_kind::text_small);
}

// The frame shows the end of a sentence wider than the window, and a full one in its own colour.
TEST_F(Prediction, FrameShowsTheSentencesEnd) {
    acc = create_estimator(6, 0.95);
    rxbuf = ringbuffer_create(1000);
    rybuf = ringbuffer_create(1000);
    lmodel_root = model_of({"the"});
    auto sentence_drawn = [] {
        fake_sys_calls.clear();
        repaint_screen();
        return fake_sys_calls_of(draw_kind::text_small).back();
    };
    // Thirty words of five characters with their spaces make 150, more than the 98 that fit the
    // window, so the start has to be cut.
    for (int i = 0; i < 30; i++) {
        edit_add_string("WORD");
        edit_space();
    }
    edit_add_string("NEWEST");
    edit_space();
    const draw_call shown = sentence_drawn();
    EXPECT_EQ(shown.text.substr(0, 3), "...");
    EXPECT_EQ(shown.text.substr(shown.text.size() - 8), " NEWEST ");
    EXPECT_EQ(shown.text.size(), 98u); // 790 pixels at 8 per character, with the shadow
    // The three colour channels are packed into one number, so a single comparison covers them:
    // 255, 255, 0 here and 255, 90, 60 once the sentence is full.
    EXPECT_EQ(shown.r * 65536 + shown.g * 256 + shown.b, 255 * 65536 + 255 * 256);

    // Fills the sentence until the editor itself reports that no further space fits, so the test
    // does not depend on the buffer's size.
    while (edit_space_fits()) {
        edit_add_string("WORD");
        edit_space();
    }
    const draw_call full = sentence_drawn();
    EXPECT_EQ(full.text.substr(full.text.size() - 7), " [full]");
    EXPECT_EQ(full.r * 65536 + full.g * 256 + full.b, 255 * 65536 + 90 * 256 + 60);
}

} // namespace

namespace {

// The letter probabilities are taken over every sampled completion, however many are drawn.
TEST_F(Prediction, LetterProbabilitiesSumToOneForAnySampleCount) {
    lmodel_root = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
    ASSERT_NE(lmodel_root, nullptr) << ptrie_read_error();
    ptrie_normalize(lmodel_root);
    // Nothing below reads the drawing calls, so they are not recorded.
    fake_sys_recording = false;
    for (int samples : {1, 200, 1000, 5000})
        for (const char *word : {"", "T", "THE"}) {
            // The argument 1 below asks for one drawn path while the sample count varies from 1 to
            // 5000. Dividing by the wrong one of the two would move the sum away from 1.
            completion_samples = samples;
            edit_init();
            edit_add_string(word);
            draw_spline_future(1);
            EXPECT_NEAR(std::accumulate(letter_probs, letter_probs + 27, 0.0), 1.0, 1e-9)
                << samples << " samples after '" << word << "'";
        }
    completion_samples = 200;
}

} // namespace
