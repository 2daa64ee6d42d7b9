#include "Preset/IPresetManager.h"
#include "Preset/PresetInstruments.h"

#include "CException.h"
#include "InstrumentCatalogue.h"
#include "LogMacros.h"
#include "NumberText.h"
#include "PathUtils.h"
#include "Preset/IPresetFileServices.h"
#include "Preset/IPresetManagerMessageListener.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetHeader.h"
#include "Preset/PresetsRoot.h"
#include "Resources.h"

#include <stdexcept>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
constexpr int32_t kThisInstrument = 25;

} // namespace

IPresetManager::IPresetManager(std::unique_ptr<PresetLoader> loader)
    : mMessageListener(std::make_unique<IPresetManagerMessageListener>(*this)), mPresetLoader(std::move(loader)),
      mResourcesFolder(Resources::GetInstance()->GetResourcesFolder())
{
    if (mPresetLoader == nullptr)
        HALVORN_THROW("A preset manager needs a preset loader");
    mPresetLoader->SetPresetManager(this);
}

IPresetManager::~IPresetManager()
{
    mPresetParamWrapper.reset();
    mPresetLoader.reset();
    mPresetBrowserController.reset();
}

// ---- listeners ----------------------------------------------------------------------------

void IPresetManager::AddListener(IListener* listener)
{
    std::lock_guard lock(mListenersMutex);
    mListeners.insert(listener);
}

void IPresetManager::RemoveListener(IListener* listener)
{
    std::lock_guard lock(mListenersMutex);
    mListeners.erase(listener);
}

IPresetManager::Notification IPresetManager::GetNotifiedPresetInfo() const
{
    std::lock_guard lock(mListenersMutex);
    return { kPresetInfoChanged, mNotifiedPresetId, mNotifiedPart, mNotifiedChild };
}

void IPresetManager::NotifyListeners(int kind)
{
    Notification notification = GetNotifiedPresetInfo();
    notification.mKind = kind;
    if (juce::MessageManager::existsAndIsCurrentThread())
        DeliverNotification(notification);
    else
        mMessageListener->Post(std::move(notification));
}

void IPresetManager::DeliverNotification(const Notification& notification)
{
    if (notification.mKind < kPresetInfoChanged || notification.mKind > kPresetNotification)
        return;
    std::vector<IListener*> listeners;
    {
        std::lock_guard lock(mListenersMutex);
        listeners.assign(mListeners.begin(), mListeners.end());
    }
    for (IListener* listener : listeners)
    {
        // A listener may remove another one (or itself) while it is being told.
        {
            std::lock_guard lock(mListenersMutex);
            if (mListeners.count(listener) == 0)
                continue;
        }
        switch (notification.mKind)
        {
        case kPresetNotification:
            listener->OnPresetNotification();
            break;
        case kCurrentPresetChanged:
            listener->OnCurrentPresetChanged();
            break;
        default:
            listener->OnPresetInfoChanged(notification.mPresetId, notification.mPart, notification.mChild);
            break;
        }
    }
}

void IPresetManager::NotifyPresetChangedDirectly()
{
    ForEachListener([](IListener* listener) { listener->OnCurrentPresetChanged(); });
}

void IPresetManager::ForEachListener(const std::function<void(IListener*)>& tell)
{
    std::vector<IListener*> listeners;
    {
        std::lock_guard lock(mListenersMutex);
        listeners.assign(mListeners.begin(), mListeners.end());
    }
    for (IListener* listener : listeners)
    {
        {
            std::lock_guard lock(mListenersMutex);
            if (mListeners.count(listener) == 0)
                continue;
        }
        tell(listener);
    }
}

void IPresetManager::NotifyCurrentPresetChanged(int part)
{
    mCurrentPresetModified = true;
    bool hasListeners = false;
    {
        std::lock_guard lock(mListenersMutex);
        hasListeners = !mListeners.empty();
    }
    if (hasListeners)
        NotifyPresetInfoChanged(mCurrentPreset.id, part, -1);
}

