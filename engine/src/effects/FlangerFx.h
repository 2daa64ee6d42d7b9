#pragma once

#include "effects/FxContext.h"
#include "effects/blocks/GrowableBuffer.h"
#include "effects/blocks/StepLimitedControl.h"

namespace Ostrand::FenmarSynth
{

/**
 * Through-zero capable flanger: a feedback delay swept by a triangle LFO against a dry tap whose
 * own delay is adjustable. Works in place on the slot buffer and mixes dry and wet itself.
 *
 * Its lines are sized for the rate in SetSampleRate; until they exist (or when they could not be
 * allocated) Process leaves the signal untouched. Parameter setters, Process, Clear and
 * SetSampleRate run on the processor's thread, never concurrently; only SetSampleRate allocates.
 */
class FlangerFx
{
public:
    FlangerFx();

    /** `FlangerRate`: LFO frequency 0.05 + 1.95·AudioTaper(x) Hz. */
    void SetRate(float x) noexcept { mRateValue = x; }
    /** `FlangerDepth`: sweep depth target AudioTaper(x). */
    void SetDepth(float x) noexcept { mDepthValue = x; }
    /** `FlangerDelay`: the dry tap's position within the sweep (0 = one sample late). */
    void SetDelay(float x) noexcept { mDryTapValue = x; }
    /** `FlangerFeedback`: gain 1.7·x - 0.85, reached by a step-limited ramp. */
    void SetFeedback(float x) noexcept { mFeedbackValue = x; }
    /** The slot's dry/wet (0 while the slot is bypassed), reached by a step-limited ramp. */
    void SetMix(float x) noexcept { mMixValue = x; }

    /** Flanges `frames` stereo frames in place. Audio thread; no allocation. */
    void Process(float* left, float* right, int frames) noexcept;

    /** Sizes and zeroes the lines for the rate and recomputes every rate-dependent value. Set-up thread. */
    void SetSampleRate(float rate);

    /** Zeroes the lines and resets the smoothed controls and LFO phases; parameters stay. */
    void Clear() noexcept;

    /** True when the lines for the current rate exist; otherwise Process passes the dry signal. */
    bool IsReady() const noexcept { return mReady; }
    /** Current (step-limited) feedback control. Processor's thread. */
    float GetFeedbackControl() const noexcept { return mFeedback.current; }
    /** Feedback gain of the current control: 1.7·control - 0.85. */
    float GetFeedbackGain() const noexcept { return mFeedbackGain; }
    /** Current (step-limited) mix control. */
    float GetMixControl() const noexcept { return mMix.current; }

private:
    void UpdateControls(bool force) noexcept;
    void ResetState() noexcept;

    GrowableBuffer mDryLines[2];
    GrowableBuffer mWetLines[2];
    int mDryLength = 0;
    int mWetLength = 0;
    int mDryWrite = 0;
    int mWetWrite = 0;
    bool mReady = false;

    float mRate = 44100.0f;
    float mSmoothIn = 0.0f;    ///< a: weight of the target in the one-pole smoothers
    float mSmoothKeep = 0.0f;  ///< b: weight of the previous value
    float mSweepFactor = 0.0f; ///< 0.005·rate: samples of sweep at full depth

    float mDepthTarget = 0.0f;
    float mDepth = 0.0f;
    float mDryTapTarget = 0.0f;
    float mDryTap = 0.0f;
    StepLimitedControl mFeedback;
    StepLimitedControl mMix;
    float mFeedbackGain = -0.85f;
    float mWetGain = 0.0f;
    float mDryGain = 1.0f;
    float mLfoIncrement = 0.0f;
    float mPhase[2] = { 0.0f, 0.25f };

    float mRateValue = 0.0f;
    float mDepthValue = 0.0f;
    float mDryTapValue = 0.0f;
    float mFeedbackValue = 0.0f;
    float mMixValue = 0.0f;
    float mLastRateValue = -1.0f;
    float mLastDepthValue = -1.0f;
};

} // namespace Ostrand::FenmarSynth
