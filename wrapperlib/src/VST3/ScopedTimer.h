#pragma once

#include "HalvornProcessor/IPerformanceManager.h"
#include "Timing.h"

#include <string>

namespace Halvorn::WrapperLib::Performance
{

/**
 * A timing scope in whole milliseconds: when it goes out of scope it reports the duration to the
 * performance manager (when one is given) as a named data point in "ms", then writes the same
 * duration to the "timing" log category at its level. One thread per object.
 */
class ScopedTimer : public CTiming
{
public:
    /** Starts measuring `name`; `performanceManager` may be null (then only the log line is written). */
    ScopedTimer(std::string name, IPerformanceManager* performanceManager, CLog::Level level);

    /** Ends the measurement: data point first, then the log line, both with the same duration. */
    ~ScopedTimer() override;

    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

private:
    IPerformanceManager* mPerformanceManager;
};

} // namespace Halvorn::WrapperLib::Performance