void IPresetManager::NotifyPresetInfoChanged(const PresetDataId& id, int part, int child)
{
    Notification notification { kPresetInfoChanged, id, part, child };
    {
        std::lock_guard lock(mListenersMutex);
        mNotifiedPresetId = id;
        mNotifiedPart = part;
        mNotifiedChild = child;
    }
    if (juce::MessageManager::existsAndIsCurrentThread())
        DeliverNotification(notification);
    else
        mMessageListener->Post(std::move(notification));
}

// ---- current preset -----------------------------------------------------------------------

void IPresetManager::SetCurrentPresetId(const PresetDataId& id, int hostInstrumentId)
{
    PresetDataId& current = mCurrentPreset.id;
    current = id;
    if (!IsCorrib(hostInstrumentId))
        return;

    const int32_t previous = current.instrumentId;
    if (!IsCorrib(previous))
        current.mode = 0;
    current.instrumentPart1 = previous;
    current.instVersionPart1 = current.instrumentVersion;
    current.instrumentId = hostInstrumentId;
    current.instrumentVersion = current.crVersionLast;
    if (current.mode != 0)
        return;

    mCurrentPreset.children.assign(2, PresetDataId());
    mCurrentPreset.children[0] = id;
}

void IPresetManager::SetCurrentPreset(const PresetData& preset, const std::string& path, int part)
{
    mCurrentPresetPart = part;
    mCurrentPresetPath = path;

    if (path.empty())
    {
        const std::string folder = GetPresetsRootFolder() + "/" +
                                   InstrumentCatalogue::GetName(static_cast<uint32_t>(preset.id.instrumentId), true);
        mCurrentPresetPath = GetPresetFilePath(preset.id, folder, preset.id.isFactory);
        HLOG_INFO(kCategory, "SetCurrentPreset -> Got an empty path, set path to " + QuotePath(mCurrentPresetPath));
    }

    if (part != 0 && preset.id.mode != 0)
    {
        MergePartIntoCurrentPreset(preset, part);
    }
    else
    {
        mCurrentPreset = preset;
        if (part == 0)
            mCurrentPreset.grandChildren.resize(mCurrentPreset.children.size());
        mCurrentPresetModified = false;
    }

    if (mPresetParamWrapper != nullptr)
        StampInstrumentVersions();

    NotifyListeners(kCurrentPresetChanged);
}

void IPresetManager::MergePartIntoCurrentPreset(const PresetData& preset, int part)
{
    if (part < 0)
        return;
    const size_t index = static_cast<size_t>(part) - 1;
    if (mCurrentPreset.children.empty())
        ConvertPresetToCorribSlot(mCurrentPreset, static_cast<unsigned>(part), preset.id.mode);
    mCurrentPreset.grandChildren.resize(mCurrentPreset.children.size());
    RemoveSlot(mCurrentPreset, static_cast<unsigned>(part));

    // The part must have its place in the current preset's lists before it is copied there.
    if (mCurrentPreset.children.size() <= index)
        mCurrentPreset.children.resize(index + 1);
    if (mCurrentPreset.grandChildren.size() <= index)
        mCurrentPreset.grandChildren.resize(index + 1);
    if (preset.children.size() > index)
        mCurrentPreset.children[index] = preset.children[index];
    if (preset.grandChildren.size() > index)
        mCurrentPreset.grandChildren[index] = preset.grandChildren[index];

    PresetDataId& current = mCurrentPreset.id;
    if (part == 1 || part == 2)
    {
        const PresetDataId& child = mCurrentPreset.children[index];
        if (part == 1)
        {
            current.instrumentPart1 = child.instrumentId;
            current.instrumentPart1VariationIdx = child.instrumentVariation;
        }
        else
        {
            current.instrumentPart2 = child.instrumentId;
            current.instrumentPart2VariationIdx = child.instrumentVariation;
        }
        if (child.instrumentId == 0)
            current.mode = 1;
    }

    for (const auto& [name, value] : preset.parameters)
        mCurrentPreset.parameters[name] = value;
    for (const auto& [name, value] : preset.dataParameters)
        mCurrentPreset.dataParameters[name] = value;
}

