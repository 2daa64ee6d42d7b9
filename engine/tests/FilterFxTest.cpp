#include "effects/FilterFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
/**
 * The state-variable filter as a bilinear-transformed analog prototype: with tuning g and
 * damping k, D(z) = (1 + gk + g²) + 2(g² - 1)z⁻¹ + (1 - gk + g²)z⁻², and the numerators
 * g²(1 + z⁻¹)², g(1 - z⁻²) and (1 - z⁻¹)².
 */
double ReferenceMagnitude(FilterFx::Mode mode, double g, double k, double f, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate); // z⁻¹
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> d = (1.0 + g * k + g * g) + 2.0 * (g * g - 1.0) * z1 + (1.0 - g * k + g * g) * z2;
    std::complex<double> n;
    switch (mode)
    {
    case FilterFx::kLowPass:
        n = g * g * (1.0 + z1) * (1.0 + z1);
        break;
    case FilterFx::kBandPass:
        n = g * (1.0 - z2);
        break;
    case FilterFx::kHighPass:
        n = (1.0 - z1) * (1.0 - z1);
        break;
    }
    return std::abs(n / d);
}

/** Magnitude response of the left channel from an impulse response of `frames` samples. */
std::vector<double> MeasuredMagnitude(FilterFx& fx, float rate, size_t frames)
{
    const Stereo out = FxTest::Render(fx, FxTest::Impulse(frames, 0), rate);
    std::vector<std::complex<double>> a(out.left.begin(), out.left.end());
    FxTest::Fft(a);
    std::vector<double> mag(frames / 2 + 1);
    for (size_t i = 0; i < mag.size(); ++i)
        mag[i] = std::abs(a[i]);
    return mag;
}
} // namespace

TEST(FilterFx, ParameterLaws)
{
    FilterFx fx;
    const struct
    {
        float x;
        int mode;
    } modes[] = { { 0.0f, 0 }, { 0.33f, 0 }, { 0.34f, 1 }, { 0.5f, 1 }, { 0.67f, 2 }, { 1.0f, 2 } };
    for (const auto& m : modes)
    {
        fx.SetMode(m.x);
        EXPECT_EQ(fx.GetMode(), m.mode) << m.x;
    }

    const struct
    {
        float x;
        double cutoff;
        double q;
    } laws[] = { { 0.0f, 0.1, 0.5 }, { 0.5f, 2500.0875, 1.6875 }, { 1.0f, 20000.0, 10.0 } };
    for (const auto& l : laws)
    {
        fx.SetFreq(l.x);
        fx.SetQ(l.x);
        EXPECT_NEAR(fx.GetCutoff(), l.cutoff, 1e-9) << l.x;
        EXPECT_NEAR(fx.GetQ(), l.q, 1e-12) << l.x;
    }
    fx.SetQ(0.0f);
    EXPECT_DOUBLE_EQ(fx.GetCoefficients().k, 2.0) << "Q 0.5 is the most damped setting";
}

TEST(FilterFx, TuningApproximatesTheTangentAndStopsBelowNyquist)
{
    const struct
    {
        double u;
        double g;
    } points[] = { { 0.01, 0.02983719206574361 },
                   { 0.1, 0.31873934228417955 },
                   { 0.25, 0.9991657828587215 },
                   { 0.49, 31.820713177387553 } };
    for (const auto& p : points)
        EXPECT_NEAR(FilterFx::Tuning(p.u), p.g, 1e-12 * p.g) << p.u;
    EXPECT_NEAR(FilterFx::Tuning(0.49), std::tan(0.49 * M_PI), 1e-3 * std::tan(0.49 * M_PI));
    for (double u = 0.001; u <= 0.49; u += 0.001)
        ASSERT_NEAR(FilterFx::Tuning(u) / std::tan(M_PI * u), 1.0, 0.06) << u;
    EXPECT_EQ(FilterFx::Tuning(0.7), FilterFx::Tuning(0.49));

    // 20 kHz at 32 kHz is past Nyquist: the tuning stays at 0.49 of the rate.
    FilterFx fx;
    fx.SetSampleRate(32000.0f);
    fx.SetFreq(1.0f);
    EXPECT_DOUBLE_EQ(fx.GetCoefficients().g, FilterFx::Tuning(0.49));
    fx.SetSampleRate(48000.0f);
    EXPECT_DOUBLE_EQ(fx.GetCoefficients().g, FilterFx::Tuning(20000.0 / 48000.0));
}

