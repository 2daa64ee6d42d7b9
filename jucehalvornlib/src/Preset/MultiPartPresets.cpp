#include "Preset/MultiPartPresets.h"
#include "Preset/PresetHeaderSlotRecord.h"
#include "Preset/PresetInstruments.h"

#include "LogMacros.h"
#include "Preset/PresetPartNaming.h"

#include <cstring>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

int32_t ReadMapping(const std::string& value)
{
    const auto* b = reinterpret_cast<const uint8_t*>(value.data());
    return static_cast<int32_t>(uint32_t { b[0] } | uint32_t { b[1] } << 8 | uint32_t { b[2] } << 16 |
                                uint32_t { b[3] } << 24);
}

std::string WriteMapping(int32_t number)
{
    const auto bits = static_cast<uint32_t>(number);
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    return bytes;
}

/** Keeps the entries whose key starts with `from`, renamed to `to` + the rest; drops all others. */
template <typename Map>
Map Rekey(Map& entries, const std::string& from, const std::string& to)
{
    Map kept;
    for (auto& [key, value] : entries)
        if (StartsWith(key, from))
            kept.emplace(to + key.substr(from.size()), std::move(value));
    return kept;
}

void SetSlotFields(PresetDataId& id, unsigned slot, const PresetDataId& part)
{
    if (slot == 1)
    {
        id.instrumentPart1 = part.instrumentId;
        id.instrumentPart1VariationIdx = part.instrumentVariation;
        id.instVersionPart1 = part.instrumentVersion;
    }
    else if (slot == 2)
    {
        id.instrumentPart2 = part.instrumentId;
        id.instrumentPart2VariationIdx = part.instrumentVariation;
        id.instVersionPart2 = part.instrumentVersion;
    }
}
} // namespace

int GetMultiChildCount(int32_t instrumentId)
{
    return static_cast<int>(GetMultiPartSlotCount(instrumentId));
}

bool ConvertCorribSlotToPluginSingle(PresetData& preset, unsigned slot, bool keepParentNames)
{
    if (slot == 0)
    {
        CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kInfo, "Cannot convert slot 0 (Not supported) - ",
                                          PresetLogText(preset.id));
        return false;
    }
    if (!IsCorrib(preset.id.instrumentId))
    {
        HLOG_ERROR(kCategory, "Can convert ONLY Corrib - " + PresetLogText(preset.id));
        return false;
    }
    if (slot != 1 && preset.id.mode == 0)
    {
        HLOG_ERROR(kCategory, "Cannot convert slot " + std::to_string(slot) + " as the current slot is a Single - " +
                                  PresetLogText(preset.id));
        return false;
    }
    if (preset.children.size() < slot)
    {
        HLOG_ERROR(kCategory, "Trying to extract slot " + std::to_string(slot) + " to single when preset only has " +
                                  std::to_string(preset.children.size()) + " children - " + PresetLogText(preset.id));
        return false;
    }

    const PresetDataId& parent = preset.id;
    const bool fullMulti = parent.mode == 1 && (parent.instrumentId == 60 || parent.instrumentId == 1) &&
                           parent.instrumentPart1 != 0 && parent.instrumentPart2 != 0;
    std::string keptName;
    std::string keptPack;
    if (!fullMulti && keepParentNames)
    {
        keptName = parent.name;
        keptPack = parent.packName;
    }

    PresetDataId partId = preset.children[slot - 1];
    std::vector<PresetDataId> partChildren;
    if (preset.grandChildren.size() >= slot)
        partChildren = std::move(preset.grandChildren[slot - 1]);
    preset.id = std::move(partId);
    preset.children = std::move(partChildren);
    preset.grandChildren.resize(preset.children.size());
    if (!keptName.empty())
        preset.id.name = keptName;
    if (!keptPack.empty())
        preset.id.packName = keptPack;

    const std::string prefix = GetSlotName(slot, kCorribInstrument).first;
    preset.parameters = Rekey(preset.parameters, prefix, {});
    preset.dataParameters = Rekey(preset.dataParameters, prefix, {});
    if (slot == 2)
        for (auto& [key, value] : preset.dataParameters)
            if (StartsWith(key, kHardwareMappedPrefix) && value.size() >= 4)
            {
                const int32_t number = ReadMapping(value);
                if (number != -1)
                    value = WriteMapping(number - kSlot2MappingOffset);
            }
    return true;
}

