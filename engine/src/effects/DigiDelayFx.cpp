#include "effects/DigiDelayFx.h"

#include "effects/blocks/SafeClamp.h"
#include "effects/blocks/SoftSaturate.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr int kDivisions = 17;

// Divisions per beat for each note division index (1/32 beat .. 4 beats of delay).
constexpr float kDivisionsPerBeat[kDivisions] = { 32.0f, 16.0f,       12.0f, 8.0f,        6.0f,        4.0f,
                                                  3.0f,  8.0f / 3.0f, 2.0f,  1.5f,        4.0f / 3.0f, 1.0f,
                                                  0.75f, 2.0f / 3.0f, 0.5f,  1.0f / 3.0f, 0.25f };

constexpr float kMinDelay = 65.0f;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}
} // namespace

DigiDelayFx::DigiDelayFx()
{
    mLines[0].assign(kLineSize, 0.0f);
    mLines[1].assign(kLineSize, 0.0f);
}

void DigiDelayFx::SetTime(float x) noexcept
{
    mTimeValue = Normalised(x);
    if (!mSync)
    {
        mTimeControl = mTimeValue;
        mDirty = true;
    }
}

void DigiDelayFx::SetRatio(float x) noexcept
{
    mRatioValue = Normalised(x);
    if (mSync)
    {
        mTimeControl = mRatioValue;
        mDirty = true;
    }
}

void DigiDelayFx::SetFeedback(float x) noexcept
{
    mFeedback = Normalised(x);
}

void DigiDelayFx::SetSync(float x) noexcept
{
    const bool sync = x >= 0.5f;
    if (sync == mSync)
        return;
    mSync = sync;
    mTimeControl = sync ? mRatioValue : mTimeValue;
    mDirty = true;
}

void DigiDelayFx::SetPingPong(float x) noexcept
{
    mPingPong = x >= 0.5f;
}

void DigiDelayFx::SetSampleRate(float) noexcept
{
    Clear();
}

void DigiDelayFx::Clear() noexcept
{
    std::fill(mLines[0].begin(), mLines[0].end(), 0.0f);
    std::fill(mLines[1].begin(), mLines[1].end(), 0.0f);
    for (Channel& c : mChannel)
    {
        c.writeBase = 0;
        c.readBase = 0;
        c.accumulator = 0.0f;
        c.feedbackGain = 0.0f;
    }
    mFade.gain = 0.0f;
    mHeldRight = 0.0f;
    mPrepared = false;
}

void DigiDelayFx::UpdateTimes(float rate) noexcept
{
    mFreeDelay44 = 2289.692f * std::exp(3.0f * mTimeControl) - 1889.6919f;
    mDivision = std::min(static_cast<int>(float(kDivisions) * mTimeControl), kDivisions - 1);
    if (!mPrepared)
    {
        // Restart from the free time at 44.1 kHz whatever the rate and Sync say; the glide
        // then carries the delay to its real target.
        const float start = SafeClamp(mFreeDelay44, kMinDelay, float(kLineSize));
        for (Channel& c : mChannel)
            c.delay = start;
    }
    mFade.SetRate(rate);
    mDirty = false;
    mPrepared = true;
}

float DigiDelayFx::TargetDelay(float rate, float tempo, int frames) const noexcept
{
    float target;
    if (mSync)
        target = rate / std::min(tempo / 60.0f * kDivisionsPerBeat[mDivision], 2000.0f);
    else
        target = mFreeDelay44 * rate * 2.26757365e-05f;
    return SafeClamp(target, kMinDelay, float(kLineSize - frames));
}

void DigiDelayFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                          const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    ForEachFxSlice(frames, [&](int done, int n) {
        ProcessBlock(inL + done, inR + done, wetL + done, wetR + done, n, context);
    });
}

void DigiDelayFx::ProcessBlock(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                               const FxContext& context) noexcept
{
    const float rate = context.sampleRate;
    if (!mPrepared || mDirty)
        UpdateTimes(rate);

    const int n = frames;
    const float target = TargetDelay(rate, context.tempo, n);

    const float pingPong = mPingPong ? 1.0f : 0.0f;
    const float saturatorGain = 0.0375f * pingPong + 0.25f * (1.0f - pingPong);
    const float writeGain = 2.0f / saturatorGain;

    const float feedbackTarget = 1.6f * mFeedback;
    const float feedbackStep[2] = { (feedbackTarget - mChannel[0].feedbackGain) / 32.0f,
                                    (feedbackTarget - mChannel[1].feedbackGain) / 32.0f };

    // The read speed stays within n/(2n - 1) .. (2n - 1)/n of normal.
    const float maxStep = float(2 * n - 1) / float(n) - 1.0f;
    const float minStep = float(n) / float(2 * n - 1) - 1.0f;

    float* left = mLines[0].data();
    float* right = mLines[1].data();
    Channel& cl = mChannel[0];
    Channel& cr = mChannel[1];

    for (int k = 0; k < n; ++k)
    {
        float y[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const Channel& c = mChannel[ch];
            const float* line = mLines[ch].data();
            const int whole = static_cast<int>(c.accumulator);
            // The accumulator stays below 2·32 samples, so one wrap is enough.
            int i = whole + c.readBase;
            i = i < kLineSize ? i : i - kLineSize;
            const int i2 = i + 1 < kLineSize ? i + 1 : 0;
            y[ch] = line[i] + (line[i2] - line[i]) * (c.accumulator - float(whole));
        }

        const float fade = mFade.Next();
        const float uL = mPingPong ? inL[k] + inR[k] : inL[k];
        const float uR = mPingPong ? 0.0f : inR[k];
        const float vL = 0.6f * (y[0] * cl.feedbackGain + fade * uL);
        const float vR = 0.6f * (y[1] * cr.feedbackGain + fade * uR);

        float a;
        float b;
        if (mPingPong)
        {
            // Cross-feed: the left line takes the right channel's previous value.
            a = 0.6f * mHeldRight;
            b = 0.6f * vL;
        }
        else
        {
            a = 0.5f * vL;
            b = 0.5f * vR;
        }
        mHeldRight = vR;
        int w = cl.writeBase + k;
        w = w < kLineSize ? w : w - kLineSize;
        int wr = cr.writeBase + k;
        wr = wr < kLineSize ? wr : wr - kLineSize;
        left[w] = writeGain * SoftSaturate(saturatorGain * a);
        right[wr] = writeGain * SoftSaturate(saturatorGain * b);

        wetL[k] = y[0];
        wetR[k] = y[1];

        for (Channel& c : mChannel)
        {
            float step = SafeClamp(0.005f * (c.delay - target), minStep, maxStep);
            const float delay = c.delay - step;
            // Once the float delay cannot move any closer to the target the glide is over: a step
            // left in the accumulator would drift the read position and make it jump back by a
            // sample at every wrap, a periodic click on a steady delay.
            if (delay == c.delay)
                step = 0.0f;
            c.delay = delay;
            c.accumulator += 1.0f + step;
        }
        cl.feedbackGain += feedbackStep[0];
        cr.feedbackGain += feedbackStep[1];
    }

    for (Channel& c : mChannel)
    {
        c.accumulator -= std::floor(c.accumulator);
        c.writeBase = (c.writeBase + n) % kLineSize;
        c.readBase = (c.writeBase - static_cast<int>(c.delay) + kLineSize) % kLineSize;
        c.feedbackGain = feedbackTarget;
    }
}

} // namespace Ostrand::FenmarSynth
