#include "ScopedTimer.h"

namespace Halvorn::WrapperLib::Performance
{

ScopedTimer::ScopedTimer(std::string name, IPerformanceManager* performanceManager, CLog::Level level)
    : CTiming(std::move(name), level, true, "timing"), mPerformanceManager(performanceManager)
{
}

ScopedTimer::~ScopedTimer()
{
    // Taking the end here makes the base's log line carry the same duration as the data point.
    TakeEnd();
    if (mPerformanceManager == nullptr)
        return;
    try
    {
        mPerformanceManager->AddDataPoint(mName, "ms", static_cast<float>(DurationTo(mEnd)));
    }
    catch (...)
    {
        // No exception leaves a destructor; a lost data point is harmless.
    }
}

} // namespace Halvorn::WrapperLib::Performance
