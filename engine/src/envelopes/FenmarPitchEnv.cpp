#include "envelopes/FenmarPitchEnv.h"

#include "tables/PitchLevelTable.h"
#include "tables/RateScaleTable.h"
#include "tables/RateTable.h"

namespace Ostrand::FenmarSynth
{

int32_t FenmarPitchEnv::PitchOfLevel(float level) noexcept
{
    const int32_t iv = static_cast<int32_t>(level);
    float p = static_cast<float>(PitchLevelTable[iv]);
    if (iv <= 98)
    {
        const float f = level - static_cast<float>(iv);
        p = p * (1.0f - f) + f * static_cast<float>(PitchLevelTable[iv + 1]);
    }
    return static_cast<int32_t>(128.0f * p);
}

void FenmarPitchEnv::Reset()
{
    mStage = 0;
    mCurrent = kEnvPitchCentre;
}

void FenmarPitchEnv::KeyOn(const EnvSettings& settings)
{
    mStage = 1;
    mCurrent = mStart = mTarget = PitchOfLevel(settings.mLevel[3]);
}

void FenmarPitchEnv::KeyOff(const EnvSettings&)
{
    mStage = 5;
    mStart = mTarget = mCurrent;
}

void FenmarPitchEnv::Process(const EnvSettings& settings, int32_t pitch, int32_t, float)
{
    const int32_t stage = mStage;
    if (mRefresh != 0)
    {
        // A holding envelope jumps to its new level; pitch steps are slow enough not to need a ramp.
        mRefresh = 0;
        if (stage == 4)
            mCurrent = PitchOfLevel(settings.mLevel[2]);
        else if (stage > 5)
            mCurrent = PitchOfLevel(settings.mLevel[3]);
        return;
    }
    if (stage == 0 || stage == 4 || stage > 5)
        return;

    const int32_t segment = stage <= 3 ? stage - 1 : 3;
    const int32_t rate = RateTable[static_cast<int32_t>(settings.mRate[segment])] +
                         (RateScaleTable[settings.mRateScaling & 7][RateScaleColumn(pitch)] << 5);
    float scaled = settings.mRateMultiplier[kRateMulBase] * static_cast<float>(rate);
    if (!(scaled < 65536.0f)) // beyond the whole pitch range: one step finishes the segment anyway
        scaled = 65536.0f;
    int32_t step = static_cast<int32_t>(scaled);
    if (step < 1)
        step = 1;
    const int32_t target = PitchOfLevel(settings.mLevel[segment]);
    mTarget = target;

    const int32_t current = mCurrent;
    if (current < target)
    {
        if (((current + step) >> 8) < target / 256)
        {
            mCurrent = current + step;
            return;
        }
    }
    else if (current > target)
    {
        if (current - step >= 0 && target / 256 < (current - step) >> 8)
        {
            mCurrent = current - step;
            return;
        }
    }
    mCurrent = mStart = target;
    mStage = stage + 1;
}

} // namespace Ostrand::FenmarSynth
