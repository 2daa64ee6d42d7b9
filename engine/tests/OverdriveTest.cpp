#include "effects/OverdriveFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
constexpr float kRate = 48000.0f;

/** ω(m) = W(e^m): the w > 0 with w + ln(w) = m, by Newton's method in double precision. */
double ExactOmega(double m)
{
    double w = m > 1.0 ? m - std::log(m) : std::exp(m);
    for (int i = 0; i < 50; ++i)
        w -= (w + std::log(w) - m) / (1.0 + 1.0 / w);
    return w;
}

Stereo Sine(size_t frames, double frequency, float amplitude, double phase = 0.0)
{
    Stereo s(frames);
    for (size_t i = 0; i < frames; ++i)
        s.left[i] = s.right[i] = amplitude * float(std::sin(2.0 * M_PI * frequency * double(i) / kRate + phase));
    return s;
}

/** A unit at 48 kHz whose controls have glided to the given settings. */
void Prepare(OverdriveFx& fx, float drive, float tone, float level)
{
    fx.SetSampleRate(kRate);
    fx.SetDrive(drive);
    fx.SetTone(tone);
    fx.SetLevel(level);
    FxTest::Settle(fx, size_t(0.2f * kRate), kRate);
}
} // namespace

TEST(OverdriveFx, OmegaPiecesMeetWithoutStepsAndFollowTheExactFunction)
{
    // Values at the junctions, from both sides.
    EXPECT_NEAR(OverdriveFx::WrightOmega(-7.0f), 0.0f, 2e-3f);
    EXPECT_NEAR(OverdriveFx::WrightOmega(-7.0001f), 0.0f, 2e-3f);
    EXPECT_FLOAT_EQ(OverdriveFx::WrightOmega(0.0f), 0.56714326f);
    EXPECT_NEAR(OverdriveFx::WrightOmega(1e-6f), 0.56714326f, 1e-6f);
    EXPECT_NEAR(OverdriveFx::WrightOmega(20.0f), 17.00427f, 1e-4f);
    EXPECT_NEAR(OverdriveFx::WrightOmega(20.0001f), 17.00427f, 2e-4f);

    // A fine sweep through every junction: ω rises with slope below 1, so no two neighbouring
    // points may differ by more than the sweep step.
    for (float centre : { -7.0f, 0.0f, 20.0f })
    {
        const float h = 1e-3f;
        float previous = OverdriveFx::WrightOmega(centre - 0.5f);
        for (float m = centre - 0.5f + h; m <= centre + 0.5f; m += h)
        {
            const float w = OverdriveFx::WrightOmega(m);
            ASSERT_GE(w, previous - 1e-6f) << m;
            ASSERT_LE(w - previous, 1.01f * h + 1e-5f) << m;
            previous = w;
        }
    }

    // The approximation stays within 1.5 % of the true function over the range the diodes use
    // (it is exact at 0 and close to exact at 10).
    for (double m = -6.0; m <= 60.0; m += 0.25)
        EXPECT_NEAR(OverdriveFx::WrightOmega(float(m)), ExactOmega(m), 0.015 * std::max(1.0, ExactOmega(m)) + 5e-3)
            << m;
    EXPECT_NEAR(OverdriveFx::WrightOmega(10.0f), ExactOmega(10.0), 1e-5);
    EXPECT_EQ(OverdriveFx::WrightOmega(-50.0f), 0.0f);
}

TEST(OverdriveFx, LargeInputsAreLimitedSymmetricallySmallOnesStayNearlyLinear)
{
    for (float drive : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE(drive);
        // The phase keeps the input away from exact zeros (see below).
        // A fresh unit, so that no state is left from settling on silence; the controls glide
        // in the same way for every input.
        auto render = [&](float amplitude)
        {
            OverdriveFx fx;
            fx.SetSampleRate(kRate);
            fx.SetDrive(drive);
            fx.SetTone(0.5f);
            fx.SetLevel(1.0f);
            return FxTest::Render(fx, Sine(9600, 220.0, amplitude, 0.3), kRate);
        };

        // The two diode branches are mirror images and the rest of the circuit is linear. (At a
        // diode voltage of exactly 0 both signs take the same branch, whose tiny offset comes
        // from the approximation of ω; the input never gives that voltage here.)
        const Stereo up = render(4.0f);
        const Stereo down = render(-4.0f);
        for (size_t i = 0; i < up.Frames(); ++i)
        {
            ASSERT_EQ(down.left[i], -up.left[i]) << i;
            ASSERT_EQ(down.right[i], down.left[i]) << i;
        }
        EXPECT_GT(FxTest::Peak(up.left), 0.1f);

        // Quiet signals: twice the input, twice the output (within 2 %).
        const float quiet = FxTest::Peak(render(0.001f).left);
        const float quiet2 = FxTest::Peak(render(0.002f).left);
        ASSERT_GT(quiet, 0.0f);
        EXPECT_NEAR(quiet2 / quiet, 2.0f, 0.04f);

        // Loud signals: the diodes limit their part of the output (the clean part passes), so the
        // gain falls well below the small-signal gain.
        const float loud = FxTest::Peak(render(1.0f).left);
        EXPECT_LT(loud / 1.0f, 0.45f * quiet / 0.001f);
        EXPECT_TRUE(FxTest::AllFinite(up));
    }
}

