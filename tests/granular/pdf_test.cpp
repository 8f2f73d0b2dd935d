/*
 * Checks draw_sample by queuing the integers that rand returns, comparing the result with
 * hand-worked values and counting the integers used. Uniform draws cost one integer, fixed draws
 * none, and an accepted Gaussian pair serves two draws. The waiting half of that pair is global,
 * not part of a record, so the order of draws decides which record gets it.
 */
#include "engine_fixture.h"
#include "granular/pdf.h"
#include "scripted_rand.h"

#include <cmath>
#include <limits>

namespace {

using pdf_test = engine_test;

// The polar method's pair for two accepted random integers.
void polar_pair(int r1, int r2, double *first, double *second) {
    // Maps 0..32767 onto -1..1. s must lie above 0 and not above 1, or the logarithm and root
    // below break down. 24575 and 8192 give about 0.5 and -0.5, so s is about 0.5 and the pair
    // about 0.83 and -0.83.
    double u1 = 2.0 * r1 / 32767.0 - 1.0, u2 = 2.0 * r2 / 32767.0 - 1.0;
    double s = u1 * u1 + u2 * u2;
    double f = std::sqrt(-2.0 * std::log(s) / s);
    *first = u1 * f;
    *second = u2 * f;
}

TEST_F(pdf_test, DrawsZeroWithoutConsumingUnlessExactlyOneComponentIsInUse) {
    pdf *fresh = keep(create_pdf(3));
    EXPECT_EQ(fresh->n_components, 0);
    EXPECT_EQ(fresh->max_components, 3);
    EXPECT_EQ(draw_sample(fresh), 0.0);

    int types[2] = {pdf_fixed, pdf_fixed};
    double centres[2] = {5.0, 6.0}, widths[2] = {1.0, 1.0};
    pdf *two = keep(create_pdf(1));
    // set_pdf lets go of the arrays the record was made with; the test keeps them.
    keep(two->types);
    keep(two->centres);
    keep(two->widths);
    set_pdf(two, 2, types, centres, widths);
    EXPECT_EQ(two->types, types);
    EXPECT_EQ(draw_sample(two), 0.0);
    EXPECT_EQ(rand_calls(), 0);

    set_pdf(two, 1, types, centres, widths); // the caller's arrays, in use
    EXPECT_EQ(draw_sample(two), 5.0);
}

TEST_F(pdf_test, UniformShapesScaleTheUnitDrawAndConsumeOneInteger) {
    // The unit draw u runs from -0.5 to 0.5 and gives centre + width * u: 3 + 10 * -0.5 = -2. The
    // upper shape uses |u| and the lower -|u|, so the lower case gives 1 - 2 * 0.5 = 0.
    const struct {
        int type, r;
        double centre, width, expected;
    } cases[] = {
        {pdf_uniform, 0, 0.0, 1.0, -0.5},
        {pdf_uniform, 32767, 0.0, 1.0, 0.5},
        {pdf_uniform, 0, 3.0, 10.0, -2.0},
        {pdf_uniform_upper, 0, 0.0, 1.0, 0.5},
        {pdf_uniform_upper, 32767, 0.0, 1.0, 0.5},
        {pdf_uniform_lower, 32767, 1.0, 2.0, 0.0},
        {9, 0, 0.0, 1.0, -0.5}, // unknown codes draw as the uniform shape
        {-1, 32767, 0.0, 1.0, 0.5},
    };
    pdf *p = keep(create_pdf(1));
    for (const auto &c : cases) {
        set_pdf_single(p, c.type, c.centre, c.width);
        script_rand({c.r});
        EXPECT_DOUBLE_EQ(draw_sample(p), c.expected) << "type " << c.type << ", r " << c.r;
        EXPECT_EQ(rand_calls(), 1);
    }
}

TEST_F(pdf_test, FixedShapeReturnsTheCentreExactlyWhateverTheWidth) {
    pdf *p = keep(create_pdf(1));
    // Infinity times a zero deviate would be NaN, so the last width shows that the width stays out
    // of the result.
    for (double width : {0.0, 1e300, std::numeric_limits<double>::infinity()}) {
        set_pdf_single(p, pdf_fixed, 0.1, width);
        EXPECT_EQ(draw_sample(p), 0.1);
    }
    EXPECT_EQ(rand_calls(), 0);
}

TEST_F(pdf_test, GaussianPairsAreSharedAcrossRecordsAndRejectedPairsRedrawn) {
    // (0, 0) and (32767, 16383) fall outside the unit circle; (24575, 8192) is accepted.
    script_rand({0, 0, 32767, 16383, 24575, 8192});
    double z1, z2;
    polar_pair(24575, 8192, &z1, &z2);
    // Only a negative second half can show that the upper shape folds the sign.
    ASSERT_LT(z2, 0.0);

    pdf *a = keep(create_pdf(1)), *b = keep(create_pdf(1));
    set_pdf_single(a, pdf_gaussian, 1.0, 3.0);
    set_pdf_single(b, pdf_gaussian_upper, 10.0, 2.0);
    EXPECT_DOUBLE_EQ(draw_sample(a), 3.0 * z1 + 1.0);
    EXPECT_EQ(rand_calls(), 6);
    EXPECT_DOUBLE_EQ(draw_sample(b), 2.0 * -z2 + 10.0); // A's waiting half, under |.|
    EXPECT_EQ(rand_calls(), 6);

    script_rand({24575, 8192});
    set_pdf_single(b, pdf_gaussian_lower, 0.0, 1.0);
    // Takes the positive half directly, which leaves the negative z2 for the record's draw.
    rand_gaussian();
    EXPECT_DOUBLE_EQ(draw_sample(b), -std::fabs(z2));
    EXPECT_EQ(rand_calls(), 2); // two calls, one accepted pair
}

TEST_F(pdf_test, GaussianOfWidthZeroGivesTheCentreButStillMovesThePair) {
    pdf *p = keep(create_pdf(1));
    set_pdf_single(p, pdf_gaussian, 7.0, 0.0);
    script_rand({24575, 8192});
    EXPECT_EQ(draw_sample(p), 7.0);
    // 1 means that the second half is waiting; the next draw uses it up without calling rand.
    EXPECT_EQ(precomputed_next, 1);
    EXPECT_EQ(draw_sample(p), 7.0);
    EXPECT_EQ(precomputed_next, 0);
    EXPECT_EQ(rand_calls(), 2);
}

} // namespace
