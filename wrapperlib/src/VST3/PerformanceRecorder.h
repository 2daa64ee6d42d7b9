#pragma once

#include "HalvornProcessor/IPerformanceManager.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * A controller's named timings: every data point of a label, in arrival order, with the unit
 * the label was first given. Always recording. Any thread; every operation locks.
 */
class PerformanceRecorder : public IPerformanceManager
{
public:
    /** Always true. Any thread. */
    bool IsRecording() override { return true; }

    /** Appends `value` under `label`. Any thread; locks and may allocate (never on the audio thread). */
    void AddDataPoint(const std::string& label, const std::string& unit, float value) override;

    /** The values of `label` (empty when none). Any thread. */
    std::vector<float> GetDataPoints(const std::string& label) const;

    /** The unit of `label` (empty when none). Any thread. */
    std::string GetUnit(const std::string& label) const;

private:
    struct Series
    {
        std::string mUnit;
        std::vector<float> mValues;
    };

    mutable std::mutex mMutex;
    std::map<std::string, Series, std::less<>> mSeries;
};

} // namespace Halvorn::WrapperLib
