#pragma once

#include "Preset/FileToImport.h"
#include "Preset/PresetData.h"
#include "Preset/PresetDataFactoryModified.h"

#include <istream>
#include <ostream>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * The stored form of the preset records: one text archive per record, shared by preset files,
 * exported files, the host's saved state, the favourite side files of factory presets and the
 * lists of files that travel with an exported preset.
 *
 * Writers always write class version 7 (FileToImport: 1). Readers of PresetData and PresetDataId
 * follow the stored class versions 0 to 9 and refuse newer ones with std::runtime_error
 * ("PresetData version 10 is too high. Can't read preset."). Archive failures throw
 * PresetArchiveException; a metadata number that is not a number throws std::invalid_argument or
 * std::out_of_range. Every function builds its own archive on the caller's stream: any thread, one
 * thread per record and stream.
 */

/**
 * Writes `preset` as a whole archive (header, record, final newline). Changes the record first:
 * NaN and infinite parameter values become 0, and the mirrored metadata keys of the header and of
 * every child header are rebuilt from their fields ("Tags" is dropped).
 */
void SavePresetDataToStream(std::ostream& out, PresetData& preset);

/** Reads one whole archive of a PresetData from the stream's current position into `out`. */
PresetData& LoadPresetDataFromStream(PresetData& out, std::istream& in);

/**
 * Reads only the start of a PresetData archive: the version check, the values of class version 0
 * and the header, which is returned. The rest of the stream is not read.
 */
PresetDataId LoadPresetHeaderFromStream(std::istream& in);

/** The favourite side file of a factory preset: header, preamble "0 7", the flag. */
void SavePresetDataFactoryModified(std::ostream& out, const PresetDataFactoryModified& record);
void LoadPresetDataFactoryModified(std::istream& in, PresetDataFactoryModified& record);

/** A list of files as the only object of its archive. */
void SaveFilesToImport(std::ostream& out, const std::vector<FileToImport>& files);
void LoadFilesToImport(std::istream& in, std::vector<FileToImport>& files);

} // namespace Halvorn::JuceHalvornLib
