#include "effects/PhaserFx.h"

#include "effects/blocks/SafeClamp.h"
#include "effects/blocks/SemitoneRatio.h"
#include "effects/blocks/SoftSaturate.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kCentre = 520.0f;
constexpr float kLowestCorner = 10.0f;
constexpr float kHighestCorner = 16000.0f;
// The series approximation of the pole stays inside the unit circle up to about 0.4 of the rate;
// below 42 kHz the highest corner is lowered to this fraction so the stages stay stable.
constexpr float kHighestCornerOfRate = 0.38f;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}
} // namespace

PhaserFx::PhaserFx() = default;

float PhaserFx::FreeRate(float control) noexcept
{
    return std::max(0.08140386f * std::exp(5.0f * control) - 0.08140386f, 0.001f);
}

float PhaserFx::SyncedRate(float control, float tempo) noexcept
{
    const int b = std::min(static_cast<int>(16.0f * Normalised(control)), 15);
    // Codes 0..13 give periods of 30..4 beats, 14 and 15 give 2 beats and 1 beat.
    const int m = b <= 13 ? b - 15 : b - 13;
    return m < 0 ? tempo / (60.0f * float(-m)) : tempo * float(m) / 60.0f;
}

void PhaserFx::SetRate(int lfo, float x) noexcept
{
    lfo &= 1;
    mRateValue[lfo] = Normalised(x);
    if (!mSync)
    {
        mLfo[lfo].rateControl = mRateValue[lfo];
        mDirty = true;
    }
}

void PhaserFx::SetRatio(int lfo, float x) noexcept
{
    lfo &= 1;
    mRatioValue[lfo] = Normalised(x);
    if (mSync)
    {
        mLfo[lfo].rateControl = mRatioValue[lfo];
        mDirty = true;
    }
}

void PhaserFx::SetDepth(int chain, float x) noexcept
{
    mChain[chain & 1].depthValue = Normalised(x);
}

void PhaserFx::SetFeedback(float x) noexcept
{
    mFeedbackValue = Normalised(x);
}

void PhaserFx::SetSync(float x) noexcept
{
    const bool sync = x >= 0.5f;
    if (sync != mSync)
    {
        mSync = sync;
        for (int i = 0; i < 2; ++i)
            mLfo[i].rateControl = sync ? mRatioValue[i] : mRateValue[i];
    }
    mDirty = true;
}

void PhaserFx::SetDualMode(float x) noexcept
{
    mDual = x >= 0.5f;
    mDirty = true;
}

void PhaserFx::SetSampleRate(float) noexcept
{
    Clear();
}

void PhaserFx::Clear() noexcept
{
    for (Chain& c : mChain)
    {
        std::fill(std::begin(c.state), std::end(c.state), 0.0f);
        c.feedbackSample = 0.0f;
        c.depth = 0.0f;
        c.feedback = 0.0f;
    }
    for (Lfo& l : mLfo)
        l.phase = 0.0f;
    mFeedbackFade = 0.0f;
    mPrepared = false;
}

void PhaserFx::UpdateRates() noexcept
{
    for (Lfo& l : mLfo)
        l.freeRate = FreeRate(l.rateControl);
    mDirty = false;
    mPrepared = true;
}

void PhaserFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                       const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    ForEachFxSlice(frames, [&](int done, int n) {
        ProcessChunk(inL + done, inR + done, wetL + done, wetR + done, n, context);
    });
}

float PhaserFx::RunChain(Chain& chain, float input) noexcept
{
    const float d = chain.coeff;
    const float x1 = chain.pole;
    float x = input;
    for (int i = 0; i < kStages; ++i)
    {
        float& s = chain.state[i];
        const float dx = d * x;
        const float out = x + s + dx;
        s = dx + x1 * (s + dx);
        x = out;
        if (i == 0)
            x -= SoftSaturate(chain.feedback * chain.feedbackSample);
    }
    chain.feedbackSample = x * mFeedbackFade;
    return x;
}

void PhaserFx::ProcessChunk(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                            const FxContext& context) noexcept
{
    const float rate = context.sampleRate;
    if (!mPrepared || mDirty)
        UpdateRates();

    const float highest = std::min(kHighestCorner, kHighestCornerOfRate * rate);
    for (int i = 0; i < 2; ++i)
    {
        Chain& c = mChain[i];
        Lfo& l = mLfo[i];
        c.depth += 0.01f * (c.depthValue - c.depth);
        c.feedback += 0.25f * (mFeedbackValue - c.feedback);

        const float lfoRate = mSync ? SyncedRate(l.rateControl, context.tempo) : l.freeRate;
        const float o = std::sin(l.phase);
        l.phase += kPi * lfoRate * float(frames) / rate;
        if (l.phase >= kTwoPi)
            l.phase -= kTwoPi;
        if (!(l.phase < kTwoPi) || !(l.phase >= 0.0f))
            l.phase = 0.0f; // a tempo or rate beyond reason: restart the sweep rather than lose it

        const float corner =
            std::min(SafeClamp(kCentre * SemitoneRatio(100.0f * c.depth * o), kLowestCorner, kHighestCorner), highest);
        const float w = -kTwoPi * corner / rate;
        c.coeff = w + w * w * 0.5f + w * w * w * (1.0f / 6.0f);
        c.pole = c.coeff + 1.0f;
    }

    for (int k = 0; k < frames; ++k)
    {
        const float in1 = mDual ? 0.5f * (inL[k] + inR[k]) : inL[k];
        const float out1 = RunChain(mChain[0], in1);
        const float in2 = mDual ? out1 : inR[k];
        const float out2 = RunChain(mChain[1], in2);
        mFeedbackFade = 0.92f * mFeedbackFade + 0.08f;
        wetL[k] = mDual ? out2 : out1;
        wetR[k] = out2;
    }
}

} // namespace Ostrand::FenmarSynth
