#include "effects/ReverbFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
constexpr int kCombTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617, 1685, 1748 };
constexpr int kAllPassTunings[] = { 556, 441, 341, 225, 180, 153 };

/** A reverb set up for `rate` with no pre-delay, full width, 0 dB gain and an open tone. */
std::unique_ptr<ReverbFx> MakeReverb(float rate, float size = 0.0f)
{
    auto fx = std::make_unique<ReverbFx>();
    fx->SetSampleRate(rate);
    fx->SetDelay(0.0f);
    fx->SetRoomSize(size);
    fx->SetWidth(1.0f);
    fx->SetTone(0.5f);
    fx->SetTame(0.0f);
    fx->SetGain(0.5f);
    return fx;
}

/** Index of the first sample that is not exactly zero, or -1. */
long FirstSound(const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return long(i);
    return -1;
}

int ExpectedLength(int tuning, int rate)
{
    return std::max(int(int64_t(tuning) * rate / 44100), 1);
}

// A realloc that can be told to fail.
bool gReallocFails = false;

void* FailableRealloc(void* block, std::size_t bytes)
{
    return gReallocFails ? nullptr : std::realloc(block, bytes);
}

class ReverbAllocationTest : public ::testing::Test
{
protected:
    void SetUp() override { gReallocFails = false; }
    void TearDown() override { gReallocFails = false; }
};
} // namespace

TEST(ReverbFx, LineLengthsFollowTheRateWithTheRightLinesLonger)
{
    for (int rate : { 8000, 22050, 44100, 48000, 96000, 192000, 768000 })
    {
        SCOPED_TRACE(rate);
        ReverbFx fx;
        fx.SetSampleRate(float(rate));
        for (int i = 0; i < ReverbFx::kCombs; ++i)
        {
            EXPECT_EQ(fx.GetCombLength(0, i), ExpectedLength(kCombTunings[i], rate)) << i;
            EXPECT_EQ(fx.GetCombLength(1, i), ExpectedLength(kCombTunings[i] + 23, rate)) << i;
        }
        for (int i = 0; i < ReverbFx::kAllPasses; ++i)
        {
            EXPECT_EQ(fx.GetAllPassLength(0, i), ExpectedLength(kAllPassTunings[i], rate)) << i;
            EXPECT_EQ(fx.GetAllPassLength(1, i), ExpectedLength(kAllPassTunings[i] + 23, rate)) << i;
        }
        EXPECT_EQ(fx.GetMaxPreDelay(), (rate + 1) / 2);
    }
    ReverbFx fx;
    fx.SetSampleRate(44100.0f);
    EXPECT_EQ(fx.GetCombLength(0, 0), 1116);
    EXPECT_EQ(fx.GetCombLength(1, 0), 1139);
    EXPECT_EQ(fx.GetAllPassLength(0, 5), 153);
    fx.SetSampleRate(48000.0f);
    EXPECT_EQ(fx.GetCombLength(0, 0), 1214);
    EXPECT_EQ(fx.GetCombLength(1, 0), 1239);
}

TEST(ReverbFx, TheFirstEchoArrivesAfterTheShortestCombOfEachChannel)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        auto fx = MakeReverb(rate);
        const Stereo out = FxTest::Render(*fx, FxTest::Impulse(4000, 0), rate);
        EXPECT_EQ(FirstSound(out.left), fx->GetCombLength(0, 0)) << rate;
        EXPECT_EQ(FirstSound(out.right), fx->GetCombLength(1, 0)) << rate;
    }
}

TEST(ReverbFx, CombDampingFollowsTheRate)
{
    const struct
    {
        float rate;
        double damping;
    } cases[] = { { 44100.0f, 0.2 },
                  { 22050.0f, 0.04 },
                  { 48000.0f, std::pow(0.2, 44100.0 / 48000.0) },
                  { 96000.0f, std::pow(0.2, 44100.0 / 96000.0) } };
    for (const auto& c : cases)
    {
        ReverbFx fx;
        fx.SetSampleRate(c.rate);
        EXPECT_NEAR(fx.GetCombDamping(), c.damping, 1e-12) << c.rate;
    }
}

