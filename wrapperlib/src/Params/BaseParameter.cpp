#include "Params/BaseParameter.h"

#include "Params/ParamListenerRegistry.h"

#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
/** The list of every parameter without items. */
const ItemList& EmptyItemList()
{
    static const ItemList empty;
    return empty;
}
} // namespace

BaseParameter::BaseParameter(uint32_t id, const std::string& name, bool discrete, const ItemList* items,
                             const std::string& units, float defaultNormalized, ParamListenerRegistry* registry)
    : mName(name), mUnits(units), mItems(items != nullptr ? items : &EmptyItemList()), mRegistry(registry), mId(id),
      mDefaultNormalized(defaultNormalized), mDiscrete(discrete)
{
}

void BaseParameter::NotifyListeners(const ParamValue& value, int origin)
{
    if (mRegistry != nullptr)
        mRegistry->NotifyListeners(mId, value, origin);
}

void BaseParameter::SetValue(ParamValue&& value, int origin, uint8_t mode)
{
    mNotificationPending = mNotificationPending || !value.IsFloat() || value != mValue;
    if (&value != &mValue)
    {
        mValue = std::move(value);
        value.SetFloat(0.0f);
    }
    OnValueSet(mValue, origin);
    if (mode == kAlwaysNotify || (mode == kNotifyIfChanged && mNotificationPending))
    {
        mNotificationPending = false;
        NotifyListeners(mValue, origin);
    }
}

void BaseParameter::StoreValueWithoutNotifying(ParamValue&& value, int origin)
{
    if (&value != &mValue)
    {
        mValue = std::move(value);
        value.SetFloat(0.0f);
    }
    mNotificationPending = true;
    OnValueSet(mValue, origin);
}

} // namespace Halvorn::WrapperLib
