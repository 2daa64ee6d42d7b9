#include "effects/DigiDelayFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
/** Index and value of the largest magnitude within [from, to). */
std::pair<size_t, float> PeakIn(const std::vector<float>& x, size_t from, size_t to)
{
    size_t at = from;
    for (size_t i = from; i < to; ++i)
        if (std::fabs(x[i]) > std::fabs(x[at]))
            at = i;
    return { at, x[at] };
}

/** Sum of the samples within ±2 of `centre`: an echo's gain, wherever the interpolation puts it. */
float EchoGain(const std::vector<float>& x, size_t centre)
{
    float sum = 0.0f;
    for (size_t i = centre - 2; i <= centre + 2; ++i)
        sum += x[i];
    return sum;
}

/** A digital delay at 44.1 kHz with the free time 0 (400 samples), settled. */
std::unique_ptr<DigiDelayFx> Delay400(float feedback, bool pingPong)
{
    auto fx = std::make_unique<DigiDelayFx>();
    fx->SetSampleRate(44100.0f);
    fx->SetTime(0.0f);
    fx->SetFeedback(feedback);
    fx->SetPingPong(pingPong ? 1.0f : 0.0f);
    FxTest::Settle(*fx, 4410, 44100.0f);
    return fx;
}
} // namespace

TEST(DigiDelayFx, FreeTimeAndSyncedDivisionsGiveTheTargetDelay)
{
    DigiDelayFx fx;
    fx.SetTime(0.0f);
    FxTest::Settle(fx, 32, 48000.0f);
    EXPECT_NEAR(fx.GetFreeDelay44(), 400.0f, 0.01f);
    EXPECT_NEAR(fx.TargetDelay(44100.0f, 120.0f, 32), 400.0f, 0.01f);
    EXPECT_NEAR(fx.TargetDelay(88200.0f, 120.0f, 32), 800.0f, 0.01f);
    fx.SetTime(1.0f);
    FxTest::Settle(fx, 32, 48000.0f);
    EXPECT_NEAR(fx.GetFreeDelay44(), 44100.0f, 0.5f);
    EXPECT_NEAR(fx.TargetDelay(192000.0f, 120.0f, 32), 96000.0f - 32.0f, 0.01f); // clamped to the line

    struct Case
    {
        int division;
        double beats;
    };
    const Case cases[] = { { 0, 1.0 / 32 }, { 3, 1.0 / 8 }, { 7, 3.0 / 8 }, { 10, 0.75 }, { 11, 1.0 },
                           { 13, 1.5 },     { 14, 2.0 },    { 15, 3.0 },    { 16, 4.0 } };
    fx.SetSync(1.0f);
    for (const Case& c : cases)
    {
        fx.SetRatio((c.division + 0.5f) / 17.0f);
        FxTest::Settle(fx, 32, 48000.0f);
        EXPECT_EQ(fx.GetDivisionIndex(), c.division);
        const double expected = std::clamp(48000.0 * 0.5 * c.beats, 65.0, 96000.0 - 32.0); // 120 BPM
        EXPECT_NEAR(fx.TargetDelay(48000.0f, 120.0f, 32), expected, 0.05) << c.division;
    }
    fx.SetRatio(0.0f);
    FxTest::Settle(fx, 32, 48000.0f);
    EXPECT_NEAR(fx.TargetDelay(96000.0f, 120.0f, 32), 96000.0f / 64.0f, 0.01f);
    EXPECT_EQ(fx.TargetDelay(48000.0f, 0.0f, 32), 96000.0f - 32.0f);
    EXPECT_EQ(fx.TargetDelay(48000.0f, 1e6f, 32), 65.0f); // at most 2000 divisions a second, then clamped

    // Sync off again: the stored free time returns.
    fx.SetSync(0.0f);
    FxTest::Settle(fx, 32, 48000.0f);
    EXPECT_NEAR(fx.GetFreeDelay44(), 44100.0f, 0.5f);
}

TEST(DigiDelayFx, NormalModeEchoesAtSixTenthsAndDecaysByFeedbackTimes096)
{
    // Small impulses keep the write saturator in its linear range.
    auto fx = Delay400(0.5f, false);
    Stereo in = FxTest::Impulse(1400, 0, 0.1f);
    in.right[0] = -0.05f;
    const Stereo out = FxTest::Render(*fx, in, 44100.0f);
    EXPECT_EQ(PeakIn(out.left, 0, 600).first, 400u);
    EXPECT_NEAR(out.left[400], 0.06f, 1e-5f);
    EXPECT_NEAR(out.right[400], -0.03f, 1e-5f);
    EXPECT_NEAR(EchoGain(out.left, 800), 0.06f * 0.96f * 0.5f, 1e-5f);
    EXPECT_NEAR(EchoGain(out.left, 1200), 0.06f * 0.48f * 0.48f, 1e-5f);
    EXPECT_NEAR(EchoGain(out.right, 800), -0.03f * 0.48f, 1e-5f);

    auto dry = Delay400(0.0f, false);
    const Stereo single = FxTest::Render(*dry, FxTest::Impulse(1400, 0, 0.1f), 44100.0f);
    EXPECT_NEAR(single.left[400], 0.06f, 1e-5f);
    EXPECT_LT(FxTest::Peak(std::vector<float>(single.left.begin() + 410, single.left.end())), 1e-7f);
}

