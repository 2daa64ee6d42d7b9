#include "presetmanager/PresetParamWrapper.h"
#include "Preset/PresetInstruments.h"

#include "LogMacros.h"
#include "Params/ParamIds.h"
#include "Preset/MultiPartPresets.h"

#include <algorithm>
#include <cstring>

#ifndef FENMAR_INSTRUMENT_VERSION
#define FENMAR_INSTRUMENT_VERSION "0.0.0.0"
#endif

namespace Halvorn::WrapperLib
{

using JuceHalvornLib::PresetData;

namespace
{
constexpr const char* kCategory = "preset";
constexpr const char* kInternalCategory = "internal";
constexpr int kControllerSetterOrigin = 2;

/** All ids of one slot in descriptor order: internal ones first, then the host-visible ones. */
template <typename Visitor>
void ForEachDescriptor(const ParameterDescriptors& descriptors, uint32_t slot, Visitor&& visit)
{
    const auto& internals = descriptors.GetInternalParamDescriptors();
    for (size_t k = 0; k < internals.size(); ++k)
        visit(ParamIds::MakeGlobalId(slot, ParamIds::MakeLocalId(static_cast<uint32_t>(k), true)), internals[k]);
    const auto& vsts = descriptors.GetVstParamDescriptors();
    for (size_t k = 0; k < vsts.size(); ++k)
        visit(ParamIds::MakeGlobalId(slot, static_cast<uint32_t>(k)), vsts[k]);
}
} // namespace

PresetParamWrapper::PresetParamWrapper(IPresetParamWrapperHost& host, std::string instrumentVersion)
    : mHost(host), mInstrumentVersion(std::move(instrumentVersion))
{
}

std::string PresetParamWrapper::GetBuildVersion()
{
    return FENMAR_INSTRUMENT_VERSION;
}

// ---- modes ----------------------------------------------------------------------------------

void PresetParamWrapper::SetStateLoadMode()
{
    SetFilter(ParamFlags::kSavedInState);
    mApplyMode = 1;
}

void PresetParamWrapper::SetPresetLoadMode()
{
    SetFilter(ParamFlags::kSavedInPreset);
    mApplyMode = 4;
}

void PresetParamWrapper::SetPresetSaveMode()
{
    SetFilter(ParamFlags::kSavedInPreset);
    mApplyMode = 4;
}

void PresetParamWrapper::SetPresetApplyMode()
{
    SetFilter(ParamFlags::kSavedInPreset);
    mApplyMode = 2;
}

void PresetParamWrapper::SetMidiAssignableMode()
{
    SetFilter(ParamFlags::kMidiAssignable);
    mApplyMode = 2;
}

bool PresetParamWrapper::PassesFilter(const ParamDescriptor& descriptor) const
{
    // A stream parameter holds the address of an engine buffer: it is never loaded or saved.
    if (descriptor.mIsStream)
        return false;
    const uint64_t filter = mParamFilter & kFilterMask;
    return descriptor.HasFlags(ParamFlags::kResetOnLoad) || descriptor.HasFlags(filter);
}

// ---- lookups --------------------------------------------------------------------------------

std::vector<uint32_t> PresetParamWrapper::GetSlotList(uint32_t slot, bool pending)
{
    if (slot != 0)
        return { slot };
    std::vector<uint32_t> slots;
    const uint32_t count = std::min<uint32_t>(mHost.GetSlotCount(), 3);
    for (uint32_t s = 0; s < count; ++s)
        if (mHost.GetSlotInstrumentId(s, pending) != 0)
            slots.push_back(s);
    return slots;
}

const ParamDescriptor& PresetParamWrapper::LookupDescriptor(uint32_t id, bool pending)
{
    const uint32_t slot = ParamIds::GetSlot(id);
    if (slot >= mHost.GetSlotCount())
    {
        HLOG_ERROR(kInternalCategory,
                   "out of range param id " + std::to_string(id) + ". Deduced slot id :" + std::to_string(slot));
        return mHost.GetDefaultDescriptor();
    }
    const ParameterDescriptors* descriptors = mHost.GetInstrumentDescriptors(mHost.GetSlotInstrumentId(slot, pending));
    if (descriptors == nullptr)
        return mHost.GetDefaultDescriptor();
    return descriptors->GetDescriptor(ParamIds::GetLocalId(id));
}

const ParamDescriptor& PresetParamWrapper::QueryDescriptor(uint32_t id)
{
    if ((id & ~ParamIds::kInternalBit) >= kNoSlotIdStart)
        return mHost.GetDefaultDescriptor();
    return LookupDescriptor(id, false);
}

const std::string& PresetParamWrapper::KeyOf(uint32_t slot, const ParamDescriptor& descriptor)
{
    if (slot == 0)
        return descriptor.mName;
    mKeyBuffer = ParamIds::GetSlotPrefix(slot);
    mKeyBuffer += descriptor.mName;
    return mKeyBuffer;
}

std::string PresetParamWrapper::GetParamDisplayNameById(uint32_t paramId)
{
    return QueryDescriptor(paramId).mDisplayName;
}

std::string PresetParamWrapper::GetParamNameById(uint32_t paramId)
{
    return QueryDescriptor(paramId).mName;
}

uint32_t PresetParamWrapper::GetParamSingleId(uint32_t paramId)
{
    return static_cast<uint32_t>(QueryDescriptor(paramId).mSingleId);
}

std::vector<uint32_t> PresetParamWrapper::GetParamIds(uint32_t slot, int target)
{
    const bool pending = target == 1;
    std::vector<uint32_t> ids;
    for (uint32_t s : GetSlotList(slot, pending))
    {
        const ParameterDescriptors* descriptors = mHost.GetInstrumentDescriptors(mHost.GetSlotInstrumentId(s, pending));
        if (descriptors == nullptr)
            continue;
        ForEachDescriptor(*descriptors, s,
                          [&](uint32_t id, const ParamDescriptor& descriptor)
                          {
                              if (PassesFilter(descriptor))
                                  ids.push_back(id);
                          });
    }
    return ids;
}

std::string PresetParamWrapper::GetInstrumentVersion(int32_t instrumentId)
{
    if (instrumentId == kThisInstrument)
        return mInstrumentVersion;
    if (instrumentId <= 0)
        return {};
    const ParameterDescriptors* descriptors = mHost.GetInstrumentDescriptors(static_cast<uint32_t>(instrumentId));
    return descriptors != nullptr ? descriptors->GetInstrumentVersionGenerated() : std::string();
}

// ---- removal --------------------------------------------------------------------------------

void PresetParamWrapper::RemoveFilteredParams(PresetData& preset, uint32_t slot, int target)
{
    const uint64_t filter = mParamFilter & kFilterMask;
    if (filter == 0)
        return;
    const uint32_t instrument = mHost.GetSlotInstrumentId(slot, target == 1);
    if (instrument == 0)
        return;
    const ParameterDescriptors* descriptors = mHost.GetInstrumentDescriptors(instrument);
    if (descriptors == nullptr)
        return;
    // The part's own keys carry its prefix: erasing plain names would keep a part's filtered values.
    // Stream parameters' values (buffer addresses) are removed whatever the filter.
    ForEachDescriptor(*descriptors, slot,
                      [&](uint32_t, const ParamDescriptor& descriptor)
                      {
                          if (descriptor.HasFlags(filter) && !descriptor.mIsStream)
                              return;
                          const std::string& key = KeyOf(slot, descriptor);
                          if (descriptor.mDefaultValue.IsFloat())
                              preset.parameters.erase(key);
                          else
                              preset.dataParameters.erase(key);
                      });
}

// ---- applying -------------------------------------------------------------------------------

bool PresetParamWrapper::ApplyPreset(PresetData& preset, uint32_t slot, int target)
{
    const bool pending = target == 1;
    if (JuceHalvornLib::IsCorrib(preset.id.instrumentId) && preset.id.mode == 0)
        slot = 0;
    const std::vector<uint32_t> slots = GetSlotList(slot, pending);

    const bool convert = slot == 0 || slot > preset.children.size() ||
                         (!preset.children[slot - 1].name.empty() && !preset.children[slot - 1].packName.empty());
    if (convert)
    {
        for (uint32_t s : slots)
        {
            const uint32_t instrument = mHost.GetSlotInstrumentId(s, pending);
            if (s != 0 && instrument == 0)
                continue;
            const ParameterDescriptors* descriptors = mHost.GetInstrumentDescriptors(instrument);
            if (descriptors == nullptr)
                continue;
            for (const DescriptorRef& ref : descriptors->GetVersionedParams())
            {
                const std::string key = KeyOf(s, *ref.mDescriptor);
                ConvertVersionedValue(preset, *ref.mDescriptor, key, s);
            }
        }
        ConvertSlotFromOldVersion(preset, slot, target);
        UpdateInstrumentVersions(*this, preset);
    }

    if ((mParamFilter & kFilterMask) == 0)
        return true;
    for (uint32_t s : slots)
    {
        const uint32_t instrument = mHost.GetSlotInstrumentId(s, pending);
        if (instrument == 0)
            continue;
        const SlotContext context { s, pending };
        if (s == 0)
            mHost.EnsureSlotParameters(s, pending);
        const ParameterDescriptors* descriptors = mHost.GetInstrumentDescriptors(instrument);
        if (descriptors == nullptr)
            continue;
        ForEachDescriptor(*descriptors, s,
                          [&](uint32_t id, const ParamDescriptor& descriptor)
                          {
                              if (PassesFilter(descriptor))
                                  ApplyPresetValue(context, KeyOf(s, descriptor), descriptor, preset, id);
                          });
    }
    return true;
}

void PresetParamWrapper::ApplyParamFromPreset(PresetData& preset, uint32_t paramId, int target)
{
    const bool pending = target == 1;
    const ParamDescriptor& descriptor = LookupDescriptor(paramId, pending);
    if (descriptor.mIsStream)
        return;
    const SlotContext context { ParamIds::GetSlot(paramId), pending };
    ApplyPresetValue(context, KeyOf(context.mSlot, descriptor), descriptor, preset, paramId);
}

void PresetParamWrapper::ApplyPresetValue(const SlotContext& context, const std::string& key,
                                          const ParamDescriptor& descriptor, const PresetData& preset, uint32_t id)
{
    const ParamValue& defaultValue = descriptor.mDefaultValue;
    const bool optimizeLoad = !context.mPending && descriptor.HasFlags(ParamFlags::kOptimizeLoad);
    if (defaultValue.IsFloat())
    {
        if (descriptor.HasFlags(ParamFlags::kResetOnLoad))
        {
            HandOn(context, descriptor, id, ParamValue(defaultValue.GetFloat()));
            return;
        }
        const auto found = preset.parameters.find(key);
        if (found == preset.parameters.end())
        {
            if (optimizeLoad)
            {
                const ParamValue* current = mHost.GetParamValue(id, context.mPending);
                if (current != nullptr && current->IsFloat() && *current == defaultValue)
                    return;
            }
            HandOn(context, descriptor, id, ParamValue(defaultValue));
            return;
        }
        const float value = found->second;
        if (optimizeLoad)
        {
            const ParamValue* current = mHost.GetParamValue(id, context.mPending);
            if (current != nullptr && *current == value)
                return;
        }
        HandOn(context, descriptor, id, ParamValue(value));
        return;
    }

    if (descriptor.HasFlags(ParamFlags::kResetOnLoad))
    {
        HandOn(context, descriptor, id, ParamValue(defaultValue));
        return;
    }
    const auto found = preset.dataParameters.find(key);
    if (found == preset.dataParameters.end())
    {
        HandOn(context, descriptor, id, ParamValue(defaultValue));
        return;
    }
    const std::string& stored = found->second;
    const size_t dataSize = defaultValue.GetSize();
    if (stored.empty())
    {
        HandOn(context, descriptor, id, ParamValue(nullptr, dataSize));
        return;
    }
    if (stored.size() == dataSize || descriptor.HasFlags(ParamFlags::kVariableSize))
    {
        HandOn(context, descriptor, id, ParamValue(stored.data(), stored.size()));
        return;
    }
    const std::string problem =
        stored.size() > dataSize ? "Data size too big for parameter " : "Unexpected data size for parameter ";
    HLOG_ERROR(kCategory, problem + key + " in preset: " + preset.id.name + ", in bank: " + preset.id.packName +
                              ", expected:" + std::to_string(dataSize) + ", received: " + std::to_string(stored.size()));
    std::string fitted(stored, 0, std::min(stored.size(), dataSize));
    fitted.resize(dataSize, '\0');
    HandOn(context, descriptor, id, ParamValue(fitted.data(), dataSize));
}

void PresetParamWrapper::HandOn(const SlotContext& context, const ParamDescriptor& descriptor, uint32_t id,
                                ParamValue&& value)
{
    if (mApplyMode == 2)
    {
        mHost.SetParamValue(id, value, kControllerSetterOrigin);
        return;
    }
    const ParamValue& defaultValue = descriptor.mDefaultValue;
    if (value.IsFloat() != defaultValue.IsFloat())
        return;
    if (!descriptor.HasFlags(ParamFlags::kVariableSize) && value.GetSize() > defaultValue.GetSize())
        return;
    mHost.ApplyStoredParamValue(id, descriptor, std::move(value), mApplyMode, context.mPending);
}

// ---- capturing ------------------------------------------------------------------------------

void PresetParamWrapper::StoreParamInPreset(PresetData& preset, uint32_t paramId, int target)
{
    const bool pending = target == 1;
    const ParamDescriptor& descriptor = LookupDescriptor(paramId, pending);
    const std::string key = KeyOf(ParamIds::GetSlot(paramId), descriptor);
    if (descriptor.mIsStream)
    {
        // An address is meaningless in a file: one a record already carries goes too.
        preset.dataParameters.erase(key);
        preset.parameters.erase(key);
        return;
    }
    const ParamValue* current = paramId == ParamIds::kInvalidId ? nullptr : mHost.GetParamValue(paramId, pending);
    const bool macroRuleDrops =
        descriptor.HasFlags(ParamFlags::kSavedInPresetIfUserChangeMacro) && !mHost.HasUserChangedMacro();
    const ParamValue& defaultValue = descriptor.mDefaultValue;

    if (defaultValue.IsFloat())
    {
        if (current == nullptr && paramId != ParamIds::kInvalidId)
            return; // no such parameter: nothing to capture, the record keeps what it has
        float value = 0.0f;
        if (current != nullptr && current->IsFloat())
            value = current->GetFloat();
        const bool dropDefault = descriptor.HasFlags(ParamFlags::kOptimizeSave) && defaultValue == value;
        if (dropDefault || descriptor.HasFlags(ParamFlags::kResetOnLoad) || macroRuleDrops)
            preset.parameters.erase(key);
        else
            preset.parameters[key] = value;
        return;
    }

    if (current == nullptr && paramId != ParamIds::kInvalidId)
        return;
    std::string bytes;
    if (current != nullptr)
        bytes.assign(reinterpret_cast<const char*>(current->GetData()), current->GetSize());
    const bool dropDefault = descriptor.HasFlags(ParamFlags::kOptimizeSave) && bytes.size() == defaultValue.GetSize() &&
                             std::memcmp(bytes.data(), defaultValue.GetData(), bytes.size()) == 0;
    if (dropDefault || descriptor.HasFlags(ParamFlags::kResetOnLoad) || macroRuleDrops)
        preset.dataParameters.erase(key);
    else
        preset.dataParameters[key] = std::move(bytes);
}

// ---- conversions ----------------------------------------------------------------------------

void PresetParamWrapper::ConvertParamFromOldVersion(PresetData& preset, uint32_t paramId, int target)
{
    const ParamDescriptor& descriptor = LookupDescriptor(paramId, target == 1);
    if (descriptor.mVersionedDefinitions.empty())
        return;
    const uint32_t slot = ParamIds::GetSlot(paramId);
    const std::string key = KeyOf(slot, descriptor);
    ConvertVersionedValue(preset, descriptor, key, slot);
}

bool PresetParamWrapper::ConvertSlotFromOldVersion(PresetData& preset, uint32_t slot, int target)
{
    return mHost.ConvertSlotFromOldVersion(preset, slot, target);
}

} // namespace Halvorn::WrapperLib
