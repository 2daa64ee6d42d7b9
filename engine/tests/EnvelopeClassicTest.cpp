#include "envelopes/FenmarAmpEnv.h"
#include "envelopes/FenmarPitchEnv.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

EnvSettings Classic(std::initializer_list<float> rates, std::initializer_list<float> levels, int32_t rateScaling = 0,
                    float multiplier = 1.0f)
{
    EnvSettings s;
    std::copy(rates.begin(), rates.end(), s.mRate);
    std::copy(levels.begin(), levels.end(), s.mLevel);
    s.mRateScaling = rateScaling;
    for (float& m : s.mRateMultiplier)
        m = multiplier;
    return s;
}

/** Sample number (1-based) at which each new stage was first seen, with the value then. */
struct StageEntry
{
    int32_t sample;
    int32_t stage;
    int32_t value;
    bool operator==(const StageEntry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const StageEntry& e)
{
    return os << "{" << e.sample << ", " << e.stage << ", " << e.value << "}";
}

} // namespace

TEST(FenmarAmpEnv, AdvanceStepFollowsTheRateCurve)
{
    struct Case
    {
        float rate;
        int32_t rateScaling;
        int32_t pitch;
        float multiplier;
        int32_t step;
    };
    const Case cases[] = {
        { 0.0f, 0, 0, 1.0f, 4 },              // slowest: 4 << 0
        { 99.0f, 0, 0, 1.0f, 229376 },        // 63: 7 << 15
        { 49.5f, 0, 0, 1.0f, 960 },           // q = 31.5: halfway between 896 and 1024
        { 49.25f, 0, 0, 1.0f, 928 },          // q = 31.25
        { 98.5f, 0, 0, 1.0f, 212992 },        // q = 62.5
        { 50.0f, 7, 0x3F00, 1.0f, 1024 },     // below the first scaled key: column 0
        { 50.0f, 7, 0x3F01, 1.0f, 1024 },     // column 0 still
        { 50.0f, 7, 0x4300, 1.0f, 1280 },     // column 1 adds 1
        { 50.0f, 7, 0xFFFF, 1.0f, 114688 },   // column 31 adds 27
        { 99.0f, 7, 0xFFFF, 1.0f, 25165824 }, // q = 90: no blend above 89
        { 99.0f, 7, 0xFFFF, 2.0f, 50331648 }, // doubled
        { 20.0f, 3, 0x6000, 0.5f, 28 },       // effective multiplier scales the step
        { 0.0f, 0, 0, 0.1f, 1 },              // never below 1
        { 80.0f, 4, 0x8000, 2.0f, 229376 },   // row 4, column 16 adds 8
    };
    for (const Case& c : cases)
    {
        EnvSettings s = Classic({ c.rate, 0, 0, 0 }, { 99, 99, 99, 99 }, c.rateScaling);
        s.mRateMultiplier[kRateMulBase] = 100.0f; // must not be used by the amplitude variant
        s.mRateMultiplier[kRateMulEffective] = c.multiplier;
        EXPECT_EQ(FenmarAmpEnv::AdvanceStep(s, 0, c.pitch), c.step)
            << "rate " << c.rate << " scaling " << c.rateScaling << " pitch " << c.pitch;
    }
}

TEST(FenmarAmpEnv, SegmentTargetBlendsOutputLevels)
{
    struct Case
    {
        float level;
        int32_t offset;
        int32_t target;
    };
    const Case cases[] = {
        { 99.0f, 0, 0 },
        { 99.0f, 240, 240 * 16384 },
        { 0.0f, 0, 4032 * 16384 }, // 63 * 64 level units
        { 0.0f, 64, 0x3FFC000 },   // limited to silence
        { 0.0f, 4095, 0x3FFC000 },
        { 10.5f, 0, 3040 * 16384 }, // (48 + 47) / 2 * 64
        { 10.5f, 100, 3140 * 16384 },
        { 35.0f, 0, 2048 * 16384 },
        { 35.5f, 0, 2016 * 16384 },
        { 50.25f, 1000, 2536 * 16384 },
        { 98.5f, 0, 0 },
    };
    for (const Case& c : cases)
    {
        const EnvSettings s = Classic({ 0, 0, 0, 0 }, { c.level, 0, 0, 0 });
        EXPECT_EQ(FenmarAmpEnv::SegmentTargetFor(s, 0, c.offset), c.target) << c.level << " " << c.offset;
    }
}

