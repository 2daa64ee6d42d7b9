#pragma once

#include "Preset/IPresetFileServices.h"

#include <functional>

namespace Halvorn::JuceHalvornLib
{

/**
 * The preset-file services of this module for header reading and the preset manager: the check
 * of name and bank against the file's place, the favourite side files and the presets root.
 * Category completion belongs to the category list, which hands its step in (none: skipped).
 * Install one with InstallPresetFileServices at start-up. Any thread.
 */
class PresetFilesServices : public IPresetFileServices
{
public:
    using CategoryCompletion = std::function<void(PresetDataId&)>;

    explicit PresetFilesServices(CategoryCompletion completeCategories = {});

    void CheckPresetDataAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id) override;
    void ReadFactoryEditFile(const std::filesystem::path& file, PresetDataId& id) override;
    void CompletePresetCategories(PresetDataId& id) override;
    std::string GetPresetsRootPath() override;

private:
    CategoryCompletion mCompleteCategories;
};

} // namespace Halvorn::JuceHalvornLib
