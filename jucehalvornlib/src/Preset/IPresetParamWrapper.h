#pragma once

#include "Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * The only path between a PresetData and the plug-in's parameter objects: applies the values of a
 * preset to the parameters of one part or of the whole instrument, stores the current values into
 * a preset, converts values saved by older versions and answers name, id and version queries.
 *
 * Parameter ids: bit 31 marks an internal parameter; the part of an id is its value without bit 31
 * divided by 1,000,000. `target` 1 addresses the pending parameter set of a part (asynchronous
 * loads), anything else the current one. The preset manager owns the one wrapper of a plug-in;
 * loads call it on the loading thread, queries come from the message thread.
 */
class IPresetParamWrapper
{
public:
    virtual ~IPresetParamWrapper() = default;

    /** No parameter filter: every parameter takes part. */
    virtual void ClearParamFilter() = 0;
    /** Parameters saved in the host state, stored silently. */
    virtual void SetStateLoadMode() = 0;
    /** Parameters saved in presets, stored with notification. */
    virtual void SetPresetLoadMode() = 0;
    /** Parameters saved in presets, before the current preset is captured for saving. */
    virtual void SetPresetSaveMode() = 0;
    /** Parameters saved in presets, set through the controller. */
    virtual void SetPresetApplyMode() = 0;
    /** MIDI-assignable parameters, set through the controller. */
    virtual void SetMidiAssignableMode() = 0;

    /** Removes from `preset` the values of part `slot` that a load or save must not touch. */
    virtual void RemoveFilteredParams(PresetData& preset, uint32_t slot, int target) = 0;
    /** Converts the stored value of one parameter saved by an older version. */
    virtual void ConvertParamFromOldVersion(PresetData& preset, uint32_t paramId, int target) = 0;
    /** Runs the instrument's versioned converter on a part; whether it changed anything. */
    virtual bool ConvertSlotFromOldVersion(PresetData& preset, uint32_t slot, int target) = 0;
    /** Applies the stored value of one parameter. */
    virtual void ApplyParamFromPreset(PresetData& preset, uint32_t paramId, int target) = 0;
    /** Stores the current value of one parameter into `preset`. */
    virtual void StoreParamInPreset(PresetData& preset, uint32_t paramId, int target) = 0;

    virtual std::string GetParamDisplayNameById(uint32_t paramId) = 0;
    virtual std::string GetParamNameById(uint32_t paramId) = 0;
    virtual uint32_t GetParamSingleId(uint32_t paramId) = 0;
    /** The ids of part `slot` that pass the current filter. */
    virtual std::vector<uint32_t> GetParamIds(uint32_t slot, int target) = 0;

    /** Converts, stamps and applies a whole part (0: the whole instrument). */
    virtual bool ApplyPreset(PresetData& preset, uint32_t slot, int target) = 0;

    /** The version text of an instrument (empty when unknown). */
    virtual std::string GetInstrumentVersion(int32_t instrumentId) = 0;
};

} // namespace Halvorn::JuceHalvornLib
