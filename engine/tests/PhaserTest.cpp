#include "effects/PhaserFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
/**
 * Reference: five first-order all-pass sections (X - z^-1)/(1 - X·z^-1) in direct form, with the
 * pole X = 1 + D, D the third-order series of e^w - 1 at w = -2π·520/rate.
 */
std::vector<double> AllPassCascade(const std::vector<float>& x, double rate)
{
    const double w = -2.0 * M_PI * 520.0 / rate;
    const double pole = 1.0 + w + w * w / 2.0 + w * w * w / 6.0;
    std::vector<double> y(x.begin(), x.end());
    for (int stage = 0; stage < 5; ++stage)
    {
        double xPrev = 0.0, yPrev = 0.0;
        for (double& v : y)
        {
            const double out = pole * v - xPrev + pole * yPrev;
            xPrev = v;
            yPrev = out;
            v = out;
        }
    }
    return y;
}

void SetAll(PhaserFx& fx, float depth, float feedback, float rate)
{
    fx.SetDepth(0, depth);
    fx.SetDepth(1, depth);
    fx.SetFeedback(feedback);
    fx.SetRate(0, rate);
    fx.SetRate(1, rate);
}
} // namespace

TEST(PhaserFx, DepthZeroIsAFixedAllPassCascadeAt520Hz)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE(rate);
        PhaserFx fx;
        fx.SetSampleRate(rate);
        SetAll(fx, 0.0f, 0.0f, 1.0f);
        const Stereo in = FxTest::Impulse(8192, 0);
        const Stereo out = FxTest::Render(fx, in, rate);
        const std::vector<double> expected = AllPassCascade(in.left, rate);
        double energy = 0.0;
        for (size_t i = 0; i < in.Frames(); ++i)
        {
            ASSERT_NEAR(out.left[i], expected[i], 1e-5) << i;
            ASSERT_EQ(out.right[i], out.left[i]) << i;
            energy += double(out.left[i]) * out.left[i];
        }
        EXPECT_NEAR(energy, 1.0, 1e-3) << "an all-pass keeps the energy of the impulse";

        // The LFO does not matter at depth 0.
        PhaserFx slow;
        slow.SetSampleRate(rate);
        SetAll(slow, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(FxTest::Render(slow, in, rate).left, out.left);
    }
}

TEST(PhaserFx, FreeAndSyncedRateLaws)
{
    EXPECT_FLOAT_EQ(PhaserFx::FreeRate(0.0f), 0.001f);
    EXPECT_NEAR(PhaserFx::FreeRate(1.0f), 12.0f, 0.01f);
    EXPECT_NEAR(PhaserFx::FreeRate(0.5f), 0.08140386f * (std::exp(2.5f) - 1.0f), 1e-6f);

    // Sync codes 0..13 give LFO periods of 30, 28, ..., 4 beats, then 2 beats and 1 beat.
    const float tempo = 120.0f;
    for (int b = 0; b < 16; ++b)
    {
        const double beats = b <= 13 ? 30.0 - 2.0 * b : (b == 14 ? 2.0 : 1.0);
        const double period = beats * 60.0 / tempo; // seconds
        EXPECT_NEAR(2.0 / PhaserFx::SyncedRate((b + 0.5f) / 16.0f, tempo), period, 1e-5 * period) << b;
    }
    EXPECT_NEAR(2.0 / PhaserFx::SyncedRate(0.0f, tempo), 15.0, 1e-4);
    EXPECT_NEAR(2.0 / PhaserFx::SyncedRate(1.0f, tempo), 0.5, 1e-6);
}