TEST(FenmarAmpEnv, AttackFromSilenceJumpsBeforeStepping)
{
    // R1 = 0 steps by 4; L1 = 99 with offset 0 aims at full level.
    FenmarAmpEnv env;
    const EnvSettings s = Classic({ 0, 0, 0, 0 }, { 99, 99, 99, 99 });
    env.KeyOn(s);
    env.Process(s, 0, 1, 1.0f);
    // From 0x2530000 (2380 level units) with the deep-level factor ((148 + 1) >> 4) + 1 = 10.
    EXPECT_EQ(env.GetValue(), 0x2530000 - 4 * 10);
    EXPECT_EQ(env.GetStage(), 1);
}

TEST(FenmarAmpEnv, AttackShortcutQuantisesQuietTargets)
{
    // L1 = 99 makes the target offset * 16384, so the offset picks the raw target; R1 = 0 steps by 4.
    struct Case
    {
        int32_t offset;
        int32_t plateau; // the segment target used
        int32_t valueAfterOne;
        int32_t stageAfterOne;
    };
    const Case cases[] = {
        { 2352, 38535168, 38993920 - 40, 1 }, // 38535168: just below the shortcut
        { 2353, 0x26C0000, 0x26C0000, 2 },    // plateau above the jump: reached at once
        { 2480, 0x26C0000, 0x26C0000, 2 },    // target equal to the plateau
        { 2736, 0x2AC0000, 0x2AC0000, 2 },
        { 2800, 0x2AC0000, 0x2AC0000, 2 }, // jump raised to 41877504, still below the plateau
        { 3200, 0x31C0000, 0x31C0000, 2 },
        { 3500, 0x31C0000, 53231564, 1 }, // jump 53231616 lies above the plateau: it steps
        { 4000, 0x37C0000, 0x37C0000, 2 },
        { 4095, 0x37C0000, 62738368, 1 },
    };
    for (const Case& c : cases)
    {
        FenmarAmpEnv env;
        const EnvSettings s = Classic({ 0, 0, 0, 0 }, { 99, 99, 99, 99 });
        env.SetLevelOffset(c.offset);
        env.KeyOn(s);
        env.Process(s, 0, 1, 1.0f);
        EXPECT_EQ(env.SegmentTarget(), c.plateau) << "offset " << c.offset;
        EXPECT_EQ(env.GetValue(), c.valueAfterOne) << "offset " << c.offset;
        EXPECT_EQ(env.GetStage(), c.stageAfterOne) << "offset " << c.offset;
    }
}

TEST(FenmarAmpEnv, FullCycleMatchesReference)
{
    // Rate scaling 3 at pitch 0x6000 (column 8) adds 3 to every rate.
    const EnvSettings s = Classic({ 99, 70, 50, 60 }, { 99, 80, 70, 0 }, 3);
    FenmarAmpEnv env;
    env.SetLevelOffset(240);
    env.KeyOff(s);
    env.KeyOn(s);

    std::vector<StageEntry> entries;
    int32_t last = -1;
    int32_t n = 0;
    const auto run = [&](int32_t samples)
    {
        for (int32_t i = 0; i < samples; ++i)
        {
            env.Process(s, 0x6000, 1, 1.0f);
            ++n;
            if (env.StageWord() != last)
            {
                entries.push_back({ n, env.StageWord(), env.GetValue() });
                last = env.StageWord();
            }
        }
    };
    run(3705);
    EXPECT_EQ(env.GetValue(), 18612224);
    env.KeyOff(s);
    run(20000);

    const std::vector<StageEntry> expected = {
        { 1, 1, 35061760 },   // jump to 0x2530000, then ten steps of 393216
        { 20, 2, 3932160 },   // L1 = 99 at the level offset 240
        { 679, 3, 13369344 }, // L2 = 80
        { 3605, 4, 18612224 },   { 3706, 5, 18617344 },
        { 13174, 0, 0x3FFC000 }, // L4 = 0 with offset 240 is limited to silence: idle
    };
    EXPECT_EQ(entries, expected);
}

