// Lookups by parameter id and name: arithmetic on the id and an index into a contiguous list, in the
// main or shadow records that the calling thread sees.

#include "BaseController.h"

#include "Log.h"
#include "LogMacros.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include <stdexcept>

namespace Halvorn::WrapperLib
{

VstParam* BaseController::ContainerParam(Steinberg::Vst::ParameterContainer* container, uint32_t index)
{
    if (container == nullptr || index >= static_cast<uint32_t>(container->getParameterCount()))
        return nullptr;
    // Only CreateParameters fills the containers, and only with VstParams whose tag is their index
    // (slot 0). Looked up by tag: the kit's by-index accessor copies a smart pointer, so every lookup
    // would add and drop a reference - from the audio and message threads at once, through the
    // kit's Linux reference count, whose read-back is not atomic.
    return static_cast<VstParam*>(container->getParameter(static_cast<Steinberg::Vst::ParamID>(index)));
}

BaseParameter* BaseController::GetParamById(uint32_t inParamId, const ControllerSlotData& inSlotData)
{
    const uint32_t slot = inSlotData.mSlotId;
    ControllerSlotRecord& record = *inSlotData.mSlot;
    if (ParamIds::IsInternal(inParamId))
    {
        const uint32_t index = (inParamId & ~ParamIds::kInternalBit) - slot * ParamIds::kSlotStride;
        if (index < record.mInternalParameters.size())
            return &record.mInternalParameters[index];
    }
    else if (slot != 0)
    {
        const uint32_t index = inParamId - slot * ParamIds::kSlotStride;
        if (index < record.mVstParameters.size())
            return &record.mVstParameters[index];
    }
    else if (VstParam* parameter = ContainerParam(inSlotData.mVstParameters, inParamId))
    {
        return parameter;
    }
    const int32_t containerCount = inSlotData.mVstParameters != nullptr ? inSlotData.mVstParameters->getParameterCount()
                                                                        : 0;
    HLOG_ERROR("internal", "Param not found (wrong id) ", HLOG_VAR(inParamId),
               MakeLogNamedValue("InternalParamIds::GetParamIndex(inParamId)", inParamId & ~ParamIds::kInternalBit),
               MakeLogNamedValue("inSlotData.mSlot->mInternalParameters.size()", record.mInternalParameters.size()),
               MakeLogNamedValue("inSlotData.mVstParameters->getParameterCount()", containerCount),
               HLOG_VAR(inSlotData.mSlot->mInstrumentUI), HLOG_VAR(inSlotData.mSlotId));
    return nullptr;
}

BaseParameter* BaseController::GetParamById(uint32_t id)
{
    return FindParam(id);
}

BaseParameter* BaseController::FindParam(uint32_t id)
{
    if (id == ParamIds::kInvalidId)
        return nullptr;
    const uint32_t slot = ParamIds::GetSlot(id);
    if (slot >= kSlotCount)
        return nullptr;
    return GetParamById(id, GetSlotData(slot));
}

VstParam* BaseController::GetVstParamById(uint32_t id)
{
    if (id == ParamIds::kInvalidId)
        return nullptr;
    const uint32_t slot = id / ParamIds::kSlotStride;
    if (slot >= kSlotCount)
        return nullptr;
    const ControllerSlotData data = GetSlotData(slot);
    if (slot == 0)
        return ContainerParam(data.mVstParameters, id);
    const uint32_t index = id - slot * ParamIds::kSlotStride;
    return index < data.mSlot->mVstParameters.size() ? &data.mSlot->mVstParameters[index] : nullptr;
}

ParamInterface* BaseController::GetParamInterface(uint32_t inParamId)
{
    if (BaseParameter* parameter = FindParam(inParamId))
        return parameter;
    HLOG_ERROR("internal", "paraminterface is null ", HLOG_VAR(inParamId),
               MakeLogNamedValue("InternalParamIds::IsInternalParam(inParamId)", ParamIds::IsInternal(inParamId)));
    throw std::out_of_range("ParamInterface " + std::to_string(inParamId) + " not found");
}

std::optional<uint32_t> BaseController::GetParamIdFromName(const std::string& qualifiedName)
{
    for (uint32_t slot = 1; slot < kSlotCount; ++slot)
    {
        const std::string prefix = ParamIds::GetSlotPrefix(slot);
        if (qualifiedName.compare(0, prefix.size(), prefix) != 0)
            continue;
        const auto local = InstrumentParamDescArray::GetParamIdFromName(GetInstrumentIdOfSlot(slot),
                                                                        qualifiedName.substr(prefix.size()));
        return local ? std::optional<uint32_t>(ParamIds::MakeGlobalId(slot, *local)) : std::nullopt;
    }
    const auto local = InstrumentParamDescArray::GetParamIdFromName(GetInstrumentIdOfSlot(0), qualifiedName);
    return local ? std::optional<uint32_t>(ParamIds::MakeGlobalId(0, *local)) : std::nullopt;
}

float BaseController::GetParamValue(uint32_t id)
{
    const BaseParameter* parameter = FindParam(id);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return -1.0f;
    return parameter->GetValue().GetFloat();
}

std::optional<float> BaseController::GetParamFloat(uint32_t id, const ControllerSlotData& slotData)
{
    const BaseParameter* parameter = id == ParamIds::kInvalidId ? nullptr : GetParamById(id, slotData);
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

float BaseController::GetParamValueAndLoadedFlag(uint32_t id, bool& loaded)
{
    const BaseParameter* parameter = FindParam(id);
    if (parameter == nullptr)
        return -1.0f;
    loaded = mLoadedValueIds.count(id) != 0;
    return parameter->GetValue().GetFloat();
}

bool BaseController::GetInternalParamData(uint32_t id, int32_t& size, const uint8_t*& bytes, bool& loaded)
{
    size = 0;
    bytes = nullptr;
    loaded = false;
    if (id == ParamIds::kInvalidId || !ParamIds::IsInternal(id))
        return false;
    const uint32_t slot = ParamIds::GetSlot(id);
    if (slot >= kSlotCount)
        return false;
    const ControllerSlotData data = GetSlotData(slot);
    const uint32_t index = ParamIds::GetIndex(id);
    if (index >= data.mSlot->mInternalParameters.size())
        return false;
    const ParamValue& value = data.mSlot->mInternalParameters[index].GetValue();
    size = static_cast<int32_t>(value.GetSize());
    bytes = value.GetData();
    loaded = mLoadedValueIds.count(id) != 0;
    return loaded;
}

std::optional<std::pair<const uint8_t*, size_t>> BaseController::GetParamDataView(uint32_t id)
{
    const BaseParameter* parameter = FindParam(id);
    if (parameter == nullptr || parameter->GetValue().IsFloat())
        return std::nullopt;
    return std::make_pair(parameter->GetValue().GetData(), static_cast<size_t>(parameter->GetValue().GetSize()));
}

namespace
{
int32_t OrMinusOne(std::optional<uint32_t> id)
{
    return id ? static_cast<int32_t>(*id) : -1;
}
} // namespace

int32_t BaseController::GetReservedParamId(int32_t kind, uint32_t slot)
{
    return kind < 0 ? -1 : OrMinusOne(mReservedIds[UsesShadowRecords() ? 1 : 0].GetFirst(kind, slot));
}

int32_t BaseController::GetReservedParamId2(int32_t kind, uint32_t slot)
{
    return kind < 0 ? -1 : OrMinusOne(mReservedIds[UsesShadowRecords() ? 1 : 0].GetSecond(kind, slot));
}

int32_t BaseController::GetReservedParamId3(int32_t kind, uint32_t slot)
{
    return kind < 0 ? -1 : OrMinusOne(mReservedIds[UsesShadowRecords() ? 1 : 0].GetThird(kind, slot));
}

} // namespace Halvorn::WrapperLib
