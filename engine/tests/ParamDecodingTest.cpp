#include "ParamDecoding.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrand::FenmarSynth;

TEST(ParamDecoding, EveryItemSurvivesTheRoundTripAsFloat)
{
    // Values cross the interface as float32: item i arrives as float(i / (n - 1)).
    for (int32_t n : { 2, 3, 4, 6, 8, 12, 17, 25, 31, 49, 66, 100, 128, 154 })
    {
        for (int32_t i = 0; i < n; ++i)
        {
            const float v = static_cast<float>(StepValue(i, n));
            EXPECT_EQ(Steps(v, n), i) << "n=" << n << " i=" << i;
        }
    }
}

TEST(ParamDecoding, StepsBoundaries)
{
    struct Case
    {
        double v;
        int32_t n;
        int32_t expected;
    };
    const Case cases[] = {
        { 1.0, 4, 3 },
        { 0.999, 4, 3 },
        { 0.25, 4, 1 },
        { 0.2499999, 4, 0 },
        { 0.0, 4, 0 },
        { 0.5, 2, 1 },
        { 0.4999, 2, 0 },
        { 1.0, 1, 0 },
        { 0.7, 1, 0 },
        { 1.0, 154, 153 },
        { 0.5, 128, 64 },
        { 1.0, 8, 7 },
        { 0.875, 8, 7 },
        { 0.8749, 8, 6 },
        // Outside 0..1 the item stays within 0..n-1, so it can always index a table.
        { -0.25, 4, 0 },
        { 1.5, 4, 3 },
        { NAN, 4, 0 },
        { INFINITY, 4, 3 },
        { -INFINITY, 4, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Steps(c.v, c.n), c.expected) << "v=" << c.v << " n=" << c.n;
}

TEST(ParamDecoding, SwitchTurnsOnAtOneHalf)
{
    EXPECT_FALSE(Switch(0.0));
    EXPECT_FALSE(Switch(0.49999));
    EXPECT_TRUE(Switch(0.5));
    EXPECT_TRUE(Switch(1.0));
    EXPECT_FALSE(Switch(NAN));
}

TEST(ParamDecoding, CubeCurve)
{
    EXPECT_DOUBLE_EQ(Cube(0.0, 19999.9, 0.1), 0.1);
    EXPECT_DOUBLE_EQ(Cube(1.0, 19999.9, 0.1), 20000.0);
    EXPECT_DOUBLE_EQ(Cube(0.5, 9.5, 0.5), 0.5 + 9.5 / 8.0);
}

TEST(ParamDecoding, RateFactorSpansTwoDecades)
{
    EXPECT_NEAR(RateFactor(0.0f), 0.1f, 1e-7f);
    EXPECT_FLOAT_EQ(RateFactor(0.5f), 1.0f);
    EXPECT_NEAR(RateFactor(1.0f), 10.0f, 1e-5f);
    EXPECT_LT(RateFactor(0.25f), RateFactor(0.26f));
}

TEST(ParamDecoding, SyncFactorTable)
{
    const float expected[8] = { 0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 4.0f, 8.0f };
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(SyncFactor(k), expected[k]) << "k=" << k;
    EXPECT_EQ(SyncFactor(Steps(1.0, 8)), 8.0f);
    EXPECT_EQ(SyncFactor(Steps(0.0, 8)), 0.125f);
}