TEST(FenmarAmpEnv, KeyOnWhileRunningIsIgnoredAndVoiceStartRestartsFromCurrentLevel)
{
    const EnvSettings s = Classic({ 50, 50, 50, 50 }, { 99, 60, 60, 0 });
    FenmarAmpEnv env;
    env.SetLevelOffset(200); // keeps the level below the release floor's loudness
    env.KeyOn(s);
    while (env.StageWord() != 2)
        env.Process(s, 0, 1, 1.0f);
    env.Process(s, 0, 1, 1.0f);
    const int32_t current = env.GetValue();

    env.KeyOn(s);
    EXPECT_EQ(env.StageWord(), 2);
    EXPECT_EQ(env.GetValue(), current);

    // What a voice start does: release, then start again from where it stands.
    env.KeyOff(s);
    env.KeyOn(s);
    EXPECT_EQ(env.StageWord(), 1);
    EXPECT_EQ(env.GetValue(), current);
    EXPECT_EQ(env.SegmentStart(), current);
}

TEST(FenmarAmpEnv, KeyOffRaisesFullLevelToReleaseFloor)
{
    const EnvSettings s = Classic({ 99, 99, 99, 50 }, { 99, 99, 99, 0 });
    FenmarAmpEnv env;
    env.KeyOn(s);
    for (int32_t i = 0; i < 100; ++i)
        env.Process(s, 0, 1, 1.0f);
    ASSERT_EQ(env.StageWord(), 4);
    ASSERT_EQ(env.GetValue(), 0);
    env.KeyOff(s);
    EXPECT_EQ(env.StageWord(), 5);
    EXPECT_EQ(env.GetValue(), 0x138000);

    // KeyOff outside stages 1..4 changes nothing.
    env.KeyOff(s);
    EXPECT_EQ(env.StageWord(), 5);
    FenmarAmpEnv idle;
    idle.KeyOff(s);
    EXPECT_EQ(idle.StageWord(), 0);
    EXPECT_EQ(idle.GetValue(), 0x3FFC000);
}

TEST(FenmarAmpEnv, ReleaseEndsInStageSixOnlyAtAnAudibleLevel)
{
    struct Case
    {
        float l4;
        int32_t offset;
        int32_t finalStage;
        int32_t finalValue;
    };
    const Case cases[] = {
        { 99.0f, 64, 6, 64 * 16384 }, // holds the L4 level after the release
        { 50.0f, 64, 6, (64 + 24 * 64) * 16384 },
        { 0.0f, 64, 0, 0x3FFC000 }, // L4 = 0 at any real operator level is silence
    };
    for (const Case& c : cases)
    {
        const EnvSettings s = Classic({ 99, 99, 99, 99 }, { 99, 99, 99, c.l4 });
        FenmarAmpEnv env;
        env.SetLevelOffset(c.offset);
        env.KeyOn(s);
        for (int32_t i = 0; i < 200; ++i)
            env.Process(s, 0, 1, 1.0f);
        env.KeyOff(s);
        for (int32_t i = 0; i < 2000; ++i)
            env.Process(s, 0, 1, 1.0f);
        EXPECT_EQ(env.StageWord(), c.finalStage) << "L4 " << c.l4;
        EXPECT_EQ(env.GetStage(), c.finalStage == 6 ? 5 : 0);
        EXPECT_EQ(env.GetValue(), c.finalValue) << "L4 " << c.l4;
        EXPECT_EQ(env.GetPosition(), c.finalStage == 6 ? 1.0 : 0.0);
    }
}

TEST(FenmarAmpEnv, HoldingEnvelopeFollowsLevelChangesAtFixedStep)
{
    const EnvSettings s = Classic({ 99, 99, 99, 99 }, { 99, 99, 99, 99 });
    FenmarAmpEnv env;
    env.SetLevelOffset(240);
    env.KeyOn(s);
    for (int32_t i = 0; i < 200; ++i)
        env.Process(s, 0, 1, 1.0f);
    ASSERT_EQ(env.StageWord(), 4);
    ASSERT_EQ(env.GetValue(), 240 * 16384);

    // Without a level change a holding envelope does not move.
    env.SetLevelOffset(300);
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.GetValue(), 240 * 16384);

    // 60 level units quieter: 120 steps of 8192, then the refresh flag clears.
    env.LevelChanged(s);
    for (int32_t i = 1; i < 120; ++i)
    {
        env.Process(s, 0, 1, 1.0f);
        ASSERT_EQ(env.GetValue(), 240 * 16384 + i * 8192);
    }
    EXPECT_TRUE(env.IsRefreshPending());
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.GetValue(), 300 * 16384);
    EXPECT_FALSE(env.IsRefreshPending());
    EXPECT_EQ(env.StageWord(), 4);

    // LevelChanged while moving (stage 1..3, 5) sets nothing.
    FenmarAmpEnv moving;
    moving.KeyOn(s);
    moving.LevelChanged(s);
    EXPECT_FALSE(moving.IsRefreshPending());
}

