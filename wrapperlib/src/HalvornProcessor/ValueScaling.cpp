#include "HalvornProcessor/ValueScaling.h"

#include "Log.h"

#include <algorithm>

namespace Halvorn::WrapperLib
{

namespace
{
/** clamp(trunc(count × value), 0, count − 1), the product in single precision; 0 for no items. */
uint32_t StepOf(uint32_t count, float value)
{
    if (count < 1)
        return 0;
    const float product = static_cast<float>(count) * value;
    const int64_t truncated = static_cast<int64_t>(std::max(-1.0f, std::min(product, 4294967296.0f)));
    return static_cast<uint32_t>(std::clamp<int64_t>(truncated, 0, static_cast<int64_t>(count) - 1));
}
} // namespace

bool ScaleParamValueToIProcessor(const ParamDescriptor& desc, uint32_t inProcessorValueNb, float* out, float value)
{
    *out = value;
    if (!desc.mIsList)
        return true;

    const uint32_t n = static_cast<uint32_t>(desc.GetItemCount());
    const uint32_t idx = StepOf(n, value);
    uint32_t v = idx;
    if (desc.mItemList != nullptr && !desc.mItemList->mAutomatic)
    {
        const auto& values = desc.mItemList->mValues;
        if (idx >= values.size())
        {
            CLog::GetInstance()->LogIfEnabled("parameters", CLog::kError, "wrong value to map", "\n[LOG] ## ",
                                              "desc_value_mapped", " = ", idx, "\n[LOG] ## ", "processor_values_size",
                                              " = ", values.size());
            return false;
        }
        v = static_cast<uint32_t>(values[idx]);
    }

    const uint32_t m = inProcessorValueNb != 0 ? inProcessorValueNb : n;
    if (v >= m)
    {
        CLog::GetInstance()->LogIfEnabled("parameters", CLog::kError, "PlugInHandler", ":", 344, " [",
                                          "ScaleParamValueToIProcessor", "] ", "wrong value to map", "\n[LOG] ## ",
                                          "desc.mName", " = ", desc.mName, "\n[LOG] ## ", "desc_value_mapped", " = ", v,
                                          "\n[LOG] ## ", "inProcessorValueNb", " = ", m);
        return false;
    }
    *out = m == 1 ? 0.0f : static_cast<float>(v) / static_cast<float>(m - 1);
    return true;
}

float ScaleIProcessorValueToParam(const ParamDescriptor& inDesc, uint32_t inProcessorValueNb, float value)
{
    if (!inDesc.mIsList)
        return value;

    const uint32_t n = static_cast<uint32_t>(inDesc.GetItemCount());
    const uint32_t m = inProcessorValueNb != 0 ? inProcessorValueNb : n;
    const uint32_t processorInt = StepOf(m, value);

    // Implicit lists carry their positions as values.
    size_t valueCount = 0;
    int64_t position = -1;
    if (inDesc.mItemList != nullptr)
    {
        if (inDesc.mItemList->mAutomatic)
        {
            valueCount = n;
            if (processorInt < n)
                position = processorInt;
        }
        else
        {
            const auto& values = inDesc.mItemList->mValues;
            valueCount = values.size();
            const auto it = std::find(values.begin(), values.end(), static_cast<int32_t>(processorInt));
            if (it != values.end())
                position = it - values.begin();
        }
    }
    if (position >= 0)
        return n == 1 ? 0.0f : static_cast<float>(position) / static_cast<float>(n - 1);

    CLog::GetInstance()->LogIfEnabled("parameters", CLog::kError, "PlugInHandler", ":", 404, " [",
                                      "ScaleIProcessorValueToParam", "] ", "wrong value to map", "\n[LOG] ## ",
                                      "inDesc.mName", " = ", inDesc.mName, "\n[LOG] ## ", "processor_values_size", " = ",
                                      valueCount, "\n[LOG] ## ", "processor_int", " = ", processorInt, "\n[LOG] ## ",
                                      "inProcessorValueNb", " = ", inProcessorValueNb);
    return 0.0f;
}

} // namespace Halvorn::WrapperLib
