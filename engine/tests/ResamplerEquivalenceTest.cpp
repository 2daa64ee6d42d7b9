// The output resampler against a plain copy of its per-frame algorithm: every output frame summed
// from the plain table rows with the portable kernel, nothing skipped. The resampler writes frames
// whose taps see only zeros without summing them and sums the others with its stereo kernels; with
// exact sums neither may change a bit of the output or of the read position. The fast sums are held
// to a bound instead, and every wide kernel to its portable twin.
#include "resampler/OutputResampler.h"
#include "resampler/ResamplerKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{
constexpr double kInternalRate = 49094.8;

/** The per-frame algorithm without skipping, reading the filter table of a set-up resampler. */
class PlainResampler
{
public:
    explicit PlainResampler(const OutputResampler& layout, int taps)
        : mLayout(layout), mTaps(taps), mBuffer(size_t(1) << 18)
    {
    }

    void Reset()
    {
        mBuffered = 0;
        mPromised = 0;
        mPosition = 0.0;
    }

    OutputResampler::InputRequest Request(int outputFrames, int channels)
    {
        const int preRoll = mTaps / 2 - 1;
        if (mBuffered < preRoll)
        {
            std::fill(mBuffer.begin(), mBuffer.begin() + preRoll * channels, 0.0f);
            mBuffered = preRoll;
        }
        const double wanted = outputFrames * mLayout.GetRatio();
        mPromised = std::max(0, int(mTaps + int64_t(wanted) - mBuffered + 4));
        return { mPromised, mBuffer.data() + mBuffered * channels };
    }

    int Process(float* output, int delivered, int outputFrames, int channels)
    {
        const int promised = mPromised;
        mPromised = 0;
        delivered = std::clamp(delivered, 0, promised);
        int64_t available = int64_t(mBuffered) + delivered;
        if (delivered < promised)
        {
            const int64_t padding = 2 * (int64_t(promised - delivered) + mTaps);
            std::fill(mBuffer.begin() + available * channels, mBuffer.begin() + (available + padding) * channels, 0.0f);
            available += padding;
        }
        int produced = 0;
        while (produced < outputFrames && int64_t(mPosition) < available - mTaps - 1)
        {
            Interpolate(output + produced * channels, channels);
            ++produced;
            mPosition += mLayout.GetRatio();
        }
        const int64_t consumed = std::min<int64_t>(static_cast<int64_t>(mPosition), available);
        mPosition -= double(consumed);
        if (mLayout.IsExact())
            mPosition = std::floor(mPosition * mLayout.GetExactPhases() + 0.5) / mLayout.GetExactPhases();
        std::copy(mBuffer.begin() + consumed * channels, mBuffer.begin() + available * channels, mBuffer.begin());
        mBuffered = int(available - consumed);
        return produced;
    }

    double Position() const { return mPosition; }
    int Buffered() const { return mBuffered; }

private:
    static double Dot(const float* x, int stride, const float* row, int taps)
    {
        double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
        int k = 0;
        for (; k + 4 <= taps; k += 4)
        {
            a0 += double(x[k * stride] * row[k]);
            a1 += double(x[(k + 1) * stride] * row[k + 1]);
            a2 += double(x[(k + 2) * stride] * row[k + 2]);
            a3 += double(x[(k + 3) * stride] * row[k + 3]);
        }
        for (; k < taps; ++k)
            a0 += double(x[k * stride] * row[k]);
        return (a0 + a1) + (a2 + a3);
    }

    void Interpolate(float* output, int channels) const
    {
        const int i0 = static_cast<int>(mPosition);
        const double frac = mPosition - i0;
        const float* x = mBuffer.data() + i0 * channels;
        if (mLayout.IsExact())
        {
            const int u = mLayout.GetExactPhases();
            const float* row = mLayout.GetTableRow(u - static_cast<int>(frac * u + 0.5));
            for (int ch = 0; ch < channels; ++ch)
                output[ch] = static_cast<float>(Dot(x + ch, channels, row, mTaps));
            return;
        }
        const int d = mLayout.GetTablePhases();
        const double c = frac * d;
        const int h = std::min(static_cast<int>(c), d - 1);
        const float* row0 = mLayout.GetTableRow(d - h);
        const float* row1 = mLayout.GetTableRow(d - h - 1);
        if (channels == 2)
        {
            double y[4];
            ResamplerKernels::DotStereoTwoRows(x, row0, row1, mTaps, y);
            output[0] = static_cast<float>(y[0] + (y[1] - y[0]) * (c - h));
            output[1] = static_cast<float>(y[2] + (y[3] - y[2]) * (c - h));
            return;
        }
        const double y0 = Dot(x, 1, row0, mTaps);
        const double y1 = Dot(x, 1, row1, mTaps);
        output[0] = static_cast<float>(y0 + (y1 - y0) * (c - h));
    }