TEST(ReverbFx, PreDelayUsesTheRateAtWriteTimeAndIsLimitedToHalfASecond)
{
    const struct
    {
        float rate;
        float x;
        int samples;
    } cases[] = { { 44100.0f, 0.0f, 0 },    { 44100.0f, 0.5f, 11025 }, { 44100.0f, 1.0f, 22050 },
                  { 48000.0f, 0.1f, 2400 }, { 48000.0f, 1.0f, 24000 }, { 22050.0f, 1.0f, 11025 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.x);
        auto fx = MakeReverb(c.rate);
        fx->SetDelay(c.x);
        EXPECT_EQ(fx->GetPreDelay(), c.samples);
        const Stereo in = FxTest::Impulse(size_t(c.samples) + 2000, 0);
        const Stereo out = FxTest::Render(*fx, in, c.rate);
        EXPECT_EQ(FirstSound(out.left), c.samples + fx->GetCombLength(0, 0));
    }

    // A delay written at 96 kHz keeps its samples when the rate drops, and the ring limits it.
    ReverbFx fx;
    fx.SetSampleRate(96000.0f);
    fx.SetDelay(1.0f);
    EXPECT_EQ(fx.GetPreDelay(), 48000);
    fx.SetSampleRate(44100.0f);
    fx.SetRoomSize(0.0f);
    fx.SetTone(0.5f);
    EXPECT_EQ(fx.GetPreDelay(), 48000);
    EXPECT_EQ(fx.GetMaxPreDelay(), 22050);
    const Stereo out = FxTest::Render(fx, FxTest::Impulse(26000, 0), 44100.0f);
    EXPECT_EQ(FirstSound(out.left), 22050 + 1116);
}

TEST(ReverbFx, WidthBlendsTheTwoTails)
{
    Stereo leftOnly = FxTest::Noise(6000, 1.0f, 3);
    std::fill(leftOnly.right.begin(), leftOnly.right.end(), 0.0f);

    auto apart = MakeReverb(48000.0f);
    const Stereo a = FxTest::Render(*apart, leftOnly, 48000.0f);
    EXPECT_GT(FxTest::Peak(a.left), 0.0f);
    EXPECT_EQ(FxTest::Peak(a.right), 0.0f) << "width 1 keeps the channels apart";

    auto mono = MakeReverb(48000.0f);
    mono->SetWidth(0.0f);
    const Stereo m = FxTest::Render(*mono, FxTest::Noise(6000, 1.0f, 4), 48000.0f);
    EXPECT_EQ(m.left, m.right) << "width 0.5 gives identical outputs";

    // x = 0.5: h = 0.75, so a left-only input reaches the right output at a third of the left.
    auto blend = MakeReverb(48000.0f);
    blend->SetWidth(0.5f);
    EXPECT_DOUBLE_EQ(blend->GetWidth(), 0.75);
    const Stereo b = FxTest::Render(*blend, leftOnly, 48000.0f);
    for (size_t i = 0; i < b.Frames(); ++i)
        ASSERT_NEAR(b.right[i], b.left[i] / 3.0f, 1e-6f * (1.0f + std::fabs(b.left[i]))) << i;
}

TEST(ReverbFx, ToneSettingsFollowTheirLaws)
{
    const double e5 = std::exp(5.0) - 1.0;
    const struct
    {
        double tone;
        bool tame;
        double highPass;
        double lowPass;
        double boost;
    } cases[] = {
        { 0.5, false, 10.0, 20000.0, 1.0 },
        { 0.0, false, 10.0, 50.0, 1.0 },
        { 0.25, false, 10.0, 50.0 + 19950.0 * (std::exp(2.5) - 1.0) / e5, 1.0 },
        { 1.0, false, 4365.02, 20000.0, 1.0 }, // a = 0.85
        { 0.0, true, 10.0, 50.0, 1.0 },
        { 0.5, true, 10.0 + 19990.0 * (std::exp(2.5) - 1.0) / e5,
          50.0 + 19950.0 * (std::exp(1.5) - 1.0) / (std::exp(3.0) - 1.0), 2.7 },
        { 1.0, true, 10.0 + 19990.0 * (std::exp(4.25) - 1.0) / e5,
          50.0 + 19950.0 * (std::exp(2.55) - 1.0) / (std::exp(3.0) - 1.0), 1.0 + 1.7 * 4.0 * (0.85 - 0.85 * 0.85) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tone << (c.tame ? " tame" : ""));
        const ReverbFx::ToneSettings s = ReverbFx::ComputeTone(c.tone, c.tame);
        EXPECT_NEAR(s.highPassHz, c.highPass, 0.1);
        EXPECT_NEAR(s.lowPassHz, c.lowPass, 0.01);
        EXPECT_NEAR(s.boost, c.boost, 1e-12);
    }
}

