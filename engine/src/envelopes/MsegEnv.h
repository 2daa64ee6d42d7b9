#pragma once

#include "envelopes/AdsrEnv.h"
#include "envelopes/EnvState.h"

#include <cmath>

namespace Ostrand::FenmarSynth
{

/**
 * Multi-segment envelope: up to 16 points with levels 0..1, joined by segments with their own
 * time and curvature, with an optional loop between loop start S and loop end E (1-based point
 * numbers) and a release from E to the last point. Two point sets exist (free and tempo-synced);
 * EnvSettings::mMsegSynced selects the active one.
 *
 * States: 0 idle, 1 running, 2 looping, 3 holding (loop off, at the point before E),
 * 4 releasing, 5 finished and holding the last level. The stage word is the point index: the
 * point being approached. A loop end or index at or past the point count is allowed and handled
 * (the index is brought back to the last point while running).
 *
 * The live-edit operations below (OnPointCountChanged, OnLoopTurnedOn, OnLoopEndChanged,
 * RestartLoop) let the settings owner adjust running copies. Audio thread only.
 */
class MsegEnv : public EnvState
{
public:
    int32_t GetStage() const override { return mStage; }
    double GetPosition() const override { return mProgress; }
    void LevelChanged(const EnvSettings& settings) override;
    int32_t GetValue() const override { return mOutput; }

    /** State the release ends in: 5 (hold the last level) or 0 (idle). */
    virtual int32_t FinalState() const = 0;
    /** Converts a linear level and a level offset into this variant's output value. */
    virtual int32_t LevelToOutput(int32_t offset, double level) const = 0;

    /** Running state 0..5 (see the class comment). */
    int32_t State() const noexcept { return mState; }
    /** Current linear level (before smoothing). */
    double HeldLevel() const noexcept { return mHeld; }
    /** Smoothed linear level that the output is made from. */
    double SmoothedLevel() const noexcept { return mSmoothed; }

    /** The active set's point count became n: a finished envelope holds the new last point. */
    void OnPointCountChanged(int32_t n) noexcept;
    /** The loop was switched on: a holding envelope starts looping. */
    void OnLoopTurnedOn() noexcept;
    /** The active set's loop end changed (settings already hold the new end and loop flag). */
    void OnLoopEndChanged(const EnvSettings& settings);
    /** Restarts a looping envelope at the loop start (host transport start). */
    void RestartLoop(const EnvSettings& settings) noexcept;

protected:
    MsegEnv() = default;

    /** One step of Process, with the variant's conversion and final state called directly. */
    template <class Variant>
    void Run(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) noexcept;
    /**
     * Whether the next Run would change nothing, whatever the settings, pitch and tempo: idle,
     * holding or finished with no refresh pending, the smoothed level stepping to itself and the
     * output made from it.
     */
    template <class Variant>
    bool RunIsIdentity() const noexcept;

    /** Clears the running state; the variant sets its idle output. */
    void Clear() noexcept;
    /** After reaching point j while looping: next point, or back to the loop start at the end. */
    void LoopStep(const EnvSettings& settings, int32_t j, bool loop) noexcept;

    int32_t mState = 0;
    int32_t mOutput = 0;
    double mProgress = 0.0;
    double mStart = 0.0;
    double mHeld = 0.0;
    double mSmoothed = 0.0;
    double mCoefficient = AdsrEnv::kSmoothing;
    /** The curvature last used and its e^k - 1, kept so a curved segment costs one exponential. */
    double mCurve = 0.0;
    double mCurveDenominator = 0.0;
};

template <class Variant>
bool MsegEnv::RunIsIdentity() const noexcept
{
    if (mRefresh != 0 || mState == 1 || mState == 2 || mState == 4)
        return false;
    const double smoothed = mSmoothed + (mHeld - mSmoothed) * mCoefficient;
    return SameBits(smoothed, mSmoothed) && mOutput == Variant::ToOutput(mLevelOffset, mSmoothed);
}

template <class Variant>
void MsegEnv::Run(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) noexcept
{
    const int32_t set = settings.ActiveSet();
    int32_t count = settings.mMsegPointCount[set];
    count = count < 1 ? 1 : (count > 16 ? 16 : count);
    const int32_t loopEnd = settings.mMsegLoopPoint[set][1];

    if (mRefresh != 0)
    {
        mRefresh = 0;
        if (mState == 5)
            mHeld = settings.mMsegLevel[set][count - 1];
        else if (mState == 3 && loopEnd >= 1 && loopEnd <= 16)
            mHeld = settings.mMsegLevel[set][loopEnd - 1];
    }

    if (mState == 1 || mState == 2 || mState == 4)
    {
        if (mStage >= count)
            mStage = count - 1;
        if (count > 1)
        {
            // Index 0 has no segment; it can only be left over from a point count of 1.
            if (mStage < 1)
                mStage = 1;
            const int32_t j = mStage;
            const double target = settings.mMsegLevel[set][j];
            const float rate = settings.mMsegRate[set][j - 1];
            double m = 1.0;
            if (rate > 0.0f)
            {
                m = set == kMsegSynced ? static_cast<double>(rate) * tempoFactor
                                       : rate * RateScalingFactor(settings, pitch);
                m *= settings.mRateMultiplier[2 * set + (whichMultiplier & 1)];
            }
            mProgress += m;
            if (mProgress >= 1.0)
            {
                mProgress -= std::trunc(mProgress);
                mStart = mHeld = target;
                mSmoothed += (mHeld - mSmoothed) * mCoefficient;
                mOutput = Variant::ToOutput(mLevelOffset, mSmoothed);

                const bool loop = settings.mMsegLoop != 0;
                const int32_t loopStart = settings.mMsegLoopPoint[set][0];
                if (mState == 1)
                {
                    if (!loop || j < loopStart)
                    {
                        mStage = j + 1;
                        if (!loop)
                        {
                            if (j + 1 >= loopEnd)
                            {
                                mState = 3;
                                mStage = j;
                                mProgress = 1.0;
                            }
                        }
                        else if (j + 1 >= loopStart)
                        {
                            mState = 2;
                        }
                    }
                    else
                    {
                        mState = 2;
                        LoopStep(settings, j, loop);
                    }
                }
                else if (mState == 2)
                {
                    LoopStep(settings, j, loop);
                }
                else
                {
                    mStage = j + 1;
                    if (j + 1 >= count)
                    {
                        mState = static_cast<Variant*>(this)->Variant::FinalState();
                        if (mState != 0)
                        {
                            mStage = j;
                            mProgress = 1.0;
                        }
                        else
                        {
                            mStage = 0;
                        }
                    }
                }
                return;
            }
            double f = mProgress;
            const double k = settings.mMsegCurve[set][j - 1];
            if (k != 0.0)
            {
                if (k != mCurve)
                {
                    mCurve = k;
                    mCurveDenominator = std::exp(k) - 1.0;
                }
                f = (std::exp(f * k) - 1.0) / mCurveDenominator;
            }
            mHeld = mStart + (target - mStart) * f;
        }
    }
    mSmoothed += (mHeld - mSmoothed) * mCoefficient;
    mOutput = Variant::ToOutput(mLevelOffset, mSmoothed);
}

} // namespace Ostrand::FenmarSynth