TEST(DigiDelayFx, PingPongSendsTheSumRightThenCrossesEachRepeat)
{
    auto fx = Delay400(0.0f, true);
    Stereo in = FxTest::Impulse(2000, 0);
    in.right[0] = 0.5f; // sum 1.5
    const Stereo out = FxTest::Render(*fx, in, 44100.0f);
    EXPECT_NEAR(out.right[400], 0.72f * 1.5f, 2e-3f);
    EXPECT_LT(FxTest::Peak(out.left), 1e-6f) << "feedback 0: nothing reaches the left line";

    auto looped = Delay400(0.5f, true);
    const Stereo echoes = FxTest::Render(*looped, FxTest::Impulse(2000, 0, 0.5f), 44100.0f);
    EXPECT_NEAR(echoes.right[400], 0.72f, 1e-3f);
    // The right repeat enters the left line one sample later, with gain 1.152·feedback.
    EXPECT_EQ(PeakIn(echoes.left, 0, 1000).first, 801u);
    EXPECT_NEAR(echoes.left[801], 0.72f * 1.152f * 0.5f, 1e-3f);
    // ... and each left repeat back into the right line in the same sample.
    EXPECT_NEAR(echoes.right[1201], 0.72f * 0.576f * 0.576f, 1e-3f);
    EXPECT_LT(std::fabs(echoes.right[801]), 1e-6f);
}

TEST(DigiDelayFx, TimeChangesGlideWithinTheSpeedLimits)
{
    for (float newTime : { 0.1f, 0.0f })
    {
        auto fx = std::make_unique<DigiDelayFx>();
        fx->SetSampleRate(44100.0f);
        fx->SetTime(newTime == 0.0f ? 0.1f : 0.0f);
        FxTest::Settle(*fx, 44100, 44100.0f);
        fx->SetTime(newTime);
        FxTest::Settle(*fx, 32, 44100.0f);
        const float goal = fx->TargetDelay(44100.0f, 120.0f, 32);
        float previous = fx->GetCurrentDelay(0);
        bool sawFastGlide = false;
        for (int b = 0; b < 200; ++b)
        {
            FxTest::Settle(*fx, 32, 44100.0f);
            const float now = fx->GetCurrentDelay(0);
            const float change = now - previous;
            // Read speed between 32/63 and 63/32 of normal: the delay grows by at most 0.492 and
            // shrinks by at most 0.969 samples per sample.
            ASSERT_LE(change, 32.0f * 0.4920635f + 1e-3f);
            ASSERT_GE(change, -32.0f * 0.96875f - 1e-3f);
            const float remaining = std::fabs(goal - now);
            if (std::fabs(change) > 32.0f * 0.4f)
            {
                sawFastGlide = true;
            }
            else if (remaining > 1.0f && std::fabs(goal - previous) < 90.0f)
            {
                // Close to the goal the delay closes 0.5 % of the distance per sample.
                EXPECT_NEAR(remaining, std::fabs(goal - previous) * std::pow(0.995f, 32.0f), 0.02f);
            }
            previous = now;
        }
        EXPECT_TRUE(sawFastGlide);
        EXPECT_NEAR(fx->GetCurrentDelay(1), goal, 0.5f);
    }
}

TEST(DigiDelayFx, AClearRestartsFromTheUnscaledFreeDelay)
{
    auto fx = std::make_unique<DigiDelayFx>();
    fx->SetSampleRate(96000.0f);
    fx->SetTime(0.0f);
    FxTest::Settle(*fx, 96000, 96000.0f);
    EXPECT_NEAR(fx->GetCurrentDelay(0), 400.0f * 96000.0f / 44100.0f, 0.05f);
    fx->Clear();
    FxTest::Settle(*fx, 32, 96000.0f);
    EXPECT_GE(fx->GetCurrentDelay(0), 400.0f);
    EXPECT_LE(fx->GetCurrentDelay(0), 400.0f + 32.0f * 0.4921f);
}

// Once the glide has come as close to its target as a float delay can, the read position must
// hold still: a steady delay places every echo identically, however far apart.
TEST(DigiDelayFx, SettledDelayHoldsItsReadPosition)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE(rate);
        auto fx = std::make_unique<DigiDelayFx>();
        fx->SetSampleRate(rate);
        fx->SetSync(1.0f);
        fx->SetRatio(11.5f / 17.0f); // one beat: half a second at 120 BPM
        FxTest::Settle(*fx, size_t(4 * rate), rate);
        const size_t delay = size_t(rate / 2);
        const size_t gap = 2 * delay + 4000;
        Stereo in(2 * gap + delay + 64);
        in.left[0] = 1.0f;
        in.left[gap] = 1.0f;
        in.left[2 * gap] = 1.0f;
        const Stereo out = FxTest::Render(*fx, in, rate);
        for (int offset = -2; offset <= 2; ++offset)
        {
            const float first = out.left[delay + size_t(offset)];
            EXPECT_NEAR(out.left[gap + delay + size_t(offset)], first, 1e-6f) << offset;
            EXPECT_NEAR(out.left[2 * gap + delay + size_t(offset)], first, 1e-6f) << offset;
        }
        EXPECT_NEAR(EchoGain(out.left, delay), 0.6f, 2e-3f); // 0.6 less the saturator's bend
    }
}

TEST(DigiDelayFx, TheSaturatorBoundsWhatTheLinesHold)
{
    for (bool pingPong : { false, true })
    {
        auto fx = Delay400(1.0f, pingPong);
        const Stereo out = FxTest::Render(*fx, FxTest::Noise(8000, 1e4f), 44100.0f);
        const float bound = pingPong ? 2.0f / 0.0375f : 8.0f;
        EXPECT_LE(FxTest::Peak(out.left), bound + 1e-3f);
        EXPECT_LE(FxTest::Peak(out.right), bound + 1e-3f);
        EXPECT_GT(FxTest::Peak(out.right), 0.5f * bound);
    }
}
