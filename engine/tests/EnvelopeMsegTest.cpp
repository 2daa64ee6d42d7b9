#include "envelopes/MsegAmpEnv.h"
#include "envelopes/MsegPitchEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

/** Free set with the given levels, every segment 1 / increment samples long, straight. */
EnvSettings Mseg(std::initializer_list<float> levels, float increment, int32_t loopStart, int32_t loopEnd, bool loop)
{
    EnvSettings s;
    s.mMode = kEnvMseg;
    int32_t i = 0;
    for (float level : levels)
        s.mMsegLevel[kMsegFree][i++] = level;
    s.mMsegPointCount[kMsegFree] = i;
    for (float& r : s.mMsegRate[kMsegFree])
        r = increment;
    s.mMsegLoopPoint[kMsegFree][0] = loopStart;
    s.mMsegLoopPoint[kMsegFree][1] = loopEnd;
    s.mMsegLoop = loop ? 1 : 0;
    for (float& m : s.mRateMultiplier)
        m = 1.0f;
    return s;
}

struct Snapshot
{
    int32_t state;
    int32_t index;
    double held;
    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Snapshot& s)
{
    return os << "{" << s.state << ", " << s.index << ", " << s.held << "}";
}

template <class Env>
std::vector<Snapshot> RunSegments(Env& env, const EnvSettings& s, int32_t segments, int32_t samplesPerSegment)
{
    std::vector<Snapshot> out;
    for (int32_t k = 0; k < segments; ++k)
    {
        for (int32_t i = 0; i < samplesPerSegment; ++i)
            env.Process(s, 0, 1, 1.0f);
        out.push_back({ env.State(), env.GetStage(), env.HeldLevel() });
    }
    return out;
}

} // namespace

TEST(MsegEnv, LoopJumpsBackUntilKeyOffThenReleasesToTheLastPoint)
{
    const EnvSettings s = Mseg({ 0.0f, 0.25f, 0.5f, 0.75f, 0.875f, 1.0f }, 0.25f, 2, 4, true);
    MsegAmpEnv env;
    env.KeyOn(s);
    EXPECT_EQ(env.State(), 1);
    EXPECT_EQ(env.GetStage(), 1);
    env.Process(s, 0, 1, 1.0f);
    env.Process(s, 0, 1, 1.0f);
    EXPECT_DOUBLE_EQ(env.HeldLevel(), 0.125); // halfway to point 1
    env.Process(s, 0, 1, 1.0f);
    env.Process(s, 0, 1, 1.0f);

    // Point 1 reached: looping from here. Point 3 reached: back to approach point 2 from point 1.
    std::vector<Snapshot> seen = { { env.State(), env.GetStage(), env.HeldLevel() } };
    const std::vector<Snapshot> loop = RunSegments(env, s, 4, 4);
    seen.insert(seen.end(), loop.begin(), loop.end());
    const std::vector<Snapshot> expectedLoop = {
        { 2, 2, 0.25 }, { 2, 3, 0.5 }, { 2, 2, 0.75 }, { 2, 3, 0.5 }, { 2, 2, 0.75 },
    };
    EXPECT_EQ(seen, expectedLoop);

    // After the jump the segment starts at point 1's level, not where the envelope stood.
    env.Process(s, 0, 1, 1.0f);
    EXPECT_DOUBLE_EQ(env.HeldLevel(), 0.25 + 0.25 * 0.25);
    env.Process(s, 0, 1, 1.0f);
    env.Process(s, 0, 1, 1.0f);
    env.Process(s, 0, 1, 1.0f);

    // Release from the level reached (point 2) toward point 4 (= loop end), then the last point.
    env.KeyOff(s);
    EXPECT_EQ(env.State(), 4);
    EXPECT_EQ(env.GetStage(), 4);
    EXPECT_EQ(env.GetPosition(), 0.0);
    const std::vector<Snapshot> release = RunSegments(env, s, 3, 4);
    const std::vector<Snapshot> expectedRelease = {
        { 4, 5, 0.875 }, { 5, 5, 1.0 }, { 5, 5, 1.0 }, // holds the last level
    };
    EXPECT_EQ(release, expectedRelease);
    EXPECT_EQ(env.FinalState(), 5);
}

