#include "effects/FlangerFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
constexpr float kRate = 48000.0f;

/** Runs the flanger in place over a copy of `in`, in 32-frame blocks. */
Stereo Flange(FlangerFx& fx, Stereo in, int block = 32)
{
    for (size_t pos = 0; pos < in.Frames(); pos += size_t(block))
    {
        const int n = int(std::min<size_t>(size_t(block), in.Frames() - pos));
        fx.Process(in.left.data() + pos, in.right.data() + pos, n);
    }
    return in;
}

/** A flanger at 48 kHz with depth 0 (every tap one sample late), settled for 0.2 s. */
void SetUpFlat(FlangerFx& fx, float feedback, float mix)
{
    fx.SetSampleRate(kRate);
    fx.SetDepth(0.0f);
    fx.SetDelay(0.7f);
    fx.SetRate(0.3f);
    fx.SetFeedback(feedback);
    fx.SetMix(mix);
    Flange(fx, Stereo(9600));
}
} // namespace

TEST(FlangerFx, WithoutLinesTheDrySignalPassesUntouched)
{
    const Stereo in = FxTest::Noise(256, 1.0f);
    FlangerFx fresh;
    fresh.SetMix(1.0f);
    EXPECT_FALSE(fresh.IsReady());
    EXPECT_EQ(Flange(fresh, in).left, in.left);

    for (float rate : { 1e12f, std::nanf(""), 0.0f, -48000.0f })
    {
        FlangerFx fx;
        fx.SetSampleRate(kRate);
        EXPECT_TRUE(fx.IsReady());
        fx.SetSampleRate(rate);
        EXPECT_FALSE(fx.IsReady()) << rate;
        const Stereo out = Flange(fx, in);
        EXPECT_EQ(out.left, in.left) << rate;
        EXPECT_EQ(out.right, in.right) << rate;
    }
}

TEST(FlangerFx, DepthZeroDelaysEveryTapByOneSample)
{
    FlangerFx fx;
    SetUpFlat(fx, 0.5f, 1.0f); // feedback 0.5: gain 0
    EXPECT_FLOAT_EQ(fx.GetFeedbackGain(), 0.0f);
    const Stereo in = FxTest::Noise(1000, 1.0f);
    const Stereo out = Flange(fx, in);
    // Mix 1: 0.7071·(wet + dry), both the input one sample late.
    for (size_t i = 1; i < in.Frames(); ++i)
    {
        ASSERT_NEAR(out.left[i], 1.41421356f * in.left[i - 1], 1e-5f) << i;
        ASSERT_NEAR(out.right[i], 1.41421356f * in.right[i - 1], 1e-5f) << i;
    }
}

TEST(FlangerFx, FeedbackKnobSpansMinusToPlus085)
{
    const struct
    {
        float knob;
        float gain;
    } cases[] = { { 0.0f, -0.85f }, { 0.25f, -0.425f }, { 0.5f, 0.0f }, { 1.0f, 0.85f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.knob);
        FlangerFx fx;
        SetUpFlat(fx, c.knob, 1.0f);
        EXPECT_NEAR(fx.GetFeedbackGain(), c.gain, 1e-6f);
        const Stereo out = Flange(fx, FxTest::Impulse(64, 0));
        EXPECT_NEAR(out.left[1], 1.41421356f, 1e-5f);
        // The wet line recirculates its one-sample delay: 0.7071·gain^(k-1) at k samples.
        for (int k = 2; k < 30; ++k)
            ASSERT_NEAR(out.left[size_t(k)], 0.70710678f * std::pow(c.gain, float(k - 1)), 1e-5f) << k;
    }
}

TEST(FlangerFx, MixGlidesToZeroInATenthOfASecondLeavingTheDelayedDryTap)
{
    FlangerFx fx;
    SetUpFlat(fx, 1.0f, 1.0f);
    EXPECT_EQ(fx.GetMixControl(), 1.0f);
    fx.SetMix(0.0f); // what the rack writes when the slot is bypassed
    Flange(fx, Stereo(2400));
    EXPECT_NEAR(fx.GetMixControl(), 0.5f, 1e-3f);
    Flange(fx, Stereo(2400 + 32));
    EXPECT_EQ(fx.GetMixControl(), 0.0f);

    const Stereo in = FxTest::Noise(500, 1.0f);
    const Stereo out = Flange(fx, in);
    for (size_t i = 1; i < in.Frames(); ++i)
        ASSERT_NEAR(out.left[i], in.left[i - 1], 1e-6f) << i;
}

TEST(FlangerFx, ClearResetsControlsAndLinesButKeepsParameters)
{
    FlangerFx fx;
    SetUpFlat(fx, 1.0f, 1.0f);
    Flange(fx, FxTest::Noise(1000, 1.0f));
    fx.Clear();
    EXPECT_EQ(fx.GetMixControl(), 0.0f);
    EXPECT_EQ(fx.GetFeedbackControl(), 0.0f);
    EXPECT_FLOAT_EQ(fx.GetFeedbackGain(), -0.85f);
    const Stereo out = Flange(fx, Stereo(64));
    EXPECT_EQ(FxTest::Peak(out.left), 0.0f) << "cleared lines";
    Flange(fx, Stereo(4800 + 32));
    EXPECT_EQ(fx.GetMixControl(), 1.0f);
    EXPECT_FLOAT_EQ(fx.GetFeedbackGain(), 0.85f);
}

TEST(FlangerFx, FullSweepKeepsEveryTapInsideTheLines)
{
    for (float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 768000.0f })
    {
        FlangerFx fx;
        fx.SetSampleRate(rate);
        fx.SetDepth(1.0f);
        fx.SetDelay(1.0f);
        fx.SetRate(1.0f);
        fx.SetFeedback(1.0f);
        fx.SetMix(1.0f);
        const Stereo out = Flange(fx, FxTest::Noise(size_t(rate), 1.0f), 32);
        EXPECT_TRUE(FxTest::AllFinite(out)) << rate;
        EXPECT_LT(FxTest::Peak(out.left), 30.0f) << rate;
    }
}
