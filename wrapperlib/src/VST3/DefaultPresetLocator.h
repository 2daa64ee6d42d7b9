#pragma once

#include "Preset/PresetData.h"

#include <functional>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * Finds the instrument's default preset and reads it (the controller's InitDefaultPreset):
 * 1. the user default preset file, when anything exists at its path;
 * 2. otherwise the first item of the featured-preset list "presets.featured.xml" (in the product's
 *    folder of the presets root) whose path begins with the product name; a missing list, or one
 *    without "rootnode", gives no path at all;
 * 3. when the list was read but no item matched, the first regular file of the factory bank
 *    folder, names of two or more characters beginning with '.' skipped.
 * Paths from 2 and 3 are relative to the presets root and are opened there, never against the
 * host's working directory (nor, for a path written with a leading '/', at the file-system root). The preset is read
 * into a fresh record that replaces the caller's only when it was read whole, so a damaged file never leaves a
 * half-read default preset behind. Failures are logged in the category "init" and answered false.
 *
 * Message thread (during initialize); keeps no state besides its folders.
 */
class DefaultPresetLocator
{
public:
    /** The folders the search uses. */
    struct Folders
    {
        /** The presets root (the preset manager's presets folder). */
        std::string mPresetsRoot;
        /** The product's data folder, which holds "tmp/defaultpreset.pref". */
        std::string mDataFolder;
        /** The product name: the first component of its featured paths, its folder in the presets root. */
        std::string mProductName = "Fenmar V";
    };

    /** Runs on the record after a successful read (the preset record's upgrade step). */
    using UpgradeAfterLoad = std::function<void(JuceHalvornLib::PresetData&)>;

    explicit DefaultPresetLocator(Folders folders);

    /** The user default preset file: data folder + "/tmp/defaultpreset.pref"; empty without a data folder. */
    static std::string GetDefaultPresetPath(const std::string& dataFolder);

    /** root + "/" + product + "/presets.featured.xml", in its weakly canonical form. */
    std::string GetFeaturedListPath() const;

    /** root + "/" + product + "/Factory/Factory/". */
    std::string GetFactoryBankFolder() const;

    /** Step 1 of the search: the preset path as found (absolute for the user file, else relative to the root); empty
     * when none. */
    std::string FindPresetPath() const;

    /**
     * Where a found path is opened: the user default file as it is; a featured or factory-bank path
     * inside the presets root (empty when there is no root).
     */
    std::string ResolvePresetPath(const std::string& found) const;

    /**
     * Finds and reads the default preset into `preset`, then runs `upgrade` on it. True when a
     * preset was read; otherwise `preset` is unchanged. `variation` only enters the log line (this
     * product's default file does not depend on it).
     */
    bool InitDefaultPreset(const std::string& variation, JuceHalvornLib::PresetData& preset,
                           const UpgradeAfterLoad& upgrade = {}) const;

private:
    std::string ProductFolder() const;
    std::string FindFeaturedPreset(bool& listRead) const;
    std::string FindFirstFactoryBankFile() const;

    Folders mFolders;
};

} // namespace Halvorn::WrapperLib
