#pragma once

#include "Preset/PresetDataId.h"

#include <filesystem>

namespace Halvorn::JuceHalvornLib
{

/**
 * The favourite flag of a factory preset, kept in a side file because factory preset files are
 * never rewritten for it. For a factory preset at root / instrument / branch / bank / name the
 * side file is root / "FactoryEdit" / instrument / branch / bank / (name + ".info"); the bank
 * "Vintage Factory" shares the side files of the bank "Factory". Free functions; any thread.
 */

/** The side file of the factory preset `file`. */
std::filesystem::path GetFactoryEditFilePath(const std::filesystem::path& file);

/**
 * Sets `id.isFavorite` from the side file of `file`; nothing happens when there is none.
 * @throws the archive's errors for a side file that cannot be read.
 */
void ReadFactoryEditFile(const std::filesystem::path& file, PresetDataId& id);

/**
 * Writes `id.isFavorite` into the side file of `file`, creating its folders, atomically. False,
 * logged in "preset", when the folders or the file cannot be written.
 */
bool WriteFactoryEditFile(const std::filesystem::path& file, const PresetDataId& id);

} // namespace Halvorn::JuceHalvornLib
