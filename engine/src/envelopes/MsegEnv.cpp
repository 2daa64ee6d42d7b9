#include "envelopes/MsegEnv.h"

namespace Ostrand::FenmarSynth
{

void MsegEnv::LevelChanged(const EnvSettings&)
{
    if (mState == 3 || mState > 4)
        mRefresh = 1;
}

void MsegEnv::Clear() noexcept
{
    mState = 0;
    mStage = 0;
    mProgress = 0.0;
    mHeld = 0.0;
    mSmoothed = 0.0;
}

void MsegEnv::LoopStep(const EnvSettings& settings, int32_t j, bool loop) noexcept
{
    mStage = j + 1;
    const int32_t set = settings.ActiveSet();
    if (j + 1 < settings.mMsegLoopPoint[set][1])
        return;
    if (loop)
    {
        // Jump back: approach the loop start point from the level of the point before it.
        const int32_t loopStart = settings.mMsegLoopPoint[set][0];
        mStage = loopStart;
        mStart = settings.mMsegLevel[set][loopStart - 1];
    }
    else
    {
        mState = 3;
        mStage = j;
        mProgress = 1.0;
    }
}

void MsegEnv::OnPointCountChanged(int32_t n) noexcept
{
    if (mState == 5)
    {
        mStage = n - 1;
        mRefresh = 1;
    }
}

void MsegEnv::OnLoopTurnedOn() noexcept
{
    if (mState == 3)
        mState = 2;
}

void MsegEnv::OnLoopEndChanged(const EnvSettings& settings)
{
    const int32_t loopEnd = settings.LoopEnd();
    if (settings.mMsegLoop != 0)
    {
        if (mState == 2 && mStage >= loopEnd)
        {
            // Past the new end while looping: release from where it is.
            const int32_t index = mStage;
            const double progress = mProgress;
            KeyOff(settings);
            mStage = index;
            mProgress = progress;
        }
        else if (mState == 4 && mStage < loopEnd)
        {
            // Releasing before the new end: restart the release at the new end.
            mState = 2;
            KeyOff(settings);
        }
    }
    else
    {
        if (mState == 3)
        {
            mStage = loopEnd - 1;
            mRefresh = 1;
        }
        else if (mState == 1 && mStage >= loopEnd)
        {
            mStage = loopEnd - 1;
            mState = 3;
            mProgress = 1.0;
            mRefresh = 1;
        }
        else if (mState == 4 && mStage < loopEnd)
        {
            mState = 3;
            KeyOff(settings);
        }
    }
}

void MsegEnv::RestartLoop(const EnvSettings& settings) noexcept
{
    if (mState != 2)
        return;
    const int32_t loopStart = settings.LoopStart();
    mProgress = 0.0;
    mStage = loopStart;
    mStart = settings.MsegLevel(loopStart - 1);
}

} // namespace Ostrand::FenmarSynth
