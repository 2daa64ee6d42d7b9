#include "Params/InstrumentParamDescProxy.h"

#include "LogMacros.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

namespace Halvorn::WrapperLib
{

InstrumentParamDescProxy::InstrumentParamDescProxy(uint32_t slotCount, uint32_t instrumentId) : mSlotNb(slotCount)
{
    InstrumentParamDescArray::EnsureInstrument(instrumentId);
}

const ParamDescriptor& InstrumentParamDescProxy::GetDescriptor(uint32_t instrumentId, uint32_t localId) const
{
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->Find(instrumentId);
    return set != nullptr ? set->GetDescriptor(localId) : mDefaultDescriptor;
}

bool InstrumentParamDescProxy::IsOutOfRange(uint32_t inInstrumentId, uint32_t inSlotParamIdx, bool hostVisible)
{
    const ParameterDescriptors& set = InstrumentParamDescArray::GetInstrumentDescriptors(inInstrumentId);
    if (hostVisible)
    {
        if (inSlotParamIdx < set.GetVstParamCount())
            return false;
        HLOG_ERROR("parameters", "InstrumentParamDescProxy: out of range vst param index ", HLOG_VAR(inSlotParamIdx),
                   HLOG_VAR(inInstrumentId));
        return true;
    }
    if (inSlotParamIdx < set.GetInternalParamCount())
        return false;
    HLOG_ERROR("parameters", "InstrumentParamDescProxy: out of range internal param index ", HLOG_VAR(inSlotParamIdx),
               HLOG_VAR(inInstrumentId));
    return true;
}

bool InstrumentParamDescProxy::GetSlotIdFromParamId(uint32_t id, uint32_t& outSlotId) const
{
    outSlotId = ParamIds::GetSlot(id);
    if (outSlotId < mSlotNb)
        return true;
    HLOG_ERROR("internal", "out of range slot id ", HLOG_VAR(outSlotId), HLOG_VAR(mSlotNb));
    return false;
}

} // namespace Halvorn::WrapperLib
