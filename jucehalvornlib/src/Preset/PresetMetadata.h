#pragma once

#include "Preset/PresetDataId.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * The mirror between the header fields that are stored inside `metadata` and their keys
 * ("PlaylistPreset", "InstrumentPart1", ..., "Characteristics", "HardwareVersion",
 * "IsInitPreset"). Other keys pass through unchanged in both directions. Reentrant.
 */
namespace PresetMetadata
{

/**
 * Rebuilds the mirrored keys of `id.metadata` from the fields, as every write does first: a key
 * whose field holds its "none" value is removed, and "Tags" is always removed.
 */
void StoreFields(PresetDataId& id);

/**
 * Sets the mirrored fields from the keys of `id.metadata` (an absent key gives the field's
 * "none" value), as every read of a header of class version 7 or later does. A number key that
 * does not hold a number throws std::invalid_argument or std::out_of_range (from std::stoi).
 */
void LoadFields(PresetDataId& id);

/** "Group,value1|value2;" for each group in ascending name order. */
std::string FormatCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics);

/**
 * The groups of a characteristics text: pieces cut at ';' (empty ones dropped), each cut at ','
 * into the group name and the values joined with '|'; a group met again replaces the earlier one.
 */
std::map<std::string, std::vector<std::string>> ParseCharacteristics(std::string_view text);

} // namespace PresetMetadata

} // namespace Halvorn::JuceHalvornLib
