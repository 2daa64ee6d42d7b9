// The classic amplitude envelope's short step (FenmarAmpEnv::Advance) against its full step
// (Process): driven alike through key events, refreshes, level offsets, setting and pitch changes
// between any two samples, both must stay the same in every observable bit.
#include "envelopes/FenmarAmpEnv.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Ostrand::FenmarSynth;

namespace
{

struct Random
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int32_t Int(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
    bool Chance(int32_t perMille) { return Int(0, 999) < perMille; }
};

::testing::AssertionResult Same(const FenmarAmpEnv& a, const FenmarAmpEnv& b)
{
    if (a.GetValue() != b.GetValue() || a.StageWord() != b.StageWord() || a.SegmentTarget() != b.SegmentTarget() ||
        a.SegmentStart() != b.SegmentStart() || a.IsRefreshPending() != b.IsRefreshPending())
    {
        return ::testing::AssertionFailure() << "value " << a.GetValue() << " / " << b.GetValue() << ", stage "
                                             << a.StageWord() << " / " << b.StageWord();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(EnvelopeAdvance, ShortStepMatchesTheFullStepThroughEveryKindOfChange)
{
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        Random r { seed * 2654435761u };
        EnvSettings settings;
        settings.mRateMultiplier[kRateMulEffective] = 1.0f;
        for (int32_t i = 0; i < 4; ++i)
        {
            settings.mRate[i] = 20.0f + 79.0f * r.Unit();
            settings.mLevel[i] = 99.0f * r.Unit();
        }
        settings.mRateScaling = r.Int(0, 7);
        FenmarAmpEnv shortStep;
        FenmarAmpEnv fullStep;
        int32_t pitch = 0x4000 + r.Int(-3000, 3000);
        int32_t offset = r.Int(0, 1200);
        for (int32_t i = 0; i < 40000; ++i)
        {
            // Between two samples, whatever the engine may do.
            if (r.Chance(2))
            {
                shortStep.KeyOff(settings);
                shortStep.KeyOn(settings);
                fullStep.KeyOff(settings);
                fullStep.KeyOn(settings);
            }
            if (r.Chance(2))
            {
                shortStep.KeyOff(settings);
                fullStep.KeyOff(settings);
            }
            if (r.Chance(3))
            {
                shortStep.LevelChanged(settings);
                fullStep.LevelChanged(settings);
            }
            if (r.Chance(4))
                offset = r.Chance(500) ? offset + r.Int(-40, 40) : r.Int(0, 4000);
            if (r.Chance(3))
                pitch += r.Int(-400, 400);
            if (r.Chance(3))
                settings.mRate[r.Int(0, 3)] = 99.0f * r.Unit();
            if (r.Chance(3))
                settings.mLevel[r.Int(0, 3)] = 99.0f * r.Unit();
            if (r.Chance(1))
                settings.mRateScaling = r.Int(0, 7);
            if (r.Chance(1))
                settings.mRateMultiplier[kRateMulEffective] = 0.25f + 3.0f * r.Unit();
            if (r.Chance(1))
            {
                shortStep.Reset();
                fullStep.Reset();
            }
            shortStep.SetLevelOffset(offset);
            fullStep.SetLevelOffset(offset);
            shortStep.Advance(settings, pitch);
            fullStep.Process(settings, pitch, kRateMulEffective, 1.0f);
            ASSERT_TRUE(Same(shortStep, fullStep)) << "seed " << seed << ", step " << i;
        }
    }
}