TEST(MsegEnv, LoopOffHoldsBeforeTheLoopEnd)
{
    const EnvSettings s = Mseg({ 0.0f, 0.5f, 1.0f, 0.25f, 0.0f }, 0.5f, 1, 3, false);
    MsegAmpEnv env;
    env.KeyOn(s);
    const std::vector<Snapshot> run = RunSegments(env, s, 3, 2);
    const std::vector<Snapshot> expected = {
        { 1, 2, 0.5 }, { 3, 2, 1.0 }, { 3, 2, 1.0 }, // holds point 2 = loop end - 1
    };
    EXPECT_EQ(run, expected);
    EXPECT_EQ(env.GetPosition(), 1.0);

    // Release from point 3 on; ending at level 0 the amplitude variant goes idle.
    env.KeyOff(s);
    const std::vector<Snapshot> release = RunSegments(env, s, 3, 2);
    const std::vector<Snapshot> expectedRelease = { { 4, 4, 0.25 }, { 0, 0, 0.0 }, { 0, 0, 0.0 } };
    EXPECT_EQ(release, expectedRelease);
}

TEST(MsegEnv, PitchVariantHoldsAfterAReleaseToZeroAndRestartsOnEveryKeyOn)
{
    const EnvSettings s = Mseg({ 0.5f, 1.0f, 0.0f }, 1.0f, 1, 2, false);
    MsegPitchEnv env;
    env.KeyOn(s);
    // A first start glides from the last point's level (0), then toward point 1.
    EXPECT_EQ(env.GetValue(), 0);
    env.Process(s, 0, 0, 1.0f);
    EXPECT_EQ(env.State(), 3);
    EXPECT_EQ(env.HeldLevel(), 1.0);
    env.KeyOff(s);
    env.Process(s, 0, 0, 1.0f);
    EXPECT_EQ(env.State(), 5);
    EXPECT_EQ(env.GetStage(), 2);
    EXPECT_EQ(env.HeldLevel(), 0.0);

    // KeyOn from a held state restarts at point 0 without the glide-in; KeyOff releases always.
    env.KeyOn(s);
    EXPECT_EQ(env.State(), 1);
    EXPECT_EQ(env.HeldLevel(), 0.5);
    MsegPitchEnv idle;
    idle.KeyOff(s);
    EXPECT_EQ(idle.State(), 4);
}

TEST(MsegEnv, OutputConversionAndSmoothing)
{
    const EnvSettings s = Mseg({ 1.0f, 1.0f }, 0.001f, 1, 2, false);
    MsegPitchEnv pitch;
    MsegAmpEnv amp;
    EXPECT_EQ(pitch.GetValue(), 0x4000);
    EXPECT_EQ(amp.GetValue(), 0x3FFC000);
    pitch.KeyOn(s);
    amp.KeyOn(s);
    pitch.Process(s, 0, 0, 1.0f);
    amp.Process(s, 0, 1, 1.0f);
    // One smoothing step from 0 (amplitude) or from the glide-in level 1 (pitch).
    const double first = 1.0 * AdsrEnv::kSmoothing;
    EXPECT_EQ(amp.GetValue(), MsegAmpEnv::ToOutput(0, first));
    EXPECT_EQ(pitch.GetValue(), 32768);
    for (int32_t i = 0; i < 2000; ++i)
        amp.Process(s, 0, 1, 1.0f);
    EXPECT_NEAR(amp.GetValue(), 0, 1);
    EXPECT_EQ(MsegPitchEnv::ToOutput(0, 0.5), 16384);
    EXPECT_EQ(MsegPitchEnv::ToOutput(0, 0.25), 8192);
}

