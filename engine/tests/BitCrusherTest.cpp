#include "effects/BitCrusherFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
struct Settings
{
    float rate = 1.0f;
    float bits = 1.0f;
    float distort = 0.5f;
    float clip = 1.0f;
    float tone = 1.0f;
    float level = 0.5f;
};

void Apply(BitCrusherFx& fx, const Settings& s)
{
    fx.SetRate(s.rate);
    fx.SetBits(s.bits);
    fx.SetDistort(s.distort);
    fx.SetClip(s.clip);
    fx.SetTone(s.tone);
    fx.SetLevel(s.level);
}

Stereo Constant(size_t frames, float value)
{
    Stereo s(frames);
    std::fill(s.left.begin(), s.left.end(), value);
    std::fill(s.right.begin(), s.right.end(), value);
    return s;
}

Stereo Sine(size_t frames, double frequency, double rate, float amplitude)
{
    Stereo s(frames);
    for (size_t i = 0; i < frames; ++i)
        s.left[i] = s.right[i] = amplitude * float(std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return s;
}
} // namespace

TEST(BitCrusherFx, DerivedValuesFollowTheControlLaws)
{
    struct Case
    {
        float sampleRate;
        Settings s;
        int hold;
        int levels;
        float positive, negative; // shaper exponents
        float clip, gain;
    };
    const float p = 0.70795f; // 2^-0.4982892
    const Case cases[] = {
        { 48000.0f, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 8819, 4, p, 1.0f, 0.0316228f, 0.1f },
        { 44100.0f, { 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f }, 1, 16384, 1.0f, 1.0f, 1.0f, 1.0f },
        { 48000.0f, { 1.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f }, 1, 256, p, p, 0.1778279f, 10.0f },
        { 44100.0f, { 0.0f, 1.0f / 12.0f, 0.25f, 1.0f, 0.5f, 0.5f }, 8103, 8, 0.84140f, 1.0f, 1.0f, 1.0f },
        { 48000.0f, { 0.5f, 11.0f / 12.0f, 0.75f, 1.0f, 0.5f, 0.5f }, 97, 8192, 0.84140f, 0.84140f, 1.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " rate " << c.s.rate << " bits " << c.s.bits);
        BitCrusherFx fx;
        fx.SetSampleRate(c.sampleRate);
        Apply(fx, c.s);
        FxTest::Render(fx, Stereo(32), c.sampleRate);
        EXPECT_EQ(fx.GetHoldPeriod(), c.hold);
        EXPECT_EQ(fx.GetLevels(), c.levels);
        EXPECT_NEAR(fx.GetExponent(0), c.positive, 1e-4f);
        EXPECT_NEAR(fx.GetExponent(1), c.negative, 1e-4f);
        EXPECT_NEAR(fx.GetClipLevel(), c.clip, 1e-5f * std::max(1.0f, c.clip));
        EXPECT_NEAR(fx.GetOutputGain(), c.gain, 1e-5f * c.gain);
    }

    // Every step of the 13-step bits control gives its own resolution, 2 to 14 bits.
    for (int i = 0; i <= 12; ++i)
    {
        BitCrusherFx fx;
        fx.SetSampleRate(48000.0f);
        fx.SetBits(float(i) / 12.0f);
        FxTest::Render(fx, Stereo(32), 48000.0f);
        EXPECT_EQ(fx.GetLevels(), 1 << (i + 2)) << i;
    }
}

TEST(BitCrusherFx, QuantiserShaperAndClipOnHeldValues)
{
    struct Case
    {
        Settings s;
        float input;
        float held;
    };
    const float p = 0.70795f;
    const Case cases[] = {
        { { 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.5f }, 0.3f, 0.25f },   // trunc(2.4)/8
        { { 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.5f }, -0.3f, -0.25f }, // toward zero
        { { 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.5f }, 0.1f, 0.0f },
        { { 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.5f }, 0.25f, std::pow(0.25f, p) },
        { { 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.5f }, -0.25f, -0.25f },
        { { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f }, -0.25f, -std::pow(0.25f, p) },
        { { 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f }, 0.9f, 0.0316228f },
        { { 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f }, -5.0f, -0.0316228f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input << " distort " << c.s.distort << " clip " << c.s.clip);
        BitCrusherFx fx;
        fx.SetSampleRate(44100.0f);
        Apply(fx, c.s);
        const Stereo out = FxTest::Render(fx, Constant(2048, c.input), 44100.0f);
        EXPECT_NEAR(fx.GetHeldValue(0), c.held, 1e-5f);
        EXPECT_NEAR(fx.GetHeldValue(1), c.held, 1e-5f);
        // The low-pass has unity gain at DC, so a steady held value comes out as held·G.
        EXPECT_NEAR(out.left.back(), c.held, 1e-4f);
        EXPECT_NEAR(out.right.back(), c.held, 1e-4f);
    }
}

TEST(BitCrusherFx, HoldCounterIsReloadedThroughTheBlockCounter)
{
    // At 48 kHz with rate 0 the hold period is 8819 samples. The counters start at 1, but the
    // block counter reaches 8819 at the start of block 275 (sample 8800) and reloads the counter
    // from the last block in which the channel sounded - before any, so back to 1. The first value
    // is therefore taken at sample 8800 + 8818 = 17618, and every 8819 samples after that while
    // the channel sounds.
    const float rate = 48000.0f;
    BitCrusherFx fx;
    fx.SetSampleRate(rate);
    Apply(fx, { 0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f });
    Stereo in(40000);
    for (size_t i = 0; i < in.Frames(); ++i)
        in.left[i] = in.right[i] = 0.1f + 0.8f * float(i) / float(in.Frames());
    const Stereo out = FxTest::Render(fx, in, rate);

    std::vector<size_t> changes;
    for (size_t i = 2; i < out.Frames(); ++i)
        if (out.left[i] != out.left[i - 1] && out.left[i - 1] == out.left[i - 2])
            changes.push_back(i);
    const std::vector<size_t> expected = { 17618, 17618 + 8819, 17618 + 2 * 8819 };
    EXPECT_EQ(changes, expected);
    for (size_t i = 0; i < 17618; ++i)
        ASSERT_EQ(out.left[i], 0.0f) << i;
    EXPECT_EQ(out.right, out.left);
}

