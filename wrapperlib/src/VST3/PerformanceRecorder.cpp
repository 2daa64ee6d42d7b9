#include "PerformanceRecorder.h"

namespace Halvorn::WrapperLib
{

void PerformanceRecorder::AddDataPoint(const std::string& label, const std::string& unit, float value)
{
    std::lock_guard lock(mMutex);
    auto [it, added] = mSeries.try_emplace(label);
    if (added)
        it->second.mUnit = unit;
    it->second.mValues.push_back(value);
}

std::vector<float> PerformanceRecorder::GetDataPoints(const std::string& label) const
{
    std::lock_guard lock(mMutex);
    const auto it = mSeries.find(label);
    return it == mSeries.end() ? std::vector<float>() : it->second.mValues;
}

std::string PerformanceRecorder::GetUnit(const std::string& label) const
{
    std::lock_guard lock(mMutex);
    const auto it = mSeries.find(label);
    return it == mSeries.end() ? std::string() : it->second.mUnit;
}

} // namespace Halvorn::WrapperLib
