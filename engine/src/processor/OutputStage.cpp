#include "processor/OutputStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHumScale = 0.00019482277180788384;
constexpr double kNoiseLevel = 3.625e-5;

// Compiler vector types (GCC and Clang): the left and the right channel side by side.
using Double2 = double __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));
using Bits4 = uint32_t __attribute__((vector_size(16)));

double BiquadAngle(double f, double rate) noexcept
{
    return kTwoPi * std::min(f, 0.49 * rate) / rate;
}
} // namespace

void OutputStage::SetSampleRate(double rate) noexcept
{
    mRate = rate;
    ClearSignalFilters();
    mNoiseLow1 = mNoiseLow2 = 0.0;
    mBiquad1.w1 = mBiquad1.w2 = mBiquad2.w1 = mBiquad2.w2 = 0.0;

    mNoiseGain = std::sqrt(rate / 44100.0);
    mNoiseCoeff = 1.0 - std::exp(-kTwoPi * 1500.0 / rate);
    mDcCoeff = std::exp(-kTwoPi * 30.0 / rate);
    mLowpassCoeff = 1.0 - std::exp(-kTwoPi * 13000.0 / rate);
    mHumStep = 100.0 / rate;

    {
        const double w = BiquadAngle(16500.0, rate);
        const double sn = std::sin(w);
        const double cs = std::cos(w);
        const double e = 1.0 / (1.0 + 0.22360679774997896 * sn);
        mBiquad1.a1 = -2.0 * cs * e;
        mBiquad1.a2 = e * (1.0 - 0.22360679774997896 * sn);
        mBiquad1.b0 = e * (1.0 + 0.5590169943749475 * sn);
        mBiquad1.b1 = mBiquad1.a1;
        mBiquad1.b2 = e * (1.0 - 0.5590169943749475 * sn);
    }
    {
        const double w = BiquadAngle(20000.0, rate);
        const double sn = std::sin(w);
        const double cs = std::cos(w);
        const double j = 1.0 / (1.5 + 0.5 * cs + sn);
        mBiquad2.a1 = j * (-1.0 - 3.0 * cs);
        mBiquad2.a2 = j * (1.5 + 0.5 * cs - sn);
        mBiquad2.b0 = 0.5 * j * (1.5 - 0.5 * cs + sn);
        mBiquad2.b1 = j * (0.5 - 1.5 * cs);
        mBiquad2.b2 = 0.5 * j * (1.5 - 0.5 * cs - sn);
    }

    mVolume.Snap();
    mVolume.SetCoefficient(kVolumeSmoothing, rate);
}

void OutputStage::ClearSignalFilters() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        mDcOut[c] = mDcIn[c] = mLow1[c] = mLow2[c] = 0.0;
    }
}

void OutputStage::Reset() noexcept
{
    mVolume.SnapTo(1.0);
    mNoiseState = kNoiseSeed;
}

void OutputStage::Process(const float* in, float* left, float* right, int32_t frames, bool noise) noexcept
{
    for (int32_t done = 0; done < frames; done += kChunk)
    {
        const int32_t n = std::min(kChunk, frames - done);
        // A volume at rest stays where it is for the whole chunk; only a moving one is stepped.
        // Filters at rest fed with +0 stay as they are: their outputs are constants.
        const bool moving = mVolume.IsMoving();
        const bool quiet = SignalAtRest(in + 2 * done, n);
        float* l = left + done;
        float* r = right + done;
        const float* x = in + 2 * done;
        if (noise)
        {
            if (quiet)
                moving ? Run<true, true, true>(x, l, r, n) : Run<true, true, false>(x, l, r, n);
            else
                moving ? Run<true, false, true>(x, l, r, n) : Run<true, false, false>(x, l, r, n);
        }
        else
        {
            if (quiet)
                moving ? Run<false, true, true>(x, l, r, n) : Run<false, true, false>(x, l, r, n);
            else
                moving ? Run<false, false, true>(x, l, r, n) : Run<false, false, false>(x, l, r, n);
        }
    }
}

