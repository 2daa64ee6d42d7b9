// The output stage against a plain sample-by-sample copy of it: the block path keeps its state in
// locals, runs both channels in one vector, computes the generator's remainder without a division
// and steps the volume only while it moves; none of that may change a bit of the output.
#include "processor/OutputStage.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

/** The stage one sample at a time with its state in members: the reference the block path must equal. */
class PlainOutputStage
{
public:
    void SetSampleRate(double rate)
    {
        constexpr double kTwoPi = 6.283185307179586;
        mDcOut[0] = mDcOut[1] = mDcIn[0] = mDcIn[1] = mLow1[0] = mLow1[1] = mLow2[0] = mLow2[1] = 0.0;
        mNoiseLow1 = mNoiseLow2 = 0.0;
        mB1.w1 = mB1.w2 = mB2.w1 = mB2.w2 = 0.0;
        mNoiseGain = std::sqrt(rate / 44100.0);
        mNoiseCoeff = 1.0 - std::exp(-kTwoPi * 1500.0 / rate);
        mDcCoeff = std::exp(-kTwoPi * 30.0 / rate);
        mLowpassCoeff = 1.0 - std::exp(-kTwoPi * 13000.0 / rate);
        mHumStep = 100.0 / rate;
        {
            const double w = kTwoPi * std::min(16500.0, 0.49 * rate) / rate;
            const double sn = std::sin(w);
            const double cs = std::cos(w);
            const double e = 1.0 / (1.0 + 0.22360679774997896 * sn);
            mB1.a1 = -2.0 * cs * e;
            mB1.a2 = e * (1.0 - 0.22360679774997896 * sn);
            mB1.b0 = e * (1.0 + 0.5590169943749475 * sn);
            mB1.b1 = mB1.a1;
            mB1.b2 = e * (1.0 - 0.5590169943749475 * sn);
        }
        {
            const double w = kTwoPi * std::min(20000.0, 0.49 * rate) / rate;
            const double sn = std::sin(w);
            const double cs = std::cos(w);
            const double j = 1.0 / (1.5 + 0.5 * cs + sn);
            mB2.a1 = j * (-1.0 - 3.0 * cs);
            mB2.a2 = j * (1.5 + 0.5 * cs - sn);
            mB2.b0 = 0.5 * j * (1.5 - 0.5 * cs + sn);
            mB2.b1 = j * (0.5 - 1.5 * cs);
            mB2.b2 = 0.5 * j * (1.5 - 0.5 * cs - sn);
        }
        mVolume.Snap();
        mVolume.SetCoefficient(OutputStage::kVolumeSmoothing, rate);
    }

    void ClearSignalFilters()
    {
        mDcOut[0] = mDcOut[1] = mDcIn[0] = mDcIn[1] = mLow1[0] = mLow1[1] = mLow2[0] = mLow2[1] = 0.0;
    }

    void Reset()
    {
        mVolume.SnapTo(1.0);
        mNoiseState = OutputStage::kNoiseSeed;
    }

    void SetVolumeTarget(double x) { mVolume.SetTarget(x); }

    /** Whether a frame of +0 leaves every signal filter state as it is (the filters at rest). */
    bool FiltersAtRest() const
    {
        PlainOutputStage copy(*this);
        const float zeros[2] = { 0.0f, 0.0f };
        float out[2];
        copy.Process(zeros, out, out + 1, 1, false);
        const double before[8] = { mDcOut[0], mDcOut[1], mDcIn[0], mDcIn[1], mLow1[0], mLow1[1], mLow2[0], mLow2[1] };
        const double after[8] = { copy.mDcOut[0], copy.mDcOut[1], copy.mDcIn[0], copy.mDcIn[1],
                                  copy.mLow1[0],  copy.mLow1[1],  copy.mLow2[0], copy.mLow2[1] };
        return std::memcmp(before, after, sizeof(before)) == 0;
    }

