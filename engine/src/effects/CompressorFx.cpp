#include "effects/CompressorFx.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr float kDbPerNeper = 8.685889f;    // 20 / ln(10)
constexpr float kOctavesPerDb = 0.1660964f; // 1 / (20·log10(2))
constexpr float kQuietEnvelope = 1e-7f;
constexpr float kQuietLevelDb = -140.0f;
constexpr float kMeterRangeDb = 60.0f;
} // namespace

CompressorFx::CompressorFx()
{
    SetSampleRate(44100.0f);
}

void CompressorFx::SetSampleRate(float rate) noexcept
{
    if (rate >= 1.0f && std::isfinite(rate))
    {
        mRate = rate;
        mSmoothing = 1.0f - std::exp(-640.0f / rate);
    }
    Clear();
}

void CompressorFx::Clear() noexcept
{
    mEnvelope = 0.0f;
    mMeter = 0.0f;
    UpdateControls(true);
}

void CompressorFx::UpdateControls(bool force) noexcept
{
    for (SmoothedControl* c : { &mInGain, &mOutGain, &mRatio, &mThreshold })
        c->value += (c->target - c->value) * mSmoothing;

    mInputGainFactor = std::exp2(3.9863138f * mInGain.value - 1.9931569f);
    mOutputGainFactor = std::exp2(11.958941f * mOutGain.value - 3.9863138f);
    mRatioFactor = 0.99551827f * std::exp(3.0f * mRatio.value) + 0.004481733f;
    mThresholdDb = 50.0f * mThreshold.value - 50.0f;

    if (force || mAttackValue != mLastAttackValue)
    {
        const float seconds = 0.052390456f * std::exp(3.0f * mAttackValue) - 0.052290455f;
        mAttackCoefficient = 1.0f - std::exp(-1.0f / (seconds * mRate));
        mLastAttackValue = mAttackValue;
    }
    if (force || mReleaseValue != mLastReleaseValue)
    {
        const float seconds = 0.10452942f * std::exp(3.0f * mReleaseValue) - 0.099529415f;
        mReleaseCoefficient = 1.0f - std::exp(-1.0f / (seconds * mRate));
        mLastReleaseValue = mReleaseValue;
    }
}

void CompressorFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                           const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    UpdateControls(false);

    const float inGain = mInputGainFactor;
    const float outGain = mOutputGainFactor;
    const float threshold = mThresholdDb;
    const float ratio = mRatioFactor;
    float envelope = mEnvelope;
    float reduction = 0.0f; // of the last sample at or above the threshold

    for (int k = 0; k < frames; ++k)
    {
        const float l = inL[k] * inGain;
        const float r = inR[k] * inGain;
        const float d = std::fabs(l) + std::fabs(r);
        envelope += (d - envelope) * (envelope < d ? mAttackCoefficient : mReleaseCoefficient);
        const float level = envelope < kQuietEnvelope ? kQuietLevelDb : kDbPerNeper * std::log(envelope);
        float gain = outGain;
        if (level >= threshold)
        {
            reduction = std::min(threshold - level + (level - threshold) / ratio, 0.0f);
            gain = std::exp2(kOctavesPerDb * reduction) * outGain;
        }
        wetL[k] = l * gain;
        wetR[k] = r * gain;
    }

    // A signal beyond reason (inf or NaN) must not stay in the envelope for good.
    mEnvelope = std::isfinite(envelope) ? envelope : 0.0f;
    mMeter = std::clamp(-reduction, 0.0f, kMeterRangeDb) / kMeterRangeDb;
}

} // namespace Ostrand::FenmarSynth
