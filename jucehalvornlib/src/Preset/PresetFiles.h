#pragma once

#include "Preset/PresetData.h"

#include <filesystem>
#include <functional>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * Writing, reading and checking preset files. A preset file holds one preset archive and nothing
 * else; its name is the preset's name and its folder's name the preset's bank.
 *
 * Free functions; they keep no state of their own and run on the calling thread (message thread
 * for saves, the loader's worker for loads, the browser's population thread for reads). Failures
 * are logged in "preset" and reported by a false result. Two threads writing one file at once are
 * not guarded against.
 */

/** Option bits of ReadPresetFile. */
enum PresetReadOption : int
{
    /** Make the stored name and bank agree with the file's place. */
    kPresetReadCheckAgainstFileSystem = 1,
    /** Upgrade the record saved by an older version after reading it. */
    kPresetReadUpgrade = 2,
};

/**
 * Steps of a read that belong to other modules: the instrument-variation rule (for a header whose
 * variation is -1), the slot summary of a multi-part host preset whose parts are not described, and
 * the upgrade of an older record (option kPresetReadUpgrade). An empty step is skipped.
 */
struct PresetReadSteps
{
    std::function<void(PresetData&)> mCompleteVariation;
    std::function<void(PresetData&)> mUpdateSlotSummary;
    std::function<void(PresetData&)> mUpgradeAfterLoad;
};

/** Installs the read steps (replacing the previous ones). Call at start-up, before reads begin. */
void InstallPresetReadSteps(PresetReadSteps steps);

/**
 * Runs the installed upgrade step on a record read from elsewhere than a file (a host state);
 * nothing when none is installed. Any thread.
 */
void UpgradePresetAfterLoad(PresetData& preset);

/**
 * Writes `preset` to `file`, creating the missing parent folders. The archive goes to a temporary
 * file beside `file`, is read back and compared with what was written (ComparePresetData), and
 * only then replaces `file`: a failed write leaves an existing file exactly as it was.
 * @throws std::filesystem::filesystem_error when a parent folder cannot be created.
 */
bool WritePresetFile(const std::filesystem::path& file, const PresetData& preset);

/**
 * Reads `file` into `preset`. Option bits: PresetReadOption. A factory preset takes its favourite
 * flag from its side file. False, logged, when the file cannot be opened (`preset` unchanged) or
 * is not a valid preset (`preset` keeps what was read so far).
 */
bool ReadPresetFile(const std::filesystem::path& file, PresetData& preset, int options);

/**
 * The check after a write: same identity (IsSame), the same parameter names in the same order
 * with values within 1e-5 of each other (the first difference is logged at info, "Preset are
 * different ..."), the same number of parameters, equal data values, and the same part headers.
 */
bool ComparePresetData(const PresetData& reread, const PresetData& written);

/**
 * Makes the name and bank in `id` agree with the file's name and its folder's name (a playlist
 * preset keeps its bank). When they differed the file is rewritten with the corrected header,
 * atomically and only when it may be written; a failed rewrite is logged and leaves the file as
 * it was. `id` is corrected in any case.
 */
void CheckPresetDataAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id);

/** A text for logs: the identity text of the record, then one line " Single - " + text per part. */
std::string DescribePresetData(const PresetData& preset);

} // namespace Halvorn::JuceHalvornLib
