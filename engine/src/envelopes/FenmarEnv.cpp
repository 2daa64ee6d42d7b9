#include "envelopes/FenmarEnv.h"

#include <cstdlib>

namespace Ostrand::FenmarSynth
{

double FenmarEnv::GetPosition() const
{
    if (mStage == 0 || mStage == 4)
        return 0.0;
    if (mStage >= 6)
        return 1.0;
    const int64_t span = std::llabs(static_cast<int64_t>(mTarget) - mStart);
    if (span == 0)
        return 0.0;
    const double position = static_cast<double>(std::llabs(static_cast<int64_t>(mCurrent) - mStart)) / span;
    return position < 1.0 ? position : 1.0;
}

void FenmarEnv::LevelChanged(const EnvSettings&)
{
    if (mStage == 4 || mStage >= 6)
        mRefresh = 1;
}

} // namespace Ostrand::FenmarSynth