    void Process(const float* in, float* left, float* right, int32_t frames, bool noise)
    {
        float* out[2] = { left, right };
        for (int32_t i = 0; i < frames; ++i)
        {
            const double n = noise ? NextNoise() : 0.0;
            const double volume = mVolume.Step();
            for (int c = 0; c < 2; ++c)
            {
                const double x = in[2 * i + c];
                mDcOut[c] = mDcOut[c] * mDcCoeff + (x - mDcIn[c]) * (1.0 + mDcCoeff) * 0.5;
                mDcIn[c] = x;
                mLow1[c] += (mDcOut[c] - mLow1[c]) * mLowpassCoeff;
                mLow2[c] += (mLow1[c] - mLow2[c]) * mLowpassCoeff;
                out[c][i] = static_cast<float>((n - mLow2[c]) * volume);
            }
        }
    }

private:
    struct Biquad
    {
        double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0, w1 = 0.0, w2 = 0.0;
        double Run(double in)
        {
            const double w = in - a1 * w1 - a2 * w2;
            const double out = b0 * w + b1 * w1 + b2 * w2;
            w2 = w1;
            w1 = w;
            return out;
        }
    };

    double NextNoise()
    {
        mNoiseState = (mNoiseState * 48271) % 2147483647;
        const double r = (double(mNoiseState - 1) * 9.313225759165211e-10 - 1.0) * mNoiseGain;
        mNoiseLow1 += (r - mNoiseLow1) * mNoiseCoeff;
        mNoiseLow2 += (mNoiseLow1 - mNoiseLow2) * mNoiseCoeff;
        const double filtered = mB2.Run(mB1.Run(r + 0.5 * mNoiseLow2));
        const double p = mHumPhase;
        mHumPhase += mHumStep;
        if (mHumPhase >= 1.0)
            mHumPhase -= 1.0;
        return filtered * 3.625e-5 + 0.00019482277180788384 * p * (1.0 - p) * (1.0 - 2.0 * p);
    }

    double mNoiseGain = 1.0, mNoiseCoeff = 0.0, mDcCoeff = 0.0, mLowpassCoeff = 0.0;
    int64_t mNoiseState = OutputStage::kNoiseSeed;
    double mNoiseLow1 = 0.0, mNoiseLow2 = 0.0;
    Biquad mB1, mB2;
    double mHumPhase = 0.0, mHumStep = 0.0;
    double mDcOut[2] = {}, mDcIn[2] = {}, mLow1[2] = {}, mLow2[2] = {};
    ParamSmoother mVolume;
};

/** The stage and its plain copy, driven alike; Run compares every output bit. */
struct StagePair
{
    OutputStage stage;
    PlainOutputStage plain;

    explicit StagePair(double rate)
    {
        stage.SetSampleRate(rate);
        plain.SetSampleRate(rate);
        stage.Reset();
        plain.Reset();
    }

    void SetVolumeTarget(double x)
    {
        stage.SetVolumeTarget(x);
        plain.SetVolumeTarget(x);
    }

    /** Runs `in` (interleaved) in blocks of `block` frames; false at the first differing sample. */
    bool Run(const std::vector<float>& in, int block, bool noise, const char* what)
    {
        const int frames = int(in.size() / 2);
        const size_t count = size_t(frames);
        std::vector<float> l(count), r(count), pl(count), pr(count);
        for (int at = 0; at < frames; at += block)
        {
            const int n = std::min(block, frames - at);
            stage.Process(in.data() + 2 * at, l.data() + at, r.data() + at, n, noise);
            plain.Process(in.data() + 2 * at, pl.data() + at, pr.data() + at, n, noise);
        }
        for (int i = 0; i < frames; ++i)
        {
            if (std::memcmp(&l[size_t(i)], &pl[size_t(i)], sizeof(float)) != 0 ||
                std::memcmp(&r[size_t(i)], &pr[size_t(i)], sizeof(float)) != 0)
            {
                ADD_FAILURE() << what << ": frame " << i << " gives " << l[size_t(i)] << ", " << r[size_t(i)]
                              << " instead of " << pl[size_t(i)] << ", " << pr[size_t(i)];
                return false;
            }
        }
        return true;
    }
};