bool OutputStage::SignalAtRest(const float* in, int32_t frames) const noexcept
{
    Bits4 wide = {};
    int32_t i = 0;
    for (; i + 4 <= 2 * frames; i += 4)
    {
        Bits4 bits;
        std::memcpy(&bits, in + i, sizeof(bits));
        wide |= bits;
    }
    uint32_t any = wide[0] | wide[1] | wide[2] | wide[3];
    for (; i < 2 * frames; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, in + i, sizeof(bits));
        any |= bits;
    }
    if (any != 0)
        return false; // only +0 keeps the previous input (+0 at rest) as it is
    // One step with +0 in, in the thread's own floating-point mode: if it leaves every state as it
    // is, so does every further step (the filters sit at a fixed point: at +0, or where flushed
    // denormals stop their decay).
    for (int c = 0; c < 2; ++c)
    {
        const double dcOut = mDcOut[c] * mDcCoeff + (0.0 - mDcIn[c]) * (1.0 + mDcCoeff) * 0.5;
        const double low1 = mLow1[c] + (dcOut - mLow1[c]) * mLowpassCoeff;
        const double low2 = mLow2[c] + (low1 - mLow2[c]) * mLowpassCoeff;
        const double before[4] = { mDcOut[c], mDcIn[c], mLow1[c], mLow2[c] };
        const double after[4] = { dcOut, 0.0, low1, low2 };
        if (std::memcmp(before, after, sizeof(before)) != 0)
            return false;
    }
    return true;
}

