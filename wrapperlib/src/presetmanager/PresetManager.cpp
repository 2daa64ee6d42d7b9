// Placeholder: the plug-in preset manager replaces this file.
#include "presetmanager/PresetManager.h"

#include "presetmanager/AsyncPresetLoader.h"
#include "presetmanager/PresetParamWrapper.h"

namespace Halvorn::WrapperLib
{
PresetManager::PresetManager(IPresetManagerController* controller, IPresetParamWrapperHost* wrapperHost)
    : IPresetManager(std::make_unique<AsyncPresetLoader>(nullptr, controller)), mController(controller)
{
    if (wrapperHost != nullptr)
        SetPresetParamWrapper(std::make_unique<PresetParamWrapper>(*wrapperHost));
}
PresetManager::~PresetManager() = default;
bool PresetManager::Load(JuceHalvornLib::PresetData& preset, const JuceHalvornLib::PresetLoader::PresetToLoadInfo& info)
{
    return IPresetManager::Load(preset, info);
}
AsyncPresetLoader& PresetManager::GetAsyncLoader() const
{
    return static_cast<AsyncPresetLoader&>(GetPresetLoader());
}
} // namespace Halvorn::WrapperLib
