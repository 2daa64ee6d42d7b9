#pragma once

#include "effects/FxContext.h"
#include "effects/blocks/SafeClamp.h"

namespace Ostrand::FenmarSynth
{

/**
 * Feed-forward compressor with a stereo-linked peak envelope (|left| + |right|), a hard knee,
 * input and output gains and a gain-reduction meter that the rack publishes as the slot's
 * `CompMeter`. Gains, ratio and threshold are smoothed once per call. Writes the wet signal only.
 *
 * Parameter setters, Process, Clear and SetSampleRate run on the processor's thread, never
 * concurrently; the unit holds scalar state only.
 */
class CompressorFx
{
public:
    CompressorFx();

    /** `CompInGain`: input gain 2^(3.9863138·x - 1.9931569) (-12 .. +12 dB), smoothed. */
    void SetInGain(float x) noexcept { mInGain.target = Normalised(x); }
    /** `CompThresh`: threshold 50·x - 50 dB, smoothed. */
    void SetThreshold(float x) noexcept { mThreshold.target = Normalised(x); }
    /** `CompRatio`: ratio 0.99551827·e^(3·x) + 0.004481733 (1 .. 20), smoothed. */
    void SetRatio(float x) noexcept { mRatio.target = Normalised(x); }
    /** `CompAttack`: attack time 0.1 ms .. 1 s. */
    void SetAttack(float x) noexcept { mAttackValue = Normalised(x); }
    /** `CompRelease`: release time 5 ms .. 2 s. */
    void SetRelease(float x) noexcept { mReleaseValue = Normalised(x); }
    /** `CompOutGain`: output gain 2^(11.958941·x - 3.9863138) (-24 .. +48 dB), smoothed. */
    void SetOutGain(float x) noexcept { mOutGain.target = Normalised(x); }

    /** Reads `frames` stereo input frames and writes the wet signal. Audio thread; no allocation. */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /** Takes the rate for the smoothing and the time constants, then clears. Set-up thread. */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes the envelope and the meter, moves the controls one smoothing step and recomputes everything. */
    void Clear() noexcept;

    /**
     * Gain reduction of the last call, clamp(-a, 0, 60)/60 for the reduction a (dB) of the call's
     * last sample at or above the threshold; 0 when no sample was. Processor's thread.
     */
    float GetMeter() const noexcept { return mMeter; }

    /** Derived values of the smoothed controls (as of the last call). */
    float GetInputGain() const noexcept { return mInputGainFactor; }
    float GetOutputGain() const noexcept { return mOutputGainFactor; }
    float GetRatio() const noexcept { return mRatioFactor; }
    float GetThresholdDb() const noexcept { return mThresholdDb; }
    float GetAttackCoefficient() const noexcept { return mAttackCoefficient; }
    float GetReleaseCoefficient() const noexcept { return mReleaseCoefficient; }
    float GetEnvelope() const noexcept { return mEnvelope; }

private:
    struct SmoothedControl
    {
        float target = 0.0f;
        float value = 0.0f;
    };

    static float Normalised(float x) noexcept { return SafeClamp(x, 0.0f, 1.0f); }

    void UpdateControls(bool force) noexcept;

    float mRate = 44100.0f;
    float mSmoothing = 0.0f;

    SmoothedControl mInGain;
    SmoothedControl mThreshold;
    SmoothedControl mRatio;
    SmoothedControl mOutGain;
    float mAttackValue = 0.0f;
    float mReleaseValue = 0.0f;
    float mLastAttackValue = -1.0f;
    float mLastReleaseValue = -1.0f;

    float mInputGainFactor = 1.0f;
    float mOutputGainFactor = 1.0f;
    float mRatioFactor = 1.0f;
    float mThresholdDb = -50.0f;
    float mAttackCoefficient = 1.0f;
    float mReleaseCoefficient = 1.0f;

    float mEnvelope = 0.0f;
    float mMeter = 0.0f;
};

} // namespace Ostrand::FenmarSynth
