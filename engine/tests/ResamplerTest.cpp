#include "resampler/OutputResampler.h"
#include "resampler/ResamplerKernels.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{
constexpr double kInternalRate = 49094.8;
constexpr double kHostRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

/** A resampler set up as the processor does it: configured, rates set, reset. */
struct Resampler
{
    OutputResampler r;
    explicit Resampler(double hostRate, double inputRate = kInternalRate)
    {
        r.ConfigureResampler(0, 0, 1, 64, 32);
        r.SetResamplerRates(inputRate, hostRate);
        r.ResetResampler(0.0);
    }
};

/**
 * Runs `blocks` blocks of 32 output frames; the input frame n (counted from the first rendered
 * frame) is source(n) on both channels. Returns the left output.
 */
std::vector<float> RunBlocks(OutputResampler& r, int blocks, const std::function<double(long)>& source,
                             int channels = 2)
{
    std::vector<float> out;
    std::vector<float> block(size_t(32 * channels));
    long next = 0;
    for (int b = 0; b < blocks; ++b)
    {
        const OutputResampler::InputRequest request = r.ResamplerInputCount(32, channels);
        for (int i = 0; i < request.frames; ++i, ++next)
            for (int ch = 0; ch < channels; ++ch)
                request.write[i * channels + ch] = float(source(next));
        const int produced = r.ResamplerProcess(block.data(), request.frames, 32, channels);
        EXPECT_EQ(produced, 32) << "block " << b;
        for (int i = 0; i < produced; ++i)
            out.push_back(block[size_t(i * channels)]);
    }
    return out;
}

double Sine(double frequency, double rate, long n, double amplitude = 0.5)
{
    return amplitude * std::sin(2.0 * M_PI * frequency * double(n) / rate);
}
} // namespace

TEST(OutputResampler, ConsumesTheRatioOfFramesPerBlockAtHostRates)
{
    for (double host : kHostRates)
    {
        SCOPED_TRACE(host);
        Resampler s(host);
        OutputResampler& r = s.r;
        const double g = kInternalRate / host;
        const int fill = 64 + int(32.0 * g) + 4; // buffered + requested before every block

        // After a reset the buffer holds the 31-frame zero pre-roll.
        OutputResampler::InputRequest request = r.ResamplerInputCount(32, 2);
        EXPECT_EQ(r.GetBufferedFrames(), 31);
        EXPECT_EQ(request.frames, fill - 31);

        std::vector<float> out(64);
        long consumedTotal = 0;
        const int blocks = 2000;
        for (int b = 0; b < blocks; ++b)
        {
            if (b > 0)
                request = r.ResamplerInputCount(32, 2);
            const int before = r.GetBufferedFrames();
            EXPECT_EQ(before + request.frames, fill);
            for (int i = 0; i < 2 * request.frames; ++i)
                request.write[i] = 0.25f;
            ASSERT_EQ(r.ResamplerProcess(out.data(), request.frames, 32, 2), 32);
            const int consumed = before + request.frames - r.GetBufferedFrames();
            EXPECT_TRUE(consumed == int(32.0 * g) || consumed == int(32.0 * g) + 1) << consumed;
            consumedTotal += consumed;
        }
        // Over many blocks the consumption follows the ratio exactly (up to the read position).
        EXPECT_NEAR(double(consumedTotal) + r.GetReadPosition(), blocks * 32.0 * g, 1e-6 * blocks);
    }
}

TEST(OutputResampler, At48kHzBlocksConsume32Or33AndKeep68Or67)
{
    Resampler s(48000.0);
    EXPECT_NEAR(s.r.GetRatio(), 1.0228083, 1e-7);
    std::vector<float> out(64);
    for (int b = 0; b < 100; ++b)
    {
        const OutputResampler::InputRequest request = s.r.ResamplerInputCount(32, 2);
        EXPECT_EQ(request.frames + s.r.GetBufferedFrames(), 100);
        std::fill(request.write, request.write + 2 * request.frames, 0.0f);
        s.r.ResamplerProcess(out.data(), request.frames, 32, 2);
        const int kept = s.r.GetBufferedFrames();
        EXPECT_TRUE(kept == 67 || kept == 68) << kept;
    }
}

