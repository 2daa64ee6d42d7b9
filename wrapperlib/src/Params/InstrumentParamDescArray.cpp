#include "Params/InstrumentParamDescArray.h"

#include "LogMacros.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamIds.h"

#include <cctype>
#include <stdexcept>

namespace Halvorn::WrapperLib
{

namespace
{
[[noreturn]] void ThrowUnknownInstrument()
{
    throw std::out_of_range("unordered_map::at: key not found");
}
} // namespace

InstrumentParamDescArray::~InstrumentParamDescArray()
{
    for (std::atomic<ParameterDescriptors*>& set : mSets)
        delete set.exchange(nullptr, std::memory_order_acq_rel);
}

ParameterDescriptors* InstrumentParamDescArray::Ensure(uint32_t instrumentId)
{
    if (instrumentId >= kInstrumentCount)
    {
        HLOG_ERROR("parameters", "instrument id outside the catalogue", HLOG_VAR(instrumentId));
        return nullptr;
    }
    std::atomic<ParameterDescriptors*>& slot = mSets[instrumentId];
    if (ParameterDescriptors* existing = slot.load(std::memory_order_acquire))
        return existing;
    std::lock_guard lock(mCreateMutex);
    ParameterDescriptors* existing = slot.load(std::memory_order_relaxed);
    if (existing == nullptr)
    {
        existing = new ParameterDescriptors();
        slot.store(existing, std::memory_order_release);
    }
    return existing;
}

ParameterDescriptors* InstrumentParamDescArray::Find(uint32_t instrumentId) const
{
    if (instrumentId >= kInstrumentCount)
        return nullptr;
    return mSets[instrumentId].load(std::memory_order_acquire);
}

ParameterDescriptors& InstrumentParamDescArray::GetDescriptors(uint32_t instrumentId) const
{
    ParameterDescriptors* set = Find(instrumentId);
    if (set == nullptr)
        ThrowUnknownInstrument();
    return *set;
}

ParameterDescriptors* InstrumentParamDescArray::EnsureInstrument(uint32_t instrumentId)
{
    return GetInstance()->Ensure(instrumentId);
}

ParameterDescriptors& InstrumentParamDescArray::GetInstrumentDescriptors(uint32_t instrumentId)
{
    return GetInstance()->GetDescriptors(instrumentId);
}

ParameterDescriptors* InstrumentParamDescArray::FindInstrumentDescriptors(uint32_t instrumentId)
{
    if (instrumentId == 0)
        return nullptr;
    return GetInstance()->Find(instrumentId);
}

uint32_t InstrumentParamDescArray::GetVstParamCount(uint32_t instrumentId)
{
    const ParameterDescriptors* set = GetInstance()->Find(instrumentId);
    return set != nullptr ? static_cast<uint32_t>(set->GetVstParamCount()) : 0;
}

uint32_t InstrumentParamDescArray::GetInternalParamCount(uint32_t instrumentId)
{
    const ParameterDescriptors* set = GetInstance()->Find(instrumentId);
    return set != nullptr ? static_cast<uint32_t>(set->GetInternalParamCount()) : 0;
}

uint32_t InstrumentParamDescArray::GetFirstMIDICCHelperVstIndex(uint32_t instrumentId)
{
    const ParameterDescriptors* set = GetInstance()->Find(instrumentId);
    return set != nullptr ? set->GetFirstMIDICCHelperVstIndex() : 0xFFFFFFFFu;
}

std::optional<uint32_t> InstrumentParamDescArray::GetParamIdFromName(uint32_t instrumentId, const std::string& name)
{
    const ParameterDescriptors* set = GetInstance()->Find(instrumentId);
    if (set == nullptr)
        return std::nullopt;
    return set->GetParamIdFromName(name);
}

std::optional<uint32_t> InstrumentParamDescArray::GetGlobalParamIdFromName(uint32_t instrumentId,
                                                                           const std::string& name)
{
    static constexpr std::string_view kPrefix = "_Slot";
    // Slots beyond this would overflow the id into bit 31; such a prefix is not a slot.
    static constexpr uint64_t kMaxSlot = (ParamIds::kInternalBit - 1) / ParamIds::kSlotStride;
    uint32_t slot = 0;
    std::string localName = name;
    if (name.compare(0, kPrefix.size(), kPrefix) == 0)
    {
        size_t at = kPrefix.size();
        uint64_t number = 0;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) && number <= kMaxSlot)
            number = number * 10 + static_cast<uint64_t>(name[at++] - '0');
        if (at > kPrefix.size() && number <= kMaxSlot && at < name.size() && name[at] == '_')
        {
            slot = static_cast<uint32_t>(number);
            localName = name.substr(at + 1);
        }
    }
    const std::optional<uint32_t> local = GetParamIdFromName(instrumentId, localName);
    if (!local)
        return std::nullopt;
    return ParamIds::MakeGlobalId(slot, *local);
}

std::string InstrumentParamDescArray::GetSlotParamName(uint32_t slot, const std::string& name)
{
    return ParamIds::GetSlotParamName(slot, name);
}

std::optional<uint32_t> InstrumentParamDescArray::GetMidiChannelParamId(uint32_t instrumentId,
                                                                        MidiControllerChannel key)
{
    const ParameterDescriptors* set = GetInstance()->Find(instrumentId);
    if (set == nullptr)
        return 0u;
    return set->GetMidiChannelParamId(key.mController, key.mChannel);
}

bool InstrumentParamDescArray::GetParamIdFromEngineParamId(uint32_t instrumentId, uint32_t slot, uint32_t engineIndex,
                                                           uint32_t& id)
{
    const ParameterDescriptors* set = GetInstance()->Find(instrumentId);
    if (set == nullptr)
        return false;
    const std::optional<uint32_t> local = set->GetParamIdFromEngineParamIndex(engineIndex);
    if (!local)
        return false;
    const bool hostVisible = !ParamIds::IsInternal(*local);
    if (InstrumentParamDescProxy::IsOutOfRange(instrumentId, *local & ~ParamIds::kInternalBit, hostVisible))
    {
        id = ParamIds::kInvalidId;
        return false;
    }
    id = ParamIds::MakeGlobalId(slot, *local);
    return true;
}

} // namespace Halvorn::WrapperLib