bool ReplaceCorribSlotWithPluginSingle(PresetData& multi, const PresetData& single, unsigned slot)
{
    if (slot == 0)
    {
        CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kInfo, "Cannot load a preset on slot 0 ",
                                          PresetLogText(multi.id));
        return false;
    }
    if (slot > 2)
    {
        HLOG_ERROR(kCategory, "Cannot convert on slot bigger than 2 (corrib slots nb)" + PresetLogText(multi.id));
        return false;
    }
    if (multi.id.instrumentId != 60)
    {
        HLOG_ERROR(kCategory,
                   "Cannot replace a slot in a preset that is not an corrib preset." + PresetLogText(multi.id));
        return false;
    }
    if (single.id.instrumentId == 60)
    {
        HLOG_ERROR(kCategory, "Must replace an corrib slot with a single instrument preset data source." +
                                  PresetLogText(multi.id));
        return false;
    }
    if (multi.id.mode != 1)
    {
        HLOG_ERROR(kCategory, "Corrib presets must have eMode_Multi." + PresetLogText(multi.id));
        return false;
    }

    if (multi.children.size() < 2)
        multi.children.resize(2);
    if (multi.grandChildren.size() < 2)
        multi.grandChildren.resize(2);
    multi.children[slot - 1] = single.id;
    multi.grandChildren[slot - 1] = single.children;
    SetSlotFields(multi.id, slot, single.id);
    HLOG_ERROR(kCategory, "VERSION_STRING not defined !");
    multi.id.instrumentVersion = "5";

    const std::string prefix = GetSlotName(slot, kCorribInstrument).first;
    std::erase_if(multi.parameters, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    std::erase_if(multi.dataParameters, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    for (const auto& [key, value] : single.parameters)
        multi.parameters[prefix + key] = value;
    for (const auto& [key, value] : single.dataParameters)
        multi.dataParameters[prefix + key] = value;
    return true;
}

void ConvertPresetChildXToChildY(PresetData& preset, int fromChild, int toChild)
{
    if (fromChild == toChild)
    {
        CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kInfo, "Do not convert when src and dest are identical");
        return;
    }
    const auto instrument = static_cast<unsigned>(preset.id.instrumentId);
    if (GetSlotName(0, instrument).first.empty())
    {
        HLOG_ERROR(kCategory, "Cannot convert slot when no instrument specified - " + PresetLogText(preset.id));
        return;
    }
    const std::string from = GetSlotName(static_cast<unsigned>(fromChild + 1), instrument).first;
    const std::string to = GetSlotName(static_cast<unsigned>(toChild + 1), instrument).first;
    preset.parameters = Rekey(preset.parameters, from, to);
    preset.dataParameters = Rekey(preset.dataParameters, from, to);
}

void UpdateInstrumentVersions(IPresetParamWrapper& wrapper, PresetData& preset)
{
    preset.id.instrumentVersion = wrapper.GetInstrumentVersion(preset.id.instrumentId);
    for (size_t i = 0; i < preset.children.size(); ++i)
    {
        PresetDataId& child = preset.children[i];
        child.instrumentVersion = wrapper.GetInstrumentVersion(child.instrumentId);
        if (i == 0)
            preset.id.instVersionPart1 = child.instrumentVersion;
        else if (i == 1)
            preset.id.instVersionPart2 = child.instrumentVersion;
    }
    for (std::vector<PresetDataId>& list : preset.grandChildren)
        for (PresetDataId& grandChild : list)
            grandChild.instrumentVersion = wrapper.GetInstrumentVersion(grandChild.instrumentId);
}

PresetData CapturePartVoice(IPresetParamWrapper& wrapper, int single, int part)
{
    PresetData record;
    for (uint32_t id : wrapper.GetParamIds(static_cast<uint32_t>(part), 0))
        if (wrapper.GetParamSingleId(id) == static_cast<uint32_t>(single))
            wrapper.StoreParamInPreset(record, id, 0);
    return record;
}

void ApplyRecordToSingle(IPresetParamWrapper& wrapper, PresetData& record, int single, int part, int target)
{
    std::vector<uint32_t> ids;
    for (uint32_t id : wrapper.GetParamIds(static_cast<uint32_t>(part), target))
        if (wrapper.GetParamSingleId(id) == static_cast<uint32_t>(single))
            ids.push_back(id);

    bool convert = true;
    if (part > 0 && static_cast<size_t>(part) <= record.children.size())
    {
        const PresetDataId& child = record.children[static_cast<size_t>(part) - 1];
        convert = !child.name.empty() && !child.packName.empty();
    }
    if (convert)
    {
        for (uint32_t id : ids)
            wrapper.ConvertParamFromOldVersion(record, id, target);
        wrapper.ConvertSlotFromOldVersion(record, static_cast<uint32_t>(part), target);
        UpdateInstrumentVersions(wrapper, record);
    }
    for (uint32_t id : ids)
        wrapper.ApplyParamFromPreset(record, id, target);
}

void StripPartPrefix(PresetData& record, int part)
{
    if (part <= 0)
        return;
    const std::string prefix = GetSlotName(static_cast<unsigned>(part), kCorribInstrument).first;
    if (prefix.empty())
        return;
    const auto strip = [&prefix](auto& entries)
    {
        std::remove_reference_t<decltype(entries)> stripped;
        for (auto& [key, value] : entries)
            stripped.emplace(StartsWith(key, prefix) ? key.substr(prefix.size()) : key, std::move(value));
        entries = std::move(stripped);
    };
    strip(record.parameters);
    strip(record.dataParameters);
}

} // namespace Halvorn::JuceHalvornLib
