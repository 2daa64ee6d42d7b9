// The controller seen by the engine bridge (IBridgeController), the plug-ins manager
// (IParametersModifier), the mixer (IMixerController) and the undo history (IUndoParamController):
// all of it answered from the real parameter objects and slot records.

#include "BaseController.h"

#include "HalvornProcessor/PlugInsManager.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

namespace Halvorn::WrapperLib
{

void BaseController::SetParamValueFromSource(int32_t origin, uint32_t paramId, ParamValue& value)
{
    SetParamValue(paramId, value, origin);
    value.SetFloat(0.0f);
}

const ParamDescriptor& BaseController::GetParamDescriptor(uint32_t paramId) const
{
    const uint32_t slot = ParamIds::GetSlot(paramId);
    // Slot 3 has no record; ids from slot 4 on are not ours either: both get the default descriptor.
    const uint32_t instrument = slot < kSlotCount ? GetInstrumentIdOfSlot(slot) : 0;
    return mParamDescriptors.GetDescriptor(instrument, ParamIds::GetLocalId(paramId));
}

uint32_t BaseController::GetInstrumentIdOfSlot(uint32_t slot) const
{
    if (slot >= kSlotCount)
        return 0;
    return (UsesShadowRecords() ? mShadowSlotRecords[slot] : mSlotRecords[slot]).mInstrumentIndex;
}

std::optional<uint32_t> BaseController::GetBridgeReservedParamId(uint32_t kind, uint32_t slot) const
{
    return mReservedIds[UsesShadowRecords() ? 1 : 0].GetFirst(kind, slot);
}

std::optional<uint32_t> BaseController::GetReservedInternalParamId(uint32_t kind, uint32_t slot) const
{
    return mReservedIds[UsesShadowRecords() ? 1 : 0].GetThird(kind, slot);
}

void BaseController::PublishEngineReadBack()
{
    if (mPlugInsManager != nullptr)
        mPlugInsManager->SwapReadBackLists();
}

std::optional<float> BaseController::GetCurrentFloatValue(uint32_t paramId, int32_t /*valueSource*/)
{
    const BaseParameter* parameter = FindParam(paramId);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

std::optional<IParametersModifier::DataView> BaseController::GetCurrentData(uint32_t paramId)
{
    const BaseParameter* parameter = FindParam(paramId);
    if (parameter == nullptr)
        return std::nullopt;
    return DataView { parameter->GetValue().GetData(), static_cast<uint32_t>(parameter->GetValue().GetSize()) };
}

std::optional<ParamValue> BaseController::GetCurrentValue(uint32_t paramId)
{
    const BaseParameter* parameter = FindParam(paramId);
    return parameter != nullptr ? std::optional<ParamValue>(parameter->GetValue()) : std::nullopt;
}

bool BaseController::HasPendingChange(uint32_t paramId)
{
    const BaseParameter* parameter = FindParam(paramId);
    return parameter != nullptr && parameter->IsNotificationPending();
}

const IParametersModifier::ReservedParamIds& BaseController::GetReservedParamIds(int32_t table, uint32_t slot)
{
    static const ReservedParamIds kNone = []
    {
        ReservedParamIds ids {};
        ids.fill(-1);
        return ids;
    }();
    return slot < kSlotCount ? mReservedIds[table == 1 ? 1 : 0].mFirst[slot] : kNone;
}

void BaseController::BeginParamEdit(uint32_t id, int /*origin*/)
{
    if (ParamIds::GetSlot(id) == 0 && !ParamIds::IsInternal(id))
        CallHost([this, id] { beginEdit(id); });
}

void BaseController::EndParamEdit(uint32_t id, int /*origin*/)
{
    if (ParamIds::GetSlot(id) == 0 && !ParamIds::IsInternal(id))
        CallHost([this, id] { endEdit(id); });
}

} // namespace Halvorn::WrapperLib
