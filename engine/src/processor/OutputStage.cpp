#include "processor/OutputStage.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHumScale = 0.00019482277180788384;
constexpr double kNoiseLevel = 3.625e-5;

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

double OutputStage::NextNoise() noexcept
{
    // Minimal standard generator; its state stays in 1 .. 2^31 - 2.
    mNoiseState = (mNoiseState * 48271) % 2147483647;
    const double r = (double(mNoiseState - 1) * 9.313225759165211e-10 - 1.0) * mNoiseGain;
    mNoiseLow1 += (r - mNoiseLow1) * mNoiseCoeff;
    mNoiseLow2 += (mNoiseLow1 - mNoiseLow2) * mNoiseCoeff;
    const double filtered = mBiquad2.Run(mBiquad1.Run(r + 0.5 * mNoiseLow2));
    const double p = mHumPhase;
    mHumPhase += mHumStep;
    if (mHumPhase >= 1.0)
        mHumPhase -= 1.0;
    return filtered * kNoiseLevel + kHumScale * p * (1.0 - p) * (1.0 - 2.0 * p);
}

void OutputStage::Process(const float* in, float* left, float* right, int32_t frames, bool noise) noexcept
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

} // namespace Ostrand::FenmarSynth
