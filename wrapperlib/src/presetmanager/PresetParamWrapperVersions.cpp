// PresetParamWrapper: conversion of values saved by older versions of an instrument.

#include "presetmanager/PresetParamWrapper.h"

#include "LogMacros.h"
#include "StringUtils.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::WrapperLib
{

using JuceHalvornLib::PresetData;

namespace
{
constexpr const char* kCategory = "preset";

/** The instrument version a part of the record was saved with; only the first three numbers count. */
Version GetSavedVersion(const PresetData& preset, uint32_t slot)
{
    std::string text;
    if (slot == 0)
        text = preset.id.instrumentVersion;
    else if (slot <= preset.children.size())
        text = preset.children[slot - 1].instrumentVersion;
    if (text.empty())
        return Version {};
    size_t dots = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '.' && ++dots == 3)
        {
            text.resize(i);
            break;
        }
    return ParseVersion(text);
}

/** Whether a definition applies to a preset saved with `saved` (not newer than it). */
bool IsApplicable(const VersionedDefinition& definition, const Version& saved)
{
    return Version { definition.mMajor, definition.mMinor, definition.mBugfix } <= saved;
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

/** The item of `list` at a normalised value: min(n - 1, trunc(n * value)); null for an empty list. */
const std::string* ItemAt(const ItemList* list, float value)
{
    if (list == nullptr || list->Size() < 1)
        return nullptr;
    const int64_t n = static_cast<int64_t>(list->Size());
    int64_t index = static_cast<int64_t>(std::trunc(static_cast<double>(n) * value));
    index = std::clamp<int64_t>(index, 0, n - 1);
    return &list->mTexts[static_cast<size_t>(index)];
}
} // namespace

void PresetParamWrapper::ConvertVersionedValue(PresetData& preset, const ParamDescriptor& descriptor,
                                               const std::string& key, uint32_t slot)
{
    const auto found = preset.parameters.find(key);
    if (found == preset.parameters.end() || descriptor.mVersionedDefinitions.empty())
        return;
    float& stored = found->second;
    if (descriptor.HasFlags(ParamFlags::kResetOnLoad))
        stored = descriptor.mDefaultValue.GetFloat();

    const Version saved = GetSavedVersion(preset, slot);
    const std::vector<VersionedDefinition>& definitions = descriptor.mVersionedDefinitions;
    const VersionedDefinition& newest = definitions.back();
    const bool itemLists = std::any_of(definitions.begin(), definitions.end(),
                                       [](const VersionedDefinition& d) { return d.mItemList != nullptr; });

    if (itemLists)
    {
        std::string oldName;
        for (const VersionedDefinition& definition : definitions)
            if (IsApplicable(definition, saved))
                if (const std::string* item = ItemAt(definition.mItemList, stored))
                    oldName = *item;
        bool matched = false;
        if (newest.mItemList != nullptr)
        {
            const std::vector<std::string>& texts = newest.mItemList->mTexts;
            for (size_t i = 0; i < texts.size(); ++i)
                if (texts[i] == oldName)
                {
                    stored = texts.size() == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(texts.size() - 1);
                    matched = true;
                }
        }
        if (!matched)
        {
            HLOG_ERROR(kCategory, "This preset [" + preset.id.name + "] Had value [" + oldName + "] for parameter [" +
                                      descriptor.mName + "] which does not exist anymore.");
            stored = descriptor.mDefaultValue.GetFloat();
        }
        return;
    }

    bool applicable = false;
    float shown = 0.0f;
    for (const VersionedDefinition& definition : definitions)
    {
        if (!IsApplicable(definition, saved))
            continue;
        applicable = true;
        const MappingTools::MappingHolder& mapping = definition.mMapping;
        const float x = Clamp01(mapping.IsReverse() ? 1.0f - stored : stored);
        shown = mapping.GetMapping().Map(x);
        if (!mapping.IsAbsolute())
            shown = mapping.GetMin() + (mapping.GetMax() - mapping.GetMin()) * shown;
    }
    if (!applicable)
    {
        HLOG_ERROR(kCategory, "Preset [" + preset.id.name + "] was saved with version '" +
                                  std::to_string(saved.mMajor) + "." + std::to_string(saved.mMinor) + "." +
                                  std::to_string(saved.mPatch) +
                                  "', which is not found in versionned descriptor for param " + descriptor.mName);
        return;
    }
    const MappingTools::MappingHolder& mapping = newest.mMapping;
    const float minimum = mapping.GetMin();
    const float maximum = mapping.GetMax();
    const float clamped = std::clamp(shown, std::min(minimum, maximum), std::max(minimum, maximum));
    float u = clamped;
    if (!mapping.IsAbsolute())
        u = maximum == minimum ? 0.0f : (clamped - minimum) / (maximum - minimum);
    float v = mapping.GetMapping().Unmap(u);
    if (mapping.IsReverse())
        v = 1.0f - v;
    stored = Clamp01(v);
}

} // namespace Halvorn::WrapperLib