TEST(MsegEnv, CurvedSegments)
{
    struct Case
    {
        float curve;
        double progress;
    };
    const Case cases[] = { { 2.0f, 0.25 }, { 2.0f, 0.75 }, { -5.0f, 0.5 }, { 10.0f, 0.5 }, { 0.0f, 0.5 } };
    for (const Case& c : cases)
    {
        EnvSettings s = Mseg({ 0.2f, 0.8f }, 0.25f, 1, 2, false);
        s.mMsegCurve[kMsegFree][0] = c.curve;
        MsegAmpEnv env;
        env.KeyOn(s);
        for (double p = 0.25; p <= c.progress; p += 0.25)
            env.Process(s, 0, 1, 1.0f);
        const double k = c.curve;
        const double f = k != 0.0 ? (std::exp(c.progress * k) - 1.0) / (std::exp(k) - 1.0) : c.progress;
        const double from = 0.2f;
        const double to = 0.8f;
        EXPECT_NEAR(env.HeldLevel(), from + (to - from) * f, 1e-12) << c.curve << " " << c.progress;
    }
}

TEST(MsegEnv, SinglePointHoldsItsLevel)
{
    const EnvSettings s = Mseg({ 0.6f }, 0.25f, 1, 1, true);
    MsegAmpEnv amp;
    MsegPitchEnv pitch;
    amp.KeyOn(s);
    pitch.KeyOn(s);
    for (int32_t i = 0; i < 1000; ++i)
    {
        amp.Process(s, 0, 1, 1.0f);
        pitch.Process(s, 0, 0, 1.0f);
    }
    EXPECT_DOUBLE_EQ(amp.HeldLevel(), 0.6f);
    EXPECT_NEAR(amp.GetValue(), MsegAmpEnv::ToOutput(0, 0.6f), 1);
    EXPECT_EQ(pitch.GetValue(), MsegPitchEnv::ToOutput(0, 0.6f));
    EXPECT_EQ(amp.GetStage(), 0);
    pitch.KeyOff(s);
    pitch.Process(s, 0, 0, 1.0f);
    EXPECT_EQ(pitch.GetValue(), MsegPitchEnv::ToOutput(0, 0.6f));
}

TEST(MsegEnv, LoopEndPastThePointCountHoldsTheLastPoint)
{
    // Loop off, end at point 8 of 4: the run reaches the last point and stays on it.
    const EnvSettings s = Mseg({ 0.0f, 0.3f, 0.6f, 0.9f }, 0.5f, 1, 8, false);
    MsegAmpEnv env;
    env.KeyOn(s);
    for (int32_t i = 0; i < 100; ++i)
        env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.State(), 1);
    EXPECT_GE(env.GetStage(), 3);
    EXPECT_FLOAT_EQ(env.HeldLevel(), 0.9f);

    // A release from an end past the count runs the last segment and holds its level.
    env.KeyOff(s);
    env.Process(s, 0, 1, 1.0f);
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.State(), 5);
    EXPECT_EQ(env.GetStage(), 3);
}

TEST(MsegEnv, SyncedSetUsesTempoAndSyncMultipliers)
{
    EnvSettings s;
    s.mMode = kEnvMseg;
    s.mMsegSynced = 1;
    s.mMsegPointCount[kMsegSynced] = 2;
    s.mMsegLevel[kMsegSynced][0] = 0.0f;
    s.mMsegLevel[kMsegSynced][1] = 1.0f;
    s.mMsegRate[kMsegSynced][0] = 0.0625f;
    s.mMsegRate[kMsegFree][0] = 1.0f; // the free set is not active
    s.mRateMultiplier[0] = 100.0f;
    s.mRateMultiplier[1] = 100.0f;
    s.mRateMultiplier[2] = 0.5f; // synced base
    s.mRateMultiplier[3] = 2.0f; // synced effective
    s.mRateScaling = 7;          // ignored for the synced set

    struct Case
    {
        int32_t which;
        float tempoFactor;
        double progress;
    };
    const Case cases[] = { { 1, 1.0f, 0.125 }, { 1, 0.5f, 0.0625 }, { 0, 2.0f, 0.0625 } };
    for (const Case& c : cases)
    {
        MsegPitchEnv env;
        env.KeyOn(s);
        env.Process(s, 0xFFFF, c.which, c.tempoFactor);
        EXPECT_DOUBLE_EQ(env.GetPosition(), c.progress) << c.which << " " << c.tempoFactor;
    }
}