TEST(OverdriveFx, ControlLawsDriveResistanceAndOutputGain)
{
    struct Case
    {
        float drive, level;
        float resistance, gain;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 51000.0f, 0.0f },
        { 0.5f, 0.5f, 101000.0f, 0.4891983f },
        { 1.0f, 1.0f, 551000.0f, 0.9783966f },
    };
    for (const Case& c : cases)
    {
        OverdriveFx fx;
        Prepare(fx, c.drive, 0.3f, c.level);
        EXPECT_NEAR(fx.GetDriveResistance(), c.resistance, 1.0f) << c.drive;
        EXPECT_FLOAT_EQ(fx.GetOutputGain(), c.gain) << c.level;
    }

    // Level 0 is silence, also right after a clear that interrupted a glide down to 0.
    OverdriveFx fx;
    Prepare(fx, 1.0f, 0.5f, 1.0f);
    fx.SetLevel(0.0f);
    const Stereo loud = FxTest::Noise(3200, 1.0f);
    FxTest::Render(fx, Stereo(32), kRate);
    EXPECT_GT(fx.GetOutputGain(), 0.9f);
    fx.Clear();
    const Stereo out = FxTest::Render(fx, loud, kRate);
    EXPECT_EQ(FxTest::Peak(out.left), 0.0f);
    EXPECT_EQ(FxTest::Peak(out.right), 0.0f);
}

TEST(OverdriveFx, ControlsGlideInEqualStepsEvery32SamplesAndReachTheTargetIn100Ms)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE(rate);
        OverdriveFx fx;
        fx.SetSampleRate(rate);
        fx.SetDrive(1.0f);
        fx.SetLevel(1.0f);
        fx.SetTone(1.0f);
        const float step = 32.0f / (0.1f * rate);
        const int blocks = int(std::ceil(1.0f / step));
        for (int n = 1; n <= blocks + 2; ++n)
        {
            FxTest::Render(fx, Stereo(32), rate);
            const float expected = std::min(1.0f, float(n) * step);
            ASSERT_NEAR(fx.GetLevel(), expected, 1e-5f) << n;
            ASSERT_NEAR(fx.GetDrive(), expected, 1e-5f) << n;
            ASSERT_NEAR(fx.GetTone(), expected, 1e-5f) << n;
        }
        EXPECT_EQ(fx.GetLevel(), 1.0f);
        EXPECT_NEAR(float(blocks) * 32.0f / rate, 0.1f, 32.0f / rate);

        // A clear drops the controls to 0, so the effect glides in again.
        fx.Clear();
        EXPECT_EQ(fx.GetLevel(), 0.0f);
        FxTest::Render(fx, Stereo(32), rate);
        EXPECT_NEAR(fx.GetLevel(), step, 1e-6f);
    }
}

TEST(OverdriveFx, RightChannelUsesTheCoefficientsTheLeftPassLeft)
{
    // With 32-frame calls both channels see the same coefficients.
    OverdriveFx fx;
    Prepare(fx, 0.6f, 0.4f, 0.5f);
    const Stereo in = Sine(64, 440.0, 0.5f);
    fx.SetLevel(1.0f);
    const Stereo short1 = FxTest::Render(fx, in, kRate, 32);
    for (size_t i = 0; i < in.Frames(); ++i)
        ASSERT_EQ(short1.left[i], short1.right[i]) << i;

    // One 64-frame call during a level glide: the left pass moves the level at samples 0 and 32,
    // the right pass runs entirely with the level after the second move.
    OverdriveFx glide;
    Prepare(glide, 0.6f, 0.4f, 0.5f);
    glide.SetLevel(1.0f);
    const float step = 32.0f / (0.1f * kRate);
    const Stereo out = FxTest::Render(glide, in, kRate, 64);
    const float ratio = (0.5f + 2.0f * step) / (0.5f + step);
    for (size_t i = 0; i < 32; ++i)
    {
        if (std::fabs(out.left[i]) > 1e-4f)
        {
            ASSERT_NEAR(out.right[i] / out.left[i], ratio, 1e-4f) << i;
        }
    }
    for (size_t i = 32; i < 64; ++i)
        ASSERT_EQ(out.right[i], out.left[i]) << i;
}

TEST(OverdriveFx, ExtremeInputsRatesAndSettingsStayFinite)
{
    const Stereo loud = FxTest::Noise(4000, 1e4f, 5);
    for (float rate : { 8000.0f, 44100.0f, 192000.0f, 768000.0f, 2.0e6f })
        for (float knob : { 0.0f, 1.0f, -1e9f, 1e9f, std::nanf("") })
        {
            SCOPED_TRACE(testing::Message() << rate << " " << knob);
            OverdriveFx fx;
            fx.SetSampleRate(rate);
            fx.SetDrive(knob);
            fx.SetTone(knob);
            fx.SetLevel(std::isnan(knob) ? 1.0f : knob);
            for (int block : { 1, 32, 100 })
                ASSERT_TRUE(FxTest::AllFinite(FxTest::Render(fx, loud, rate, block)));
        }

    // No usable rate: silence.
    OverdriveFx fx;
    Prepare(fx, 1.0f, 1.0f, 1.0f);
    const Stereo out = FxTest::Render(fx, loud, 0.0f);
    EXPECT_EQ(FxTest::Peak(out.left), 0.0f);
}
