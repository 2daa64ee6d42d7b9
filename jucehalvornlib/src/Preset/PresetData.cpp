#include "Preset/PresetData.h"
#include "Preset/PresetInstruments.h"

#include "InstrumentCatalogue.h"
#include "LogMacros.h"
#include "Preset/PresetMetadata.h"
#include "Preset/PresetPartNaming.h"

#include <cstring>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
void AppendPathElement(std::string& path, const std::string& element)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += element;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

/** The mapping number in the first four bytes of `value` (least significant first), moved by `offset`. */
std::string ShiftMapping(const std::string& value, int32_t offset)
{
    uint8_t bytes[4];
    std::memcpy(bytes, value.data(), 4);
    const uint32_t stored =
        uint32_t { bytes[0] } | uint32_t { bytes[1] } << 8 | uint32_t { bytes[2] } << 16 | uint32_t { bytes[3] } << 24;
    const uint32_t moved = stored + static_cast<uint32_t>(offset);
    std::string shifted(4, '\0');
    for (int i = 0; i < 4; ++i)
        shifted[static_cast<size_t>(i)] = static_cast<char>((moved >> (8 * i)) & 0xFFu);
    return shifted;
}
} // namespace

std::string GetPresetFilePath(const PresetDataId& id, const std::string& folder, bool factory)
{
    std::string path = folder;
    AppendPathElement(path, factory ? "Factory" : "User");
    AppendPathElement(path, id.packName);
    AppendPathElement(path, id.name);
    return path;
}

std::string PresetLogText(const PresetDataId& id)
{
    std::string text = "p : ";
    text.append(id.name).append(" sd : ").append(id.soundDesigner).append(" pk : ").append(id.packName);
    text.append(" i : ").append(InstrumentCatalogue::GetName(static_cast<uint32_t>(id.instrumentId), true));
    if (id.instrumentVariation >= 0)
        text.append(" ").append(std::to_string(id.instrumentVariation));
    text.append(" t : ").append(id.type).append(" st : ").append(id.subtype);
    text.append(" m : ").append(id.mode == 0 ? "Single" : "Multi");
    text.append(" c : [").append(PresetMetadata::FormatCharacteristics(id.characteristics)).append("]");
    text.append(" (").append(id.isFactory ? "Factory" : "User").append(")");
    return text;
}

bool ConvertPresetToCorribSlot(PresetData& preset, unsigned slot, int mode)
{
    if (slot == 0)
    {
        CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kInfo, "Cannot load a preset on slot 0 ",
                                          PresetLogText(preset.id));
        return false;
    }
    if (slot > 2)
    {
        HLOG_ERROR(kCategory, "Cannot convert on slot bigger than 2 (corrib slots nb)" + PresetLogText(preset.id));
        return false;
    }

    const PresetDataId single = preset.id;
    std::vector<PresetDataId> singleChildren = std::move(preset.children);
    preset.children.assign(2, PresetDataId());
    preset.grandChildren.assign(2, std::vector<PresetDataId>());
    preset.children[slot - 1] = single;
    preset.grandChildren[slot - 1] = std::move(singleChildren);

    PresetDataId& id = preset.id;
    if (slot == 1)
    {
        id.instrumentPart1 = single.instrumentId;
        id.instrumentPart1VariationIdx = single.instrumentVariation;
        id.instVersionPart1 = single.instrumentVersion;
    }
    else
    {
        id.instrumentPart2 = single.instrumentId;
        id.instrumentPart2VariationIdx = single.instrumentVariation;
        id.instVersionPart2 = single.instrumentVersion;
    }
    id.instrumentId = static_cast<int32_t>(kCorribInstrument);
    id.mode = mode;
    HLOG_ERROR(kCategory, "VERSION_STRING not defined !");
    const InstrumentCatalogue::Row* corrib = InstrumentCatalogue::GetRow(kCorribInstrument);
    id.instrumentVersion = std::to_string(corrib != nullptr ? corrib->mEdition : 0);

    const std::string prefix = GetSlotName(slot, kCorribInstrument).first;
    std::map<std::string, float> parameters;
    for (auto& [key, value] : preset.parameters)
        parameters.emplace(prefix + key, value);
    preset.parameters = std::move(parameters);

    std::map<std::string, std::string> data;
    for (auto& [key, value] : preset.dataParameters)
    {
        if (slot == 2 && StartsWith(key, kHardwareMappedPrefix))
        {
            if (value.size() >= 4)
                data.emplace(prefix + key, ShiftMapping(value, kSlot2MappingOffset));
            continue;
        }
        data.emplace(prefix + key, std::move(value));
    }
    preset.dataParameters = std::move(data);
    return true;
}

bool RemoveSlot(PresetData& preset, unsigned slot)
{
    if (slot == 0)
    {
        HLOG_ERROR(kCategory, "This preset is a Single - cannot remove slot - " + PresetLogText(preset.id));
        return false;
    }
    if (!IsCorrib(preset.id.instrumentId))
    {
        HLOG_ERROR(kCategory, "Can remove slot ONLY on Corrib - " + PresetLogText(preset.id));
        return false;
    }
    if (preset.children.size() < slot)
    {
        HLOG_ERROR(kCategory, "Trying to remove slot " + std::to_string(slot) + " when preset only has " +
                                  std::to_string(preset.children.size()) + " children - " + PresetLogText(preset.id));
        return false;
    }

    PresetDataId& id = preset.id;
    if (slot == 1)
    {
        id.instrumentPart1 = 0;
        id.instrumentPart1VariationIdx = -1;
        id.instVersionPart1.clear();
    }
    else if (slot == 2)
    {
        id.instrumentPart2 = 0;
        id.instrumentPart2VariationIdx = -1;
        id.instVersionPart2.clear();
    }
    preset.children[slot - 1] = PresetDataId();
    if (preset.grandChildren.size() >= slot)
        preset.grandChildren[slot - 1].clear();

    const std::string prefix = GetSlotName(slot, kCorribInstrument).first;
    std::erase_if(preset.parameters, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    std::erase_if(preset.dataParameters, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    return true;
}

} // namespace Halvorn::JuceHalvornLib
