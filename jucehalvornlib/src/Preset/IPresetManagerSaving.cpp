// Saving the current sound as a preset file, registering it in the database, and the temporary
// preset files handed to other components.
#include "Preset/IPresetManager.h"

#include "InstrumentCatalogue.h"
#include "LogMacros.h"
#include "Preset/IPresetDatabase.h"
#include "Preset/MultiPartPresets.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetSaving.h"
#include "Preset/PresetVariationChecks.h"

#include <cctype>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
constexpr const char* kReservedBankName = "factory";

std::string ToLower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

/** `current` with the live values of `part`, as the wrapper's current filter selects them. */
PresetData CaptureLiveValues(const PresetData& current, IPresetParamWrapper& wrapper, int part)
{
    PresetData record = current;
    wrapper.RemoveFilteredParams(record, static_cast<uint32_t>(part), 0);
    for (uint32_t id : wrapper.GetParamIds(static_cast<uint32_t>(part), 0))
        wrapper.StoreParamInPreset(record, id, 0);
    return record;
}
} // namespace

IPresetManager::SaveCheckResult IPresetManager::CheckSaveFields(const PresetDataId& id)
{
    const auto refuse = [](std::string title, std::string message) {
        return SaveCheckResult { false, std::move(title), std::move(message) };
    };

    if (id.name.empty())
        return refuse("Missing information", "Preset's name is mandatory");
    if (id.soundDesigner.empty())
        return refuse("Missing information", "Author's name is mandatory");
    if (id.packName.empty())
        return refuse("Missing information", "Bank's name is mandatory");
    if (id.type.empty())
        return refuse("Missing information", "Type's name is mandatory");
    if (!IsSoundDesignMode() && ToLower(id.packName) == kReservedBankName)
        return refuse("Reserved bank name", id.packName + " is a reserved bank name");
    if (const int bank = PresetInfo::CheckUserNameValidity(id.packName); bank != PresetInfo::kNameValid)
        return refuse("Action canceled", PresetInfo::GetNameValidityMessage("bank", bank));
    if (const int name = PresetInfo::CheckUserNameValidity(id.name); name != PresetInfo::kNameValid)
        return refuse("Action canceled", PresetInfo::GetNameValidityMessage("preset", name));
    return {};
}

bool IPresetManager::SavePreset(const PresetData& preset, int part, bool updateCurrent)
{
    CheckPresetParamWrapper();
    mPresetParamWrapper->SetPresetSaveMode();

    PresetData record = GetPartPresetData(part);
    record.id = preset.id;
    if (!IsSoundDesignMode())
        record.id.artist.clear();
    record.children = preset.children;
    record.grandChildren = preset.grandChildren;

    const SaveFileResult saved = SavePresetFileAndUpdatePresetList(record, part, false, updateCurrent);
    if (saved.ok && updateCurrent)
    {
        const PresetDataId& current = mCurrentPreset.id;
        const bool sameAsCurrent = record.id.name == current.name && record.id.packName == current.packName &&
                                   record.id.instrumentId == current.instrumentId;
        if (!sameAsCurrent)
            SnapshotPartPreset(0);
        SetCurrentPreset(record, saved.path, part);
        if (!sameAsCurrent)
            RecordPresetLoadUndo();
    }
    return saved.ok;
}

IPresetManager::SaveFileResult IPresetManager::SavePresetFileAndUpdatePresetList(const PresetData& preset, int part,
                                                                                 bool keepVersions, bool refreshFlag)
{
    PresetData record = preset;
    record.id.isFactory = IsSoundDesignMode();
    if (part != 0)
        ConvertCorribSlotToPluginSingle(record, static_cast<unsigned>(part), false);
    record.id.instrumentVariation = 0;
    ApplyInstrumentVariationRule(record);
    UpdateSlotSummary(record);
    if (!keepVersions)
    {
        CheckPresetParamWrapper();
        UpdateInstrumentVersions(*mPresetParamWrapper, record);
    }

    std::string path;
    bool written = false;
    if (record.id.playlistPreset != 0)
    {
        if (mPresetBrowserController != nullptr)
            path = mPresetBrowserController->GetCurrentResultPath().value_or(std::string());
        written = SaveToFileFromFullPath(record, path);
    }
    else
    {
        // The presets root the controller gave; until it gave one, the root every other preset
        // operation uses (never the process's current folder).
        const std::string root = mBaseFolder == "./" ? GetPresetsRootFolder() : mBaseFolder;
        const std::string folder =
            root + "/" + InstrumentCatalogue::GetName(static_cast<uint32_t>(record.id.instrumentId), true);
        written = SaveToFile(record, folder);
        path = GetPresetFilePath(record.id, folder, record.id.isFactory);
    }
    if (!written)
    {
        HLOG_ERROR(kCategory, "could not save to file " + PresetInfo::ToString(record.id));
        return {};
    }
    if (mPresetBrowserController != nullptr)
        mPresetBrowserController->AddPresetToDatabase(record.id, path, 0, true);

    if (!mSaveBatchActive && mPresetBrowserController != nullptr)
    {
        mPresetBrowserController->UpdateSmartFilledControllers(false);
        mPresetBrowserController->filterPresetList(true, refreshFlag);
    }
    mSaveBatchActive = false;
    return { path, true };
}

PresetData IPresetManager::GetPartPresetData(int part)
{
    CheckPresetParamWrapper();
    mPresetParamWrapper->SetPresetSaveMode();
    return CaptureLiveValues(mCurrentPreset, *mPresetParamWrapper, part);
}

bool IPresetManager::WriteCurrentPresetFile(std::string& path)
{
    CheckPresetParamWrapper();
    const PresetData record = CaptureLiveValues(mCurrentPreset, *mPresetParamWrapper, 0);
    return WriteTemporaryPresetFile(path, record, false);
}

bool IPresetManager::WriteCurrentPartPresetFile(std::string& path, int part)
{
    CheckPresetParamWrapper();
    PresetData record = CaptureLiveValues(mCurrentPreset, *mPresetParamWrapper, part);
    if (part != 0)
        ConvertCorribSlotToPluginSingle(record, static_cast<unsigned>(part), false);
    return WriteTemporaryPresetFile(path, record, false);
}

bool IPresetManager::WritePartOfPresetFile(std::string& path, int part, const std::string& source, int mode)
{
    PresetData record;
    if (!ReadPresetFile(source, record, kPresetReadCheckAgainstFileSystem | kPresetReadUpgrade))
        return false;
    if (part != 0)
        ConvertCorribSlotToPluginSingle(record, static_cast<unsigned>(part), mode != 0);
    return WriteTemporaryPresetFile(path, record, true);
}

} // namespace Halvorn::JuceHalvornLib
