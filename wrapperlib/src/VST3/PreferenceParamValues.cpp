#include "PreferenceParamValues.h"

#include "Log.h"
#include "MpeFormulas.h"
#include "Params/BaseParameter.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamDescriptor.h"
#include "Params/ParamIds.h"
#include "Params/ParamValue.h"
#include "Params/ParameterDescriptors.h"
#include "Params/Preferences.h"

#include <string>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib
{

const ParameterDescriptors* IPreferenceParamTarget::GetInstrumentDescriptors(uint32_t instrumentId) const
{
    return InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
}

namespace
{

/** The descriptor of a global id; a slot beyond the target's slots logs and gives the default descriptor. */
const ParamDescriptor& ResolveDescriptor(const IPreferenceParamTarget& target, const ParameterDescriptors& set,
                                         uint32_t id)
{
    const uint32_t idSlot = ParamIds::GetSlot(id);
    if (idSlot >= target.GetSlotCount())
    {
        CLog::GetInstance()->LogIfEnabled("internal", CLog::kError, "out of range param id ", id,
                                          ". Deduced slot id :", idSlot);
        return set.GetDefaultDescriptor();
    }
    return set.GetDescriptor(ParamIds::GetLocalId(id));
}

/**
 * Whether `value` may go into a parameter of `descriptor`: the same kind as its default, and room
 * for it (a variable size, or a default at least as long).
 */
bool FitsDescriptor(const ParamDescriptor& descriptor, bool isFloat, size_t size)
{
    if (descriptor.mDefaultValue.IsFloat() != isFloat)
        return false;
    return descriptor.HasFlags(ParamFlags::kVariableSize) || descriptor.mDefaultValue.GetSize() >= size;
}

bool IsEngineBound(const ParamDescriptor& descriptor)
{
    return descriptor.mProcessorParamId != -1;
}

void ApplyFloat(uint32_t slot, uint32_t id, const ParamDescriptor& descriptor, float number,
                IPreferenceParamTarget& target)
{
    // A value that does not fit the descriptor reaches neither the parameter nor the engine (which
    // would read a data block as a float or the other way round), but still refreshes the caches.
    if (FitsDescriptor(descriptor, true, sizeof(float)))
    {
        if (BaseParameter* parameter = target.FindParameter(id))
            target.ApplyLoadedValue(*parameter, ParamValue(number), kPreferenceValueOrigin);
        if (slot == 0 && !target.IsInitialized() && IsEngineBound(descriptor))
            target.SendFloatToEngine(descriptor, number);
    }
    target.UpdateMpeSettings(id);
    const int32_t midiChannelId = target.GetMidiChannelParamId();
    if (midiChannelId >= 0 && static_cast<uint32_t>(midiChannelId) == id)
        target.SetMidiChannelItem(MpeFormulas::MidiChannelItemFromValue(number, descriptor.GetItemCount()));
}

void ApplyData(uint32_t slot, uint32_t id, const ParamDescriptor& descriptor, const std::vector<uint8_t>& bytes,
               IPreferenceParamTarget& target)
{
    if (!FitsDescriptor(descriptor, false, bytes.size()))
        return;
    if (BaseParameter* parameter = target.FindParameter(id))
        target.ApplyLoadedValue(*parameter, ParamValue(bytes.data(), bytes.size()), kPreferenceValueOrigin);
    if (slot == 0 && !target.IsInitialized() && IsEngineBound(descriptor))
        target.SendDataToEngine(id, bytes.data(), bytes.size());
}

/**
 * Stores the parameter's current value under the descriptor's name. `optimize`: a float with
 * `optimizesave` is stored only when it differs from the default. A parameter that does not exist is
 * not stored: its -1.0 "no value" would replace the user's stored value.
 */
void StoreOne(uint32_t id, const ParamDescriptor& descriptor, bool optimize, Preferences& preferences,
              IPreferenceParamTarget& target)
{
    const BaseParameter* parameter = target.FindParameter(id);
    if (parameter == nullptr)
        return;
    if (descriptor.mDefaultValue.IsFloat())
    {
        const float value = target.GetParamValue(id);
        if (optimize && descriptor.HasFlags(ParamFlags::kOptimizeSave))
        {
            const float defaultValue = descriptor.mDefaultValue.GetFloat();
            // NaN is neither below nor above: never stored.
            if (!(value < defaultValue || value > defaultValue))
                return;
        }
        preferences.SetParam(descriptor.mName, value);
        return;
    }
    const ParamValue& value = parameter->GetValue();
    preferences.SetDataParam(descriptor.mName, value.GetData(), value.GetSize());
}

} // namespace

void ApplyPreferenceParamValues(uint32_t slot, IPreferenceParamTarget& target)
{
    const uint32_t instrument = target.GetSlotInstrumentId(slot);
    if (slot != 0 && instrument == 0)
        return;
    Preferences* preferences = target.GetSlotPreferences(slot);
    const ParameterDescriptors* set = target.GetInstrumentDescriptors(instrument);
    if (preferences == nullptr || set == nullptr)
        return;

    // Copies: applying a value may store preference values again.
    const std::vector<std::pair<std::string, float>> floats = preferences->mParamValues;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks = preferences->mDataValues;

    // Floats first, then data blocks; names the instrument does not know, or whose parameter is not
    // kept in the preferences file, are skipped.
    const auto applyEach = [&](const auto& entries, const auto& apply)
    {
        for (const auto& [name, value] : entries)
        {
            const std::optional<uint32_t> localId = set->GetParamIdFromName(name);
            if (!localId)
                continue;
            const uint32_t id = ParamIds::MakeGlobalId(slot, *localId);
            const ParamDescriptor& descriptor = ResolveDescriptor(target, *set, id);
            if (descriptor.HasFlags(ParamFlags::kSavedInPrefFile))
                apply(id, descriptor, value);
        }
    };
    applyEach(floats, [&](uint32_t id, const ParamDescriptor& descriptor, float number)
              { ApplyFloat(slot, id, descriptor, number, target); });
    applyEach(blocks, [&](uint32_t id, const ParamDescriptor& descriptor, const std::vector<uint8_t>& bytes)
              { ApplyData(slot, id, descriptor, bytes, target); });
}

bool StorePreferenceParamValues(uint32_t slot, std::optional<uint32_t> id, IPreferenceParamTarget& target)
{
    const uint32_t instrument = target.GetSlotInstrumentId(slot);
    if (slot != 0 && instrument == 0)
        return false;
    Preferences* preferences = target.GetSlotPreferences(slot);
    if (preferences == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled("internal", CLog::kError, "no preference record for slot ", slot);
        return false;
    }

    if (const ParameterDescriptors* set = target.GetInstrumentDescriptors(instrument))
    {
        if (id)
        {
            const ParamDescriptor& descriptor = ResolveDescriptor(target, *set, *id);
            if (descriptor.HasFlags(ParamFlags::kSavedInPrefFile))
                StoreOne(*id, descriptor, false, *preferences, target);
        }
        else
        {
            for (const DescriptorRef& entry : set->GetPrefFileParams())
                StoreOne(ParamIds::MakeGlobalId(slot, entry.mId), *entry.mDescriptor, true, *preferences, target);
        }
    }
    return preferences->Save();
}

} // namespace Halvorn::WrapperLib
