#pragma once

#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetData.h"

#include <cstdint>

namespace Halvorn::JuceHalvornLib
{

/**
 * Record operations between single presets, the parts of the two-part presets of the
 * multi-instrument host (instrument 60; 1 and 50 are older editions) and the singles of a
 * multi-single preset. Pure operations on one record at a time, except those that take the
 * parameter wrapper, which run on the thread that performs the load. Refusals log one line in
 * category "preset" and leave the record untouched.
 */

/** The number of singles an instrument holds when its preset becomes a multi preset (0: none). */
int GetMultiChildCount(int32_t instrumentId);

/**
 * Part `slot` of a host record becomes a single preset: the part's header replaces the record's
 * header (the parent's name and pack survive when `keepParentNames` and the record is not a full
 * two-part preset), only the part's values remain, without their prefix. Hardware-mapped values of
 * part 2 are moved back by 20 (a stored -1 stays -1). False for slot 0, a record of another
 * instrument, a slot other than 1 of a single record, or too few children.
 */
bool ConvertCorribSlotToPluginSingle(PresetData& preset, unsigned slot, bool keepParentNames);

/**
 * Puts a single preset into part `slot` of an existing two-part host record, keeping the other
 * part: the part's header, grand-children and values are replaced (no hardware-mapping
 * adjustment). False for slot 0 or above 2, a record that is not a two-part host record, or a
 * host record offered as the single.
 */
bool ReplaceCorribSlotWithPluginSingle(PresetData& multi, const PresetData& single, unsigned slot);

/**
 * Keeps the values of single `fromChild` of a multi-single record and renames them to the keys of
 * single `toChild`; every other value is dropped. Nothing for equal singles or an instrument
 * without named singles.
 */
void ConvertPresetChildXToChildY(PresetData& preset, int fromChild, int toChild);

/** Stamps the wrapper's instrument versions into the record's header, part headers and their children. */
void UpdateInstrumentVersions(IPresetParamWrapper& wrapper, PresetData& preset);

/** The current values of single `single` of part `part`, captured into a fresh record. */
PresetData CapturePartVoice(IPresetParamWrapper& wrapper, int single, int part);

/**
 * Applies a record to the parameters of single `single` of part `part`: converts old versions and
 * stamps versions (skipped when part `part` names a child without name or pack), then applies
 * every parameter of that single.
 */
void ApplyRecordToSingle(IPresetParamWrapper& wrapper, PresetData& record, int single, int part, int target);

/** Removes the key prefix of part `part` from every value of the record that carries it (part 0: nothing). */
void StripPartPrefix(PresetData& record, int part);

} // namespace Halvorn::JuceHalvornLib
