#include "effects/CompressorFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
constexpr float kRate = 48000.0f;

struct Controls
{
    float in = 0.5f;         // 0 dB
    float thresh = 1.0f;     // 0 dB
    float ratio = 0.0f;      // 1:1
    float attack = 0.0f;     // 0.1 ms
    float release = 0.0f;    // 5 ms
    float out = 1.0f / 3.0f; // 0 dB
};

void Apply(CompressorFx& fx, const Controls& c)
{
    fx.SetInGain(c.in);
    fx.SetThreshold(c.thresh);
    fx.SetRatio(c.ratio);
    fx.SetAttack(c.attack);
    fx.SetRelease(c.release);
    fx.SetOutGain(c.out);
}

/** The ratio control that gives a ratio. */
float RatioControl(double ratio)
{
    return float(std::log((ratio - 0.004481733) / 0.99551827) / 3.0);
}

/** A compressor at 48 kHz whose smoothed controls have settled on `c`. */
void Prepare(CompressorFx& fx, const Controls& c)
{
    fx.SetSampleRate(kRate);
    Apply(fx, c);
    FxTest::Settle(fx, size_t(kRate), kRate);
    fx.Clear();
}

Stereo Constant(size_t frames, float value)
{
    Stereo s(frames);
    std::fill(s.left.begin(), s.left.end(), value);
    std::fill(s.right.begin(), s.right.end(), value);
    return s;
}

/**
 * Reference in double precision: stereo-linked peak envelope with separate attack and release,
 * hard knee, controls smoothed once per call, meter from the call's last reduction.
 */
struct ReferenceCompressor
{
    double in, thresh, ratio, out; // smoothed controls
    Controls target;
    double smoothing = 1.0 - std::exp(-640.0 / kRate);
    double envelope = 0.0;
    double meter = 0.0;

    explicit ReferenceCompressor(const Controls& c) : in(c.in), thresh(c.thresh), ratio(c.ratio), out(c.out), target(c)
    {
    }

    void Run(const float* l, const float* r, float* wl, float* wr, int n)
    {
        in += (target.in - in) * smoothing;
        out += (target.out - out) * smoothing;
        ratio += (target.ratio - ratio) * smoothing;
        thresh += (target.thresh - thresh) * smoothing;
        const double inGain = std::pow(10.0, (24.0 * in - 12.0) / 20.0);
        const double outGain = std::pow(10.0, (72.0 * out - 24.0) / 20.0);
        const double ratioValue = 0.99551827 * std::exp(3.0 * ratio) + 0.004481733;
        const double threshold = 50.0 * thresh - 50.0;
        const double attack =
            1.0 - std::exp(-1.0 / ((0.052390456 * std::exp(3.0 * target.attack) - 0.052290455) * kRate));
        const double release =
            1.0 - std::exp(-1.0 / ((0.10452942 * std::exp(3.0 * target.release) - 0.099529415) * kRate));
        double reduction = 0.0;
        for (int k = 0; k < n; ++k)
        {
            const double a = l[k] * inGain, b = r[k] * inGain;
            const double d = std::fabs(a) + std::fabs(b);
            envelope += (d - envelope) * (envelope < d ? attack : release);
            const double level = envelope < 1e-7 ? -140.0 : 20.0 * std::log10(envelope);
            double gain = outGain;
            if (level >= threshold)
            {
                reduction = (threshold - level) * (1.0 - 1.0 / ratioValue);
                gain *= std::pow(10.0, reduction / 20.0);
            }
            wl[k] = float(a * gain);
            wr[k] = float(b * gain);
        }
        meter = std::clamp(-reduction, 0.0, 60.0) / 60.0;
    }
};
} // namespace

TEST(CompressorFx, FullScaleStereoAtZeroDbThresholdReducesBySixDbTimesOneMinusInverseRatio)
{
    for (double ratio : { 1.0, 2.0, 4.0, 20.0 })
    {
        SCOPED_TRACE(ratio);
        CompressorFx fx;
        Controls c;
        c.ratio = RatioControl(ratio);
        Prepare(fx, c);
        EXPECT_NEAR(fx.GetRatio(), ratio, 1e-4 * ratio);
        const Stereo out = FxTest::Render(fx, Constant(4800, 1.0f), kRate);

        // |l| + |r| = 2: the envelope settles at 6.02 dB above the threshold.
        const double reduction = -20.0 * std::log10(2.0) * (1.0 - 1.0 / ratio);
        EXPECT_NEAR(fx.GetEnvelope(), 2.0f, 1e-4f);
        EXPECT_NEAR(out.left.back(), std::pow(10.0, reduction / 20.0), 1e-4);
        EXPECT_EQ(out.right.back(), out.left.back());
        EXPECT_NEAR(fx.GetMeter(), -reduction / 60.0, 1e-5);
    }
}

TEST(CompressorFx, RatioOneNeverReducesTheGainIsTheOutputGain)
{
    CompressorFx fx;
    Controls c;
    c.in = 1.0f;     // +12 dB
    c.thresh = 0.0f; // -50 dB: everything is above it
    c.out = 0.5f;    // +12 dB
    Prepare(fx, c);
    EXPECT_NEAR(fx.GetInputGain(), 3.98107f, 1e-4f);
    EXPECT_NEAR(fx.GetOutputGain(), 3.98107f, 1e-4f);
    const Stereo in = FxTest::Noise(4800, 1.0f);
    const Stereo out = FxTest::Render(fx, in, kRate);
    for (size_t i = 0; i < in.Frames(); ++i)
    {
        ASSERT_NEAR(out.left[i], in.left[i] * 3.98107f * 3.98107f, 1e-3f) << i;
        ASSERT_NEAR(out.right[i], in.right[i] * 3.98107f * 3.98107f, 1e-3f) << i;
    }
    EXPECT_LT(fx.GetMeter(), 1e-6f);
}

