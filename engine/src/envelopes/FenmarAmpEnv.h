#pragma once

#include "envelopes/FenmarEnv.h"

namespace Ostrand::FenmarSynth
{

/**
 * Classic envelope as an operator attenuation (envelope units, 0 = full, kEnvSilent = silent).
 *
 * A key-on while running (stages 1..4) is ignored, so a voice start sends KeyOff then KeyOn and
 * the attack restarts from wherever the release stood. Rates follow a four-steps-per-octave
 * integer curve with fractional blending, rate scaling by key, and a faster approach when the
 * level rises from deep attenuation. An attack from silence first jumps to about 56 dB below full
 * level (0x2530000) before stepping. Audio thread only.
 */
class FenmarAmpEnv final : public FenmarEnv
{
public:
    FenmarAmpEnv() { Reset(); }

    void Reset() override;
    void KeyOn(const EnvSettings& settings) override;
    void KeyOff(const EnvSettings& settings) override;
    void Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) override;

    /**
     * Process as the operator envelopes call it (effective rate multiplier), with a short way for
     * the common step: a moving stage whose inputs (rate, rate scaling and pitch, multiplier,
     * level, level offset) are those of the last full step and whose target is not reached this
     * sample moves by the step made then. Everything else (stage ends, refreshes, changed inputs)
     * takes the full step, so the result is Process's in every case.
     */
    void Advance(const EnvSettings& settings, int32_t pitch) noexcept
    {
        if (mStage == mShortStage && mRefresh == 0 && pitch == mShortPitch &&
            settings.mRateScaling == mShortRateScaling && settings.mRate[mShortSegment] == mShortRate &&
            settings.mRateMultiplier[kRateMulEffective] == mShortMultiplier &&
            settings.mLevel[mShortSegment] == mShortLevel && mLevelOffset == mShortOffset)
        {
            const int32_t target = mShortTarget;
            const int32_t step = mShortStep;
            const int32_t current = mCurrent;
            if (current > target)
            {
                const int32_t c = current < mShortJump ? current : mShortJump;
                const int64_t next = static_cast<int64_t>(c) - static_cast<int64_t>(step) * ((((c >> 18) + 1) >> 4) + 1);
                if (next >= 0 && next > target)
                {
                    mTarget = target;
                    mCurrent = static_cast<int32_t>(next);
                    return;
                }
            }
            else if (current < target && static_cast<int64_t>(current) + step < target)
            {
                mTarget = target;
                mCurrent = current + step;
                return;
            }
        }
        Process(settings, pitch, kRateMulEffective, 0.0f);
    }

    /** Per-sample step of segment s when advancing (rate, rate scaling, multiplier [3]). */
    static int32_t AdvanceStep(const EnvSettings& settings, int32_t segment, int32_t pitch) noexcept;
    /** Target of segment s for a level offset in level units, before the attack shortcut. */
    static int32_t SegmentTargetFor(const EnvSettings& settings, int32_t segment, int32_t offset) noexcept;

private:
    /** Step for a rate 0..99, a rate-scaling amount and a multiplier. */
    static int32_t StepFor(float rate, int32_t scaling, float multiplier) noexcept;
    /** Target for a level 0..99 and a level offset. */
    static int32_t TargetFor(float level, int32_t offset) noexcept;

    // The step and the target only change with their inputs, which rarely move between samples:
    // they are kept with the inputs they were made from and remade when any input differs.
    float mStepRate = -1.0f;
    int32_t mStepScaling = -1;
    float mStepMultiplier = -1.0f;
    int32_t mStep = 1;
    float mTargetLevel = -1.0f;
    int32_t mTargetOffset = -1;
    int32_t mTargetValue = 0;
    // Advance's short way: the last full step of a moving stage, with every input it read (stage
    // and segment, pitch, rate-scaling row, rate, multiplier, level, level offset) and the step,
    // target and attack jump it made of them. mShortStage is -1 until such a step ran.
    int32_t mShortStage = -1;
    int32_t mShortSegment = 0;
    int32_t mShortPitch = 0;
    int32_t mShortRateScaling = 0;
    float mShortRate = 0.0f;
    float mShortMultiplier = 0.0f;
    float mShortLevel = 0.0f;
    int32_t mShortOffset = 0;
    int32_t mShortStep = 0;
    int32_t mShortTarget = 0;
    int32_t mShortJump = 0;
};

} // namespace Ostrand::FenmarSynth
