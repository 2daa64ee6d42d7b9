#include "Params/IMidiControllerParamListener.h"

#include "Params/FloatFormat.h"
#include "Params/IParamManager.h"

namespace Halvorn::WrapperLib
{

std::string IMidiControllerParamListener::GetValueText(uint32_t id, const ParamValue& value, bool withUnit) const
{
    return GetValueText(mParamManager.GetParamDescriptor(id), value, withUnit);
}

std::string IMidiControllerParamListener::GetValueText(const ParamDescriptor& descriptor, const ParamValue& value,
                                                       bool withUnit)
{
    std::string text;
    const size_t count = descriptor.GetItemCount();
    if (count == 0)
    {
        const float display = descriptor.mMapping.ToDisplayValue(value.GetFloat());
        text = FormatFloatAutoPrecision(descriptor.mMapping.GetSteps(), display);
    }
    else
    {
        const float scaled = value.GetFloat() * static_cast<float>(count);
        size_t index = 0;
        if (scaled >= static_cast<float>(count - 1))
            index = count - 1;
        else if (scaled > 0.0f)
            index = static_cast<size_t>(scaled);
        text = descriptor.mItemList->mTexts[index];
    }
    if (withUnit && !descriptor.mUnit.empty())
        text += " " + descriptor.mUnit;
    return text;
}

} // namespace Halvorn::WrapperLib
