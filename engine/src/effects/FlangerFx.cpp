#include "effects/FlangerFx.h"

#include "effects/blocks/ControlCurves.h"
#include "effects/blocks/SafeClamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr float kQuarterPi = 0.78539816f;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}

float Triangle(float phase) noexcept
{
    return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
}

// Linear read between the samples written int(delay) and int(delay) + 1 samples ago; `write` is
// the next position to be written, so the sample written j ago sits at write - j.
float ReadLine(const float* line, int length, int write, float delay) noexcept
{
    const float d = SafeClamp(delay, 0.0f, float(length));
    const int whole = static_cast<int>(d);
    int i = write - whole;
    if (i < 0)
        i += length;
    const int i2 = i > 0 ? i - 1 : length - 1;
    return line[i] + (line[i2] - line[i]) * (d - float(whole));
}
} // namespace

FlangerFx::FlangerFx() = default;

void FlangerFx::SetSampleRate(float rate)
{
    mRate = rate;
    mReady = false;
    const double r = rate;
    if (!(r >= 1.0) || !std::isfinite(r))
        return;
    const double dryLength = std::ceil(0.005 * r) + 1.0;
    const double wetLength = std::ceil(0.01 * r) + 1.0;
    if (wetLength * sizeof(float) > double(std::numeric_limits<int32_t>::max()))
        return;

    mDryLength = static_cast<int>(dryLength);
    mWetLength = static_cast<int>(wetLength);
    const int32_t dryBytes = mDryLength * int32_t(sizeof(float));
    const int32_t wetBytes = mWetLength * int32_t(sizeof(float));
    bool sized = true;
    for (int ch = 0; ch < 2; ++ch)
    {
        mDryLines[ch].Resize(dryBytes, true);
        mWetLines[ch].Resize(wetBytes, true);
        sized = sized && mDryLines[ch].Size() == dryBytes && mWetLines[ch].Size() == wetBytes;
    }
    if (!sized)
        return; // Without its lines the flanger passes the dry signal through.
    mReady = true;

    mSmoothIn = 99.99999f / rate;
    mSmoothKeep = std::exp(-99.99999f / rate);
    mSweepFactor = 0.005f * rate;
    const float step = 32.0f / (0.1f * rate);
    mFeedback.step = step;
    mMix.step = step;
    ResetState();
    UpdateControls(true);
}

void FlangerFx::Clear() noexcept
{
    ResetState();
}

void FlangerFx::ResetState() noexcept
{
    if (mReady)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            std::memset(mDryLines[ch].Data(), 0, size_t(mDryLength) * sizeof(float));
            std::memset(mWetLines[ch].Data(), 0, size_t(mWetLength) * sizeof(float));
        }
    }
    mDryWrite = 0;
    mWetWrite = 0;
    mDepth = 0.0f;
    mDryTap = 0.0f;
    mFeedback.current = 0.0f;
    mMix.current = 0.0f;
    // The gains always follow the current controls.
    mFeedbackGain = -0.85f;
    mWetGain = 0.0f;
    mDryGain = 1.0f;
    mPhase[0] = 0.0f;
    mPhase[1] = 0.25f;
}

void FlangerFx::UpdateControls(bool force) noexcept
{
    const float depth = Normalised(mDepthValue);
    if (force || depth != mLastDepthValue)
    {
        mDepthTarget = ControlCurves::AudioTaper(depth);
        mLastDepthValue = depth;
    }
    mDryTapTarget = Normalised(mDryTapValue);
    const float rate = Normalised(mRateValue);
    if (force || rate != mLastRateValue)
    {
        mLfoIncrement = (1.95f * ControlCurves::AudioTaper(rate) + 0.05f) / mRate;
        mLastRateValue = rate;
    }
    mFeedback.target = Normalised(mFeedbackValue);
    if (mFeedback.Update() || force)
        mFeedbackGain = 1.7f * mFeedback.current - 0.85f;
    mMix.target = Normalised(mMixValue);
    if (mMix.Update() || force)
    {
        mWetGain = std::sin(kQuarterPi * mMix.current);
        mDryGain = std::cos(kQuarterPi * mMix.current);
    }
}

void FlangerFx::Process(float* left, float* right, int frames) noexcept
{
    if (!mReady)
        return;

    float* dry[2] = { mDryLines[0].As<float>(), mDryLines[1].As<float>() };
    float* wet[2] = { mWetLines[0].As<float>(), mWetLines[1].As<float>() };
    float* io[2] = { left, right };

    for (int k = 0; k < frames; ++k)
    {
        if ((k & 31) == 0)
            UpdateControls(false);

        mDepth = std::min(mSmoothIn * mDepthTarget + mSmoothKeep * mDepth, 1.0f);
        mDryTap = std::min(mSmoothIn * mDryTapTarget + mSmoothKeep * mDryTap, 1.0f);
        const float sweep = mDepth * mSweepFactor;
        const float dryDelay = mDryTap * sweep + 1.0f;

        for (int ch = 0; ch < 2; ++ch)
        {
            mPhase[ch] += mLfoIncrement;
            if (mPhase[ch] >= 1.0f)
                mPhase[ch] -= 1.0f;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const float input = io[ch][k];
            const float dryTap = ReadLine(dry[ch], mDryLength, mDryWrite, dryDelay);
            const float wetDelay = Triangle(mPhase[ch]) * sweep + sweep + 1.0f;
            const float v = ReadLine(wet[ch], mWetLength, mWetWrite, wetDelay);
            io[ch][k] = v * mWetGain + dryTap * mDryGain;
            dry[ch][mDryWrite] = input;
            wet[ch][mWetWrite] = mFeedbackGain * v + input;
        }
        mDryWrite = mDryWrite + 1 < mDryLength ? mDryWrite + 1 : 0;
        mWetWrite = mWetWrite + 1 < mWetLength ? mWetWrite + 1 : 0;
    }
}

} // namespace Ostrand::FenmarSynth
