#include "envelopes/AdsrAmpEnv.h"
#include "envelopes/AdsrPitchEnv.h"
#include "envelopes/LevelConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrand::FenmarSynth;

namespace
{

EnvSettings Adsr(float delay, float attack, float decay, float release, float peak, float sustain)
{
    EnvSettings s;
    s.mMode = kEnvAdsr;
    s.mAdsrIncrement[0] = delay;
    s.mAdsrIncrement[1] = attack;
    s.mAdsrIncrement[2] = decay;
    s.mAdsrIncrement[3] = release;
    s.mAdsrPeak = peak;
    s.mAdsrSustain = sustain;
    for (float& m : s.mRateMultiplier)
        m = 1.0f;
    return s;
}

/** The attenuation the bit-pattern logarithm stands for: -(exponent + mantissa fraction) octaves. */
double PiecewiseLog(double x)
{
    int exponent = 0;
    const double m = std::frexp(x, &exponent); // x = m * 2^exponent, m in [0.5, 1)
    const double octaves = (exponent - 1) + (2.0 * m - 1.0);
    return -octaves * 4095.0 * 1024.0;
}

constexpr double kDecayScale = 1.0067836549063043;

} // namespace

TEST(AdsrEnv, AllTimesZeroReachSustainInThreeSamples)
{
    const EnvSettings s = Adsr(0, 0, 0, 0, 1.0f, 0.5f);
    AdsrAmpEnv amp;
    AdsrPitchEnv pitch;
    amp.KeyOn(s);
    pitch.KeyOn(s);
    const int32_t stages[] = { 2, 3, 4 };
    const double levels[] = { 0.0, 1.0, 0.5 };
    for (int32_t i = 0; i < 3; ++i)
    {
        amp.Process(s, 0, 1, 1.0f);
        pitch.Process(s, 0, 0, 1.0f);
        EXPECT_EQ(amp.GetStage(), stages[i]);
        EXPECT_EQ(pitch.GetStage(), stages[i]);
        EXPECT_EQ(amp.Level(), levels[i]);
        EXPECT_EQ(pitch.Level(), levels[i]);
    }
    // The output is smoothed: it reaches the sustain level over a few hundred samples.
    for (int32_t i = 0; i < 1000; ++i)
    {
        amp.Process(s, 0, 1, 1.0f);
        pitch.Process(s, 0, 0, 1.0f);
    }
    EXPECT_EQ(amp.GetStage(), 4);
    EXPECT_NEAR(amp.GetValue(), 4095 * 1024, 16384); // one octave down, within a level unit
    EXPECT_EQ(pitch.GetValue(), 0x4000 + 0x2000);
}

TEST(AdsrEnv, AttackIsStraightDecayIsCurved)
{
    const EnvSettings s = Adsr(0, 0.25f, 0.125f, 0, 1.0f, 0.5f);
    AdsrAmpEnv env;
    env.KeyOn(s);
    env.Process(s, 0, 1, 1.0f); // instant delay
    ASSERT_EQ(env.GetStage(), 2);
    for (double expected : { 0.25, 0.5, 0.75 })
    {
        env.Process(s, 0, 1, 1.0f);
        EXPECT_DOUBLE_EQ(env.Level(), expected);
        EXPECT_DOUBLE_EQ(env.GetPosition(), expected);
    }
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.GetStage(), 3);
    EXPECT_EQ(env.Level(), 1.0);
    for (int32_t i = 1; i < 8; ++i)
    {
        env.Process(s, 0, 1, 1.0f);
        const double f = kDecayScale * (1.0 - std::exp(-5.0 * (i * 0.125)));
        EXPECT_DOUBLE_EQ(env.Level(), 1.0 - 0.5 * f) << i;
    }
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.GetStage(), 4);
    EXPECT_EQ(env.Level(), 0.5);
    EXPECT_EQ(env.GetPosition(), 0.0);
}

