#pragma once

#include "Params/BaseParameter.h"
#include "Params/ParamDescriptor.h"

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * A parameter that stays inside the plug-in (not seen by the host): a BaseParameter whose stored
 * values need no further work. Message thread.
 */
class InternalParam : public BaseParameter
{
public:
    /**
     * The parameter of an internal descriptor: name mDisplayName, units mUnit, items mItemList,
     * discrete mIsList, default normalised value mDefaultValue when it is a float (0 for data). Its
     * value starts as mDefaultValue (float or data), set with OnValueSet(default, 2).
     */
    InternalParam(uint32_t id, const ParamDescriptor& descriptor, ParamListenerRegistry* registry);
    InternalParam(const InternalParam& other) = default;
    InternalParam& operator=(const InternalParam& other) = default;

    /** Nothing to do. */
    void OnValueSet(const ParamValue& value, int origin) override;
};

} // namespace Halvorn::WrapperLib
