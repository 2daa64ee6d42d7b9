#include "effects/EqFx.h"
#include "effects/blocks/ControlCurves.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
using Complex = std::complex<double>;

/** Knob positions of the seven parameters. */
struct EqSettings
{
    float lowFreq, lowGain, midFreq, midWidth, midGain, highFreq, highGain;
};

void Apply(EqFx& fx, const EqSettings& s)
{
    fx.SetLowFreq(s.lowFreq);
    fx.SetLowGain(s.lowGain);
    fx.SetMidFreq(s.midFreq);
    fx.SetMidWidth(s.midWidth);
    fx.SetMidGain(s.midGain);
    fx.SetHighFreq(s.highFreq);
    fx.SetHighGain(s.highGain);
}

/** 0.3 s of silence: every control reaches its target (0.2 s at most). */
void Settle(EqFx& fx, float rate)
{
    FxTest::Settle(fx, size_t(0.3f * rate), rate);
}

double Gain(double control)
{
    return std::pow(10.0, (36.0 * control - 18.0) / 20.0);
}

/** The band formulas written out from the knob positions, evaluated at f Hz. */
Complex Reference(const EqSettings& s, double f, double r)
{
    const Complex z1 = std::polar(1.0, -2.0 * M_PI * f / r);
    const Complex z2 = z1 * z1;

    const double k = M_PI * (20.0 + 280.0 * ControlCurves::AudioTaper(s.lowFreq));
    const double gl = Gain(s.lowGain);
    const Complex low = ((gl * k + r) + (gl * k - r) * z1) / ((k + r) + (k - r) * z1);

    auto peak = [&](double hz, double width, double gain)
    {
        const double w = 2.0 * M_PI * hz / r;
        const double t = std::tan(w / (2.0 * width));
        const double d = std::min(gain, 1.0);
        const double b1 = -2.0 * std::cos(w) * d;
        return ((gain * t + d) + b1 * z1 + (d - gain * t) * z2) / ((d + t) + b1 * z1 + (d - t) * z2);
    };
    const Complex mid = peak(250.0 + 4750.0 * ControlCurves::AudioTaper(s.midFreq),
                             18.0 - 17.7 * ControlCurves::ReverseTaper(s.midWidth), Gain(s.midGain));

    const double t = std::tan(M_PI * (1000.0 + 19000.0 * ControlCurves::AudioTaper(s.highFreq)) / r);
    const double gh = Gain(s.highGain);
    const Complex high = (gh * (t + 1.0) + gh * (t - 1.0) * z1) / ((gh * t + 1.0) + (gh * t - 1.0) * z1);
    return low * mid * high; // the hidden peak rests at 0 dB
}

/** Sine of `hz` at amplitude 1 on both channels. */
Stereo Sine(size_t frames, double hz, float rate)
{
    Stereo s(frames);
    for (size_t i = 0; i < frames; ++i)
        s.left[i] = s.right[i] = float(std::sin(2.0 * M_PI * hz * double(i) / rate));
    return s;
}

double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}
} // namespace

TEST(EqFx, GainLawIsLinearInDecibels)
{
    EXPECT_NEAR(FxTest::ToDb(EqFx::GainOf(0.0)), -18.0, 1e-5);
    EXPECT_NEAR(FxTest::ToDb(EqFx::GainOf(0.5)), 0.0, 1e-5);
    EXPECT_NEAR(FxTest::ToDb(EqFx::GainOf(0.75)), 9.0, 1e-5);
    EXPECT_NEAR(FxTest::ToDb(EqFx::GainOf(1.0)), 18.0, 1e-5);
}