std::vector<float> Signal(int frames, unsigned seed, float level)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-level, level);
    std::vector<float> in(size_t(2 * frames));
    for (int i = 0; i < frames; ++i)
    {
        in[size_t(2 * i)] = 0.5f * std::sin(0.031f * float(i)) + value(random);
        in[size_t(2 * i + 1)] = value(random);
    }
    return in;
}

} // namespace

TEST(OutputStage, GeneratorRemainderWithoutDivisionEqualsTheModulo)
{
    const int64_t p = 2147483647;
    // The ends of the state range, states whose product lands just around multiples of 2^31 and
    // of p, and a long stretch of the generator's own sequence.
    std::vector<int64_t> states = { 1, 2, p - 1, p - 2, p / 2, p / 2 + 1, 44488, 44489, 0x7fff0000, 0x20160926 };
    for (int64_t m = 1; m < 48271; m += 997)
    {
        for (int64_t delta = -2; delta <= 2; ++delta)
        {
            states.push_back((m << 31) / 48271 + delta);
            states.push_back(m * p / 48271 + delta);
        }
    }
    int64_t state = OutputStage::kNoiseSeed;
    for (int i = 0; i < 3000000; ++i)
    {
        const int64_t next = (state * 48271) % p;
        ASSERT_EQ(OutputStage::NextNoiseState(state), next) << "step " << i << " from " << state;
        state = next;
    }
    for (const int64_t s : states)
    {
        if (s >= 1 && s <= p - 1)
        {
            EXPECT_EQ(OutputStage::NextNoiseState(s), (s * 48271) % p) << s;
            // Four draws at once, as the block path draws them.
            int64_t four = s;
            for (int k = 0; k < 4; ++k)
                four = (four * 48271) % p;
            EXPECT_EQ(OutputStage::NoiseStateTimes(s, OutputStage::kNoiseMultiplier4), four) << s;
        }
    }
}

