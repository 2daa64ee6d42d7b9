#include "Preset/PresetFilesServices.h"

#include "Preset/PresetFiles.h"
#include "Preset/PresetFilesFactoryEdit.h"
#include "Preset/PresetsRoot.h"

namespace Halvorn::JuceHalvornLib
{

PresetFilesServices::PresetFilesServices(CategoryCompletion completeCategories)
    : mCompleteCategories(std::move(completeCategories))
{
}

void PresetFilesServices::CheckPresetDataAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id)
{
    JuceHalvornLib::CheckPresetDataAgainstFileSystem(file, id);
}

void PresetFilesServices::ReadFactoryEditFile(const std::filesystem::path& file, PresetDataId& id)
{
    JuceHalvornLib::ReadFactoryEditFile(file, id);
}

void PresetFilesServices::CompletePresetCategories(PresetDataId& id)
{
    if (mCompleteCategories)
        mCompleteCategories(id);
}

std::string PresetFilesServices::GetPresetsRootPath()
{
    return JuceHalvornLib::GetPresetsRootPath();
}

} // namespace Halvorn::JuceHalvornLib