TEST(EqFx, ZeroDecibelGainsPassTheSignalUnchanged)
{
    const EqSettings cases[] = { { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
                                 { 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f },
                                 { 1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f, 0.5f } };
    const Stereo in = FxTest::Noise(4096, 1.0f);
    for (float rate : { 44100.0f, 48000.0f })
        for (const EqSettings& s : cases)
        {
            SCOPED_TRACE(testing::Message() << rate << " " << s.lowFreq);
            EqFx fx;
            fx.SetSampleRate(rate);
            Apply(fx, s);
            Settle(fx, rate);
            const Stereo out = FxTest::Render(fx, in, rate);
            for (size_t i = 0; i < in.Frames(); ++i)
            {
                ASSERT_NEAR(out.left[i], in.left[i], 1e-5f) << i;
                ASSERT_NEAR(out.right[i], in.right[i], 1e-5f) << i;
            }
        }
}

TEST(EqFx, MagnitudeResponsesMatchTheBandFormulas)
{
    // +18 dB shelf at 48 Hz, -18 dB cut at 725 Hz and +9 dB above 2.9 kHz; the widest +18 dB
    // peak at 5 kHz between two cuts; the narrowest +12 dB peak at 250 Hz.
    const EqSettings cases[] = {
        { 0.5f, 1.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.75f },
        { 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        { 0.0f, 0.5f, 0.0f, 0.0f, 0.8333f, 0.3f, 0.5f },
    };
    constexpr size_t kFrames = 32768;
    for (float rate : { 44100.0f, 48000.0f })
        for (const EqSettings& s : cases)
        {
            SCOPED_TRACE(testing::Message() << rate << " " << s.lowGain << " " << s.midGain);
            EqFx fx;
            fx.SetSampleRate(rate);
            Apply(fx, s);
            Settle(fx, rate);
            for (EqFx::Control c : { EqFx::kLowGain, EqFx::kMidWidth, EqFx::kHighFreq, EqFx::kPeak2Freq })
                ASSERT_EQ(fx.GetControl(c), fx.GetTarget(c)) << "settled";

            const Stereo out = FxTest::Render(fx, FxTest::Impulse(kFrames, 0), rate);
            std::vector<Complex> h(out.left.begin(), out.left.end());
            FxTest::Fft(h);
            for (size_t bin = 1; bin <= kFrames / 2; bin += 23)
            {
                const double f = double(bin) * rate / double(kFrames);
                ASSERT_NEAR(FxTest::ToDb(std::abs(h[bin])), FxTest::ToDb(std::abs(Reference(s, f, rate))), 0.02)
                    << f << " Hz";
            }
            // The shelves reach their gains at the far ends, where the peak is transparent.
            EXPECT_NEAR(FxTest::ToDb(std::abs(h[0])), 36.0 * s.lowGain - 18.0, 0.01);
            EXPECT_NEAR(FxTest::ToDb(std::abs(h[kFrames / 2])), 36.0 * s.highGain - 18.0, 0.05);
        }
}

TEST(EqFx, AGainJumpGlidesInStepsEvery32SamplesForATenthOfASecond)
{
    constexpr float kRate = 48000.0f;
    const float step = 32.0f / (0.2f * kRate);
    EqFx fx;
    fx.SetSampleRate(kRate);
    Apply(fx, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });
    Settle(fx, kRate);
    ASSERT_EQ(fx.GetControl(EqFx::kMidGain), 0.5f);

    fx.SetMidGain(1.0f); // 0 dB to +18 dB
    EXPECT_EQ(fx.GetControl(EqFx::kMidGain), 0.5f) << "a write only sets the target";
    // Blocks of 7 frames: the control moves only at the first sample of each call.
    FxTest::Render(fx, Stereo(7), kRate, 7);
    EXPECT_NEAR(fx.GetControl(EqFx::kMidGain), 0.5f + step, 1e-6f);
    FxTest::Settle(fx, 31 * 32, kRate);
    EXPECT_NEAR(fx.GetControl(EqFx::kMidGain), 0.5f + 32.0f * step, 1e-5f);
    // 150 updates of 1/300 in all: 4800 samples, 0.1 s.
    FxTest::Settle(fx, 117 * 32, kRate);
    EXPECT_LT(fx.GetControl(EqFx::kMidGain), 1.0f - 0.5f * step) << "after 149 updates";
    FxTest::Settle(fx, 2 * 32, kRate);
    EXPECT_EQ(fx.GetControl(EqFx::kMidGain), 1.0f) << "after 151 updates";
}

TEST(EqFx, AfterAClearTheBandsFadeInFromMinus18Decibels)
{
    constexpr float kRate = 48000.0f;
    EqFx fx;
    fx.SetSampleRate(kRate);
    Apply(fx, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });
    Settle(fx, kRate);
    FxTest::Render(fx, FxTest::Noise(1000, 1.0f), kRate);

    fx.Clear();
    for (int c = 0; c < EqFx::kControlCount; ++c)
        EXPECT_EQ(fx.GetControl(EqFx::Control(c)), 0.0f) << c;
    EXPECT_EQ(FxTest::Peak(FxTest::Render(fx, Stereo(64), kRate).left), 0.0f) << "states cleared";

    // A 12 kHz tone, above the high shelf (whose frequency starts at 1 kHz): quiet at first,
    // unchanged once the controls have reached their targets.
    fx.Clear();
    const size_t frames = size_t(0.3f * kRate);
    const Stereo in = Sine(frames, 12000.0, kRate);
    const Stereo out = FxTest::Render(fx, in, kRate);
    EXPECT_LT(FxTest::ToDb(Rms(out.left, 0, 480) / Rms(in.left, 0, 480)), -12.0);
    EXPECT_NEAR(FxTest::ToDb(Rms(out.left, frames - 2400, frames) / Rms(in.left, frames - 2400, frames)), 0.0, 0.01);

    // The hidden peak glides back to its rest (control 0.5) in 0.1 s.
    fx.Clear();
    FxTest::Settle(fx, 4800 - 32, kRate);
    EXPECT_LT(fx.GetControl(EqFx::kPeak2Gain), 0.5f);
    FxTest::Settle(fx, 64, kRate);
    EXPECT_EQ(fx.GetControl(EqFx::kPeak2Gain), 0.5f);
    EXPECT_EQ(fx.GetControl(EqFx::kPeak2Freq), 0.5f);
    EXPECT_EQ(fx.GetControl(EqFx::kPeak2Width), 0.5f);
}