    const OutputResampler& mLayout;
    const int mTaps;
    std::vector<float> mBuffer;
    int mBuffered = 0;
    int mPromised = 0;
    double mPosition = 0.0;
};

/** What the voices deliver: the value of channel `ch` of input frame n (counted over the whole run). */
using Source = std::function<float(long n, int ch)>;

struct Scenario
{
    const char* what;
    Source source;
    int blocks = 160;
    int resetAt = -1;      ///< block before which both are reset (none: -1)
    int shortFrom = -1;    ///< blocks from here to shortUntil deliver only a third of the frames
    int shortUntil = -1;
    int monoFrom = -1;     ///< blocks from here run in mono (the buffered frames read anew)
    int frames = 32;       ///< output frames asked for per block
};

struct FilterSetup
{
    double hostRate;
    int taps = 64;
    int phases = 32;
};

/** Runs a scenario through the resampler and its plain copy; false (and a failure) at the first difference. */
bool RunsAlike(const FilterSetup& setup, const Scenario& scenario, int runChannels)
{
    OutputResampler r;
    r.ConfigureResampler(0, 0, 1, setup.taps, setup.phases);
    r.SetResamplerRates(kInternalRate, setup.hostRate);
    r.ResetResampler(0.0);
    PlainResampler plain(r, setup.taps);
    const int frames = scenario.frames;
    std::vector<float> out(size_t(2 * frames)), expected(size_t(2 * frames));
    long next = 0;
    for (int b = 0; b < scenario.blocks; ++b)
    {
        const int channels = scenario.monoFrom >= 0 && b >= scenario.monoFrom ? 1 : runChannels;
        if (b == scenario.resetAt)
        {
            r.ResetResampler(0.0);
            plain.Reset();
        }
        const OutputResampler::InputRequest request = r.ResamplerInputCount(frames, channels);
        const OutputResampler::InputRequest plainRequest = plain.Request(frames, channels);
        if (request.frames != plainRequest.frames)
        {
            ADD_FAILURE() << "block " << b << " asks for " << request.frames << " frames, not " << plainRequest.frames;
            return false;
        }
        const bool isShort = b >= scenario.shortFrom && b < scenario.shortUntil;
        const int delivered = isShort ? request.frames / 3 : request.frames;
        for (int i = 0; i < request.frames; ++i)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                // Frames beyond the delivered ones hold left-overs that must count as silence.
                const float value = i < delivered ? scenario.source(next + i, ch) : 0.5f;
                request.write[i * channels + ch] = plainRequest.write[i * channels + ch] = value;
            }
        }
        next += delivered;
        const int produced = r.ResamplerProcess(out.data(), delivered, frames, channels);
        const int plainProduced = plain.Process(expected.data(), delivered, frames, channels);
        if (produced != plainProduced || r.GetBufferedFrames() != plain.Buffered() ||
            r.GetReadPosition() != plain.Position())
        {
            ADD_FAILURE() << "block " << b << ": produced " << produced << "/" << plainProduced << ", buffered "
                          << r.GetBufferedFrames() << "/" << plain.Buffered() << ", position "
                          << r.GetReadPosition() << "/" << plain.Position();
            return false;
        }
        for (int i = 0; i < produced * channels; ++i)
        {
            if (std::memcmp(&out[size_t(i)], &expected[size_t(i)], sizeof(float)) != 0)
            {
                ADD_FAILURE() << "block " << b << " frame " << i / channels << " channel " << i % channels << ": "
                              << out[size_t(i)] << " instead of " << expected[size_t(i)];
                return false;
            }
        }
    }
    return true;
}

float Tone(long n, int ch)
{
    return 0.6f * std::sin(0.043f * float(n) + 0.5f * float(ch)) + 0.1f * std::sin(1.9f * float(n));
}

float Noise(long n, int ch)
{
    // A reproducible white noise of frame and channel.
    uint32_t x = uint32_t(n) * 2654435761u ^ uint32_t(ch + 1) * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return float(int32_t(x)) * (1.0f / 2147483648.0f);
}