TEST(ReverbFx, ToneZeroLowPassesAt50HzRelativeToTheOpenTone)
{
    // Both units see the same impulse, so their spectra differ only by the low-pass (50 Hz
    // against 20 kHz, both with damping 4/3 and the same 10 Hz high-pass).
    constexpr float kRate = 48000.0f;
    constexpr size_t kFrames = 65536;
    auto open = MakeReverb(kRate);
    auto dark = MakeReverb(kRate);
    dark->SetTone(0.0f);
    const Stereo in = FxTest::Impulse(kFrames, 0);
    std::vector<std::complex<double>> a(kFrames), b(kFrames);
    const Stereo outOpen = FxTest::Render(*open, in, kRate);
    const Stereo outDark = FxTest::Render(*dark, in, kRate);
    for (size_t i = 0; i < kFrames; ++i)
    {
        a[i] = outOpen.left[i];
        b[i] = outDark.left[i];
    }
    FxTest::Fft(a);
    FxTest::Fft(b);

    auto lowPass = [](double f, double fc)
    {
        const double g = std::tan(M_PI * fc / double(kRate));
        const double w = std::tan(M_PI * f / double(kRate)) / g;
        return 1.0 / std::hypot(1.0 - w * w, 4.0 / 3.0 * w);
    };
    for (double f : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0 })
    {
        const size_t bin = size_t(std::lround(f * double(kFrames) / kRate));
        const double binHz = double(bin) * kRate / double(kFrames);
        const double measured = FxTest::ToDb(std::abs(b[bin]) / std::abs(a[bin]));
        const double expected = FxTest::ToDb(lowPass(binHz, 50.0) / lowPass(binHz, 20000.0));
        EXPECT_NEAR(measured, expected, 0.05) << f;
    }
}

TEST(ReverbFx, SizeSetsTheFeedbackWithoutClearingTheTail)
{
    ReverbFx fx;
    fx.SetSampleRate(44100.0f);
    for (auto [x, feedback] : { std::pair { 0.0f, 0.3 },
                                { 1.0f, 0.99 },
                                { 0.5f, 1.0261530305789666 - 0.7261530305789665 * std::exp(-1.5) } })
    {
        fx.SetRoomSize(x);
        EXPECT_NEAR(fx.GetCombFeedback(), feedback, 1e-9) << x;
    }

    auto resized = MakeReverb(44100.0f);
    auto cleared = MakeReverb(44100.0f);
    const Stereo in = FxTest::Impulse(3200, 0);
    EXPECT_EQ(FxTest::Render(*resized, in, 44100.0f).left, FxTest::Render(*cleared, in, 44100.0f).left);
    resized->SetRoomSize(0.8f);
    cleared->Clear();
    EXPECT_GT(FxTest::Peak(FxTest::Render(*resized, Stereo(64), 44100.0f).left), 0.0f);
    EXPECT_EQ(FxTest::Peak(FxTest::Render(*cleared, Stereo(4000), 44100.0f).left), 0.0f);
}

TEST(ReverbFx, LargestSizeDecaysSlowlyButNeverGrows)
{
    constexpr float kRate = 44100.0f;
    auto fx = MakeReverb(kRate, 1.0f);
    EXPECT_NEAR(fx->GetCombFeedback(), 0.99, 1e-12);
    const Stereo out = FxTest::Render(*fx, FxTest::Impulse(size_t(10 * kRate), 0), kRate);
    std::vector<double> energy;
    for (size_t start = 0; start + 22050 <= out.Frames(); start += 22050)
    {
        double e = 0.0;
        for (size_t i = start; i < start + 22050; ++i)
            e += double(out.left[i]) * out.left[i] + double(out.right[i]) * out.right[i];
        energy.push_back(e);
    }
    for (size_t w = 2; w < energy.size(); ++w)
        EXPECT_LT(energy[w], energy[w - 1]) << w;
    EXPECT_GT(energy.back(), 1e-4 * energy[1]) << "still ringing after 10 s";
}

TEST(ReverbFx, GainScalesTheWetSignal)
{
    auto unity = MakeReverb(48000.0f);
    auto loud = MakeReverb(48000.0f);
    loud->SetGain(1.0f);
    EXPECT_NEAR(unity->GetGain(), 1.0, 1e-12);
    EXPECT_NEAR(FxTest::ToDb(loud->GetGain()), 12.0, 1e-9);
    ReverbFx quiet;
    quiet.SetGain(0.0f);
    EXPECT_NEAR(FxTest::ToDb(quiet.GetGain()), -12.0, 1e-9);

    const Stereo in = FxTest::Noise(4000, 1.0f);
    const Stereo a = FxTest::Render(*unity, in, 48000.0f);
    const Stereo b = FxTest::Render(*loud, in, 48000.0f);
    for (size_t i = 0; i < in.Frames(); ++i)
        ASSERT_NEAR(b.left[i], a.left[i] * loud->GetGain(), 1e-5 * (1.0 + std::fabs(b.left[i]))) << i;
}

