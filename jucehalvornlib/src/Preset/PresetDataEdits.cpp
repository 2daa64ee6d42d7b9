#include "Preset/PresetDataEdits.h"
#include "Preset/PresetInstruments.h"

#include "LogMacros.h"
#include "Preset/PresetPartNaming.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
constexpr int32_t kUnassignedMapping = -1;
const std::string kReservedStateMarker = "__STATE__RESERVED__";
const std::array<const char*, kMacroCount> kDefaultMacroNames = { "Brightness", "Timbre", "Time", "Movement" };

/** Key prefix of part `part` of the record; empty for the whole preset. */
std::string PartPrefix(const PresetData& preset, unsigned part)
{
    if (part == 0)
        return {};
    return GetSlotName(part, static_cast<unsigned>(preset.id.instrumentId)).first;
}

/** Whether a mapped data value names a target: at least four bytes and an id other than -1. */
bool IsAssignedMapping(const std::string& value)
{
    if (value.size() < 4)
        return false;
    uint32_t stored = 0;
    for (unsigned i = 0; i < 4; ++i)
        stored |= uint32_t { static_cast<uint8_t>(value[i]) } << (8 * i);
    return static_cast<int32_t>(stored) != kUnassignedMapping;
}

/** The keys the edits look under: the caller's, then the host's when they differ. */
std::vector<const MacroKeyNames*> KeySetsToVisit(const MacroKeyNames& keys)
{
    if (keys == kHostMacroKeys)
        return { &keys };
    return { &keys, &kHostMacroKeys };
}

