#include "presetmanager/PresetManager.h"

#include "InstrumentCatalogue.h"
#include "Preset/PresetFiles.h"
#include "presetmanager/AsyncPresetLoader.h"
#include "presetmanager/PresetParamWrapper.h"

#include <map>

namespace Halvorn::WrapperLib
{

using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetDataId;

namespace
{
constexpr int32_t kReservedRoleValue = 11;
constexpr int32_t kReservedRoleIndex = 12;
} // namespace

PresetManager::PresetManager(IPresetManagerController* controller, IPresetParamWrapperHost* wrapperHost)
    : IPresetManager(std::make_unique<AsyncPresetLoader>(nullptr, controller)), mController(controller),
      mLifeToken(std::make_shared<LifeToken>())
{
    mLifeToken->mManager = this;
    if (wrapperHost != nullptr)
        SetPresetParamWrapper(std::make_unique<PresetParamWrapper>(*wrapperHost));
    ReadDesignModeFlags();
    mCurrentPreset.id.instrumentId = kThisInstrument;
    // The sound of a fresh instance is this build's: its header is what a load of its own saved
    // state makes it (this build's version stamped, the read's completions applied). Left without
    // a version, that state would read back as older than any release and the upgrade steps meant
    // for those would change its values; and the first save would differ from every later one.
    if (GetPresetParamWrapper() != nullptr)
    {
        StampInstrumentVersions();
        JuceHalvornLib::UpgradePresetAfterLoad(mCurrentPreset);
    }
}

PresetManager::~PresetManager()
{
    // The worker may be inside Load, which uses this object's members: it must end before they go.
    mAbortLoading = true;
    GetAsyncLoader().StopThread();
    std::lock_guard lock(mLifeToken->mMutex);
    mLifeToken->mManager = nullptr;
}

AsyncPresetLoader& PresetManager::GetAsyncLoader() const
{
    return static_cast<AsyncPresetLoader&>(GetPresetLoader());
}

// ---- controller forwards --------------------------------------------------------------------

bool PresetManager::SetInternalParam(const std::string& roleName, int part, float value)
{
    if (mController == nullptr)
        return false;
    const std::optional<uint32_t> id = mController->FindInternalParamId(roleName, part);
    if (!id)
        return false;
    mController->SetParamFloatThreadSafe(*id, value);
    return true;
}

void PresetManager::SetReservedParamValue(float value)
{
    if (mController == nullptr)
        return;
    if (const std::optional<uint32_t> id = mController->FindReservedHostParamId(kReservedRoleValue, 0))
        mController->SetParamFloatThreadSafe(*id, value);
}

void PresetManager::SetReservedParamIndex(float index)
{
    if (mController == nullptr)
        return;
    const std::optional<uint32_t> id = mController->FindReservedHostParamId(kReservedRoleIndex, 0);
    if (!id)
        return;
    const int32_t count = mController->GetParamItemCount(*id);
    // A parameter with one item (or none) has only the position 0.
    const float value = count > 1 ? index / static_cast<float>(count - 1) : 0.0f;
    mController->SetParamFloatThreadSafe(*id, value);
}

void PresetManager::SendTextToHardware(const std::string& text)
{
    if (mController != nullptr)
        mController->SendTextToHardware(text);
}

void PresetManager::SetMapControllerTab(float tab)
{
    SetInternalParam("MapControllerTab", 0, tab);
}

double PresetManager::GetMapControllerTab()
{
    if (mController == nullptr)
        return 0.0;
    const std::optional<uint32_t> id = mController->FindInternalParamId("MapControllerTab", 0);
    if (!id)
        return 0.0;
    return mController->GetParamFloatValue(*id).value_or(0.0f);
}

bool PresetManager::IsSettingState()
{
    return mController != nullptr && mController->IsRestoringHostState();
}

bool PresetManager::GetControllerFlag()
{
    return mController != nullptr && mController->GetControllerFlag();
}

void PresetManager::SetControllerFlag(bool flag)
{
    if (mController != nullptr)
        mController->SetControllerFlag(flag);
}

bool PresetManager::IsPresetLoading()
{
    return mController != nullptr && mController->IsPresetLoadingFlag();
}

bool PresetManager::IsPresetLoadingOrBusy()
{
    return mController != nullptr && (mController->IsPresetLoadingFlag() || mController->IsBusy());
}

bool PresetManager::GetAudioStateFlag()
{
    return mController != nullptr && mController->GetAudioStateFlag();
}

bool PresetManager::SavePreset(const PresetData& preset, int part, bool updateCurrent)
{
    // Purchase and reserved data belong to the shop's copy of a preset, never to a user's save.
    PresetData copy = preset;
    auto clear = [](PresetDataId& id)
    {
        id.productIds.clear();
        id.reservedText.clear();
    };
    clear(copy.id);
    for (PresetDataId& child : copy.children)
        clear(child);
    return IPresetManager::SavePreset(copy, part, updateCurrent);
}

std::string PresetManager::GetInstrumentName(int part)
{
    if (mController == nullptr || part < 0)
        return InstrumentCatalogue::GetName(kThisInstrument, true);
    // While the worker applies a load, the slot's instrument is the one being loaded.
    const bool pending = GetAsyncLoader().IsBusy();
    const uint32_t instrument = mController->GetSlotInstrumentId(static_cast<uint32_t>(part), pending);
    return InstrumentCatalogue::GetName(instrument, true);
}

bool PresetManager::GenerateMacro(int index, uint32_t paramId, int value)
{
    return mController != nullptr && mController->GenerateMacro(index, paramId, value);
}

bool PresetManager::ReloadMappings(int value, uint32_t paramId, int part)
{
    if (mController == nullptr)
        return false;
    mController->LoadSlotMappings(value, paramId, part);
    return true;
}

bool PresetManager::ApplyPresetData(PresetData& preset)
{
    return mController != nullptr && mController->ApplyPresetDataAsState(preset);
}

PresetData PresetManager::CreatePresetData()
{
    if (mController == nullptr)
        return PresetData();
    return GetCurrentPresetData();
}

bool PresetManager::IsParameterFileParsed(int instrumentId)
{
    return instrumentId != 0 && mController != nullptr && mController->IsParameterFileParsed(instrumentId);
}

bool PresetManager::HasSysexConvertor()
{
    return mController != nullptr && mController->GetSysexConvertor() != nullptr;
}

namespace
{
/** Copies the stored value of `name` into `value`; false when there is no store or no such value. */
template <typename Value>
bool ReadStoredValue(const std::map<std::string, Value>* store, const std::string& name, Value& value)
{
    if (store == nullptr)
        return false;
    const auto found = store->find(name);
    if (found == store->end())
        return false;
    value = found->second;
    return true;
}
} // namespace

bool PresetManager::GetPartParamValue(const std::string& name, float& value, int part)
{
    return ReadStoredValue(mController != nullptr ? mController->GetPartFloatStore(part) : nullptr, name, value);
}

void PresetManager::SetPartParamValue(const std::string& name, bool notify, int part, float value)
{
    std::map<std::string, float>* store = mController != nullptr ? mController->GetPartFloatStore(part) : nullptr;
    if (store == nullptr)
        return;
    (*store)[name] = value;
    if (notify)
        mController->ApplyPartValues(part);
}

bool PresetManager::GetPartDataValue(const std::string& name, std::string& value, int part)
{
    return ReadStoredValue(mController != nullptr ? mController->GetPartTextStore(part) : nullptr, name, value);
}

void PresetManager::SetPartDataValue(const std::string& name, const std::string& value, bool notify, int part)
{
    MovePartDataValue(name, std::string(value), notify, part);
}

void PresetManager::MovePartDataValue(const std::string& name, std::string&& value, bool notify, int part)
{
    std::map<std::string, std::string>* store = mController != nullptr ? mController->GetPartTextStore(part) : nullptr;
    if (store == nullptr)
        return;
    (*store)[name] = std::move(value);
    if (notify)
        mController->ApplyPartValues(part);
}

bool PresetManager::IsSwitchParamOn()
{
    return mController != nullptr && mController->IsSwitchParamOn();
}

void PresetManager::ExportNksFiles()
{
    if (mController != nullptr)
        mController->ExportNksFiles();
}

JuceHalvornLib::OutputHWManager* PresetManager::GetOutputHWManager()
{
    return mController != nullptr ? mController->GetOutputHWManager() : nullptr;
}

void PresetManager::SetActivePresetText(const std::string& text)
{
    if (mController != nullptr)
        mController->SetActivePresetText(text);
}

void PresetManager::CollectAdditionalFiles(PresetData& preset, std::vector<JuceHalvornLib::FileToExport>& files,
                                           bool flag)
{
    if (mController != nullptr)
        mController->CollectAdditionalFiles(preset, files, flag);
}

void PresetManager::ResolveAdditionalFiles(PresetData& preset, std::vector<JuceHalvornLib::FileToImport>& files,
                                           bool flag)
{
    if (mController != nullptr)
        mController->ResolveAdditionalFiles(preset, files, flag);
}

void PresetManager::SetPreviewUrl(const std::string& url)
{
    if (mController != nullptr)
        mController->SetPreviewUrl(url);
}

void PresetManager::StopPresetPreview()
{
    SetInternalParam("UrlAudioStreamerPlay", 0, 0.0f);
}

IUndoSystem* PresetManager::GetUndoSystem()
{
    return mController != nullptr ? mController->GetUndoSystem() : nullptr;
}

JuceHalvornLib::IUndoSystemGetter* PresetManager::GetUndoSystemGetter()
{
    return mController != nullptr ? mController->GetUndoSystemGetter() : nullptr;
}

void PresetManager::SnapshotPartPreset(int part)
{
    if (mController != nullptr)
        mController->SnapshotPartPreset(part);
}

void PresetManager::RecordPresetLoadUndo()
{
    if (mController != nullptr)
        mController->RecordPresetLoadUndo();
}

void PresetManager::ResetUndoBlock()
{
    if (mController != nullptr)
        mController->ResetUndoBlock();
}

} // namespace Halvorn::WrapperLib