TEST(ReverbFx, RefusedRatesKeepTheSizingAndBadBlockRatesGiveSilence)
{
    auto fx = MakeReverb(48000.0f);
    for (float bad : { 0.0f, -48000.0f, std::nanf(""), INFINITY, 1.0e7f })
    {
        fx->SetSampleRate(bad);
        EXPECT_EQ(fx->GetSampleRate(), 48000.0f) << bad;
        EXPECT_EQ(fx->GetCombLength(0, 0), 1214) << bad;
    }
    const Stereo in = FxTest::Noise(256, 1.0f);
    for (float bad : { 0.0f, std::nanf("") })
        EXPECT_EQ(FxTest::Peak(FxTest::Render(*fx, in, bad).left), 0.0f);
    EXPECT_GT(FxTest::Peak(FxTest::Render(*fx, FxTest::Noise(4000, 1.0f), 48000.0f).left), 0.0f);
}

TEST(ReverbFx, ExtremeInputsSettingsAndBlockSizesKeepTheOutputFinite)
{
    const Stereo loud = FxTest::Noise(30000, 1e4f, 7);
    for (float rate : { 8000.0f, 44100.0f, 192000.0f, 768000.0f })
        for (float knob : { 0.0f, 1.0f, 1e9f, -1e9f })
            for (int block : { 1, 7, 32, 100 })
            {
                SCOPED_TRACE(testing::Message() << "rate " << rate << " knob " << knob << " block " << block);
                auto fx = std::make_unique<ReverbFx>();
                fx->SetSampleRate(rate);
                fx->SetDelay(knob);
                fx->SetRoomSize(knob);
                fx->SetWidth(knob);
                fx->SetTone(knob);
                fx->SetTame(knob);
                fx->SetGain(knob);
                ASSERT_TRUE(FxTest::AllFinite(FxTest::Render(*fx, loud, rate, block)));
            }
}

TEST_F(ReverbAllocationTest, AFailedSetUpKeepsOldLinesAndDropsThePreDelay)
{
    auto fx = std::make_unique<ReverbFx>(&FailableRealloc);
    fx->SetSampleRate(44100.0f);
    fx->SetRoomSize(0.0f);
    fx->SetTone(0.5f);
    fx->SetGain(0.5f);
    fx->SetWidth(1.0f);
    EXPECT_EQ(fx->GetMaxPreDelay(), 22050);

    gReallocFails = true;
    fx->SetSampleRate(96000.0f);
    EXPECT_EQ(fx->GetMaxPreDelay(), 0) << "the ring is freed";
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < ReverbFx::kCombs; ++i)
        {
            const int length = fx->GetCombLength(ch, i);
            const int tuning = kCombTunings[i] + 23 * ch;
            EXPECT_TRUE(length == ExpectedLength(tuning, 44100) || length == ExpectedLength(tuning, 96000));
        }
    fx->SetDelay(1.0f);
    EXPECT_EQ(fx->GetPreDelay(), 48000);
    const Stereo out = FxTest::Render(*fx, FxTest::Impulse(20000, 0), 96000.0f);
    EXPECT_TRUE(FxTest::AllFinite(out));
    EXPECT_EQ(FirstSound(out.left), fx->GetCombLength(0, 0)) << "no pre-delay without the ring";

    gReallocFails = false;
    fx->SetSampleRate(96000.0f);
    EXPECT_EQ(fx->GetMaxPreDelay(), 48000);
    EXPECT_EQ(fx->GetCombLength(0, 0), ExpectedLength(1116, 96000));
    fx->SetDelay(0.25f);
    const Stereo later = FxTest::Render(*fx, FxTest::Impulse(30000, 0), 96000.0f);
    EXPECT_EQ(FirstSound(later.left), 12000 + fx->GetCombLength(0, 0));
}

TEST_F(ReverbAllocationTest, WithoutAnyMemoryTheUnitStillRunsSafely)
{
    gReallocFails = true;
    auto fx = std::make_unique<ReverbFx>(&FailableRealloc);
    fx->SetSampleRate(48000.0f);
    fx->SetDelay(1.0f);
    fx->SetRoomSize(1.0f);
    EXPECT_EQ(fx->GetCombLength(0, 0), 1);
    EXPECT_EQ(fx->GetMaxPreDelay(), 0);
    EXPECT_TRUE(FxTest::AllFinite(FxTest::Render(*fx, FxTest::Noise(5000, 1.0f), 48000.0f)));
}
