#include "ParamSmoother.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrand::FenmarSynth;

namespace
{
/** A smoother at rest on `value` with the given speed. */
ParamSmoother AtRest(double value, double k, double rate)
{
    ParamSmoother smoother;
    smoother.SetCoefficient(k, rate);
    smoother.SnapTo(value);
    return smoother;
}

/**
 * Steps until the smoother stops. Returns the step (1-based) at which the ramp landed (progress
 * reached 1, current set to the target); `stoppedAfter` is the step at which it stopped moving.
 */
int CountStepsToLanding(ParamSmoother& smoother, double target, int limit, int& stoppedAfter)
{
    int landed = -1;
    stoppedAfter = -1;
    for (int n = 1; n <= limit; ++n)
    {
        smoother.Step();
        if (landed < 0 && smoother.GetProgress() >= 1.0)
        {
            landed = n;
            EXPECT_EQ(smoother.GetCurrent(), target);
        }
        if (!smoother.IsMoving())
        {
            stoppedAfter = n;
            break;
        }
    }
    return landed;
}
} // namespace

TEST(ParamSmoother, LandsExactlyAfterFiveTimeConstants)
{
    struct Case
    {
        double k;
        double rate;
        int expectedLanding; // ceil(5 * rate / k)
    };
    const Case cases[] = {
        { 666.6666666666666, 44100.0, 331 },   // 330.75
        { 303.03030303030306, 44100.0, 728 },  // 727.65
        { 666.6666666666666, 48000.0, 360 },   // 360: on the edge
        { 303.03030303030306, 96000.0, 1584 }, // 1584: on the edge
        { 303.0303030303030, 22050.0, 364 },   // 363.825
        { 1.0 / 0.0033, 44100.0, 728 },        // crossfader, T = 0.0033 s: 727.65
    };
    for (const Case& c : cases)
    {
        ParamSmoother smoother = AtRest(0.25, c.k, c.rate);
        smoother.SetTarget(0.75);
        ASSERT_TRUE(smoother.IsMoving());
        int stoppedAfter = 0;
        const int landed = CountStepsToLanding(smoother, 0.75, 100000, stoppedAfter);
        const double exact = 5.0 * c.rate / c.k;
        if (std::fabs(exact - std::round(exact)) < 1e-6)
            EXPECT_NEAR(landed, c.expectedLanding, 1) << "k=" << c.k << " rate=" << c.rate; // on the edge
        else
            EXPECT_EQ(landed, c.expectedLanding) << "k=" << c.k << " rate=" << c.rate;
        EXPECT_EQ(stoppedAfter, landed + 1);
        EXPECT_EQ(smoother.GetCurrent(), 0.75);
    }
}

TEST(ParamSmoother, RampIsMonotonicAndNeverOvershoots)
{
    ParamSmoother up = AtRest(0.0, 666.6666666666666, 44100.0);
    ParamSmoother down = AtRest(1.0, 666.6666666666666, 44100.0);
    up.SetTarget(1.0);
    down.SetTarget(-1.0);
    double lastUp = 0.0;
    double lastDown = 1.0;
    while (up.IsMoving() || down.IsMoving())
    {
        const double u = up.Step();
        const double d = down.Step();
        EXPECT_GE(u, lastUp);
        EXPECT_LE(u, 1.0);
        EXPECT_LE(d, lastDown);
        EXPECT_GE(d, -1.0);
        lastUp = u;
        lastDown = d;
    }
    EXPECT_EQ(lastUp, 1.0);
    EXPECT_EQ(lastDown, -1.0);
}

TEST(ParamSmoother, SetTargetRules)
{
    // Setting the value it already has while at rest changes nothing.
    ParamSmoother rest = AtRest(0.5, 666.6666666666666, 44100.0);
    rest.SetTarget(0.5);
    EXPECT_FALSE(rest.IsMoving());
    EXPECT_EQ(rest.Step(), 0.5);
    EXPECT_EQ(rest.GetProgress(), 0.0);

    // Starting from rest: countdown 1, ramp from the current value.
    ParamSmoother s = AtRest(0.0, 666.6666666666666, 44100.0);
    s.SetTarget(1.0);
    EXPECT_EQ(s.GetCountdown(), 1);
    EXPECT_EQ(s.GetFrom(), 0.0);
    for (int i = 0; i < 50; ++i)
        s.Step();
    const double midway = s.GetCurrent();
    const double progress = s.GetProgress();
    ASSERT_GT(midway, 0.0);
    ASSERT_LT(midway, 1.0);

    // The same target again while moving does not restart the ramp.
    s.SetTarget(1.0);
    EXPECT_EQ(s.GetProgress(), progress);
    EXPECT_EQ(s.GetFrom(), 0.0);

    // A different target while moving restarts from where it is, countdown untouched.
    s.SetTarget(0.0);
    EXPECT_EQ(s.GetProgress(), 0.0);
    EXPECT_EQ(s.GetFrom(), midway);
    EXPECT_EQ(s.GetTarget(), 0.0);
    EXPECT_EQ(s.GetCountdown(), 1);
}