TEST(OutputResampler, ExactModeForWholeRatios)
{
    struct Case
    {
        double input;
        double output;
        bool exact;
        int phases;      // u
        int tablePhases; // d
    };
    const Case cases[] = {
        { kInternalRate, kInternalRate, true, 1, 1 },
        { kInternalRate, 2.0 * kInternalRate, true, 2, 2 },
        { 1000.0, 3000.0, true, 3, 3 },
        { 1000.0, 64000.0, true, 64, 64 }, // the largest exact up-ratio (2·P)
        { 1000.0, 65000.0, false, 0, 32 }, // beyond it the phases are interpolated
        { 1000.0, 500.0, true, 1, 1 },     // whole down-ratios: u = 1
        { 7000.0, 1000.0, true, 1, 1 },
        { 2500.0, 1000.0, false, 0, 32 },
        { 1000.0, 2500.0, false, 0, 32 },
        { kInternalRate, 48000.0, false, 0, 32 },
        { kInternalRate, 192000.0, false, 0, 32 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input << " -> " << c.output);
        Resampler s(c.output, c.input);
        EXPECT_EQ(s.r.IsExact(), c.exact);
        EXPECT_EQ(s.r.GetExactPhases(), c.phases);
        EXPECT_EQ(s.r.GetTablePhases(), c.tablePhases);
        // Every table exists before the first block (set-up builds it).
        EXPECT_NE(s.r.GetTableRow(c.tablePhases), nullptr);
        EXPECT_EQ(s.r.GetTableRow(c.tablePhases + 1), nullptr);
    }
}

TEST(OutputResampler, TableRowsAreMirroredAndEachPhaseSumsToAboutOne)
{
    for (double host : kHostRates)
    {
        Resampler s(host);
        const int d = s.r.GetTablePhases();
        for (int j = 0; j <= d; ++j)
        {
            const float* row = s.r.GetTableRow(j);
            const float* mirror = s.r.GetTableRow(d - j);
            double sum = 0.0;
            for (int i = 0; i < 64; ++i)
            {
                ASSERT_EQ(row[i], mirror[63 - i]) << j << " " << i;
                sum += row[i];
            }
            EXPECT_NEAR(sum, 1.0, 2e-3) << host << " row " << j;
        }
    }
}

TEST(OutputResampler, UnitRatioPassesSamplesThroughUnchangedInTiming)
{
    Resampler s(kInternalRate);
    std::vector<double> input(32 * 40);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.91 * double(i)) * std::cos(0.013 * double(i));
    const std::vector<float> out =
        RunBlocks(s.r, 40, [&](long n) { return size_t(n) < input.size() ? input[size_t(n)] : 0.0; });
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], input[i], 1e-6) << i;
}

TEST(OutputResampler, DoubleRateKeepsEveryInputFrameOnEvenOutputs)
{
    Resampler s(2.0 * kInternalRate);
    ASSERT_TRUE(s.r.IsExact());
    std::vector<double> input(32 * 40);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3 * std::sin(0.05 * double(i)) + 0.2 * std::sin(0.71 * double(i));
    const std::vector<float> out =
        RunBlocks(s.r, 60, [&](long n) { return size_t(n) < input.size() ? input[size_t(n)] : 0.0; });
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        ASSERT_NEAR(out[i], input[i / 2], 1e-6) << i;
    // The odd outputs lie between their neighbours for a slow component.
    Resampler slow(2.0 * kInternalRate);
    const std::vector<float> ramp = RunBlocks(slow.r, 60, [](long n) { return std::sin(0.001 * double(n)); });
    for (size_t i = 201; i + 1 < ramp.size(); i += 2)
        ASSERT_NEAR(ramp[i], 0.5 * (ramp[i - 1] + ramp[i + 1]), 1e-5) << i;
}

TEST(OutputResampler, DcComesOutAtUnitGainAfterThePreRoll)
{
    for (double host : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 98189.6, 24547.4, 300000.0 })
    {
        Resampler s(host);
        const std::vector<float> out = RunBlocks(s.r, 50, [](long) { return 1.0; });
        // The output frames that still see the zero pre-roll ramp up; later ones are flat.
        const size_t settled = size_t(std::ceil(40.0 * host / kInternalRate)) + 2;
        for (size_t i = settled; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 1.0, 2e-3) << host << " frame " << i;
    }
}

