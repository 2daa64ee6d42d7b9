#include "envelopes/MsegAmpEnv.h"

#include "envelopes/LevelConversion.h"

namespace Ostrand::FenmarSynth
{

int32_t MsegAmpEnv::ToOutput(int32_t offset, double level) noexcept
{
    return LinearToEnvelopeUnits(offset, level);
}

void MsegAmpEnv::Reset()
{
    Clear();
    mOutput = kEnvSilent;
}

void MsegAmpEnv::KeyOn(const EnvSettings& settings)
{
    if (mState != 0 && mState <= 3)
        return;
    if (settings.PointCount() <= 1)
    {
        // A single point has no segment to run: the envelope holds that point's level.
        mStart = mHeld = settings.MsegLevel(0);
        mStage = 0;
        mProgress = 1.0;
        mState = FinalState();
        return;
    }
    if (mState == 4)
        mStart = mHeld;
    else
        mStart = mHeld = settings.MsegLevel(0);
    mState = 1;
    mStage = 1;
    mProgress = 0.0;
}

void MsegAmpEnv::KeyOff(const EnvSettings& settings)
{
    if (mState < 1 || mState > 3)
        return;
    mState = 4;
    mStage = settings.LoopEnd();
    mProgress = 0.0;
    mStart = mHeld;
}

void MsegAmpEnv::Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor)
{
    Run<MsegAmpEnv>(settings, pitch, whichMultiplier, tempoFactor);
}

void MsegAmpEnv::SetValue(int32_t value)
{
    mOutput = value;
    mHeld = EnvelopeUnitsToLinear(mLevelOffset, value);
}

} // namespace Ostrand::FenmarSynth