std::vector<Scenario> SilenceScenarios()
{
    return {
        { "silence, then a tone from the middle of a block",
          [](long n, int ch) { return n < 1013 ? 0.0f : Tone(n, ch); } },
        { "a tone ending in the middle of a block, silence, the tone again",
          [](long n, int ch) { return n < 1537 || n >= 3001 ? Tone(n, ch) : 0.0f; } },
        { "one non-zero sample in silence (left only)",
          [](long n, int ch) { return n == 1203 && ch == 0 ? 0.75f : 0.0f; } },
        { "two samples closer together than the filter is long",
          [](long n, int) { return n == 900 || n == 930 ? -0.5f : 0.0f; } },
        { "negative zeros with a tiny and two subnormal samples",
          [](long n, int)
          {
              return n == 2000 ? 1e-30f
                   : n == 2500 ? 1e-42f
                   : n == 2700 ? std::numeric_limits<float>::denorm_min()
                               : -0.0f;
          } },
        { "white noise with silent gaps, one shorter than the filter",
          [](long n, int ch)
          {
              const bool gap = (n >= 500 && n < 700) || (n >= 1100 && n < 1110) || (n >= 2000 && n < 2600);
              return gap ? 0.0f : Noise(n, ch);
          } },
        { "only the right channel sounds",
          [](long n, int ch) { return ch == 1 && n > 1500 ? Tone(n, ch) : 0.0f; } },
        { "a reset during silence",
          [](long n, int ch) { return n < 700 || n > 2400 ? Tone(n, ch) : 0.0f; }, 160, 50 },
        { "a reset while sounding, then silence",
          [](long n, int ch) { return n < 2000 ? Noise(n, ch) : 0.0f; }, 160, 40 },
        { "short deliveries around the start of the sound",
          [](long n, int ch) { return n < 1200 ? 0.0f : Tone(n, ch); }, 160, -1, 30, 45 },
        { "short deliveries while sounding", [](long n, int ch) { return Noise(n, ch); }, 100, -1, 20, 24 },
        { "the right channel sounding into silence, then mono",
          [](long n, int ch) { return ch == 1 && n < 1300 ? Tone(n, ch) : 0.0f; }, 100, -1, -1, -1, 40 },
        { "blocks of 100 frames with silence in between",
          [](long n, int ch) { return n % 3000 < 1400 ? Noise(n, ch) : 0.0f; }, 80, -1, -1, -1, -1, 100 },
        { "blocks of 7 frames: silence, one sample, silence again",
          [](long n, int) { return n == 600 ? 0.25f : 0.0f; }, 300, -1, -1, -1, -1, 7 },
        { "nothing but silence in blocks of 100 frames (the input runs short every block)",
          [](long, int) { return 0.0f; }, 60, -1, 10, 20, -1, 100 },
    };
}

} // namespace

TEST(OutputResamplerEquivalence, SkippingSilenceKeepsEveryBitAndPosition)
{
    // The engine's rate at common host rates (downsampling, upsampling, an exact grid).
    const FilterSetup setups[] = { { 48000.0 }, { 44100.0 }, { 96000.0 }, { 2.0 * kInternalRate }, { 24547.4 } };
    for (const FilterSetup& setup : setups)
    {
        for (const Scenario& scenario : SilenceScenarios())
        {
            for (const int channels : { 2, 1 })
            {
                SCOPED_TRACE(testing::Message()
                             << setup.hostRate << " Hz, " << channels << " channel(s): " << scenario.what);
                ASSERT_TRUE(RunsAlike(setup, scenario, channels));
            }
        }
    }
}

TEST(OutputResamplerEquivalence, OtherFilterSizesKeepEveryBit)
{
    // 66 taps end in a pair the kernels sum one tap at a time; 2048 taps and phases make a long
    // filter on a large table.
    const FilterSetup odd { 48000.0, 66, 32 };
    ASSERT_TRUE(RunsAlike(odd, SilenceScenarios()[5], 2));
    const FilterSetup big { 48000.0, 2048, 2048 };
    const Scenario scenario { "noise after silence",
                              [](long n, int ch) { return n < 1500 ? 0.0f : Noise(n, ch); }, 90 };
    ASSERT_TRUE(RunsAlike(big, scenario, 2));
}

