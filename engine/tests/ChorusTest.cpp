#include "effects/ChorusFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
constexpr float kRate = 48000.0f;

std::unique_ptr<ChorusFx> Chorus(int voicesIndex, float delay, float amount, float width)
{
    auto fx = std::make_unique<ChorusFx>();
    fx->SetSampleRate(kRate);
    fx->SetType(voicesIndex / 2.0f);
    fx->SetRate(0.5f);
    fx->SetDelay(delay);
    fx->SetAmount(amount);
    fx->SetStereoWidth(width);
    return fx;
}

/**
 * Centre of mass over [from, to) and the plain sum there. Signed weights give the exact delay of
 * an interpolated pulse; magnitudes are robust for a pulse smeared by a moving read.
 */
std::pair<double, double> Centroid(const std::vector<float>& x, size_t from, size_t to, bool signedWeights = false)
{
    double weighted = 0.0, total = 0.0, sum = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double w = signedWeights ? x[i] : std::fabs(x[i]);
        weighted += double(i) * w;
        total += w;
        sum += x[i];
    }
    return { weighted / total, sum };
}
} // namespace

TEST(ChorusFx, WithoutSweepEachVoiceIsAPlainDelayOfBasePlusOne)
{
    for (int voicesIndex : { 0, 1, 2 })
    {
        SCOPED_TRACE(voicesIndex);
        const float voices = float(voicesIndex + 1);

        // Base delay 0: every voice is the input one sample late.
        auto fx = Chorus(voicesIndex, 0.0f, 0.0f, 0.0f);
        FxTest::Settle(*fx, 24000, kRate);
        const Stereo in = FxTest::Noise(512, 1.0f);
        const Stereo out = FxTest::Render(*fx, in, kRate);
        for (size_t i = 1; i < 512; ++i)
        {
            // The wet gain settles within float reach of 1, leaving a trace of dry signal.
            ASSERT_NEAR(out.left[i], voices * in.left[i - 1], 2e-4f) << i;
            ASSERT_NEAR(out.right[i], voices * in.right[i - 1], 2e-4f) << i;
        }

        // Base delay 10 ms: base·rate + 1 = 481 samples.
        auto late = Chorus(voicesIndex, 0.4f, 0.0f, 0.0f);
        FxTest::Settle(*late, 48000, kRate);
        const Stereo pulse = FxTest::Render(*late, FxTest::Impulse(1000, 0), kRate);
        const auto [centre, gain] = Centroid(pulse.left, 400, 600, true);
        EXPECT_NEAR(centre, 481.0, 0.05);
        EXPECT_NEAR(gain, voices, 1e-3);
    }
}

TEST(ChorusFx, WidthSpreadsLeftAndRightDelaysInOppositeDirections)
{
    auto fx = Chorus(0, 0.0f, 0.0f, 1.0f);
    const int settle = 9000;
    FxTest::Settle(*fx, settle, kRate);
    const Stereo out = FxTest::Render(*fx, FxTest::Impulse(6000, 0), kRate);
    // An impulse sent at sample 0 arrives when t = 1 + d(t), with the extra delays (1 ± u)·0.05 s
    // following the spread LFO u = sin(2π·0.4·n/rate) (sample n counted from the construction).
    auto arrival = [&](double sign)
    {
        double t = 2400.0;
        for (int i = 0; i < 50; ++i)
        {
            const double u = std::sin(2.0 * M_PI * 0.4 * (settle + t + 1.0) / kRate);
            t = 1.0 + (1.0 + sign * u) * 0.05 * kRate;
        }
        return t;
    };
    EXPECT_NEAR(Centroid(out.left, 1, 6000).first, arrival(1.0), 1.0);
    EXPECT_NEAR(Centroid(out.right, 1, 6000).first, arrival(-1.0), 1.0);
    EXPECT_GT(arrival(1.0) - arrival(-1.0), 1000.0);
}

TEST(ChorusFx, OnlyTheSelectedVoicesAdvanceTheirLfos)
{
    auto one = Chorus(0, 0.2f, 0.5f, 0.0f);
    FxTest::Settle(*one, 100, kRate);
    EXPECT_GT(one->GetVoicePhase(0), 0.0f);
    EXPECT_EQ(one->GetVoicePhase(1), 0.0f);
    EXPECT_EQ(one->GetVoicePhase(2), 0.0f);

    auto three = Chorus(2, 0.2f, 0.5f, 0.0f);
    FxTest::Settle(*three, 100, kRate);
    const float first = three->GetVoicePhase(0);
    EXPECT_NEAR(first, 2.0f * float(M_PI) * (8.46f * 0.5f + 0.04f) * 100.0f / kRate, 1e-4f);
    EXPECT_NEAR(three->GetVoicePhase(1), first * 0.70710677f, 1e-5f);
    EXPECT_NEAR(three->GetVoicePhase(2), first * 0.35355338f, 1e-5f);
}

TEST(ChorusFx, SweepStaysWithinTheExponentialRange)
{
    // Amount 1 (0.4): the delay moves between base·2^-0.8 and base·2^0.8.
    auto fx = Chorus(0, 1.0f, 1.0f, 0.0f);
    fx->SetRate(1.0f);
    FxTest::Settle(*fx, 48000, kRate);
    const double base = 0.025 * kRate;
    for (int burst = 0; burst < 8; ++burst)
    {
        const Stereo out = FxTest::Render(*fx, FxTest::Impulse(3000, 0), kRate);
        const auto [centre, gain] = Centroid(out.left, 1, 3000);
        EXPECT_GE(centre, base * std::exp2(-0.8) - 2.0);
        EXPECT_LE(centre, base * std::exp2(0.8) + 2.0);
        EXPECT_GT(std::fabs(gain), 0.1); // a moving read stretches or squeezes the pulse
    }
}

TEST(ChorusFx, FadesInOverAboutTwentyMillisecondsAfterAClear)
{
    auto fx = Chorus(2, 0.0f, 0.0f, 0.0f);
    FxTest::Settle(*fx, 24000, kRate);
    fx->Clear();
    Stereo dc(4000);
    std::fill(dc.left.begin(), dc.left.end(), 1.0f);
    std::fill(dc.right.begin(), dc.right.end(), 1.0f);
    const Stereo out = FxTest::Render(*fx, dc, kRate);
    const double c = 1.0 - std::exp(-1.0 / (0.02 * kRate));
    for (size_t n = 1; n < 4000; n += 97)
    {
        const double v = 1.0 - std::pow(1.0 - c, double(n + 1));
        // Dry·(1 - V²) + three voices·(2V - V²).
        EXPECT_NEAR(out.left[n], (1.0 - v * v) + 3.0 * (2.0 * v - v * v), 1e-4) << n;
    }
}