TEST(CompressorFx, ControlsAreSmoothedOncePerCallWhateverItsLength)
{
    CompressorFx fx;
    Controls c;
    Prepare(fx, c);
    ASSERT_NEAR(fx.GetOutputGain(), 1.0f, 1e-5f);

    fx.SetOutGain(1.0f);
    const double s = 1.0 - std::exp(-640.0 / kRate);
    const float quiet = 0.001f; // far below the 0 dB threshold: the gain is the output gain
    double control = 1.0 / 3.0;
    for (int frames : { 1, 32, 7, 32 })
    {
        control += (1.0 - control) * s;
        const Stereo out = FxTest::Render(fx, Constant(size_t(frames), quiet), kRate, frames);
        const double expected = std::exp2(11.958941 * control - 3.9863138);
        for (int k = 0; k < frames; ++k)
            ASSERT_NEAR(out.left[size_t(k)] / quiet, expected, 1e-4 * expected) << frames << " " << k;
    }
}

TEST(CompressorFx, MatchesTheReferenceOnBurstsAndTheMeterIsTheCallsLastReduction)
{
    struct Case
    {
        Controls c;
        float amplitude;
    };
    const Case cases[] = {
        { { 0.5f, 0.7f, 0.6f, 0.2f, 0.0f, 0.4f }, 0.5f },
        { { 0.8f, 0.4f, 1.0f, 0.0f, 0.3f, 0.3f }, 0.2f },
        { { 0.3f, 0.9f, 0.3f, 0.5f, 1.0f, 0.6f }, 1.0f },
    };
    for (const Case& tc : cases)
    {
        SCOPED_TRACE(testing::Message() << "thresh " << tc.c.thresh << " ratio " << tc.c.ratio);
        CompressorFx fx;
        Prepare(fx, tc.c);
        ReferenceCompressor ref(tc.c);

        // Bursts of noise whose ends fall inside calls, so that the last reduced sample of a call
        // is often not its last sample.
        Stereo in = FxTest::Noise(48000, tc.amplitude, 11);
        for (size_t i = 0; i < in.Frames(); ++i)
            if ((i / 1000) % 3 == 2)
                in.left[i] = in.right[i] = 0.0f;

        Stereo out(in.Frames()), expected(in.Frames());
        FxContext context;
        context.sampleRate = kRate;
        int metersWithReduction = 0;
        for (size_t pos = 0; pos < in.Frames(); pos += 32)
        {
            fx.Process(&in.left[pos], &in.right[pos], &out.left[pos], &out.right[pos], 32, context);
            ref.Run(&in.left[pos], &in.right[pos], &expected.left[pos], &expected.right[pos], 32);
            ASSERT_NEAR(fx.GetMeter(), ref.meter, 2e-4) << pos;
            metersWithReduction += ref.meter > 0.0 ? 1 : 0;
        }
        EXPECT_GT(metersWithReduction, 10);
        for (size_t i = 0; i < in.Frames(); ++i)
        {
            ASSERT_NEAR(out.left[i], expected.left[i], 2e-3 * std::max(1.0f, std::fabs(expected.left[i]))) << i;
            ASSERT_NEAR(out.right[i], expected.right[i], 2e-3 * std::max(1.0f, std::fabs(expected.right[i]))) << i;
        }
    }
}

TEST(CompressorFx, TimeConstantsAndClear)
{
    struct Case
    {
        float attack, release;
        double attackSeconds, releaseSeconds;
    };
    for (const Case& c : { Case { 0.0f, 0.0f, 1e-4, 0.005 }, Case { 1.0f, 1.0f, 1.0, 2.0 } })
    {
        CompressorFx fx;
        fx.SetSampleRate(kRate);
        fx.SetAttack(c.attack);
        fx.SetRelease(c.release);
        FxTest::Settle(fx, 32, kRate);
        EXPECT_NEAR(fx.GetAttackCoefficient(), 1.0 - std::exp(-1.0 / (c.attackSeconds * kRate)), 1e-4);
        EXPECT_NEAR(fx.GetReleaseCoefficient(), 1.0 - std::exp(-1.0 / (c.releaseSeconds * kRate)), 1e-6);
    }

    CompressorFx fx;
    Controls c;
    c.thresh = 0.5f;
    c.ratio = 1.0f;
    Prepare(fx, c);
    FxTest::Render(fx, Constant(480, 1.0f), kRate);
    EXPECT_GT(fx.GetMeter(), 0.3f);
    fx.Clear();
    EXPECT_EQ(fx.GetMeter(), 0.0f);
    EXPECT_EQ(fx.GetEnvelope(), 0.0f);

    // Signals beyond reason leave the unit usable.
    Stereo wild = FxTest::Noise(320, 1e30f);
    wild.left[40] = std::nanf("");
    wild.right[50] = INFINITY;
    FxTest::Render(fx, wild, kRate);
    const Stereo after = FxTest::Render(fx, Constant(4800, 0.5f), kRate);
    EXPECT_TRUE(FxTest::AllFinite(after));
    EXPECT_GT(after.left.back(), 0.0f);
}