TEST(OutputResampler, MissingFramesArePaddedWithSilence)
{
    Resampler s(48000.0);
    std::vector<float> out(64);
    auto block = [&](bool deliver, int& produced)
    {
        const OutputResampler::InputRequest request = s.r.ResamplerInputCount(32, 2);
        if (deliver)
            std::fill(request.write, request.write + 2 * request.frames, 1.0f);
        else
            std::fill(request.write, request.write + 2 * request.frames, 99.0f); // left-over garbage
        produced = s.r.ResamplerProcess(out.data(), deliver ? request.frames : 0, 32, 2);
    };
    int produced = 0;
    for (int b = 0; b < 20; ++b)
        block(true, produced);
    EXPECT_NEAR(out[62], 1.0f, 2e-3f);

    // Nothing delivered: the promised frames count as zeros, never as what the buffer held.
    block(false, produced);
    EXPECT_EQ(produced, 32);
    for (int b = 0; b < 4; ++b)
    {
        block(false, produced);
        for (int i = 0; i < 2 * produced; ++i)
            ASSERT_LE(std::fabs(out[size_t(i)]), 1.2f) << b << " " << i; // the step rings a little
    }
    EXPECT_EQ(produced, 32);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[size_t(i)], 0.0f) << i;

    // Partly delivered: the rest is silence as well.
    const OutputResampler::InputRequest request = s.r.ResamplerInputCount(32, 2);
    std::fill(request.write, request.write + 2 * request.frames, 5.0f);
    std::fill(request.write, request.write + 2, 1.0f);
    EXPECT_EQ(s.r.ResamplerProcess(out.data(), 1, 32, 2), 32);
    for (int i = 0; i < 64; ++i)
        EXPECT_LE(std::fabs(out[size_t(i)]), 1.2f) << i;
}

TEST(OutputResampler, OtherChannelCountsProduceNothingAndMonoMatchesStereo)
{
    Resampler s(48000.0);
    std::vector<float> out(128);
    for (int channels : { 0, 3, -1 })
    {
        EXPECT_EQ(s.r.ResamplerInputCount(32, channels).frames, 0);
        EXPECT_EQ(s.r.ResamplerProcess(out.data(), 10, 32, channels), 0);
    }
    Resampler mono(48000.0);
    Resampler stereo(48000.0);
    auto source = [](long n) { return std::sin(0.2 * double(n)); };
    EXPECT_EQ(RunBlocks(mono.r, 30, source, 1), RunBlocks(stereo.r, 30, source, 2));
}

TEST(OutputResampler, LinearModeWithoutTheFilter)
{
    OutputResampler r;
    r.ConfigureResampler(1, 0, 0, 64, 32);
    r.SetResamplerRates(1000.0, 2000.0);
    r.ResetResampler(0.0);
    const std::vector<float> out = RunBlocks(r, 4, [](long n) { return double(n); });
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], 0.5f * float(i)) << i;
}

