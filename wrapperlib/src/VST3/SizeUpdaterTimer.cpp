#include "SizeUpdaterTimer.h"

namespace Halvorn::WrapperLib
{

SizeUpdaterTimer::~SizeUpdaterTimer()
{
    stopTimer(kPollTimer);
    stopTimer(kStartDelayTimer);
}

void SizeUpdaterTimer::StartPolling(bool nksHost)
{
    if (nksHost)
        startTimer(kStartDelayTimer, kNksStartDelayMs);
    else
        startTimer(kPollTimer, kPollIntervalMs);
}

void SizeUpdaterTimer::timerCallback(int timerId)
{
    if (timerId == kStartDelayTimer)
    {
        stopTimer(kStartDelayTimer);
        startTimer(kPollTimer, kPollIntervalMs);
    }
    else if (timerId == kPollTimer && mOwner != nullptr)
    {
        mOwner->PollSize();
    }
}

} // namespace Halvorn::WrapperLib
