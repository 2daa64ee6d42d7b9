#pragma once

#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * Where presets live: the presets root, the default preset file, the folder of temporary preset
 * files, and the test that keeps names from escaping the folders built from them. Free functions;
 * they keep no state. Any thread.
 */

/**
 * The presets root. A folder "preset" beside the resources folder is used when it already
 * exists (a developer layout); otherwise "$XDG_DATA_HOME/Halvorn/Presets", created with its
 * parents when missing. Nothing is ever created beside the installed bundle, which is read-only.
 * Logs "[CONF] Presets located on " + the root in "description" at info.
 * @throws std::filesystem::filesystem_error when the root cannot be created.
 */
std::string GetPresetsRootPath();

/**
 * The default preset file: the product's data folder + "tmp/defaultpreset" + s + ".pref", where
 * s is `suffix` for an effect plug-in (catalogue kind 9) and empty otherwise.
 */
std::string GetDefaultPresetPath(const std::string& suffix);

/**
 * Removes the folder "tmp" below the presets root with everything in it. True when anything was
 * removed; a missing folder gives false.
 * @throws std::filesystem::filesystem_error when the removal fails.
 */
bool RemoveTemporaryPresetFolder();

/**
 * Whether `name` may be used as one element of a path: not empty, not ".", and without "/", "\",
 * ".." or control characters. Names come from records (host projects, imports, other users), so
 * every path built from one is checked with this first.
 */
bool IsPlainPresetName(const std::string& name);

} // namespace Halvorn::JuceHalvornLib
