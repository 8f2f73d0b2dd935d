#include "motion/velocity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using estimator_ptr = std::unique_ptr<deriv_estimator, decltype(&destroy_estimator)>;

// A constant input of 1 smooths to s_t = 1 - 0.95^t; the estimate after point t compares the
// two oldest of six slots, s_(t-5) - s_(t-4) = -0.05 * 0.95^(t-5) once six points are in, and
// before that the unfilled slots count as zeros.
TEST(DerivEstimator, DifferenceOfTheTwoOldestSmoothedValues) {
    estimator_ptr owner(create_estimator(6, 0.95), destroy_estimator);
    deriv_estimator *acc = owner.get();
    const double early[] = {0, 0, 0, 0, -0.05, -0.0475};
    for (int t = 1; t <= 30; t++) {
        add_deriv_point(acc, 1.0, 0.0, -2.0);
        double x = 1, y = 1, z = 1;
        get_deriv(acc, &x, &y, &z);
        const double expected = t <= 6 ? early[t - 1] : -0.05 * std::pow(0.95, t - 5);
        EXPECT_NEAR(x, expected, 1e-12) << "after point " << t;
        EXPECT_EQ(y, 0.0) << "after point " << t;
        EXPECT_NEAR(z, -2.0 * expected, 1e-12) << "after point " << t;
    }
}

// Without smoothing a ramp shows the direction of the sign: older minus newer is -1, where the
// newest minus the oldest would be +5.
TEST(DerivEstimator, UnsmoothedRampGivesMinusOneStep) {
    estimator_ptr owner(create_estimator(6, 0.0), destroy_estimator);
    deriv_estimator *acc = owner.get();
    for (int t = 1; t <= 20; t++) {
        add_deriv_point(acc, t, 0.0, 0.0);
        double x, y, z;
        get_deriv(acc, &x, &y, &z);
        if (t >= 6) {
            EXPECT_EQ(x, -1.0) << "after point " << t;
        }
    }
}

} // namespace