TEST(OutputResamplerEquivalence, SilenceLeavesNothingToSum)
{
    OutputResampler r;
    r.SetResamplerRates(kInternalRate, 48000.0);
    r.ResetResampler(0.0);
    std::vector<float> out(64);
    auto block = [&](float value, int at)
    {
        const OutputResampler::InputRequest request = r.ResamplerInputCount(32, 2);
        std::fill(request.write, request.write + 2 * request.frames, 0.0f);
        if (at >= 0)
            request.write[2 * at + 1] = value;
        return r.ResamplerProcess(out.data(), request.frames, 32, 2);
    };
    EXPECT_EQ(block(0.0f, -1), 32);
    EXPECT_LT(r.GetSoundingLast(), r.GetSoundingFirst()) << "zeros leave nothing that sounds";
    const int before = r.GetBufferedFrames();
    block(0.5f, 10);
    // The sample went in at buffered frame `before` + 10 and 32 or 33 frames were consumed.
    EXPECT_EQ(r.GetSoundingFirst(), r.GetSoundingLast());
    EXPECT_GE(r.GetSoundingFirst(), before + 10 - 33);
    EXPECT_LE(r.GetSoundingFirst(), before + 10 - 32);
    for (int b = 0; b < 4; ++b)
        block(0.0f, -1);
    EXPECT_LT(r.GetSoundingLast(), r.GetSoundingFirst()) << "the sample has left the buffer";
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

TEST(OutputResamplerEquivalence, FastSumsStayWithinAFewUlpsOfTheExactOnes)
{
    // Full-scale white noise and a loud tone: the fast sums round differently, never by more than
    // a small multiple of the float resolution at full scale.
    for (const double host : { 48000.0, 44100.0, 96000.0 })
    {
        for (const Source& source : { Source(Noise), Source(Tone) })
        {
            OutputResampler exact;
            OutputResampler fast;
            for (OutputResampler* r : { &exact, &fast })
            {
                r->SetResamplerRates(kInternalRate, host);
                r->ResetResampler(0.0);
            }
            fast.SetPrecision(OutputResampler::Precision::Fast);
            std::vector<float> a(64), b(64);
            long next = 0;
            double worst = 0.0;
            for (int block = 0; block < 1500; ++block)
            {
                const OutputResampler::InputRequest ra = exact.ResamplerInputCount(32, 2);
                const OutputResampler::InputRequest rb = fast.ResamplerInputCount(32, 2);
                ASSERT_EQ(ra.frames, rb.frames);
                for (int i = 0; i < ra.frames; ++i, ++next)
                    for (int ch = 0; ch < 2; ++ch)
                        ra.write[2 * i + ch] = rb.write[2 * i + ch] = source(next, ch);
                ASSERT_EQ(exact.ResamplerProcess(a.data(), ra.frames, 32, 2), 32);
                ASSERT_EQ(fast.ResamplerProcess(b.data(), rb.frames, 32, 2), 32);
                for (int i = 0; i < 64; ++i)
                    worst = std::max(worst, std::fabs(double(a[size_t(i)]) - double(b[size_t(i)])));
            }
            EXPECT_LT(worst, 1e-6) << host;
            EXPECT_GT(worst, 0.0) << "the fast sums were not used";
        }
    }
}

TEST(OutputResamplerEquivalence, PlanarKernelsMatchTheReferenceSumsAndTheirTwins)
{
    // Tap counts with and without a tail after the groups of four, eight and sixteen; values spread
    // over many octaves and both signs, so that any change in the order of the sums shows in the
    // last bits (the exact sums are compared before their rounding to float).
    std::mt19937 random(4711);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> octave(-20, 20);
    std::uniform_real_distribution<float> phase(0.0f, 1.0f);
    const auto value = [&] { return std::ldexp(mantissa(random), octave(random)); };
    const bool wide = ResamplerKernels::Avx2Available();
    for (const int taps : { 2, 4, 6, 8, 10, 12, 14, 16, 20, 24, 28, 62, 64, 66, 200 })
    {
        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE(testing::Message() << "taps " << taps << " round " << round);
            const size_t count = size_t(taps);
            std::vector<float> x(2 * count), left(count), right(count), row0(count), row1(count);
            for (size_t k = 0; k < count; ++k)
            {
                left[k] = x[2 * k] = value();
                right[k] = x[2 * k + 1] = value();
                row0[k] = value();
                row1[k] = value();
            }
            double reference[4];
            double sums[4];
            ResamplerKernels::DotStereoTwoRows(x.data(), row0.data(), row1.data(), taps, reference);
            ResamplerKernels::DotPlanarTwoRows(left.data(), right.data(), row0.data(), row1.data(), taps, sums);
            EXPECT_EQ(std::memcmp(sums, reference, sizeof sums), 0) << sums[0] << " " << reference[0];

            // The fast sums: the same bits in both twins.
            const float t = phase(random);
            std::vector<float> delta(count);
            for (size_t k = 0; k < count; ++k)
                delta[k] = row1[k] - row0[k];
            float fast[2];
            ResamplerKernels::FastPlanarFrame(left.data(), right.data(), row0.data(), delta.data(), taps, t, fast);
            if (wide)
            {
                double wideSums[4];
                float wideFast[2];
                ResamplerKernels::DotPlanarTwoRowsAvx2(left.data(), right.data(), row0.data(), row1.data(), taps,
                                                       wideSums);
                ResamplerKernels::FastPlanarFrameAvx2(left.data(), right.data(), row0.data(), delta.data(), taps, t,
                                                      wideFast);
                EXPECT_EQ(std::memcmp(wideSums, sums, sizeof sums), 0) << wideSums[0] << " " << sums[0];
                EXPECT_EQ(std::memcmp(wideFast, fast, sizeof fast), 0) << wideFast[0] << " " << fast[0];
            }
        }
    }
}