TEST(EqFx, SampleRateSetUpRestartsTheGlidesWithTheNewStep)
{
    EqFx fx;
    fx.SetSampleRate(48000.0f);
    fx.SetLowGain(1.0f);
    Settle(fx, 48000.0f);
    fx.SetSampleRate(96000.0f);
    EXPECT_EQ(fx.GetControl(EqFx::kLowGain), 0.0f);
    EXPECT_EQ(fx.GetTarget(EqFx::kLowGain), 1.0f);
    FxTest::Settle(fx, 32, 96000.0f);
    EXPECT_FLOAT_EQ(fx.GetControl(EqFx::kLowGain), 32.0f / (0.2f * 96000.0f));
}

TEST(EqFx, LowRatesAndExtremeInputsKeepTheOutputFinite)
{
    // At 22.05 kHz the widest 5 kHz peak and the 20 kHz shelf lie past what the tangent allows.
    const Stereo loud = FxTest::Noise(20000, 1e4f, 7);
    for (float rate : { 8000.0f, 22050.0f, 32000.0f, 44100.0f, 192000.0f, 768000.0f, 2.0e6f })
        for (float knob : { 0.0f, 1.0f, 1e9f, -1e9f, std::nanf("") })
            for (int block : { 1, 7, 32, 100 })
            {
                SCOPED_TRACE(testing::Message() << "rate " << rate << " knob " << knob << " block " << block);
                EqFx fx;
                fx.SetSampleRate(rate);
                Apply(fx, { knob, knob, knob, knob, knob, knob, knob });
                const Stereo out = FxTest::Render(fx, loud, rate, block);
                ASSERT_TRUE(FxTest::AllFinite(out));
                ASSERT_LT(FxTest::Peak(out.left), 1e4f * 2000.0f) << "54 dB at most, with some overshoot";
            }
    EqFx fx;
    for (float bad : { 0.0f, std::nanf("") })
        EXPECT_EQ(FxTest::Peak(FxTest::Render(fx, loud, bad).left), 0.0f);
}