TEST(ParamSmoother, TargetEqualToCurrentWhileMovingFollowsCountdownParity)
{
    struct Case
    {
        int32_t countdown;
        int32_t countdownAfter;
        bool progressOne;
    };
    const Case cases[] = { { 1, 0, false }, { 3, 0, false }, { 2, 2, true }, { 4, 4, true } };
    for (const Case& c : cases)
    {
        ParamSmoother s = AtRest(0.2, 666.6666666666666, 44100.0);
        s.SnapAndRun(c.countdown); // moving, current 0.2
        s.SetTarget(0.8);          // ramp starts (countdown kept)
        s.Step();
        const double here = s.GetCurrent();
        s.SetTarget(here); // back onto the current value
        EXPECT_EQ(s.GetTarget(), here);
        EXPECT_EQ(s.GetCountdown(), c.countdownAfter) << "countdown " << c.countdown;
        if (c.progressOne)
        {
            EXPECT_EQ(s.GetProgress(), 1.0);
        }
        // An even countdown keeps delivering the unchanged value, one step per count.
        for (int32_t i = 0; i < c.countdownAfter; ++i)
        {
            EXPECT_TRUE(s.IsMoving());
            EXPECT_EQ(s.Step(), here);
        }
        EXPECT_FALSE(s.IsMoving());
    }
}

TEST(ParamSmoother, SnapRules)
{
    // A moving smoother with an odd countdown lands and stops at once.
    ParamSmoother s = AtRest(0.0, 303.03030303030306, 44100.0);
    s.SetTarget(1.0);
    s.Step();
    s.Snap();
    EXPECT_EQ(s.GetCurrent(), 1.0);
    EXPECT_FALSE(s.IsMoving());

    // An even countdown lands at once and keeps delivering the target for that many steps.
    ParamSmoother even = AtRest(0.0, 303.03030303030306, 44100.0);
    even.SnapAndRun(2);
    even.SetTarget(1.0);
    even.Step();
    even.Snap();
    EXPECT_EQ(even.GetCurrent(), 1.0);
    EXPECT_EQ(even.GetCountdown(), 2);
    EXPECT_EQ(even.GetProgress(), 1.0);
    EXPECT_EQ(even.Step(), 1.0);
    EXPECT_EQ(even.Step(), 1.0);
    EXPECT_FALSE(even.IsMoving());

    // Snapping at rest only moves the value.
    ParamSmoother rest;
    rest.SnapTo(0.3);
    EXPECT_EQ(rest.GetCurrent(), 0.3);
    EXPECT_FALSE(rest.IsMoving());
    EXPECT_EQ(rest.GetProgress(), 0.0);
}

TEST(ParamSmoother, SnapAndRunDeliversTheTargetThenStops)
{
    ParamSmoother s;
    s.SetCoefficient(666.6666666666666, 44100.0);
    s.SnapTo(0.0);
    s.SetTarget(0.6);
    s.SnapAndRun(2);
    EXPECT_EQ(s.GetCurrent(), 0.6);
    EXPECT_EQ(s.Step(), 0.6);
    EXPECT_TRUE(s.IsMoving());
    EXPECT_EQ(s.Step(), 0.6);
    EXPECT_FALSE(s.IsMoving());
}

TEST(ParamSmoother, CoefficientComesFromTheGivenRate)
{
    // Stepped at the internal rate, the coefficient still comes from the host rate: the landing
    // count is the host-rate count.
    ParamSmoother s = AtRest(0.0, 666.6666666666666, 44100.0);
    EXPECT_DOUBLE_EQ(s.GetCoefficient(), 1.0 - std::exp(-666.6666666666666 / 44100.0));
    s.SetTarget(1.0);
    int stoppedAfter = 0;
    EXPECT_EQ(CountStepsToLanding(s, 1.0, 100000, stoppedAfter), 331);
}
