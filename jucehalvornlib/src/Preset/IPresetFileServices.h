#pragma once

#include "Preset/PresetDataId.h"

#include <filesystem>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * The preset-file and category operations that reading a header (ReadPresetId) and the preset
 * manager ask for, without depending on the modules that implement them: the preset files module
 * (name and bank checked against the file's place, favourite side files of factory presets, the
 * presets root) and the category list (completion of type, subtype and characteristics).
 *
 * Those modules install one implementation at start-up with InstallPresetFileServices. Until one
 * is installed, the operations that need it are skipped (ReadPresetId) or fall back to the
 * manager's own presets root (IPresetManager::GetPresetsRootFolder).
 */
class IPresetFileServices
{
public:
    virtual ~IPresetFileServices() = default;

    /** Makes the stored name and bank of `id` agree with the file's place; may rewrite the file. */
    virtual void CheckPresetDataAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id) = 0;

    /** Reads the favourite flag of a factory preset from its side file into `id`. */
    virtual void ReadFactoryEditFile(const std::filesystem::path& file, PresetDataId& id) = 0;

    /** Brings type, subtype and characteristics of `id` into the current category taxonomy. */
    virtual void CompletePresetCategories(PresetDataId& id) = 0;

    /** The presets root folder (may create it). */
    virtual std::string GetPresetsRootPath() = 0;
};

/**
 * Installs the implementation (not owned; null removes it). It must outlive its use. Any thread;
 * a reader that already took the old one keeps using it for that call.
 */
void InstallPresetFileServices(IPresetFileServices* services);

/** The installed implementation, or null. Any thread. */
IPresetFileServices* GetPresetFileServices();

} // namespace Halvorn::JuceHalvornLib
