#pragma once

#include "effects/FxContext.h"

namespace Ostrand::FenmarSynth
{

/**
 * Bit crusher: sample-and-hold at a reduced rate, quantisation to 4 .. 16384 levels, a power-law
 * shaper with a clip level, then an eight-pole low-pass (two cascades of four identical poles,
 * each with unity gain at DC) and an output gain. Writes the wet signal only.
 *
 * Parameter setters, Process, Clear and SetSampleRate run on the processor's thread, never
 * concurrently; the unit holds scalar state only.
 */
class BitCrusherFx
{
public:
    static constexpr int kPoles = 4;

    BitCrusherFx();

    /** `DestroyRate`: ρ = x; hold period max(1, int(rate/44100·e^(9·(1 - ρ)))) samples. */
    void SetRate(float x) noexcept;
    /** `DestroyBits` (13 steps): β = x; 2^(int(12·β) + 2) levels. */
    void SetBits(float x) noexcept;
    /** `DestroyDistort`: δ = x; the shaper's exponents (1 at 0.5). */
    void SetDistort(float x) noexcept;
    /** `DestroyClip`: κ = x; clip level -30 .. 0 dB. */
    void SetClip(float x) noexcept;
    /** `DestroyTone`: τ = x; low-pass corner 200 Hz .. 20 kHz. */
    void SetTone(float x) noexcept;
    /** `DestroyLevel`: λ = x; output gain -20 .. +20 dB. */
    void SetLevel(float x) noexcept;

    /**
     * Reads `frames` stereo input frames and writes the wet signal. The channels share only the
     * block counter and the derived values (both fixed for a block), so each comes out as if the
     * left one ran through the block before the right one. Audio thread; no allocation.
     */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /** As Clear: the derived values follow the rate of the next block. */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes the held values, filter states and block counter; the derived values are recomputed next block. */
    void Clear() noexcept;

    /** Hold period H in samples (as of the last block). Processor's thread. */
    int GetHoldPeriod() const noexcept { return mHold; }
    /** Quantisation levels M. */
    int GetLevels() const noexcept { return mLevels; }
    /** Exponent of the shaper for positive (0) or negative (1) held values. */
    float GetExponent(int sign) const noexcept { return sign == 0 ? mExponentPositive : mExponentNegative; }
    /** Clip level C. */
    float GetClipLevel() const noexcept { return mClip; }
    /** The low-pass poles' coefficient c. */
    float GetPole() const noexcept { return mPole; }
    /** Output gain G. */
    float GetOutputGain() const noexcept { return mGain; }
    /** The value a channel currently holds (after quantiser, shaper and clip). */
    float GetHeldValue(int channel) const noexcept { return mChannel[channel & 1].held; }

private:
    struct Channel
    {
        int counter = 1;
        int savedCounter = 1;
        float held = 0.0f;
        float poles[2 * kPoles] = {};
    };

    void UpdateControls(float rate) noexcept;
    void ProcessBlock(const float* inL, const float* inR, float* wetL, float* wetR, int frames) noexcept;
    float Shape(float q, float exponent) const noexcept;
    float Tick(Channel& c, float x) noexcept;

    Channel mChannel[2];
    int mBlockCounter = 0;
    bool mDirty = true;
    bool mPrepared = false;
    float mPreparedRate = 0.0f;

    float mRateValue = 0.0f;
    float mBitsValue = 0.0f;
    float mDistortValue = 0.0f;
    float mClipValue = 0.0f;
    float mToneValue = 0.0f;
    float mLevelValue = 0.0f;

    int mHold = 1;
    int mLevels = 4;
    float mSteps = 8.0f;      ///< 2M
    float mStepSize = 0.125f; ///< 1/(2M)
    float mExponentPositive = 1.0f;
    float mExponentNegative = 1.0f;
    float mClip = 1.0f;
    float mPole = 0.0f;
    float mNormalisation = 1.0f;
    float mGain = 1.0f;
};

} // namespace Ostrand::FenmarSynth
