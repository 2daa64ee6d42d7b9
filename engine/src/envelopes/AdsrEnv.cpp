#include "envelopes/AdsrEnv.h"

namespace Ostrand::FenmarSynth
{

void AdsrEnv::LevelChanged(const EnvSettings&)
{
    if (mStage == 4)
        mRefresh = 1;
}

void AdsrEnv::Clear() noexcept
{
    mStage = 0;
    mProgress = 0.0;
    mLevel = 0.0;
    mSmoothed = 0.0;
}

} // namespace Ostrand::FenmarSynth