/** Adds the keys of mapping slot `slot` of macro `macro` (its mapped entry and every value). */
void AddMappingKeys(const std::string& macroPrefix, unsigned slot, std::vector<std::string>& parameterKeys,
                    std::vector<std::string>& dataKeys)
{
    const std::string i = std::to_string(slot);
    dataKeys.push_back(macroPrefix + "_Mapped" + i);
    for (const char* value : { "_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue" })
        parameterKeys.push_back(macroPrefix + value + i);
    const std::string curve = macroPrefix + "_Env" + i;
    parameterKeys.push_back(curve + "_LastActivePointIndex");
    for (unsigned point = 1; point <= kMacroCurvePointCount; ++point)
    {
        const std::string j = std::to_string(point);
        parameterKeys.push_back(curve + "_PointX" + j);
        parameterKeys.push_back(curve + "_PointY" + j);
    }
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool RemoveMacrosParameters(PresetData& preset, unsigned part, bool keepAssigned, unsigned macroIndex,
                            bool onlyThisMacro, const MacroKeyNames& keys)
{
    const std::string prefix = PartPrefix(preset, part);
    unsigned first = 0;
    unsigned last = kMacroCount - 1;
    if (onlyThisMacro)
    {
        if (macroIndex >= kMacroCount)
        {
            // The location names the record type, whichever file holds the edits.
            LogDetail::LogAt(kCategory, CLog::kError, "PresetData", __LINE__, "RemoveMacrosParameters",
                             "Cannot remove macro at index " + std::to_string(macroIndex));
            return false;
        }
        first = last = macroIndex;
    }

    std::vector<std::string> parameterKeys;
    std::vector<std::string> dataKeys;
    const std::vector<const MacroKeyNames*> keySets = KeySetsToVisit(keys);
    for (unsigned index = first; index <= last; ++index)
    {
        const std::string m = std::to_string(index + 1);
        if (!keepAssigned)
        {
            for (const MacroKeyNames* set : keySets)
            {
                parameterKeys.push_back(prefix + set->ValueKey(index + 1));
                dataKeys.push_back(prefix + set->NameKey(index + 1));
            }
        }
        const std::string macroPrefix = prefix + "Macro" + m;
        for (unsigned slot = 1; slot <= kMacroMappingCount; ++slot)
        {
            if (keepAssigned)
            {
                const auto mapped = preset.dataParameters.find(macroPrefix + "_Mapped" + std::to_string(slot));
                if (mapped != preset.dataParameters.end() && IsAssignedMapping(mapped->second))
                    continue;
            }
            AddMappingKeys(macroPrefix, slot, parameterKeys, dataKeys);
        }
    }

    if (!onlyThisMacro && !keepAssigned)
    {
        for (unsigned k = 0; k < kHardwareMappingCount; ++k)
        {
            dataKeys.push_back(prefix + "__HW_Mapped__" + std::to_string(k));
            dataKeys.push_back(prefix + "__Mapped__" + std::to_string(k));
        }
    }
    return PresetData::RemoveDataParams(preset, parameterKeys, dataKeys);
}

unsigned GetMacroPart(const PresetData& preset)
{
    const PresetDataId& id = preset.id;
    if (!IsCorrib(id.instrumentId))
        return 0;
    const bool fullMulti = id.mode == 1 && (id.instrumentId == kCorribInstrument || id.instrumentId == 1) &&
                           id.instrumentPart1 != 0 && id.instrumentPart2 != 0;
    if (fullMulti)
        return 0;
    if (id.instrumentPart1 != 0)
        return 1;
    if (id.instrumentPart2 != 0)
        return 2;
    if (preset.children.size() >= 2)
    {
        if (preset.children[0].instrumentId != 0)
            return 1;
        if (preset.children[1].instrumentId != 0)
            return 2;
    }
    return 0;
}

bool SetDefaultMacroNames(PresetData& preset, unsigned macroIndex, bool onlyThisMacro, const MacroKeyNames& keys)
{
    const std::string prefix = PartPrefix(preset, GetMacroPart(preset));
    for (unsigned index = 0; index < kMacroCount; ++index)
    {
        if (!onlyThisMacro || index == macroIndex)
            preset.dataParameters[prefix + keys.NameKey(index + 1)] = kDefaultMacroNames[index];
    }
    return true;
}

bool ReformatMacroNames(PresetData& preset, const MacroKeyNames& keys)
{
    const std::string prefix = PartPrefix(preset, GetMacroPart(preset));
    for (const MacroKeyNames* set : KeySetsToVisit(keys))
    {
        for (unsigned index = 0; index < kMacroCount; ++index)
        {
            const auto entry = preset.dataParameters.find(prefix + set->NameKey(index + 1));
            if (entry == preset.dataParameters.end())
                continue;
            std::string& name = entry->second;
            for (char& c : name)
                c = AsciiLower(c);
            if (name == "fx")
                name = "FX";
            else if (!name.empty())
                name[0] = AsciiUpper(name[0]);
        }
    }
    return true;
}

bool PresetData::RemoveDataParams(PresetData& preset, const std::vector<std::string>& parameterKeys,
                                  const std::vector<std::string>& dataKeys)
{
    size_t removed = 0;
    for (const std::string& key : parameterKeys)
        removed += preset.parameters.erase(key);
    for (const std::string& key : dataKeys)
        removed += preset.dataParameters.erase(key);
    return removed > 0;
}

bool PresetData::RemoveReservedStateParams(PresetData& preset)
{
    const size_t removed = std::erase_if(preset.dataParameters, [](const auto& entry)
                                         { return entry.first.find(kReservedStateMarker) != std::string::npos; });
    return removed > 0;
}

bool PresetData::SetCorribFxSelectors(PresetData& preset)
{
    if (preset.children.empty() || preset.id.instrumentId != kCorribInstrument)
        return false;
    const auto [fx1, fx2] = GetDefaultFxSelectors(preset.children[0].instrumentId);
    // The selectors store an effect index in twelfths.
    constexpr float kTwelfth = 1.0f / 12.0f;
    preset.parameters["FX1_SELECTOR"] = kTwelfth * static_cast<float>(fx1);
    preset.parameters["FX2_SELECTOR"] = kTwelfth * static_cast<float>(fx2);
    return true;
}

} // namespace Halvorn::JuceHalvornLib
