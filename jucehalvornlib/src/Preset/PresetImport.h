#pragma once

#include "Preset/FileToImport.h"
#include "Preset/PresetData.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * Where an import may write what an archive carries besides its presets. Additional files are
 * written only inside `presetsRoot` (relative destinations are taken below it) or inside
 * `samplesFolder`; whatever else a destination names, the preset is refused. A plain value.
 */
struct ImportDestinations
{
    /** Base of relative destinations, and a folder they may be written into. Empty: none is written. */
    std::filesystem::path presetsRoot;
    /** A second folder destinations may name (absolute); empty: none. */
    std::filesystem::path samplesFolder;
    /** Folder of the pack images; empty: the shared pack-image folder, looked up when an image arrives. */
    std::filesystem::path packImagesFolder;
    /** File name of the imported bank image in that folder (renamed after the bank by the registration). */
    std::string bankImageName = "__Bank_Image";
};

/** Called once per accepted preset before its files are written; may change the preset and the destinations. */
using ImportPresetCallback = std::function<void(PresetData&, std::vector<FileToImport>&)>;

/**
 * Reads an exported preset archive (a zip file) and appends its presets to `presets`; they are
 * not saved or registered here. Entries whose name ends in ".png" carry the bank image, written as
 * `destinations.bankImageName` in the pack-image folder, unless they hold a preset archive (then
 * they are a preset like every other entry). Each preset may carry additional files: a destination
 * that is absolute or climbs out through "..", before or after `onPreset`, or that resolves
 * (symbolic links followed) outside the folders of `destinations`, refuses the preset (its header
 * goes to `refused`, none of its files is written). Every file is written atomically.
 *
 * False, logged in "preset" at error, when `file` is not a regular file, the archive is malformed
 * or holds one name twice (nothing imported, nothing written), or an entry or a preset's file list
 * could not be read; true otherwise, also when presets were skipped or refused. A regular file that
 * is not a zip archive gives true and no presets. `presets` keeps its former elements in front.
 * The calling thread; no lock.
 */
bool Import(const std::filesystem::path& file, std::vector<PresetData>& presets, std::vector<PresetDataId>& refused,
            const ImportPresetCallback& onPreset, const ImportDestinations& destinations);

/**
 * Whether `destination` may be written for an import: not empty, without a ".." element, with a
 * parent folder, and below `destinations.presetsRoot` (relative paths are taken below it) or
 * `destinations.samplesFolder` once both are made canonical, symbolic links of the existing part
 * followed. `resolved` receives the canonical path to write. Any thread.
 */
bool ResolveImportDestination(const std::filesystem::path& destination, const ImportDestinations& destinations,
                              std::filesystem::path& resolved);

} // namespace Halvorn::JuceHalvornLib