TEST(AdsrEnv, RateScalingAndMultiplierScaleTheIncrement)
{
    struct Case
    {
        int32_t rateScaling;
        int32_t pitch;
        int32_t which;
        double progress;
    };
    // Row 1 at column 8 gives t = 1: factor 4/3. Base multiplier 2, effective 0.5.
    const Case cases[] = {
        { 0, 0x6000, 0, 0.1 * 2.0 },
        { 0, 0x6000, 1, 0.1 * 0.5 },
        { 1, 0x6000, 1, 0.1 * (4.0 / 3.0) * 0.5 },
        { 1, 0x3000, 1, 0.1 * 0.5 },              // column 0: t = 0, no scaling
        { 7, 0xFFFF, 0, 0.1 * 10.0 * 2.0 - 2.0 }, // t = 27: factor 10; progress 2.0 wraps to 0 at the stage end
    };
    for (const Case& c : cases)
    {
        EnvSettings s = Adsr(0.1f, 0, 0, 0, 1, 1);
        s.mRateScaling = c.rateScaling;
        s.mRateMultiplier[kRateMulBase] = 2.0f;
        s.mRateMultiplier[kRateMulEffective] = 0.5f;
        AdsrAmpEnv env;
        env.KeyOn(s);
        env.Process(s, c.pitch, c.which, 1.0f);
        EXPECT_NEAR(env.GetPosition(), c.progress, 1e-7) << c.rateScaling << " " << c.which;
    }
}

TEST(AdsrEnv, KeyHandlingPerVariant)
{
    const EnvSettings s = Adsr(0, 0.5f, 0, 0.25f, 0.75f, 0.6f);
    AdsrAmpEnv amp;
    amp.KeyOn(s);
    amp.Process(s, 0, 1, 1.0f);
    amp.Process(s, 0, 1, 1.0f);
    ASSERT_EQ(amp.GetStage(), 2);
    ASSERT_DOUBLE_EQ(amp.Level(), 0.375);
    amp.KeyOn(s); // ignored while running
    EXPECT_EQ(amp.GetStage(), 2);
    EXPECT_DOUBLE_EQ(amp.GetPosition(), 0.5);

    amp.KeyOff(s); // releases from the level it has
    EXPECT_EQ(amp.GetStage(), 5);
    amp.Process(s, 0, 1, 1.0f);
    EXPECT_DOUBLE_EQ(amp.Level(), 0.375 - 0.375 * kDecayScale * (1.0 - std::exp(-1.25)));
    for (int32_t i = 0; i < 3; ++i)
        amp.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(amp.GetStage(), 0);
    EXPECT_EQ(amp.Level(), 0.0);
    amp.KeyOff(s); // nothing to release
    EXPECT_EQ(amp.GetStage(), 0);

    // A new KeyOn after the release starts from the current level.
    amp.KeyOn(s);
    EXPECT_EQ(amp.GetStage(), 1);

    // The pitch variant restarts from 0 on every KeyOn and releases on every KeyOff.
    AdsrPitchEnv pitch;
    pitch.KeyOn(s);
    pitch.Process(s, 0, 0, 1.0f);
    pitch.Process(s, 0, 0, 1.0f);
    ASSERT_DOUBLE_EQ(pitch.Level(), 0.375);
    pitch.KeyOn(s);
    EXPECT_EQ(pitch.GetStage(), 1);
    EXPECT_EQ(pitch.Level(), 0.0);
    pitch.Reset();
    pitch.KeyOff(s);
    EXPECT_EQ(pitch.GetStage(), 5);
}

TEST(AdsrEnv, SustainChangeMovesAHoldingEnvelope)
{
    EnvSettings s = Adsr(0, 0, 0, 0, 1.0f, 0.5f);
    AdsrAmpEnv env;
    env.KeyOn(s);
    for (int32_t i = 0; i < 3; ++i)
        env.Process(s, 0, 1, 1.0f);
    ASSERT_EQ(env.GetStage(), 4);
    s.mAdsrSustain = 0.25f;
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.Level(), 0.5); // no refresh asked for
    env.LevelChanged(s);
    env.Process(s, 0, 1, 1.0f);
    EXPECT_EQ(env.Level(), 0.25);
    EXPECT_EQ(env.GetStage(), 4);

    // LevelChanged outside the sustain stage asks for nothing.
    AdsrAmpEnv other;
    other.KeyOn(s);
    other.LevelChanged(s);
    EXPECT_FALSE(other.IsRefreshPending());
}

