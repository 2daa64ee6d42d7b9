#pragma once

#include <string>

namespace Halvorn::WrapperLib
{

/** The performance recorder as the engine bridge uses it; implemented by the diagnostics tools. */
class IPerformanceManager
{
public:
    virtual ~IPerformanceManager() = default;

    /** Whether recording is on. Any thread. */
    virtual bool IsRecording() = 0;

    /** Appends a value under `label` (created with `unit` the first time). Any thread; locks. */
    virtual void AddDataPoint(const std::string& label, const std::string& unit, float value) = 0;
};

} // namespace Halvorn::WrapperLib
