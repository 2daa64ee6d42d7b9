#include "envelopes/AdsrPitchEnv.h"

namespace Ostrand::FenmarSynth
{

void AdsrPitchEnv::Reset()
{
    Clear();
    mOutput = kEnvPitchCentre;
}

void AdsrPitchEnv::KeyOn(const EnvSettings&)
{
    mLevel = 0.0;
    mStage = 1;
    mProgress = 0.0;
    mStart = 0.0;
}

void AdsrPitchEnv::KeyOff(const EnvSettings&)
{
    mStage = 5;
    mProgress = 0.0;
    mStart = mLevel;
}

void AdsrPitchEnv::Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float)
{
    Run<AdsrPitchEnv>(settings, pitch, whichMultiplier);
}

void AdsrPitchEnv::SetValue(int32_t value)
{
    mOutput = value;
    const double level = value * (1.0 / 16384.0) - 1.0;
    mLevel = level < 0.0 ? 0.0 : (level > 1.0 ? 1.0 : level);
}

} // namespace Ostrand::FenmarSynth
