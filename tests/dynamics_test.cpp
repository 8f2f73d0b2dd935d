#include "base/state.h"
#include "motion/dynamics.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Dynamics : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_interface_state();
        pointer_gain = 1.0;
    }
    void TearDown() override { pointer_gain = 1.0; }
    // One step with the current hexagon's centre drawn at (cx, cy).
    void step(int cx, int cy) { dynamics_update_mouse(&px, &py, &vx, &vy, &fx, &fy, cx, cy); }
    int px = 0, py = 0;
    double vx = 0, vy = 0, fx = 0, fy = 0;
};

TEST_F(Dynamics, RestAtTheNeutralPoint) {
    step(700, 300);
    EXPECT_EQ(px, -50);
    EXPECT_EQ(py, -20);
    EXPECT_EQ(vx, 0.0);
    EXPECT_EQ(vy, 0.0);
}

TEST_F(Dynamics, DeadZoneOnEachAxis) {
    for (int offset : {25, 30, -30}) {
        dynamics_reset();
        fake_mouse_x = 400 + offset;
        fake_mouse_y = 300 - offset;
        step(700, 300);
        EXPECT_EQ(vx, 0.0) << offset;
        EXPECT_EQ(vy, 0.0) << offset;
    }
}

TEST_F(Dynamics, PointerRightMovesThePlaneLeft) {
    fake_mouse_x = 500;
    step(700, 300); // current centre 300 px away: no slow-down to speak of
    EXPECT_NEAR(vx, -3.5, 1e-6);
    EXPECT_EQ(vy, 0.0);
    EXPECT_EQ(px, -53);
    double x, y, ddx, ddy;
    dynamics_get_state(&x, &y, &ddx, &ddy);
    EXPECT_NEAR(x, -53.5, 1e-6);
}

TEST_F(Dynamics, SpeedFactorScalesTheRateControlNotTheDeadZone) {
    for (double gain : {0.25, 2.0, 4.0}) {
        pointer_gain = gain;
        dynamics_reset();
        fake_mouse_x = 500;
        step(10400, 300);
        EXPECT_NEAR(vx, -3.5 * gain, 1e-6) << gain;
        dynamics_reset();
        fake_mouse_x = 430; // inside the dead zone
        step(10400, 300);
        EXPECT_EQ(vx, 0.0) << gain;
    }
}

TEST_F(Dynamics, SlowDownAtAHexagonCentre) {
    fake_mouse_x = 500;
    step(400, 300);
    EXPECT_NEAR(vx, -0.837, 1e-3);
    EXPECT_EQ(px, -50); // -50.84 truncates towards zero
    EXPECT_NEAR(click_prob, 0.0637, 1e-4);
}

TEST_F(Dynamics, ForcesAddUpAndClear) {
    // Current hexagon (1, 0) is drawn at (538, 300); a point 20 px right of the screen centre.
    dynamics_add_force(1, 0, 20.0, 0.0, -10.0, 10.0);
    double x, y, ddx1, ddy1, ddx2, ddy2;
    dynamics_get_state(&x, &y, &ddx1, &ddy1);
    double d = 20.11;
    EXPECT_NEAR(ddx1, -10.0 * std::exp(-d / 10.0) * (138 - 20) / d, 1e-12);
    EXPECT_EQ(ddy1, 0.0);
    dynamics_add_force(1, 0, 20.0, 0.0, -10.0, 10.0);
    dynamics_get_state(&x, &y, &ddx2, &ddy2);
    EXPECT_NEAR(ddx2, 2 * ddx1, 1e-12);

    // A force at the screen centre itself divides by 0.11.
    dynamics_clear_forces();
    dynamics_add_force(1, 0, 0.0, 0.0, -1.0, 10.0);
    dynamics_get_state(&x, &y, &ddx1, &ddy1);
    EXPECT_NEAR(ddx1, -std::exp(-0.011) * 138 / 0.11, 1e-9);

    dynamics_clear_forces();
    dynamics_get_state(&x, &y, &ddx1, &ddy1);
    EXPECT_EQ(ddx1, 0.0);
    EXPECT_EQ(ddy1, 0.0);
}

TEST_F(Dynamics, ForcesEnterTheStepAndAreReported) {
    dynamics_add_force(1, 0, 20.0, 0.0, -10.0, 10.0);
    double x, y, ddx, ddy;
    dynamics_get_state(&x, &y, &ddx, &ddy);
    step(700, 300);
    EXPECT_EQ(fx, ddx);
    double g = 1 - 0.8 * std::exp(-301.0 / 20);
    EXPECT_NEAR(vx, 0.5 * g * ddx, 1e-12);
}

TEST_F(Dynamics, NegativePositionsTruncateTowardsZero) {
    // From -50, a pointer far to the left moves the plane right until x passes -0.5.
    fake_mouse_x = 400 - 130; // u = 13 - 3 = 10, dx = 5 per step
    for (int i = 0; i < 9; i++)
        step(10400, 300);
    double x, y, ddx, ddy;
    dynamics_get_state(&x, &y, &ddx, &ddy);
    EXPECT_NEAR(x, -5.0, 1e-9);
    EXPECT_EQ(px, -5);
    fake_mouse_x = 400 - 39; // u = 3.9 - 3 = 0.9, dx = 0.45
    for (int i = 0; i < 10; i++)
        step(10400, 300);
    dynamics_get_state(&x, &y, &ddx, &ddy);
    EXPECT_NEAR(x, -0.5, 1e-9);
    EXPECT_EQ(px, 0);
}

} // namespace