TEST(FenmarAmpEnv, PositionWithinSegment)
{
    const EnvSettings s = Classic({ 0, 0, 0, 0 }, { 99, 99, 99, 99 });
    FenmarAmpEnv env;
    EXPECT_EQ(env.GetPosition(), 0.0);
    env.SetLevelOffset(4000);
    env.KeyOff(s);
    env.SetValue(0);
    env.KeyOn(s); // start 0, stage 1 toward 4000 level units, 4 per sample upward
    env.Process(s, 0, 1, 1.0f);
    EXPECT_DOUBLE_EQ(env.GetPosition(), 4.0 / 0x37C0000);
    env.SetValue(0x37C0000 / 2);
    EXPECT_DOUBLE_EQ(env.GetPosition(), 0.5);
}

TEST(FenmarPitchEnv, PitchOfLevel)
{
    struct Case
    {
        float level;
        int32_t pitch;
    };
    const Case cases[] = {
        { 50.0f, 0x4000 }, { 0.0f, 0 }, { 99.0f, 255 * 128 }, { 20.5f, 12608 }, { 98.5f, 31872 }, { 85.0f, 163 * 128 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FenmarPitchEnv::PitchOfLevel(c.level), c.pitch) << c.level;
}

TEST(FenmarPitchEnv, CycleFromL4ThroughSustainAndRelease)
{
    // Rate scaling 2 at pitch 0x7000 (column 12) adds 3 << 5 to each RateTable step.
    EnvSettings s = Classic({ 99, 80, 60, 70 }, { 99, 50, 60, 0 }, 2);
    s.mRateMultiplier[kRateMulEffective] = 100.0f; // not used by the pitch variant
    FenmarPitchEnv env;
    EXPECT_EQ(env.GetValue(), 0x4000);
    env.KeyOn(s);
    EXPECT_EQ(env.GetValue(), 0); // starts at P(L4)

    std::vector<StageEntry> entries;
    int32_t last = 1;
    for (int32_t n = 1; n <= 400; ++n)
    {
        if (n == 179)
            env.KeyOff(s);
        env.Process(s, 0x7000, 0, 1.0f);
        if (env.StageWord() != last || n == 1)
        {
            entries.push_back({ n, env.StageWord(), env.GetValue() });
            last = env.StageWord();
        }
    }
    const std::vector<StageEntry> expected = {
        { 1, 1, 351 },     // 255 + 96 per step
        { 93, 2, 32640 },  // P(99)
        { 169, 3, 16384 }, // P(50)
        { 178, 4, 17664 }, // P(60)
        { 179, 5, 17489 }, // release at 80 + 96 per step
        { 278, 6, 0 },     // P(0)
    };
    EXPECT_EQ(entries, expected);
}

TEST(FenmarPitchEnv, HoldingEnvelopeJumpsToNewLevel)
{
    EnvSettings s = Classic({ 99, 99, 99, 99 }, { 50, 50, 50, 50 });
    FenmarPitchEnv env;
    env.KeyOn(s);
    for (int32_t i = 0; i < 10; ++i)
        env.Process(s, 0, 0, 1.0f);
    ASSERT_EQ(env.StageWord(), 4);
    s.mLevel[2] = 99.0f;
    env.LevelChanged(s);
    env.Process(s, 0, 0, 1.0f);
    EXPECT_EQ(env.GetValue(), 32640);
    EXPECT_FALSE(env.IsRefreshPending());

    // Every KeyOn restarts at L4, even while running; Reset returns to the centre.
    env.KeyOn(s);
    EXPECT_EQ(env.StageWord(), 1);
    EXPECT_EQ(env.GetValue(), 0x4000);
    env.Reset();
    EXPECT_EQ(env.StageWord(), 0);
    EXPECT_EQ(env.GetValue(), 0x4000);
}

TEST(FenmarPitchEnv, StepUsesBaseMultiplier)
{
    EnvSettings s = Classic({ 50, 0, 0, 0 }, { 99, 50, 50, 0 });
    s.mRateMultiplier[kRateMulBase] = 2.0f;
    s.mRateMultiplier[kRateMulEffective] = 0.1f;
    FenmarPitchEnv env;
    env.KeyOn(s);
    env.Process(s, 0, 0, 1.0f);
    EXPECT_EQ(env.GetValue(), 2 * 41); // RateTable[50] = 41
}