void IPresetManager::StampInstrumentVersions()
{
    IPresetParamWrapper& wrapper = *mPresetParamWrapper;
    auto stamp = [&wrapper](PresetDataId& id) { id.instrumentVersion = wrapper.GetInstrumentVersion(id.instrumentId); };
    stamp(mCurrentPreset.id);
    for (PresetDataId& child : mCurrentPreset.children)
        stamp(child);
    for (std::vector<PresetDataId>& list : mCurrentPreset.grandChildren)
        for (PresetDataId& grandChild : list)
            stamp(grandChild);
    if (!mCurrentPreset.children.empty())
        mCurrentPreset.id.instVersionPart1 = mCurrentPreset.children[0].instrumentVersion;
    if (mCurrentPreset.children.size() > 1)
        mCurrentPreset.id.instVersionPart2 = mCurrentPreset.children[1].instrumentVersion;
}

void IPresetManager::SetCurrentPresetFavorite(bool favorite)
{
    mCurrentPreset.id.isFavorite = favorite;
}

void IPresetManager::ClearCurrentPresetComment()
{
    mCurrentPreset.id.comment.clear();
}

// ---- owned parts and folders --------------------------------------------------------------

IPresetBrowserController& IPresetManager::GetPresetBrowserController() const
{
    if (mPresetBrowserController == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *mPresetBrowserController;
}

void IPresetManager::SetPresetBrowserController(std::unique_ptr<IPresetBrowserController> controller)
{
    mPresetBrowserController = std::move(controller);
}

void IPresetManager::SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
{
    mPresetParamWrapper = std::move(wrapper);
}

void IPresetManager::CheckPresetParamWrapper() const
{
    if (mPresetParamWrapper == nullptr)
        HALVORN_THROW("You need to define a mPresetParamWrapper to use this function ");
}

std::string IPresetManager::GetPresetsRootFolder() const
{
    if (mPresetBrowserController != nullptr)
        return GetParentFolder(mPresetBrowserController->GetDatabaseFilePath());
    if (IPresetFileServices* services = GetPresetFileServices())
        return services->GetPresetsRootPath();
    return mBaseFolder;
}

// ---- preset files -------------------------------------------------------------------------

bool IPresetManager::PresetFileExists(const PresetDataId& id) const
{
    if (!IsPlainPresetName(id.name) || !IsPlainPresetName(id.packName))
        return false;
    const std::string folder =
        GetPresetsRootFolder() + "/" + InstrumentCatalogue::GetName(static_cast<uint32_t>(id.instrumentId), true);
    std::error_code error;
    const auto status = std::filesystem::symlink_status(GetPresetFilePath(id, folder, id.isFactory), error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

std::optional<PresetData> IPresetManager::ReadPresetFromDatabase(const PresetDataId& id) const
{
    if (mPresetBrowserController == nullptr)
        return std::nullopt;
    const std::string path = mPresetBrowserController->GetPresetFilePathFromDatabase(id, true);
    if (path.empty())
        return std::nullopt;
    PresetData preset;
    if (!ReadPresetFile(path, preset, kPresetReadCheckAgainstFileSystem | kPresetReadUpgrade))
        return std::nullopt;
    return preset;
}

bool IPresetManager::WriteTemporaryPresetFile(std::string& path, const PresetData& preset, bool inBankFolder)
{
    const PresetDataId& id = preset.id;
    if (!IsPlainPresetName(id.name) || (inBankFolder && !IsPlainPresetName(id.packName)))
    {
        HLOG_ERROR(kCategory, "Refusing to write a temporary preset file for a name that is not plain: " +
                                  QuotePath(inBankFolder ? id.packName + "/" + id.name : id.name));
        return false;
    }
    std::string file = GetPresetsRootFolder() + "/tmp/";
    if (inBankFolder)
        file += id.packName + "/";
    file += id.name;
    path = file;
    return WritePresetFile(file, preset);
}

// ---- virtual operations -------------------------------------------------------------------

bool IPresetManager::Load(PresetData& preset, const PresetLoader::PresetToLoadInfo& info)
{
    CheckPresetParamWrapper();
    if (!PresetLoader::LoadPreset(preset, static_cast<int>(info.mSlot), *mPresetParamWrapper, IsSettingState(),
                                  info.mAsync != 0))
        return false;
    SetCurrentPreset(preset, info.mPath, static_cast<int>(info.mSlot));
    return true;
}

bool IPresetManager::WritePresetDataFile(std::string& path, const PresetData& preset)
{
    return WriteTemporaryPresetFile(path, preset, true);
}

bool IPresetManager::CanSavePreset(const PresetDataId& id)
{
    return !id.isFactory || IsSoundDesignMode();
}

void IPresetManager::NotifyPartPresetChanged(uint32_t paramId, int part, int child)
{
    (void)paramId;
    (void)child;
    NotifyCurrentPresetChanged(part);
}

void IPresetManager::PostLoadRequest(const PresetLoader::PresetToLoadInfo& request)
{
    mPresetLoader->Load(request);
}

std::string IPresetManager::GetInstrumentName(int part)
{
    (void)part;
    return InstrumentCatalogue::GetName(kThisInstrument, true);
}

bool IPresetManager::GenerateMacro(int index, uint32_t paramId, int value)
{
    (void)index;
    (void)paramId;
    (void)value;
    return true;
}

bool IPresetManager::ReloadMappings(int value, uint32_t paramId, int part)
{
    (void)value;
    (void)paramId;
    (void)part;
    return true;
}

bool IPresetManager::ApplyPresetData(PresetData& preset)
{
    (void)preset;
    return true;
}

bool IPresetManager::IsParameterFileParsed(int instrumentId)
{
    (void)instrumentId;
    return false;
}

void IPresetManager::ImportSysexFile(const std::filesystem::path& file, std::vector<PresetData>& presets,
                                     const std::string& bankName)
{
    (void)file;
    (void)presets;
    (void)bankName;
}

bool IPresetManager::GetPartParamValue(const std::string& name, float& value, int part)
{
    (void)name;
    (void)value;
    (void)part;
    return false;
}

void IPresetManager::SetPartParamValue(const std::string& name, bool notify, int part, float value)
{
    (void)name;
    (void)notify;
    (void)part;
    (void)value;
}

bool IPresetManager::GetPartDataValue(const std::string& name, std::string& value, int part)
{
    (void)name;
    (void)value;
    (void)part;
    return false;
}

void IPresetManager::SetPartDataValue(const std::string& name, const std::string& value, bool notify, int part)
{
    (void)name;
    (void)value;
    (void)notify;
    (void)part;
}

void IPresetManager::MovePartDataValue(const std::string& name, std::string&& value, bool notify, int part)
{
    (void)name;
    (void)value;
    (void)notify;
    (void)part;
}

void IPresetManager::CollectAdditionalFiles(PresetData& preset, std::vector<FileToExport>& files, bool flag)
{
    (void)preset;
    (void)files;
    (void)flag;
}

void IPresetManager::ResolveAdditionalFiles(PresetData& preset, std::vector<FileToImport>& files, bool flag)
{
    (void)preset;
    (void)files;
    (void)flag;
}

std::string IPresetManager::GetParamDisplayName(uint32_t paramId)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetParamDisplayNameById(paramId) : std::string();
}

std::string IPresetManager::GetParamName(uint32_t paramId)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetParamNameById(paramId) : std::string();
}

std::vector<uint32_t> IPresetManager::GetParamIds(int slot)
{
    CheckPresetParamWrapper();
    return mPresetParamWrapper->GetParamIds(static_cast<uint32_t>(slot), 0);
}

std::pair<std::string, std::string> IPresetManager::GetParamNameAndValueText(int instrumentId, std::string_view name,
                                                                             float normalised, const Version& version)
{
    (void)instrumentId;
    (void)version;
    // Six decimals in the classic locale, whatever the process locale.
    return { std::string(name), NumberText::FormatFixed(normalised, 6) };
}

std::string IPresetManager::GetParamDisplayNameByName(int instrumentId, std::string_view name)
{
    (void)instrumentId;
    return std::string(name);
}

std::vector<uint32_t> IPresetManager::GetMidiAssignableParamIds(int slot)
{
    CheckPresetParamWrapper();
    mPresetParamWrapper->SetMidiAssignableMode();
    return GetParamIds(slot);
}

} // namespace Halvorn::JuceHalvornLib