TEST(AdsrEnv, LevelToOutputUsesTheBitPatternLogarithm)
{
    struct Case
    {
        double x;
        int32_t offset;
        int32_t output;
    };
    const Case exact[] = {
        { 1.0, 0, 0 },
        { 0.5, 0, 4095 * 1024 },
        { 0.25, 0, 2 * 4095 * 1024 },
        { 0.5, 100, 4095 * 1024 + 100 * 16384 },
        { 1.0 / 65536.0, 0, 0x3FFC000 }, // at or below 2^-16: silent
        { 0.0, 0, 0x3FFC000 },
        { 0.5, 4000, 0x3FFC000 }, // limited to silence
    };
    for (const Case& c : exact)
    {
        EXPECT_EQ(AdsrAmpEnv::ToOutput(c.offset, c.x), c.output) << c.x;
        EXPECT_EQ(LinearToEnvelopeUnits(c.offset, c.x), c.output) << c.x;
    }
    for (double x : { 0.9, 0.75, 0.3, 0.1, 0.01, 0.001, 2e-5 })
    {
        EXPECT_NEAR(AdsrAmpEnv::ToOutput(0, x), PiecewiseLog(x), 1.0) << x;
        // Within 23 level units of the true logarithm (the piecewise-linear error peaks near 22).
        EXPECT_NEAR(AdsrAmpEnv::ToOutput(0, x), -std::log2(x) * 4096 * 1024, 23 * 16384) << x;
    }
    EXPECT_EQ(AdsrPitchEnv::ToOutput(0, 0.0), 0x4000);
    EXPECT_EQ(AdsrPitchEnv::ToOutput(0, 1.0), 0x8000);
    EXPECT_EQ(AdsrPitchEnv::ToOutput(0, 0.5), 0x6000);
}

TEST(AdsrEnv, SetValueInvertsTheConversion)
{
    AdsrAmpEnv amp;
    amp.SetLevelOffset(100);
    amp.SetValue(100 * 16384 + 4095 * 1024);
    EXPECT_NEAR(amp.Level(), 0.5, 1e-6);
    EXPECT_EQ(amp.GetValue(), 100 * 16384 + 4095 * 1024);
    amp.SetValue(100 * 16384);
    EXPECT_EQ(amp.Level(), 1.0);
    amp.SetLevelOffset(4095);
    amp.SetValue(0);
    EXPECT_EQ(amp.Level(), 0.0);

    AdsrPitchEnv pitch;
    pitch.SetValue(0x6000);
    EXPECT_EQ(pitch.Level(), 0.5);
    pitch.SetValue(0x10000);
    EXPECT_EQ(pitch.Level(), 1.0);
    pitch.SetValue(0);
    EXPECT_EQ(pitch.Level(), 0.0);
}

TEST(AdsrEnv, ResetReturnsToIdle)
{
    const EnvSettings s = Adsr(0, 0, 0, 0, 1.0f, 1.0f);
    AdsrAmpEnv amp;
    AdsrPitchEnv pitch;
    EXPECT_EQ(amp.GetValue(), 0x3FFC000);
    EXPECT_EQ(pitch.GetValue(), 0x4000);
    amp.KeyOn(s);
    pitch.KeyOn(s);
    for (int32_t i = 0; i < 50; ++i)
    {
        amp.Process(s, 0, 1, 1.0f);
        pitch.Process(s, 0, 0, 1.0f);
    }
    amp.Reset();
    pitch.Reset();
    EXPECT_EQ(amp.GetStage(), 0);
    EXPECT_EQ(amp.GetValue(), 0x3FFC000);
    EXPECT_EQ(amp.SmoothedLevel(), 0.0);
    EXPECT_EQ(pitch.GetValue(), 0x4000);
}
