// The controller as the preset parameter wrapper's host: slot instruments, descriptor sets,
// parameter values and the stored-value path, in the main records or (pending) the shadow records
// an asynchronous preset load fills.
#include "BaseController.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

namespace Halvorn::WrapperLib
{

uint32_t BaseController::GetSlotInstrumentId(uint32_t slot, bool pending)
{
    return slot < kSlotCount ? GetSlotRecord(slot, pending).mInstrumentIndex : 0;
}

const ParameterDescriptors* BaseController::GetInstrumentDescriptors(uint32_t instrumentId)
{
    return instrumentId != 0 ? InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId) : nullptr;
}

const ParamDescriptor& BaseController::GetDefaultDescriptor()
{
    static const ParamDescriptor kDefault;
    return kDefault;
}

void BaseController::EnsureSlotParameters(uint32_t slot, bool pending)
{
    const uint32_t instrumentId = GetSlotInstrumentId(slot, pending);
    if (instrumentId != 0)
        CreateParameters(GetSlotData(slot, pending), GetReservedParamIdTables(pending), instrumentId);
}

const ParamValue* BaseController::GetParamValue(uint32_t id, bool pending)
{
    const uint32_t slot = ParamIds::GetSlot(id);
    if (id == ParamIds::kInvalidId || slot >= kSlotCount)
        return nullptr;
    const BaseParameter* parameter = GetParamById(id, GetSlotData(slot, pending));
    return parameter != nullptr ? &parameter->GetValue() : nullptr;
}

bool BaseController::ApplyStoredParamValue(uint32_t id, const ParamDescriptor& descriptor, ParamValue&& value,
                                           int mode, bool pending)
{
    const uint32_t slot = ParamIds::GetSlot(id);
    if (slot >= kSlotCount)
        return false;
    return ApplyStoredParamValue(GetSlotData(slot, pending), descriptor, mode, id, std::move(value));
}

} // namespace Halvorn::WrapperLib
