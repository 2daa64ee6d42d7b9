#pragma once

#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetData.h"

#include <functional>
#include <optional>

namespace Halvorn::WrapperLib
{

/**
 * The preset manager's operations on the current preset that switch it between single and multi
 * form, copy one single of a part onto another and load a stored preset into one single. They
 * work on the manager's current preset, its current part, its parameter wrapper, its undo system
 * and its listeners; each may be called where the manager's own members are (message thread, or
 * the loading thread that owns the current preset).
 */

/** Reads a stored preset for LoadPresetIntoVoice (the preset database); empty when it cannot. */
using StoredPresetReader = std::function<std::optional<JuceHalvornLib::PresetData>(const JuceHalvornLib::PresetDataId&)>;

/**
 * Marks the current preset modified and tells the listeners (kind 0) which header changed: a
 * single of the whole preset or of a part, or the part's (or whole preset's) own header with
 * single -1. Nothing is told for a part the preset does not hold.
 */
void NotifyPartPresetChanged(JuceHalvornLib::IPresetManager& manager, int part, int single);

/** Marks the whole current preset multi (and its transient working flags), modified; tells kind 1. Always true. */
bool ConvertSingleToMulti(JuceHalvornLib::IPresetManager& manager);

/**
 * Marks the current preset single; a two-part preset takes the name of the part that remains
 * (the first when `slotRemoved` is 2, else the second). Values and parts stay. Tells kind 1. Always true.
 */
bool ConvertMultiToSingle(JuceHalvornLib::IPresetManager& manager, int slotRemoved);

/**
 * Turns the header of the part being edited into a multi-single header: its singles list gets
 * the instrument's number of singles, each a copy of the header; with `copyFirstSingle` the
 * values of single 0 are copied onto every other single through the parameter wrapper (which
 * must be installed: CException otherwise). The whole change is one undo transaction
 * ("Convert to Multi") when no transaction is open already.
 */
void ConvertCurrentEditedPresetFromSingleToMulti(JuceHalvornLib::IPresetManager& manager, bool copyFirstSingle);

/** Marks the header of the part being edited single again; singles and values stay. Tells kind 1. */
void ConvertCurrentEditedPresetFromMultiToSingle(JuceHalvornLib::IPresetManager& manager);

/**
 * Copies the current values of single `fromSingle` of part `part` onto single `toSingle`
 * (through the wrapper, with `target`). Always true.
 */
bool CopyPartVoice(JuceHalvornLib::IPresetManager& manager, JuceHalvornLib::IPresetParamWrapper& wrapper,
                   int fromSingle, int toSingle, int part, int target);

/**
 * Loads single `fromChild` (-1: the first) of a stored preset into single `toSingle` of the
 * current part, as one undo transaction named "Single <n> Load : <name>" when none is open.
 * The wrapper must be installed (CException otherwise).
 */
void LoadPresetIntoVoice(JuceHalvornLib::IPresetManager& manager, const JuceHalvornLib::PresetDataId& stored,
                         int fromChild, int toSingle, const StoredPresetReader& reader);

} // namespace Halvorn::WrapperLib
