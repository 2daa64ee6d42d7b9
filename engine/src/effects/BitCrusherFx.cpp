#include "effects/BitCrusherFx.h"

#include "effects/blocks/SafeClamp.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr float kSilenceFloor = 1e-10f;
// Longest hold period: far beyond any real rate, it only keeps the conversion to int defined.
constexpr double kLongestHold = 1.0e9;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}
} // namespace

BitCrusherFx::BitCrusherFx() = default;

void BitCrusherFx::SetRate(float x) noexcept
{
    mRateValue = Normalised(x);
    mDirty = true;
}

void BitCrusherFx::SetBits(float x) noexcept
{
    mBitsValue = Normalised(x);
    mDirty = true;
}

void BitCrusherFx::SetDistort(float x) noexcept
{
    mDistortValue = Normalised(x);
    mDirty = true;
}

void BitCrusherFx::SetClip(float x) noexcept
{
    mClipValue = Normalised(x);
    mDirty = true;
}

void BitCrusherFx::SetTone(float x) noexcept
{
    mToneValue = Normalised(x);
    mDirty = true;
}

void BitCrusherFx::SetLevel(float x) noexcept
{
    mLevelValue = Normalised(x);
    mDirty = true;
}

void BitCrusherFx::SetSampleRate(float) noexcept
{
    Clear();
}

void BitCrusherFx::Clear() noexcept
{
    for (Channel& c : mChannel)
    {
        c.held = 0.0f;
        std::fill(std::begin(c.poles), std::end(c.poles), 0.0f);
    }
    mBlockCounter = 0;
    mPrepared = false;
}

void BitCrusherFx::UpdateControls(float rate) noexcept
{
    const double r = rate;

    const double hold = r * 2.2675737e-5 * std::exp(18.0 * std::fabs(0.5 - 0.5 * double(mRateValue)));
    mHold = std::max(1, static_cast<int>(std::min(hold, kLongestHold)));

    mLevels = 1 << (static_cast<int>(12.0f * mBitsValue) + 2);
    mSteps = 2.0f * float(mLevels);
    mStepSize = 1.0f / mSteps;

    if (mDistortValue <= 0.5f)
    {
        mExponentPositive = float(std::exp2(0.9965784284662086 * mDistortValue - 0.4982892142331043));
        mExponentNegative = 1.0f;
    }
    else
    {
        mExponentPositive = float(std::exp2(0.4982892142331043 - 0.9965784284662086 * mDistortValue));
        mExponentNegative = mExponentPositive;
    }

    mClip = float(std::exp2(4.9828921423310435 * mClipValue - 4.9828921423310435));

    // One-pole coefficient from the corner frequency; computed in double because L² and the
    // constant nearly cancel at low corners.
    const double fc = std::exp2(6.643856 * mToneValue + 7.643889);
    const double l = 2.0 - 1.9960021 * std::cos(0.647 * fc / r);
    const double radicand = l * l - 1.598338e-5;
    const double root = std::fabs(radicand) < 1.1754944e-38 ? 0.0 : std::sqrt(std::max(radicand, 0.0));
    const double c = (l - root) * 250.12994;
    mPole = float(c);
    const double n = (1.0 - c) * (1.0 - c);
    mNormalisation = float(n * n);

    mGain = float(std::exp2(6.643856189774724 * mLevelValue - 3.321928094887362));

    for (Channel& ch : mChannel)
    {
        ch.counter = 1;
        ch.savedCounter = 1;
    }
    mBlockCounter = 0;
    mDirty = false;
    mPrepared = true;
    mPreparedRate = rate;
}

void BitCrusherFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                           const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    if (!mPrepared || mDirty || context.sampleRate != mPreparedRate)
        UpdateControls(context.sampleRate);
    ForEachFxSlice(frames, [&](int done, int n) { ProcessBlock(inL + done, inR + done, wetL + done, wetR + done, n); });
}

void BitCrusherFx::ProcessBlock(const float* inL, const float* inR, float* wetL, float* wetR, int frames) noexcept
{
    // The hold counters are reloaded from the last block in which the channel was still sounding.
    mBlockCounter += frames;
    if (mBlockCounter >= mHold)
    {
        for (Channel& c : mChannel)
            c.counter = c.savedCounter;
        mBlockCounter = 0;
    }

    // The channels share no state, so running them side by side gives what running the left
    // channel through the block and then the right one gives (and the two recursions overlap).
    for (int k = 0; k < frames; ++k)
    {
        wetL[k] = Tick(mChannel[0], inL[k]);
        wetR[k] = Tick(mChannel[1], inR[k]);
    }

    for (Channel& c : mChannel)
    {
        if (std::fabs(c.poles[0]) >= kSilenceFloor)
        {
            c.savedCounter = c.counter;
        }
        else
        {
            c.held = 0.0f;
            std::fill(std::begin(c.poles), std::end(c.poles), 0.0f);
        }
    }
}

inline float BitCrusherFx::Shape(float q, float exponent) const noexcept
{
    // min(clip, ·) also turns a NaN into the clip level.
    return std::min(mClip, exponent == 1.0f ? q : std::pow(q, exponent));
}

inline float BitCrusherFx::Tick(Channel& c, float x) noexcept
{
    if (c.counter == mHold)
    {
        const float q = std::trunc(mSteps * x) * mStepSize;
        c.held = q >= 0.0f ? Shape(q, mExponentPositive) : -Shape(-q, mExponentNegative);
        c.counter = 0;
    }
    ++c.counter;

    const float pole = mPole;
    float y = c.held * mGain * mNormalisation;
    for (int i = 0; i < kPoles; ++i)
    {
        y += pole * c.poles[i];
        c.poles[i] = y;
    }
    y *= mNormalisation;
    for (int i = kPoles; i < 2 * kPoles; ++i)
    {
        y += pole * c.poles[i];
        c.poles[i] = y;
    }
    return y;
}

} // namespace Ostrand::FenmarSynth
