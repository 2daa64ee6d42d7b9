#include "envelopes/AdsrAmpEnv.h"

#include "envelopes/LevelConversion.h"

namespace Ostrand::FenmarSynth
{

int32_t AdsrAmpEnv::ToOutput(int32_t offset, double level) noexcept
{
    return LinearToEnvelopeUnits(offset, level);
}

void AdsrAmpEnv::Reset()
{
    Clear();
    mOutput = kEnvSilent;
}

void AdsrAmpEnv::KeyOn(const EnvSettings&)
{
    if (mStage >= 1 && mStage <= 4)
        return;
    mStage = 1;
    mProgress = 0.0;
    mStart = mLevel;
}

void AdsrAmpEnv::KeyOff(const EnvSettings&)
{
    if (mStage < 1 || mStage > 4)
        return;
    mStage = 5;
    mProgress = 0.0;
    mStart = mLevel;
}

void AdsrAmpEnv::Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float)
{
    Run<AdsrAmpEnv>(settings, pitch, whichMultiplier);
}

void AdsrAmpEnv::SetValue(int32_t value)
{
    mOutput = value;
    mLevel = EnvelopeUnitsToLinear(mLevelOffset, value);
}

} // namespace Ostrand::FenmarSynth
