#include "effects/AnalogDelayFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kDelay = 12432; // time knob 0.5: 0.259 s at 48 kHz

/** A delay set to 0.259 s, depth 0, settled for a second of silence. */
std::unique_ptr<AnalogDelayFx> SettledDelay(float feedback, float tone)
{
    auto fx = std::make_unique<AnalogDelayFx>();
    fx->SetSampleRate(kRate);
    fx->SetTime(0.5f);
    fx->SetFeedback(feedback);
    fx->SetTone(tone);
    fx->SetDepth(0.0f);
    fx->SetRate(0.5f);
    FxTest::Settle(*fx, 48000, kRate);
    return fx;
}
} // namespace

TEST(AnalogDelayFx, ImpulseReturnsAfterTheDelayTimeThenWithTheFeedbackGain)
{
    for (float feedback : { 0.5f, 1.0f })
    {
        SCOPED_TRACE(feedback);
        auto fx = SettledDelay(feedback, 0.5f); // tone 0.5: unfiltered repeats
        EXPECT_NEAR(fx->GetCurrentDelay(0), float(kDelay), 0.01f);
        const Stereo out = FxTest::Render(*fx, FxTest::Impulse(3 * kDelay + 16, 0), kRate);
        // The glide ends as close to the delay as a float allows: a repeat may spill a little into
        // its neighbour sample, so each repeat's gain is the sum around it.
        for (int repeat = 1; repeat <= 3; ++repeat)
        {
            const size_t at = size_t(repeat * kDelay);
            const float expected = std::pow(feedback, float(repeat - 1));
            EXPECT_NEAR(out.left[at - 2] + out.left[at - 1] + out.left[at] + out.left[at + 1] + out.left[at + 2],
                        expected, 1e-4f)
                << repeat;
            EXPECT_GT(out.left[at], 0.9f * expected) << repeat;
            EXPECT_EQ(out.right[at], out.left[at]);
        }
        double energyElsewhere = 0.0;
        for (size_t i = 0; i < out.Frames(); ++i)
            if (i % kDelay > 1 && i % kDelay < size_t(kDelay - 1))
                energyElsewhere += double(out.left[i]) * out.left[i];
        EXPECT_LT(energyElsewhere, 1e-5);
    }
}

TEST(AnalogDelayFx, ToneKnobMixesDirectAndLowPassedRepeats)
{
    struct Case
    {
        float tone;
        float direct;   // f
        float filtered; // e
        float cutoff;   // Hz
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 158.5f },    // fully low-passed
        { 0.25f, 0.5f, 0.5f, 2113.4f },  // half and half, cutoff rising toward the middle
        { 0.5f, 1.0f, 0.0f, 158.5f },    // unfiltered
        { 0.75f, 1.0f, -0.25f, 578.7f }, // a low-passed quarter subtracted
        { 1.0f, 1.0f, -0.5f, 2113.4f },  // a low-passed half subtracted
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tone);
        auto fx = SettledDelay(0.0f, c.tone);
        const Stereo out = FxTest::Render(*fx, FxTest::Impulse(kDelay + 64, 0), kRate);
        const double pole = std::exp(-2.0 * M_PI * c.cutoff / kRate);
        auto response = [&](int k)
        { return k < 0 ? 0.0 : (k == 0 ? c.direct : 0.0) + c.filtered * (1.0 - pole) * std::pow(pole, k); };
        // The read interpolates between the samples int(D) and int(D) + 1 ago.
        const int whole = int(fx->GetCurrentDelay(0));
        const double frac = fx->GetCurrentDelay(0) - whole;
        for (int k = 0; k < 60; ++k)
        {
            const double expected = (1.0 - frac) * response(k) + frac * response(k - 1);
            ASSERT_NEAR(out.left[size_t(whole + k)], expected, 2e-3 * std::fabs(c.filtered) + 1e-5) << k;
        }
    }
}

