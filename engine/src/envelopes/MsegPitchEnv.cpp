#include "envelopes/MsegPitchEnv.h"

namespace Ostrand::FenmarSynth
{

void MsegPitchEnv::Reset()
{
    Clear();
    mOutput = kEnvPitchCentre;
}

void MsegPitchEnv::KeyOn(const EnvSettings& settings)
{
    const int32_t count = settings.PointCount();
    if (mStage == 0)
    {
        // A first start glides in from the last point's level rather than from 0.
        mSmoothed = settings.MsegLevel(count < 1 ? 0 : (count < 16 ? count - 1 : 15));
        mOutput = ToOutput(mLevelOffset, mSmoothed);
    }
    mHeld = mStart = settings.MsegLevel(0);
    if (count <= 1)
    {
        // A single point has no segment to run: the envelope holds that point's level.
        mStage = 0;
        mProgress = 1.0;
        mState = 5;
        return;
    }
    mStage = 1;
    mProgress = 0.0;
    mState = 1;
}

void MsegPitchEnv::KeyOff(const EnvSettings& settings)
{
    mState = 4;
    mStage = settings.LoopEnd();
    mProgress = 0.0;
    mStart = mHeld;
}

void MsegPitchEnv::Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor)
{
    Run<MsegPitchEnv>(settings, pitch, whichMultiplier, tempoFactor);
}

void MsegPitchEnv::SetValue(int32_t value)
{
    // The inverse of this variant's own conversion (0..32768 for 0..1).
    mOutput = value;
    const double level = value * (1.0 / 32768.0);
    mHeld = level < 0.0 ? 0.0 : (level > 1.0 ? 1.0 : level);
}

} // namespace Ostrand::FenmarSynth