TEST(OutputResamplerEquivalence, FrameLoopsMatchTheReferenceAndTheirTwins)
{
    // A block's frames as the resampler hands them to the kernels: random input, table, rows and
    // phases, some frames left out. Both loops against the plain sums, and the wide ones against
    // the portable ones (which serve CPUs without AVX2).
    constexpr int kTaps = 64;
    constexpr int kRows = 33;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> left(512), right(512), interleaved(1024), table(size_t(kRows * kTaps));
    for (size_t i = 0; i < left.size(); ++i)
    {
        interleaved[2 * i] = left[i] = value(random);
        interleaved[2 * i + 1] = right[i] = value(random);
    }
    for (float& v : table)
        v = value(random) * 0.1f;
    std::vector<float> deltas(table.size(), 0.0f);
    for (size_t n = kTaps; n < table.size(); ++n)
        deltas[n] = table[n - kTaps] - table[n];
    std::vector<ResamplerKernels::FrameJob> jobs;
    for (int frame = 0; frame < 32; ++frame)
    {
        if (frame % 5 == 3)
            continue; // written elsewhere (silence): the loops must leave it alone
        const int row = 1 + int(random() % (kRows - 1));
        jobs.push_back({ int64_t(random() % 400), int64_t(row) * kTaps, double(random() % 1000) / 1000.0, frame });
    }
    const int count = int(jobs.size());
    const std::vector<float> untouched(64, 7.0f);
    std::vector<float> exact(untouched), fast(untouched);
    ResamplerKernels::ExactPlanarJobs(left.data(), right.data(), table.data(), kTaps, jobs.data(), count, exact.data());
    ResamplerKernels::FastPlanarJobs(left.data(), right.data(), table.data(), deltas.data(), kTaps, jobs.data(), count,
                                     fast.data());

    std::vector<float> reference(untouched), fastReference(untouched);
    for (const ResamplerKernels::FrameJob& job : jobs)
    {
        const float* row0 = table.data() + job.row;
        double y[4];
        ResamplerKernels::DotStereoTwoRows(interleaved.data() + 2 * job.input, row0, row0 - kTaps, kTaps, y);
        reference[size_t(2 * job.frame)] = static_cast<float>(y[0] + (y[1] - y[0]) * job.t);
        reference[size_t(2 * job.frame + 1)] = static_cast<float>(y[2] + (y[3] - y[2]) * job.t);
        ResamplerKernels::FastPlanarFrame(left.data() + job.input, right.data() + job.input, row0,
                                          deltas.data() + job.row, kTaps, static_cast<float>(job.t),
                                          fastReference.data() + 2 * job.frame);
    }
    EXPECT_EQ(std::memcmp(exact.data(), reference.data(), exact.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(fast.data(), fastReference.data(), fast.size() * sizeof(float)), 0);

    if (!ResamplerKernels::Avx2Available())
        GTEST_SKIP() << "no AVX2 on this CPU: the wide loops never run";
    std::vector<float> wideExact(untouched), wideFast(untouched);
    ResamplerKernels::ExactPlanarJobsAvx2(left.data(), right.data(), table.data(), kTaps, jobs.data(), count,
                                          wideExact.data());
    ResamplerKernels::FastPlanarJobsAvx2(left.data(), right.data(), table.data(), deltas.data(), kTaps, jobs.data(),
                                         count, wideFast.data());
    EXPECT_EQ(std::memcmp(wideExact.data(), exact.data(), exact.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(wideFast.data(), fast.data(), fast.size() * sizeof(float)), 0);
}