TEST(MsegEnv, RateZeroIsInstantAndFreeRatesFollowRateScaling)
{
    EnvSettings s = Mseg({ 0.0f, 1.0f, 0.5f }, 0.0f, 1, 3, false);
    s.mRateMultiplier[kRateMulEffective] = 0.25f; // an instant segment stays instant
    MsegAmpEnv env;
    env.KeyOn(s);
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.GetStage(), 2);
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.State(), 3);

    s.mMsegRate[kMsegFree][0] = 0.1f;
    s.mRateScaling = 1; // column 8: t = 1, factor 4/3
    MsegAmpEnv scaled;
    scaled.KeyOn(s);
    scaled.Process(s, 0x6000, 1, 1.0f);
    EXPECT_NEAR(scaled.GetPosition(), 0.1 * (4.0 / 3.0) * 0.25, 1e-8);
}

TEST(MsegEnv, KeyOnOnlyFromIdleOrRelease)
{
    const EnvSettings s = Mseg({ 0.0f, 1.0f, 0.0f }, 0.25f, 1, 2, false);
    MsegAmpEnv env;
    env.KeyOn(s);
    env.Process(s, 0, 1, 1.0f);
    env.Process(s, 0, 1, 1.0f);
    env.KeyOn(s); // running: ignored
    EXPECT_EQ(env.GetPosition(), 0.5);
    for (int32_t i = 0; i < 2; ++i)
        env.Process(s, 0, 1, 1.0f);
    ASSERT_EQ(env.State(), 3);
    env.KeyOn(s); // holding: ignored
    EXPECT_EQ(env.State(), 3);
    env.KeyOff(s);
    env.Process(s, 0, 1, 1.0f);
    const double releasing = env.HeldLevel();
    env.KeyOn(s); // releasing: restarts, continuing from the current level
    EXPECT_EQ(env.State(), 1);
    EXPECT_EQ(env.GetStage(), 1);
    env.Process(s, 0, 1, 1.0f);
    EXPECT_DOUBLE_EQ(env.HeldLevel(), releasing + (1.0 - releasing) * 0.25);
}

TEST(MsegEnv, RefreshPicksUpHoldLevels)
{
    EnvSettings s = Mseg({ 0.0f, 0.5f, 0.7f }, 1.0f, 1, 2, false);
    MsegAmpEnv holding;
    holding.KeyOn(s);
    holding.Process(s, 0, 1, 1.0f);
    ASSERT_EQ(holding.State(), 3);
    s.mMsegLevel[kMsegFree][1] = 0.4f;
    holding.LevelChanged(s);
    holding.Process(s, 0, 1, 1.0f);
    EXPECT_FLOAT_EQ(holding.HeldLevel(), 0.4f); // point E - 1

    MsegPitchEnv finished;
    finished.KeyOn(s);
    finished.KeyOff(s);
    finished.Process(s, 0, 0, 1.0f);
    ASSERT_EQ(finished.State(), 5);
    s.mMsegLevel[kMsegFree][2] = 0.9f;
    finished.LevelChanged(s);
    finished.Process(s, 0, 0, 1.0f);
    EXPECT_FLOAT_EQ(finished.HeldLevel(), 0.9f); // the last point
}

TEST(MsegEnv, PointCountDroppingToOneAndBackResumesAtPointOne)
{
    EnvSettings s = Mseg({ 0.0f, 1.0f, 0.5f }, 0.25f, 1, 3, false);
    MsegAmpEnv env;
    env.KeyOn(s);
    env.Process(s, 0, 1, 1.0f);
    s.mMsegPointCount[kMsegFree] = 1; // a single point: hold where it is
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.GetStage(), 0);
    EXPECT_EQ(env.HeldLevel(), 0.25);
    // Segments again: index 0 has no segment, so the interrupted segment toward point 1 resumes.
    s.mMsegPointCount[kMsegFree] = 3;
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.GetStage(), 1);
    EXPECT_EQ(env.State(), 1);
    EXPECT_DOUBLE_EQ(env.HeldLevel(), 0.5);
}