TEST(AnalogDelayFx, AfterAClearTheLinesAreSilentAndTheInputFadesIn)
{
    auto fx = SettledDelay(0.0f, 0.5f);
    FxTest::Render(*fx, FxTest::Noise(20000, 1.0f), kRate);
    fx->Clear();

    Stereo dc(kDelay + 3000);
    std::fill(dc.left.begin(), dc.left.end(), 1.0f);
    std::fill(dc.right.begin(), dc.right.end(), 1.0f);
    const Stereo out = FxTest::Render(*fx, dc, kRate);
    for (int i = 0; i < kDelay; ++i)
        ASSERT_EQ(out.left[size_t(i)], 0.0f) << i;
    // Each echo carries the fade gain of its write time: 1 - (1 - c)^n, time constant 3.3 ms.
    const double c = 1.0 - std::exp(-303.0303 / kRate);
    for (int n = 300; n < 3000; n += 100)
        EXPECT_NEAR(out.right[size_t(kDelay + n)], 1.0 - std::pow(1.0 - c, n), 2e-3) << n;
    EXPECT_NEAR(out.left[size_t(kDelay) + 158], 1.0 - std::exp(-1.0), 0.05);
}

TEST(AnalogDelayFx, LfoSweepsTheDelayBelowTheNominalTime)
{
    auto fx = std::make_unique<AnalogDelayFx>();
    fx->SetSampleRate(kRate);
    fx->SetTime(0.5f);
    fx->SetDepth(1.0f);
    fx->SetRate(0.0f); // 0.5 Hz
    const float sweep = 0.049f * kDelay;
    FxTest::Settle(*fx, 96000, kRate);
    float lowest = 1e9f;
    float highest = 0.0f;
    for (int b = 0; b < 6000; ++b)
    {
        FxTest::Settle(*fx, 32, kRate);
        lowest = std::min(lowest, fx->GetCurrentDelay(0));
        highest = std::max(highest, fx->GetCurrentDelay(0));
        ASSERT_EQ(fx->GetCurrentDelay(0), fx->GetCurrentDelay(1));
    }
    EXPECT_GE(lowest, kDelay - 2.0f * sweep - 1.0f);
    EXPECT_LE(highest, kDelay + 1.0f);
    EXPECT_GT(highest - lowest, sweep); // the smoothed LFO still moves the delay by a good part of 2·I
}

// A clear keeps each channel's glide increment, so a delay that was gliding down restarts from 0
// toward negative delays until the next LFO step; reads must stay inside the lines (as they must
// at rates whose delay exceeds the lines).
TEST(AnalogDelayFx, ReadsStayInsideTheLinesAfterAClearMidGlideAndAtHugeRates)
{
    auto fx = std::make_unique<AnalogDelayFx>();
    fx->SetSampleRate(kRate);
    fx->SetTime(1.0f);
    fx->SetFeedback(1.0f);
    FxTest::Settle(*fx, 48000, kRate);
    fx->SetTime(0.0f);
    FxTest::Settle(*fx, 4832, kRate); // the clear falls between two LFO steps
    fx->Clear();
    float lowest = 0.0f;
    for (int b = 0; b < 10; ++b)
    {
        const Stereo out = FxTest::Render(*fx, FxTest::Noise(32, 1.0f, unsigned(b)), kRate);
        ASSERT_TRUE(FxTest::AllFinite(out));
        lowest = std::min(lowest, fx->GetCurrentDelay(0));
    }
    EXPECT_LT(lowest, 0.0f) << "the scenario must reach negative delays";

    for (float rate : { 768000.0f, 1.5e6f, 1e7f })
    {
        fx->SetSampleRate(rate);
        fx->SetTime(1.0f);
        fx->SetDepth(1.0f);
        const Stereo out = FxTest::Render(*fx, FxTest::Noise(40000, 1.0f), rate);
        EXPECT_TRUE(FxTest::AllFinite(out)) << rate;
    }
}
