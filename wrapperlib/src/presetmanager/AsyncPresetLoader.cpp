// Placeholder: the worker implementation replaces this file.
#include "presetmanager/AsyncPresetLoader.h"

namespace Halvorn::WrapperLib
{
AsyncPresetLoader::AsyncPresetLoader(JuceHalvornLib::IPresetManager* manager, IPresetManagerController* controller)
    : PresetLoader(manager), mController(controller)
{
}
AsyncPresetLoader::~AsyncPresetLoader() = default;
void AsyncPresetLoader::Load(const PresetToLoadInfo& request) { LoadNow(request); }
int AsyncPresetLoader::LoadStep1(JuceHalvornLib::PresetData& preset, const PresetToLoadInfo& request,
                                 JuceHalvornLib::IPresetParamWrapper* wrapper)
{
    return PresetLoader::LoadStep1(preset, request, wrapper);
}
void AsyncPresetLoader::StopThread() {}
size_t AsyncPresetLoader::GetQueuedCount() const { return 0; }
std::array<std::optional<AsyncPresetLoader::PresetToLoadInfo>, 3>
AsyncPresetLoader::MergeQueuedLoads(const std::vector<PresetToLoadInfo>&)
{
    return {};
}
void AsyncPresetLoader::Execute() {}
bool AsyncPresetLoader::IsReplacedByQueued(uint32_t) const { return false; }
} // namespace Halvorn::WrapperLib