TEST(FilterFx, MagnitudeResponsesMatchTheFilterFormulas)
{
    const struct
    {
        float rate;
        float mode;
        float freq;
        float q;
    } cases[] = {
        { 48000.0f, 0.0f, 0.37f, 0.0f },  // low-pass about 1 kHz, Q 0.5
        { 48000.0f, 0.0f, 0.6f, 0.6f },   // low-pass about 4.3 kHz, resonant
        { 44100.0f, 0.5f, 0.47f, 1.0f },  // band-pass about 2 kHz, Q 10
        { 48000.0f, 1.0f, 0.22f, 0.55f }, // high-pass about 210 Hz, Q 2
        { 44100.0f, 1.0f, 0.9f, 0.3f },   // high-pass about 14.6 kHz
    };
    constexpr size_t kFrames = 16384;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " freq " << c.freq << " q " << c.q);
        FilterFx fx;
        fx.SetSampleRate(c.rate);
        fx.SetMode(c.mode);
        fx.SetFreq(c.freq);
        fx.SetQ(c.q);
        const double g = FilterFx::Tuning(fx.GetCutoff() / c.rate);
        EXPECT_DOUBLE_EQ(fx.GetCoefficients().g, g);
        EXPECT_DOUBLE_EQ(fx.GetCoefficients().k, 1.0 / fx.GetQ());

        const std::vector<double> mag = MeasuredMagnitude(fx, c.rate, kFrames);
        for (size_t bin = 8; bin < mag.size() - 8; bin += 37)
        {
            const double f = double(bin) * c.rate / double(kFrames);
            const double expected = ReferenceMagnitude(fx.GetMode(), g, 1.0 / fx.GetQ(), f, c.rate);
            if (expected < 1e-4)
                continue; // below the float output's resolution
            ASSERT_NEAR(FxTest::ToDb(mag[bin]), FxTest::ToDb(expected), 0.01) << f << " Hz";
        }
    }
}

TEST(FilterFx, AtTheTunedCentreBandPassAndLowPassHaveGainQ)
{
    // The prototype's centre lies where tan(π·f/rate) = g; there both outputs have gain 1/k = Q.
    constexpr float kRate = 48000.0f;
    FilterFx fx;
    fx.SetSampleRate(kRate);
    fx.SetFreq(0.47f);
    fx.SetQ(1.0f);
    const double centre = kRate * std::atan(fx.GetCoefficients().g) / M_PI;
    EXPECT_LT(centre, fx.GetCutoff()) << "the approximation tunes a little low";
    EXPECT_GT(centre, 0.94 * fx.GetCutoff());

    Stereo sine(24000);
    for (size_t i = 0; i < sine.Frames(); ++i)
        sine.left[i] = sine.right[i] = float(std::sin(2.0 * M_PI * centre * double(i) / kRate));
    auto gainAfterSettling = [&](float mode)
    {
        fx.Clear();
        fx.SetMode(mode);
        const Stereo out = FxTest::Render(fx, sine, kRate);
        double in2 = 0.0, out2 = 0.0;
        for (size_t i = sine.Frames() / 2; i < sine.Frames(); ++i)
        {
            in2 += double(sine.left[i]) * sine.left[i];
            out2 += double(out.left[i]) * out.left[i];
        }
        return std::sqrt(out2 / in2);
    };
    EXPECT_NEAR(gainAfterSettling(0.5f), 10.0, 0.01);
    EXPECT_NEAR(gainAfterSettling(0.0f), 10.0, 0.01);
}

TEST(FilterFx, ClearAndSampleRateZeroTheStatesButKeepTheSettings)
{
    FilterFx fx;
    fx.SetSampleRate(48000.0f);
    fx.SetFreq(0.3f);
    fx.SetQ(1.0f);
    FxTest::Render(fx, FxTest::Noise(1000, 1.0f), 48000.0f);
    fx.Clear();
    EXPECT_EQ(FxTest::Peak(FxTest::Render(fx, Stereo(64), 48000.0f).left), 0.0f);

    FxTest::Render(fx, FxTest::Noise(1000, 1.0f), 48000.0f);
    fx.SetSampleRate(96000.0f);
    EXPECT_EQ(FxTest::Peak(FxTest::Render(fx, Stereo(64), 96000.0f).right), 0.0f);
    EXPECT_DOUBLE_EQ(fx.GetCoefficients().g, FilterFx::Tuning(fx.GetCutoff() / 96000.0));
    EXPECT_DOUBLE_EQ(fx.GetQ(), 10.0);
}

TEST(FilterFx, ExtremeInputsSettingsAndRatesKeepTheOutputFinite)
{
    const Stereo loud = FxTest::Noise(4000, 1e4f, 7);
    for (float rate : { 8000.0f, 44100.0f, 192000.0f, 768000.0f, 2.0e6f })
        for (float knob : { 0.0f, 1.0f, 1e9f, -1e9f, std::nanf("") })
            for (int block : { 1, 7, 32, 100 })
            {
                SCOPED_TRACE(testing::Message() << "rate " << rate << " knob " << knob << " block " << block);
                FilterFx fx;
                fx.SetSampleRate(rate);
                fx.SetMode(knob);
                fx.SetFreq(knob);
                fx.SetQ(knob);
                ASSERT_TRUE(FxTest::AllFinite(FxTest::Render(fx, loud, rate, block)));
            }
    FilterFx fx;
    for (float bad : { 0.0f, std::nanf("") })
        EXPECT_EQ(FxTest::Peak(FxTest::Render(fx, loud, bad).left), 0.0f);
}
