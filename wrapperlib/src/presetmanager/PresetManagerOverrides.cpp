#include "presetmanager/PresetManager.h"

#include "LogMacros.h"
#include "NumberText.h"
#include "Preset/DesignModeMarkers.h"
#include "Preset/PresetInstruments.h"
#include "presetmanager/AsyncPresetLoader.h"
#include "presetmanager/MultiPartPresetsManager.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::WrapperLib
{

using JuceHalvornLib::IsCorrib;
using JuceHalvornLib::kCorribInstrument;
using JuceHalvornLib::PresetData;

namespace
{
constexpr const char* kCategory = "preset";
/** Ids of slot 0 stay below this once their internal bit and low bits are masked off. */
constexpr uint32_t kSlotIdMask = 0x7FFFFFC0u;
constexpr uint32_t kFirstSlotIdLimit = 999999u;
constexpr int kMacroCount = 4;

/** Six decimals in the classic locale, whatever the process locale. */
std::string SixDecimals(float value)
{
    return NumberText::FormatFixed(value, 6);
}

bool IsAbove(const Version& version, const VersionedDefinition& definition)
{
    return version > Version { definition.mMajor, definition.mMinor, definition.mBugfix };
}

/** The item list a value of `version` is shown with (null: none). */
const ItemList* ItemListFor(const ParamDescriptor& descriptor, const Version& version)
{
    const std::vector<VersionedDefinition>& definitions = descriptor.mVersionedDefinitions;
    const bool versionedLists = std::any_of(definitions.begin(), definitions.end(),
                                            [](const VersionedDefinition& d) { return d.mItemList != nullptr; });
    if (!versionedLists || IsAbove(version, definitions.back()))
        return descriptor.mItemList;
    // The last definition that is not newer than `version`; the first one when all are newer.
    const VersionedDefinition* chosen = &definitions.front();
    for (const VersionedDefinition& definition : definitions)
    {
        const Version entry { definition.mMajor, definition.mMinor, definition.mBugfix };
        if (entry <= version)
            chosen = &definition;
    }
    if (chosen->mItemList == nullptr || chosen->mItemList->Size() == 0)
        return descriptor.mItemList;
    return chosen->mItemList;
}
} // namespace

// ---- design modes ---------------------------------------------------------------------------

std::string PresetManager::GetSoundDesignMarkerPath()
{
    return JuceHalvornLib::GetDesignModeMarkerFolder() + JuceHalvornLib::kSoundDesignMarkerName;
}

void PresetManager::ReadDesignModeFlags()
{
    const JuceHalvornLib::DesignModeMarkers markers = JuceHalvornLib::ReadDesignModeMarkers();
    mSoundDesignModeFilePresent = markers.mSoundDesignFilePresent;
    mSoundDesignMode = markers.mSoundDesignMode;
    mValidatorMode = markers.mValidatorMode;
}

void PresetManager::SetSoundDesignMode(bool on)
{
    mSoundDesignMode = on;
    // The flag holds for this session even when the marker cannot be written (that is logged).
    JuceHalvornLib::WriteSoundDesignModeMarker(on);
}

// ---- loading state and parts ----------------------------------------------------------------

void PresetManager::SetPresetLoading(bool loading, int part)
{
    if (mController == nullptr)
        return;
    mController->SetPresetLoadingFlag(loading);
    if (part == 0 && !mController->IsRestoringHostState())
    {
        if (const std::optional<uint32_t> id = mController->FindInternalParamId("PresetLoading", 0))
        {
            HLOG_NOTICE("audio_engine",
                        std::string("[Controller] set param PresetLoading to ") + (loading ? "1" : "0"));
            mController->SetParamFloatThreadSafe(*id, loading ? 1.0f : 0.0f);
        }
    }
    if (loading)
    {
        mController->SnapshotPartPreset(0);
        return;
    }
    mController->RecordPresetLoadUndo();
    NotifyPresetLoadingFinished();
}

void PresetManager::NotifyPresetLoadingFinished()
{
    ForEachListener([](IListener* listener) { listener->OnPresetLoadingFinished(); });
}

void PresetManager::UpdatePresetModeParam(int part)
{
    bool multi = mCurrentPreset.id.mode != 0;
    if ((part == 1 || part == 2) && static_cast<size_t>(part) <= mCurrentPreset.children.size())
        multi = mCurrentPreset.children[static_cast<size_t>(part) - 1].mode != 0;
    SetInternalParam("PresetMode", part, multi ? 1.0f : 0.0f);
}

void PresetManager::SetCurrentPreset(const PresetData& preset, const std::string& path, int part)
{
    IPresetManager::SetCurrentPreset(preset, path, part);
    if (IsCorrib(mCurrentPreset.id.instrumentId) && part == 0 && mCurrentPreset.id.mode == 0)
        part = 1;
    UpdatePresetModeParam(part);
}

void PresetManager::NotifyPartPresetChanged(uint32_t paramId, int part, int child)
{
    WrapperLib::NotifyPartPresetChanged(*this, part, child);
    if (mCurrentPreset.id.instrumentId != kCorribInstrument || (paramId & kSlotIdMask) > kFirstSlotIdLimit ||
        mCurrentPreset.id.mode != 0)
        return;
    if (mController == nullptr)
        return;
    const ParameterDescriptors* descriptors = mController->GetInstrumentDescriptors(kCorribInstrument);
    const ParamDescriptor* descriptor = nullptr;
    if (descriptors != nullptr)
    {
        descriptor = &descriptors->GetDescriptor(paramId);
    }
    else
    {
        HLOG_ERROR("internal", "out of range param id " + std::to_string(paramId) + ". Deduced slot id :0");
        descriptor = &mController->GetDefaultDescriptor();
    }
    if (mController->KeepsHostPresetSingle(*descriptor))
        return;
    ConvertSingleToMulti();
}

bool PresetManager::ConvertSingleToMulti()
{
    AsyncPresetLoader& loader = GetAsyncLoader();
    if (loader.IsLoadInProgress())
    {
        HLOG_WARNING(kCategory, "Cannot convert to multi during a preset load");
        return false;
    }
    const bool converted = WrapperLib::ConvertSingleToMulti(*this);
    loader.ExchangeLoadInProgress(false);
    return converted;
}

bool PresetManager::ConvertMultiToSingle(int slotToRemove)
{
    AsyncPresetLoader& loader = GetAsyncLoader();
    if (loader.IsLoadInProgress())
    {
        HLOG_WARNING(kCategory, "Cannot come back to single during a preset load");
        return false;
    }
    const bool converted = WrapperLib::ConvertMultiToSingle(*this, slotToRemove);
    loader.ExchangeLoadInProgress(false);
    return converted;
}

void PresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstSingle)
{
    WrapperLib::ConvertCurrentEditedPresetFromSingleToMulti(*this, copyFirstSingle);
    UpdatePresetModeParam(mCurrentPart);
}

void PresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    WrapperLib::ConvertCurrentEditedPresetFromMultiToSingle(*this);
}

void PresetManager::SetCurrentPart(int part)
{
    mCurrentPart = part;
    if (mController == nullptr)
        return;
    if (part != 0)
        mController->SelectBrowserPart(part);
    mController->SetMappingCurrentPart(part);
}

bool PresetManager::RemapMacros()
{
    if (mController == nullptr)
        return false;
    bool remapped = false;
    const bool hostPreset = mCurrentPreset.id.instrumentId == kCorribInstrument;
    for (int macro = 0; macro < kMacroCount; ++macro)
    {
        if (hostPreset)
        {
            remapped = mController->RemapMacro(1, macro) || remapped;
            remapped = mController->RemapMacro(2, macro) || remapped;
        }
        remapped = mController->RemapMacro(0, macro) || remapped;
    }
    return remapped;
}

void PresetManager::RemoveSlotFromCurrentPreset(int slot)
{
    if (mCurrentPreset.id.name.empty() || mCurrentPreset.id.packName.empty() || slot <= 0)
        return;
    JuceHalvornLib::RemoveSlot(mCurrentPreset, static_cast<unsigned>(slot));
}

// ---- parameter texts ------------------------------------------------------------------------

const ParamDescriptor* PresetManager::FindDescriptorByName(int instrumentId, std::string_view name)
{
    const ParameterDescriptors* descriptors =
        (mController != nullptr && instrumentId > 0)
            ? mController->GetInstrumentDescriptors(static_cast<uint32_t>(instrumentId))
            : nullptr;
    const std::optional<uint32_t> id =
        descriptors != nullptr ? descriptors->GetParamIdFromName(std::string(name)) : std::nullopt;
    return id ? &descriptors->GetDescriptor(*id) : nullptr;
}

std::pair<std::string, std::string> PresetManager::GetParamNameAndValueText(int instrumentId, std::string_view name,
                                                                            float value, const Version& version)
{
    const ParamDescriptor* found = FindDescriptorByName(instrumentId, name);
    if (found == nullptr)
        return { std::string(name), SixDecimals(value) };

    const ParamDescriptor& descriptor = *found;
    if (descriptor.mIsList || descriptor.mItemList != nullptr)
    {
        const ItemList* items = ItemListFor(descriptor, version);
        if (items == nullptr || items->Size() == 0)
            return { descriptor.mDisplayName, std::string() };
        const auto count = static_cast<int64_t>(items->Size());
        int64_t index = static_cast<int64_t>(std::floor(static_cast<double>(count) * value));
        index = std::clamp<int64_t>(index, 0, count - 1);
        return { descriptor.mDisplayName, items->mTexts[static_cast<size_t>(index)] };
    }

    // Inverted, clamped to 0..1, mapped and scaled into the display range: the holder does all of it.
    // As a stream writes a float ("%g"), in the classic locale whatever the process locale.
    return { descriptor.mDisplayName, NumberText::FormatGeneral(descriptor.mMapping.ToDisplayValue(value)) };
}

std::string PresetManager::GetParamDisplayNameByName(int instrumentId, std::string_view name)
{
    const ParamDescriptor* descriptor = FindDescriptorByName(instrumentId, name);
    return descriptor != nullptr ? descriptor->mDisplayName : std::string(name);
}

} // namespace Halvorn::WrapperLib