TEST(OutputStage, BlocksEqualThePlainStageBitForBit)
{
    struct Case
    {
        const char* what;
        double rate;
        bool noise;
        int block;
    };
    const Case cases[] = {
        { "noise, 48 kHz, engine blocks", 48000.0, true, 32 },
        { "noise, 44.1 kHz, odd blocks", 44100.0, true, 7 },
        { "noise, 192 kHz, single frames", 192000.0, true, 1 },
        { "noise, 96 kHz, blocks longer than a chunk", 96000.0, true, 100 },
        { "DAC mode, 48 kHz", 48000.0, false, 32 },
        { "DAC mode, 96 kHz, long blocks", 96000.0, false, 256 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StagePair pair(c.rate);
        const std::vector<float> loud = Signal(4000, 7, 0.3f);
        const std::vector<float> silence(2 * 4000, 0.0f);
        ASSERT_TRUE(pair.Run(loud, c.block, c.noise, "volume at rest, sounding"));
        ASSERT_TRUE(pair.Run(silence, c.block, c.noise, "volume at rest, the filters ringing out"));
        // The volume moves: a ramp starting mid-block, a new target while it ramps, landing mid-run.
        pair.SetVolumeTarget(0.25);
        ASSERT_TRUE(pair.Run(Signal(101, 8, 0.3f), c.block, c.noise, "volume ramping down"));
        pair.SetVolumeTarget(1.7);
        ASSERT_TRUE(pair.Run(loud, c.block, c.noise, "volume ramping up and landing"));
        pair.SetVolumeTarget(1.7);
        ASSERT_TRUE(pair.Run(loud, c.block, c.noise, "volume at rest again"));
        // Set-up calls between blocks: panic, reset, a new rate.
        pair.stage.ClearSignalFilters();
        pair.plain.ClearSignalFilters();
        ASSERT_TRUE(pair.Run(loud, c.block, c.noise, "after clearing the filters"));
        pair.stage.Reset();
        pair.plain.Reset();
        pair.stage.SetSampleRate(c.rate * 0.5);
        pair.plain.SetSampleRate(c.rate * 0.5);
        ASSERT_TRUE(pair.Run(loud, c.block, c.noise, "after a reset and a new rate"));
    }
}

TEST(OutputStage, NoiseOnAndOffAcrossBlocksAndLongRunsStayBitForBit)
{
    StagePair pair(48000.0);
    const std::vector<float> quiet(2 * 32, 0.0f);
    const std::vector<float> loud = Signal(32, 3, 0.5f);
    // DAC mode switched every few blocks: while off the generator and the hum must not advance.
    for (int b = 0; b < 200; ++b)
    {
        const bool noise = (b / 3) % 2 == 0;
        ASSERT_TRUE(pair.Run(b % 5 == 0 ? loud : quiet, 32, noise, "DAC mode switching"));
    }
    // About 22 s at 48 kHz at rest: the generator runs through a million states, the hum through
    // thousands of wraps of its phase.
    // The filters decay into denormals and come to rest there, so the stage's at-rest path runs too.
    const std::vector<float> longSilence(2 * 48000, 0.0f);
    for (int second = 0; second < 22; ++second)
        ASSERT_TRUE(pair.Run(longSilence, 32, true, "a long run at rest")) << "second " << second;
    EXPECT_TRUE(pair.plain.FiltersAtRest());
}

TEST(OutputStage, FiltersAtRestPassTheNoiseBitForBit)
{
    // A fresh stage fed with silence: its filters are at rest from the start.
    StagePair pair(48000.0);
    const std::vector<float> silence(2 * 32, 0.0f);
    for (int b = 0; b < 40; ++b)
    {
        if (b == 10)
            pair.SetVolumeTarget(0.3); // ramping while at rest
        ASSERT_TRUE(pair.Run(silence, 32, b % 7 != 3, "at rest from the start")) << "block " << b;
    }
    ASSERT_TRUE(pair.plain.FiltersAtRest());
    // One sample in the middle of a block wakes the filters.
    std::vector<float> click(silence);
    click[2 * 17 + 1] = 0.25f;
    ASSERT_TRUE(pair.Run(click, 32, true, "a single sample"));
    ASSERT_FALSE(pair.plain.FiltersAtRest());
    ASSERT_TRUE(pair.Run(silence, 32, true, "ringing out"));
}

TEST(OutputStage, FiltersDecayingToRestWithDenormalsFlushedStayBitForBit)
{
#if defined(__x86_64__) || defined(__i386__)
    // The plug-in runs its blocks with denormals flushed to zero: after a sound the filters decay
    // to +0 or stop at the smallest values whose decay flushes to zero, and the stage goes over to
    // its at-rest path. A low rate makes that quick.
    struct FlushDenormals
    {
        const unsigned saved = _mm_getcsr();
        FlushDenormals() { _mm_setcsr(saved | 0x8040); } // flush to zero, denormals are zero
        ~FlushDenormals() { _mm_setcsr(saved); }
    } flush;
    StagePair pair(4000.0);
    bool reachedRest = false;
    const std::vector<float> silence(2 * 32, 0.0f);
    ASSERT_TRUE(pair.Run(Signal(300, 11, 0.4f), 32, true, "a sound"));
    for (int b = 0; b < 1500 && !::testing::Test::HasFatalFailure(); ++b)
    {
        ASSERT_TRUE(pair.Run(silence, b % 3 == 0 ? 32 : 13, true, "decaying to rest")) << "block " << b;
        reachedRest = reachedRest || pair.plain.FiltersAtRest();
    }
    EXPECT_TRUE(reachedRest) << "the filters never came to rest: the at-rest path was not run";
#else
    GTEST_SKIP() << "denormal flushing is set up for x86 only";
#endif
}