// Alias and image rejection, measured on the output spectrum (8192 frames after the start-up,
// Blackman-Harris window), relative to an in-band tone of the same amplitude.
// Thresholds: the 64-tap filter has a transition band about 2.5 kHz wide above its cutoff (just
// below the output's Nyquist frequency), so a tone at least 2.5 kHz beyond the output's Nyquist
// frequency must fold back at least 70 dB down; images of upsampling (above the internal band)
// at least 100 dB down; and the residue of the 32 linearly interpolated phases anywhere else in
// the spectrum at least 70 dB down for tones up to 19 kHz. (At 48 kHz the internal band ends only
// 547 Hz above the output's Nyquist frequency: what folds lands above 23.4 kHz, inside the
// transition band, and is not a rejection case.)
TEST(OutputResampler, RejectsAliasesAndImagesMeasuredByFft)
{
    struct Case
    {
        double host;
        double tone;    // input tone in Hz (at the internal rate)
        double product; // where its alias or image lands at the host rate (0: none)
        double limitDb; // the product's highest level
    };
    const Case cases[] = {
        { 44100.0, 24000.0, 44100.0 - 24000.0, -70.0 }, // downsampling: folds into the pass band
        { 44100.0, 24400.0, 44100.0 - 24400.0, -70.0 },
        { 96000.0, 10000.0, kInternalRate - 10000.0, -100.0 }, // upsampling: images above the input band
        { 192000.0, 15000.0, kInternalRate - 15000.0, -100.0 },
        { 192000.0, 15000.0, kInternalRate + 15000.0, -100.0 },
        { 44100.0, 19000.0, 0.0, 0.0 },
        { 48000.0, 19000.0, 0.0, 0.0 },
        { 48000.0, 7000.0, 0.0, 0.0 },
        { 88200.0, 19000.0, 0.0, 0.0 },
    };
    const int frames = 8192;
    const int blocks = frames / 32 + 8;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.host << " Hz, tone " << c.tone);
        Resampler ref(c.host);
        std::vector<float> refOut = RunBlocks(ref.r, blocks, [&](long n) { return Sine(1000.0, kInternalRate, n); });
        refOut.erase(refOut.begin(), refOut.begin() + 256);
        refOut.resize(frames);
        const double reference = FxTest::PeakNear(FxTest::Spectrum(refOut), 1000.0, c.host);
        ASSERT_NEAR(reference, 0.5, 0.05); // the window's scalloping when the tone falls between bins

        Resampler s(c.host);
        std::vector<float> out = RunBlocks(s.r, blocks, [&](long n) { return Sine(c.tone, kInternalRate, n); });
        out.erase(out.begin(), out.begin() + 256);
        out.resize(frames);
        const std::vector<double> mag = FxTest::Spectrum(out);
        if (c.product > 0.0)
        {
            const double product = FxTest::PeakNear(mag, c.product, c.host);
            EXPECT_LT(FxTest::ToDb(product / reference), c.limitDb) << "alias/image at " << c.product;
        }
        else
        {
            EXPECT_GT(FxTest::ToDb(FxTest::PeakNear(mag, c.tone, c.host) / reference), -1.0) << "pass band";
            const double binWidth = c.host / frames;
            const int toneBin = int(std::lround(c.tone / binWidth));
            double worst = 0.0;
            for (int b = 0; b < int(mag.size()); ++b)
                if (std::abs(b - toneBin) > 6)
                    worst = std::max(worst, mag[size_t(b)]);
            EXPECT_LT(FxTest::ToDb(worst / reference), -70.0) << "interpolation residue";
        }
    }
}

TEST(OutputResampler, WideKernelSumsBitForBitAsThePortableOne)
{
    if (!ResamplerKernels::Avx2Available())
        GTEST_SKIP() << "no AVX2 on this CPU: the wide kernel never runs";
    // Tap counts around the eight- and four-tap steps and their scalar tails, the processor's 64
    // among them; values spread over many octaves and both signs, so that any change in the order
    // of the double sums shows in the last bits.
    std::mt19937 random(20301);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> octave(-20, 20);
    const auto value = [&] { return std::ldexp(mantissa(random), octave(random)); };
    for (const int taps : { 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 16, 31, 63, 64, 65, 68, 200 })
    {
        for (int round = 0; round < 20; ++round)
        {
            std::vector<float> x(static_cast<size_t>(2 * taps));
            std::vector<float> row0(static_cast<size_t>(taps));
            std::vector<float> row1(static_cast<size_t>(taps));
            for (float& v : x)
                v = value();
            for (float& v : row0)
                v = value();
            for (float& v : row1)
                v = value();
            double portable[4];
            double wide[4];
            ResamplerKernels::DotStereoTwoRows(x.data(), row0.data(), row1.data(), taps, portable);
            ResamplerKernels::DotStereoTwoRowsAvx2(x.data(), row0.data(), row1.data(), taps, wide);
            EXPECT_EQ(std::memcmp(portable, wide, sizeof portable), 0)
                << "taps " << taps << " round " << round << ": " << portable[0] << " " << wide[0] << ", " << portable[3]
                << " " << wide[3];
        }
    }
}