TEST(BitCrusherFx, EightPoleLowPassMatchesItsFormulaAndPassesDcAtUnity)
{
    const double rate = 48000.0;
    for (float tone : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE(tone);
        BitCrusherFx fx;
        fx.SetSampleRate(float(rate));
        Apply(fx, { 1.0f, 1.0f, 0.5f, 1.0f, tone, 0.5f });
        FxTest::Render(fx, Stereo(32), float(rate));
        const double c = fx.GetPole();
        const double fc = std::exp2(6.643856 * tone + 7.643889);
        EXPECT_GT(c, 0.0);
        EXPECT_LT(c, 1.0);

        for (double f : { 0.5 * fc, fc, 2.0 * fc })
        {
            if (f > 0.45 * rate)
                continue;
            const double bin = std::round(f / rate * 16384.0);
            const double freq = bin * rate / 16384.0;
            BitCrusherFx probe;
            probe.SetSampleRate(float(rate));
            Apply(probe, { 1.0f, 1.0f, 0.5f, 1.0f, tone, 0.5f });
            Stereo in = Sine(16384 + 4096, freq, rate, 0.5f);
            const Stereo out = FxTest::Render(probe, in, float(rate));
            const std::vector<float> tail(out.left.begin() + 4096, out.left.end());
            const double measured = FxTest::PeakNear(FxTest::Spectrum(tail), freq, rate);

            // Eight poles 1/(1 - c·z^-1) with (1 - c)^4 in front of each group of four.
            const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * freq / rate);
            const double n = std::pow(1.0 - c, 4.0);
            const double expected = 0.5 * n * n / std::pow(std::abs(1.0 - c * z), 8.0);
            EXPECT_NEAR(FxTest::ToDb(measured), FxTest::ToDb(expected), 0.2) << f;
        }
    }
}

TEST(BitCrusherFx, NearlyTransparentAtFullResolutionAndRate)
{
    const float rate = 44100.0f;
    BitCrusherFx fx;
    fx.SetSampleRate(rate);
    Apply(fx, { 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f });
    const double frequency = std::round(1000.0 / rate * 8192.0) * rate / 8192.0; // centred on a bin
    const Stereo in = Sine(8192 + 1024, frequency, rate, 0.5f);
    const Stereo out = FxTest::Render(fx, in, rate);
    // A sine near one kilohertz passes with its level (the 20 kHz low-pass barely touches it)
    // and the 14-bit quantiser adds only a small error.
    const std::vector<float> tail(out.left.begin() + 1024, out.left.end());
    EXPECT_NEAR(FxTest::ToDb(FxTest::PeakNear(FxTest::Spectrum(tail), frequency, rate)), FxTest::ToDb(0.5), 0.05);
    double error = 0.0;
    for (size_t i = 1024; i < out.Frames(); ++i)
        error = std::max(error, std::fabs(double(out.left[i]) - in.left[i]));
    EXPECT_LT(error, 0.05);
}

TEST(BitCrusherFx, SilencedChannelSettlesToExactZero)
{
    const float rate = 48000.0f;
    BitCrusherFx fx;
    fx.SetSampleRate(rate);
    Apply(fx, { 1.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.5f });
    FxTest::Render(fx, FxTest::Noise(4800, 0.8f), rate);
    EXPECT_NE(fx.GetHeldValue(0), 0.0f);
    const Stereo out = FxTest::Render(fx, Stereo(48000), rate);
    EXPECT_EQ(out.left.back(), 0.0f);
    EXPECT_EQ(out.right.back(), 0.0f);
    EXPECT_EQ(fx.GetHeldValue(0), 0.0f);
}

TEST(BitCrusherFx, ClearRestartsSilentAndExtremesStayFinite)
{
    const float rate = 48000.0f;
    BitCrusherFx fx;
    fx.SetSampleRate(rate);
    Apply(fx, { 0.3f, 0.5f, 0.8f, 0.7f, 0.2f, 1.0f });
    FxTest::Render(fx, FxTest::Noise(4800, 0.8f), rate);
    fx.Clear();
    EXPECT_EQ(fx.GetHeldValue(0), 0.0f);
    EXPECT_EQ(FxTest::Peak(FxTest::Render(fx, Stereo(64), rate).left), 0.0f);

    Stereo wild = FxTest::Noise(3000, 1e6f, 9);
    wild.left[100] = std::nanf("");
    wild.right[200] = INFINITY;
    for (float sampleRate : { 8000.0f, 44100.0f, 192000.0f, 2.0e6f })
        for (float knob : { 0.0f, 1.0f, -1e9f, 1e9f })
        {
            SCOPED_TRACE(testing::Message() << sampleRate << " " << knob);
            BitCrusherFx unit;
            unit.SetSampleRate(sampleRate);
            Apply(unit, { knob, knob, knob, knob, knob, knob });
            const Stereo out = FxTest::Render(unit, wild, sampleRate, 7);
            ASSERT_TRUE(FxTest::AllFinite(out));
        }
}
