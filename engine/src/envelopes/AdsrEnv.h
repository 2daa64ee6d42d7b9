#pragma once

#include "envelopes/EnvState.h"
#include "tables/RateScaleTable.h"

#include <array>
#include <cmath>

namespace Ostrand::FenmarSynth
{

/**
 * Delay-attack-decay-sustain-release envelope on a linear level 0..1. Stages: 0 idle, 1 delay,
 * 2 attack (to the peak), 3 decay (to the sustain level), 4 sustain, 5 release. Attack and delay
 * are straight lines; decay and release follow 1 - e^(-5f), scaled to land exactly at the end of
 * the stage. The output is smoothed one-pole before it is converted by the variant
 * (LevelToOutput). An increment of 0 makes a stage instant. Audio thread only.
 */
class AdsrEnv : public EnvState
{
public:
    int32_t GetStage() const override { return mStage; }
    double GetPosition() const override { return mProgress; }
    void LevelChanged(const EnvSettings& settings) override;
    int32_t GetValue() const override { return mOutput; }

    /** Converts a linear level and a level offset into this variant's output value. */
    virtual int32_t LevelToOutput(int32_t offset, double level) const = 0;

    /** Linear level (before smoothing). */
    double Level() const noexcept { return mLevel; }
    /** Smoothed linear level that the output is made from. */
    double SmoothedLevel() const noexcept { return mSmoothed; }

    /** Output smoothing coefficient per step. */
    static constexpr double kSmoothing = 0.03991793731792359;

protected:
    AdsrEnv() = default;

    /** One step of Process, with the variant's conversion called directly. */
    template <class Variant>
    void Run(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier) noexcept;
    /**
     * Whether the next Run would change nothing, whatever the settings, pitch and tempo: idle or
     * sustaining (or past the last stage) with no refresh pending, the smoothed level stepping
     * to itself and the output made from it.
     */
    template <class Variant>
    bool RunIsIdentity() const noexcept;

    /** Clears the running state; the variant sets its idle output. */
    void Clear() noexcept;

    int32_t mOutput = 0;
    double mProgress = 0.0;
    double mStart = 0.0;
    double mLevel = 0.0;
    double mSmoothed = 0.0;
    double mCoefficient = kSmoothing;
};

/** 1 + t/3 for every rate-scaling amount t (0..27), so the per-sample path needs no division. */
inline constexpr auto kRateScalingFactors = []
{
    std::array<double, 28> factors {};
    for (int32_t t = 0; t < 28; ++t)
        factors[t] = 1.0 + t / 3.0;
    return factors;
}();

/** Rate factor 1 + t/3 for the rate-scaling amount t of a pitch (1 without rate scaling). */
inline double RateScalingFactor(const EnvSettings& settings, int32_t pitch) noexcept
{
    return kRateScalingFactors[RateScaleTable[settings.mRateScaling & 7][RateScaleColumn(pitch)]];
}

template <class Variant>
bool AdsrEnv::RunIsIdentity() const noexcept
{
    if (mRefresh != 0)
        return false;
    if (mStage > 5)
        return true;
    if (mStage != 0 && mStage != 4)
        return false;
    const double smoothed = mSmoothed + (mLevel - mSmoothed) * mCoefficient;
    return SameBits(smoothed, mSmoothed) && mOutput == Variant::ToOutput(mLevelOffset, mSmoothed);
}

template <class Variant>
void AdsrEnv::Run(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier) noexcept
{
    if (mRefresh != 0)
    {
        mRefresh = 0;
        if (mStage == 4)
        {
            mLevel = settings.mAdsrSustain;
            mSmoothed += (mLevel - mSmoothed) * mCoefficient;
            mOutput = Variant::ToOutput(mLevelOffset, mSmoothed);
            return;
        }
    }
    const int32_t stage = mStage;
    if (stage > 5)
        return;
    if (stage != 0 && stage != 4)
    {
        double target;
        float increment;
        switch (stage)
        {
        case 1:
            target = mLevel;
            increment = settings.mAdsrIncrement[0];
            break;
        case 2:
            target = settings.mAdsrPeak;
            increment = settings.mAdsrIncrement[1];
            break;
        case 3:
            target = settings.mAdsrSustain;
            increment = settings.mAdsrIncrement[2];
            break;
        default:
            target = 0.0;
            increment = settings.mAdsrIncrement[3];
            break;
        }
        double m = 1.0;
        if (increment > 0.0f)
            m = increment * RateScalingFactor(settings, pitch) * settings.mRateMultiplier[whichMultiplier & 1];
        mProgress += m;
        if (mProgress >= 1.0)
        {
            mProgress -= std::trunc(mProgress);
            mStart = mLevel = target;
            mSmoothed += (mLevel - mSmoothed) * mCoefficient;
            mOutput = Variant::ToOutput(mLevelOffset, mSmoothed);
            mStage = stage <= 4 ? stage + 1 : 0;
            return;
        }
        double f = mProgress;
        if (stage == 3 || stage == 5)
            f = 1.0067836549063043 * (1.0 - std::exp(-5.0 * f));
        mLevel = mStart + (target - mStart) * f;
    }
    mSmoothed += (mLevel - mSmoothed) * mCoefficient;
    mOutput = Variant::ToOutput(mLevelOffset, mSmoothed);
}

} // namespace Ostrand::FenmarSynth