TEST(PhaserFx, SyncedLfoCompletesItsCycleInTheStatedBeats)
{
    const float rate = 48000.0f;
    for (int b : { 15, 14, 13 })
    {
        SCOPED_TRACE(b);
        PhaserFx fx;
        fx.SetSampleRate(rate);
        fx.SetSync(1.0f);
        fx.SetRatio(0, (b + 0.5f) / 16.0f);
        const double beats = b == 15 ? 1.0 : (b == 14 ? 2.0 : 4.0);
        const int calls = int(beats * 24000.0 / 32.0); // a beat is 24000 samples at 120 BPM
        FxTest::Render(fx, Stereo(32), rate);
        EXPECT_NEAR(fx.GetLfoPhase(0), 2.0 * M_PI / calls, 1e-5) << "advance per 32-frame call";
        FxTest::Render(fx, Stereo(size_t(32 * (calls - 1))), rate);
        const double phase = fx.GetLfoPhase(0);
        EXPECT_LT(std::min(phase, 2.0 * M_PI - phase), 2e-3) << "back at the start after one period";
    }
}

TEST(PhaserFx, DualModeRunsTheMonoSumThroughBothChains)
{
    PhaserFx fx;
    fx.SetSampleRate(48000.0f);
    SetAll(fx, 0.8f, 0.6f, 0.7f);
    fx.SetDualMode(1.0f);
    const Stereo in = FxTest::Noise(4096, 1.0f);
    const Stereo out = FxTest::Render(fx, in, 48000.0f);
    EXPECT_EQ(out.left, out.right);

    // Depth 0 and no feedback: ten all-pass stages of the mono sum.
    PhaserFx flat;
    flat.SetSampleRate(48000.0f);
    SetAll(flat, 0.0f, 0.0f, 0.5f);
    flat.SetDualMode(1.0f);
    const Stereo pulse = FxTest::Render(flat, FxTest::Impulse(2048, 0), 48000.0f);
    std::vector<float> impulse(2048, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<double> once = AllPassCascade(impulse, 48000.0);
    const std::vector<double> twice = AllPassCascade(std::vector<float>(once.begin(), once.end()), 48000.0);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_NEAR(pulse.left[i], twice[i], 1e-5) << i;
}

TEST(PhaserFx, FeedbackFadesInAfterAClearAndStaysBounded)
{
    const Stereo in = FxTest::Noise(64, 1.0f);
    PhaserFx with;
    PhaserFx without;
    for (PhaserFx* fx : { &with, &without })
    {
        fx->SetSampleRate(48000.0f);
        SetAll(*fx, 0.0f, fx == &with ? 1.0f : 0.0f, 0.5f);
    }
    const Stereo a = FxTest::Render(with, in, 48000.0f);
    const Stereo b = FxTest::Render(without, in, 48000.0f);
    // G is 0 for the first sample and 0.08 for the second: the loop is heard from the third.
    EXPECT_EQ(a.left[0], b.left[0]);
    EXPECT_EQ(a.left[1], b.left[1]);
    EXPECT_NE(a.left[2], b.left[2]);

    // A large signal with full feedback: the saturated loop keeps the output in proportion.
    PhaserFx loud;
    loud.SetSampleRate(48000.0f);
    SetAll(loud, 1.0f, 1.0f, 1.0f);
    const Stereo out = FxTest::Render(loud, FxTest::Noise(48000, 1000.0f), 48000.0f);
    EXPECT_TRUE(FxTest::AllFinite(out));
    EXPECT_LT(FxTest::Peak(out.left), 1000.0f * 20.0f);
}

// The series for the pole leaves the unit circle once a corner passes about 0.4 of the rate;
// below 42 kHz the corner is held under 0.38 of the rate so the stages stay stable.
TEST(PhaserFx, StaysStableAtLowRatesWithAFullSweep)
{
    for (float rate : { 8000.0f, 22050.0f, 32000.0f, 44100.0f })
    {
        PhaserFx fx;
        fx.SetSampleRate(rate);
        SetAll(fx, 1.0f, 1.0f, 1.0f);
        const Stereo out = FxTest::Render(fx, FxTest::Noise(size_t(2 * rate), 1.0f), rate);
        EXPECT_TRUE(FxTest::AllFinite(out)) << rate;
        EXPECT_LT(FxTest::Peak(out.left), 50.0f) << rate;
    }
}
