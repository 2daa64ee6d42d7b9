#include "Preset/PresetLoader.h"

#include "LogMacros.h"
#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetFiles.h"

#include <filesystem>
#include <system_error>

namespace Halvorn::JuceHalvornLib
{

bool PresetLoader::LoadPreset(PresetData& preset, int slot, IPresetParamWrapper& wrapper, bool restoring, bool async)
{
    if (restoring)
        wrapper.SetStateLoadMode();
    else
        wrapper.SetPresetLoadMode();
    if (preset.id.name.empty() || preset.id.packName.empty())
    {
        HLOG_ERROR("preset", "can not load a preset that has no bank nor preset name : " + PresetLogText(preset.id));
        return false;
    }
    return wrapper.ApplyPreset(preset, static_cast<uint32_t>(slot), async ? 1 : 0);
}

int PresetLoader::LoadStep1(PresetData& preset, const PresetToLoadInfo& request, IPresetParamWrapper* wrapper)
{
    if (wrapper == nullptr || mPresetManager == nullptr)
        return 1;
    return LoadPreset(preset, static_cast<int>(request.mSlot), *wrapper, mPresetManager->IsSettingState(),
                      request.mAsync == 1)
               ? 0
               : 1;
}

int PresetLoader::InitPresetToLoad(const PresetToLoadInfo& request, PresetData& preset)
{
    mInitialising = true;
    {
        std::lock_guard<std::mutex> lock(mCurrentMutex);
        mCurrentRequest = request;
    }
    mCurrentAsync = request.mAsync != 0;
    std::error_code error;
    int result = kInitOk;
    if (!std::filesystem::exists(request.mPath, error))
    {
        HLOG_ERROR("preset", "Error preset file does not exist at path: " + request.mPath);
        result = kInitFileMissing;
    }
    else if (!ReadPresetFile(request.mPath, preset, request.mReaderOptions))
    {
        HLOG_ERROR("preset", "Error could not read preset file");
        result = kInitReadFailed;
    }
    mInitialising = false;
    return result;
}

bool PresetLoader::LoadCurrentPreset(PresetData& preset)
{
    if (mPresetManager == nullptr)
        return false;
    const PresetToLoadInfo request = GetCurrentRequest();
    const bool loaded = mPresetManager->Load(preset, request);
    if (loaded && request.mAsync != 1 && request.mNotifyListeners != 0)
    {
        mPresetManager->MarkPresetChanged();
        mPresetManager->NotifyListeners(IPresetManager::kCurrentPresetChanged);
        if (mPresetManager->HasPresetBrowserController())
            mPresetManager->GetPresetBrowserController().OnPresetLoadEnded(request.mSlot != 0);
    }
    return loaded;
}

int PresetLoader::LoadNow(const PresetToLoadInfo& request)
{
    PresetData preset;
    const int init = InitPresetToLoad(request, preset);
    if (init != kInitOk)
        return init;
    return LoadCurrentPreset(preset) ? 0 : 2;
}

PresetLoader::PresetToLoadInfo PresetLoader::GetCurrentRequest() const
{
    std::lock_guard<std::mutex> lock(mCurrentMutex);
    return mCurrentRequest;
}

std::string PresetLoader::GetCurrentRequestPath() const
{
    std::lock_guard<std::mutex> lock(mCurrentMutex);
    return mCurrentRequest.mPath;
}

} // namespace Halvorn::JuceHalvornLib