// Every value goes through the same operations in the same order as one sample at a time with the
// state in the members. What makes it cheaper:
// - the state is held in locals for the chunk, so that each recurrence stays in registers;
// - only the recurrences (the generator, the one-poles, the biquads' states, the hum's phase, the
//   signal filters, a moving volume) run sample by sample; what follows from them alone (the
//   biquads' outputs, the hum's polynomial, the mix, the volume, the conversion) runs over the
//   chunk afterwards, in vector form;
// - the generator runs four interleaved sequences, each four draws a step (the same values as one
//   draw at a time: the multiplier of four draws is the product of four multipliers);
// - the two channels' signal filters run side by side in one vector;
// - filters at rest (kQuiet: a fixed point, fed with +0) keep their state, so their outputs are
//   constants for the chunk and only the noise moves.
template <bool kNoise, bool kQuiet, bool kVolumeMoving>
void OutputStage::Run(const float* in, float* left, float* right, int32_t frames) noexcept
{
    double generated[kChunk]; // the generator's values, scaled to -1 .. 1 (times the gain)
    double secondW[kChunk + 2]; // the second biquad's states, from the two before the chunk
    double phase[kChunk];
    double signalLeft[kChunk]; // the signal filters' outputs
    double signalRight[kChunk];
    double volume[kChunk];

    if constexpr (kNoise)
    {
        int32_t drawn[kChunk];
        int64_t lanes[4];
        int64_t state = mNoiseState;
        for (int j = 0; j < 4; ++j)
        {
            state = NextNoiseState(state);
            lanes[j] = state;
        }
        int32_t i = 0;
        for (; i + 4 <= frames; i += 4)
        {
            for (int j = 0; j < 4; ++j)
            {
                drawn[i + j] = static_cast<int32_t>(lanes[j] - 1); // 0 .. 2^31 - 3
                lanes[j] = NoiseStateTimes(lanes[j], kNoiseMultiplier4);
            }
        }
        state = i > 0 ? int64_t(drawn[i - 1]) + 1 : mNoiseState;
        for (; i < frames; ++i)
        {
            state = NextNoiseState(state);
            drawn[i] = static_cast<int32_t>(state - 1);
        }
        mNoiseState = state;
        const double noiseGain = mNoiseGain;
        for (int32_t k = 0; k < frames; ++k)
            generated[k] = (double(drawn[k]) * 9.313225759165211e-10 - 1.0) * noiseGain;
    }

    // The recurrences.
    const double noiseCoeff = mNoiseCoeff;
    double noiseLow1 = mNoiseLow1;
    double noiseLow2 = mNoiseLow2;
    const double a11 = mBiquad1.a1, a12 = mBiquad1.a2, a21 = mBiquad2.a1, a22 = mBiquad2.a2;
    double w11 = mBiquad1.w1, w12 = mBiquad1.w2, w21 = mBiquad2.w1, w22 = mBiquad2.w2;
    secondW[0] = w22;
    secondW[1] = w21;
    const double b10 = mBiquad1.b0, b11 = mBiquad1.b1, b12 = mBiquad1.b2;
    double humPhase = mHumPhase;
    const double humStep = mHumStep;

    const double dcCoeff = mDcCoeff;
    const double dcGain = 1.0 + mDcCoeff;
    const double lowpass = mLowpassCoeff;
    Double2 dcOut = { mDcOut[0], mDcOut[1] };
    Double2 dcIn = { mDcIn[0], mDcIn[1] };
    Double2 low1 = { mLow1[0], mLow1[1] };
    Double2 low2 = { mLow2[0], mLow2[1] };

    // The second biquad runs a sample behind the first, whose output it needs.
    double firstOut = 0.0;
    const auto first = [&](int32_t i)
    {
        const double r = generated[i];
        noiseLow1 += (r - noiseLow1) * noiseCoeff;
        noiseLow2 += (noiseLow1 - noiseLow2) * noiseCoeff;
        const double w = r + 0.5 * noiseLow2 - a11 * w11 - a12 * w12;
        firstOut = b10 * w + b11 * w11 + b12 * w12;
        w12 = w11;
        w11 = w;
    };
    // One sample of the recurrences; with `ahead` true the first biquad's next sample too.
    const auto step = [&](int32_t i, auto ahead)
    {
        if constexpr (kNoise)
        {
            const double w = firstOut - a21 * w21 - a22 * w22;
            secondW[i + 2] = w;
            w22 = w21;
            w21 = w;
            if constexpr (decltype(ahead)::value)
                first(i + 1);
            phase[i] = humPhase;
            humPhase += humStep;
            if (humPhase >= 1.0)
                humPhase -= 1.0;
        }
        if constexpr (kVolumeMoving)
            volume[i] = mVolume.Step();
        if constexpr (!kQuiet)
        {
            Float2 pair;
            std::memcpy(&pair, in + 2 * i, sizeof(pair));
            const Double2 x = __builtin_convertvector(pair, Double2);
            dcOut = dcOut * dcCoeff + (x - dcIn) * dcGain * 0.5;
            dcIn = x;
            low1 += (dcOut - low1) * lowpass;
            low2 += (low1 - low2) * lowpass;
            signalLeft[i] = low2[0];
            signalRight[i] = low2[1];
        }
    };
    if (frames > 0)
    {
        if constexpr (kNoise)
            first(0);
        for (int32_t i = 0; i + 1 < frames; ++i)
            step(i, std::true_type {});
        step(frames - 1, std::false_type {});
    }

    // What follows from them.
    const double b20 = mBiquad2.b0, b21 = mBiquad2.b1, b22 = mBiquad2.b2;
    const double steady = mVolume.GetCurrent();
    const double restLeft = mLow2[0];
    const double restRight = mLow2[1];
    for (int32_t i = 0; i < frames; ++i)
    {
        double n = 0.0;
        if constexpr (kNoise)
        {
            const double p = phase[i];
            const double filtered = b20 * secondW[i + 2] + b21 * secondW[i + 1] + b22 * secondW[i];
            n = filtered * kNoiseLevel + kHumScale * p * (1.0 - p) * (1.0 - 2.0 * p);
        }
        const double v = kVolumeMoving ? volume[i] : steady;
        if constexpr (kQuiet)
        {
            left[i] = static_cast<float>((n - restLeft) * v);
            right[i] = static_cast<float>((n - restRight) * v);
        }
        else
        {
            left[i] = static_cast<float>((n - signalLeft[i]) * v);
            right[i] = static_cast<float>((n - signalRight[i]) * v);
        }
    }

    if constexpr (!kQuiet)
    {
        for (int c = 0; c < 2; ++c)
        {
            mDcOut[c] = dcOut[c];
            mDcIn[c] = dcIn[c];
            mLow1[c] = low1[c];
            mLow2[c] = low2[c];
        }
    }
    if constexpr (kNoise)
    {
        mNoiseLow1 = noiseLow1;
        mNoiseLow2 = noiseLow2;
        mBiquad1.w1 = w11;
        mBiquad1.w2 = w12;
        mBiquad2.w1 = w21;
        mBiquad2.w2 = w22;
        mHumPhase = humPhase;
    }
}

} // namespace Ostrand::FenmarSynth
