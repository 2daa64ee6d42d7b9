#include "ControllerPreferenceTarget.h"

#include "BaseController.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/ValueScaling.h"
#include "Params/ParamIds.h"

#include <climits>

namespace Halvorn::WrapperLib
{

uint32_t ControllerPreferenceTarget::GetSlotCount() const
{
    return BaseController::kSlotCount;
}

uint32_t ControllerPreferenceTarget::GetSlotInstrumentId(uint32_t slot) const
{
    return slot < BaseController::kSlotCount ? mController.mSlotRecords[slot].mInstrumentIndex : 0;
}

Preferences* ControllerPreferenceTarget::GetSlotPreferences(uint32_t slot)
{
    return slot < BaseController::kSlotCount ? &mController.mSlotRecords[slot].mPreferences : nullptr;
}

BaseParameter* ControllerPreferenceTarget::FindParameter(uint32_t id)
{
    const uint32_t slot = ParamIds::GetSlot(id);
    if (slot >= BaseController::kSlotCount)
        return nullptr;
    ControllerSlotData data;
    data.mSlot = &mController.mSlotRecords[slot];
    data.mVstParameters = &mController.parameters;
    data.mRegistry = mController.mParamListenerTables.get();
    data.mSlotId = slot;
    return mController.GetParamById(id, data);
}

float ControllerPreferenceTarget::GetParamValue(uint32_t id)
{
    return mController.GetParamValue(id);
}

void ControllerPreferenceTarget::ApplyLoadedValue(BaseParameter& parameter, ParamValue&& value, int origin)
{
    const uint32_t id = parameter.GetId();
    mController.mLoadedValueIds.insert(id);
    mController.ApplyParamValue(origin, id, std::move(value), &parameter, ParamIds::GetSlot(id));
}

bool ControllerPreferenceTarget::IsInitialized() const
{
    return mController.mInitialised.load(std::memory_order_acquire);
}

PlugInHandler* ControllerPreferenceTarget::SlotZeroHandler() const
{
    PlugInsManager* manager = mController.mPlugInsManager.get();
    if (manager == nullptr || manager->GetSlotCount() == 0)
        return nullptr;
    return manager->GetPrimarySlot(0).handler.get();
}

void ControllerPreferenceTarget::SendFloatToEngine(const ParamDescriptor& descriptor, float value)
{
    PlugInHandler* handler = SlotZeroHandler();
    float engineValue = value;
    if (handler != nullptr && ScaleParamValueToIProcessor(descriptor, 0, &engineValue, value))
        handler->SetParameterValue(descriptor, engineValue);
}

void ControllerPreferenceTarget::SendDataToEngine(uint32_t id, const uint8_t* bytes, size_t size)
{
    PlugInHandler* handler = SlotZeroHandler();
    const ParamDescriptor& descriptor = mController.GetParamDescriptor(id);
    if (handler == nullptr || descriptor.mProcessorParamId < 0 || size > static_cast<size_t>(INT32_MAX))
        return;
    int32_t length = static_cast<int32_t>(size);
    handler->SetParameterData(static_cast<uint32_t>(descriptor.mProcessorParamId), bytes, &length);
}

void ControllerPreferenceTarget::UpdateMpeSettings(uint32_t id)
{
    mController.UpdateMpeSettings(id);
}

int32_t ControllerPreferenceTarget::GetMidiChannelParamId() const
{
    const std::optional<uint32_t> id = mController.mReservedIds[0].GetThird(ReservedParamIdTables::kMidiChannel, 0);
    return id ? static_cast<int32_t>(*id) : -1;
}

void ControllerPreferenceTarget::SetMidiChannelItem(int32_t item)
{
    mController.mMidiChannelItem = item;
}

} // namespace Halvorn::WrapperLib
