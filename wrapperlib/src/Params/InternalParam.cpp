#include "Params/InternalParam.h"

#include "Params/ParamChangeOrigin.h"

namespace Halvorn::WrapperLib
{

InternalParam::InternalParam(uint32_t id, const ParamDescriptor& descriptor, ParamListenerRegistry* registry)
    : BaseParameter(id, descriptor.mDisplayName, descriptor.mIsList, descriptor.mItemList, descriptor.mUnit,
                    descriptor.mDefaultValue.IsFloat() ? descriptor.mDefaultValue.GetFloat() : 0.0f, registry)
{
    AssignInitialValue(descriptor.mDefaultValue);
    OnValueSet(mValue, ParamChangeOrigin::kController);
}

void InternalParam::OnValueSet(const ParamValue& /*value*/, int /*origin*/) {}

} // namespace Halvorn::WrapperLib
