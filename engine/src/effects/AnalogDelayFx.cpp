#include "effects/AnalogDelayFx.h"

#include "effects/blocks/SafeClamp.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr float kTwoPi = 6.2831853f;
constexpr int kLfoStepSamples = 100;
constexpr float kDenormalFloor = 1e-10f;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}
} // namespace

AnalogDelayFx::AnalogDelayFx()
{
    mLines[0].assign(kLineSize, 0.0f);
    mLines[1].assign(kLineSize, 0.0f);
    SetTime(0.0f);
    SetFeedback(0.0f);
    SetTone(0.0f);
    SetRate(0.0f);
    SetDepth(0.0f);
}

void AnalogDelayFx::SetTime(float x) noexcept
{
    x = Normalised(x);
    mTime = 0.988f * x * x + 0.012f;
}

void AnalogDelayFx::SetFeedback(float x) noexcept
{
    mFeedback = Normalised(x);
}

void AnalogDelayFx::SetTone(float x) noexcept
{
    mTone = Normalised(x);
    mDirty = true;
}

void AnalogDelayFx::SetRate(float x) noexcept
{
    mRate = 0.014304177f * std::exp(6.5f * Normalised(x)) + 0.4856958f;
}

void AnalogDelayFx::SetDepth(float x) noexcept
{
    mDepth = Normalised(x);
}

void AnalogDelayFx::SetSampleRate(float) noexcept
{
    Clear();
}

void AnalogDelayFx::Clear() noexcept
{
    std::fill(mLines[0].begin(), mLines[0].end(), 0.0f);
    std::fill(mLines[1].begin(), mLines[1].end(), 0.0f);
    mFade.gain = 0.0f;
    for (Channel& c : mChannel)
    {
        c.delay = 0.0f;
        c.toneState = 0.0f;
    }
    mPrepared = false;
}

void AnalogDelayFx::UpdateCoefficients(float rate) noexcept
{
    mFade.SetRate(rate);
    const float a = 2.0f * mTone - 1.0f;
    float cutoff;
    if (a < 0.0f)
    {
        // Below the middle: cross-fade from dry repeats to a low-pass whose cutoff falls with the knob.
        mDirectGain = 2.0f * mTone;
        mFilterGain = 1.0f - 2.0f * mTone;
        cutoff = std::exp2(14.948676f * mTone + 7.308242f);
    }
    else
    {
        // Above it: subtract up to half of a low-passed copy, thinning the repeats.
        mDirectGain = 1.0f;
        mFilterGain = -0.5f * a;
        cutoff = std::exp2(14.948676f * a * 0.25f + 7.308242f);
    }
    mPole = std::exp(-kTwoPi * cutoff / rate);
    mDirty = false;
    mPrepared = true;
}

void AnalogDelayFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                            const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    const float rate = context.sampleRate;
    ForEachFxSlice(frames, [&](int done, int n) {
        ProcessBlock(inL + done, inR + done, wetL + done, wetR + done, n, rate);
    });
}

void AnalogDelayFx::ProcessBlock(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                                 float rate) noexcept
{
    if (!mPrepared || mDirty)
        UpdateCoefficients(rate);

    const float nominal = mTime * rate;
    const float sweep = mDepth * 0.049f * nominal;
    for (Channel& c : mChannel)
    {
        if (c.target == 0.0f)
            c.target = nominal;
    }

    const float lfoStep = mRate * 628.31854f / rate;
    const float maxDelay = float(kLineLength - 2);
    const float f = mDirectGain;
    const float e = mFilterGain;
    const float d = mPole;
    const float feedback = mFeedback;
    float* lines[2] = { mLines[0].data(), mLines[1].data() };
    const float* in[2] = { inL, inR };
    float* wet[2] = { wetL, wetR };

    for (int k = 0; k < frames; ++k)
    {
        if (mLfoCountdown <= 0)
        {
            const float s = std::sin(mLfoPhase);
            const float goal = nominal - sweep - sweep * s;
            for (Channel& c : mChannel)
            {
                c.target += 0.01f * (goal - c.target);
                c.increment = (c.target - c.delay) * 0.01f;
            }
            mLfoPhase += lfoStep;
            if (mLfoPhase > kTwoPi)
                mLfoPhase -= kTwoPi * std::floor(mLfoPhase / kTwoPi);
            mLfoCountdown = kLfoStepSamples;
        }
        --mLfoCountdown;

        mWrite = mWrite < 1 ? kLineLength - 1 : mWrite - 1;
        const float fade = mFade.Next();

        for (int ch = 0; ch < 2; ++ch)
        {
            Channel& c = mChannel[ch];
            float* line = lines[ch];
            c.delay += c.increment;
            // The write position runs downward, so the sample written j samples ago sits at w + j.
            const float readDelay = SafeClamp(c.delay, 0.0f, maxDelay);
            const int whole = static_cast<int>(readDelay);
            const float frac = readDelay - float(whole);
            int i = whole + mWrite;
            if (i > kLineLength - 1)
                i -= kLineLength;
            const int i2 = i >= kLineLength - 1 ? 0 : i + 1;
            const float y = line[i] + (line[i2] - line[i]) * frac;

            const float x = y * feedback + fade * in[ch][k];
            c.toneState = x + d * (c.toneState - x);
            line[mWrite] = x * f + c.toneState * e;
            wet[ch][k] = y;
        }
    }

    for (Channel& c : mChannel)
    {
        if (std::fabs(c.toneState) < kDenormalFloor)
            c.toneState = 0.0f;
    }
}

} // namespace Ostrand::FenmarSynth
