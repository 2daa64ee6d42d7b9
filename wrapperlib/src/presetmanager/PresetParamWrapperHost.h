#pragma once

#include "Params/ParamDescriptor.h"
#include "Params/ParamValue.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/PresetData.h"

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * What the preset parameter wrapper needs of the plug-in controller: the instruments held by the
 * slots, their descriptor sets, reading and setting parameter values, and the macro state. The
 * controller implements it with one-line forwards; tests implement it with plain value tables.
 *
 * `pending` true addresses the pending slot table and parameter lists that an asynchronous load
 * fills on the loader's thread (the controller's shadow records); false the current ones.
 * Threads: the thread that performs the load (the loader's worker or the message thread).
 */
class IPresetParamWrapperHost
{
public:
    virtual ~IPresetParamWrapperHost() = default;

    /** The number of processor slots (parts) the controller keeps. */
    virtual uint32_t GetSlotCount() const = 0;

    /** The instrument id held by `slot` in the current or pending table (0: empty slot). */
    virtual uint32_t GetSlotInstrumentId(uint32_t slot, bool pending) = 0;

    /** The descriptor set of an instrument, or null when the instrument has none. */
    virtual const ParameterDescriptors* GetInstrumentDescriptors(uint32_t instrumentId) = 0;

    /** The descriptor used for ids that name no slot. */
    virtual const ParamDescriptor& GetDefaultDescriptor() = 0;

    /** Makes sure the slot's internal parameters exist for the instrument it holds. */
    virtual void EnsureSlotParameters(uint32_t slot, bool pending) = 0;

    /** The current value of a parameter, or null when there is no such parameter. */
    virtual const ParamValue* GetParamValue(uint32_t id, bool pending) = 0;

    /**
     * The controller's thread-safe setter (posts to the message thread when called elsewhere),
     * used with origin 2 by the wrapper's apply mode 2. Its answer (the controller's: false for an
     * unknown id or a refused value) is not needed by the wrapper.
     */
    virtual bool SetParamValue(uint32_t id, const ParamValue& value, int origin) = 0;

    /**
     * Sets a value directly on the parameter object: marks it as changed by a preset, stores the
     * value and runs its set-value operation with `mode` (1 stores silently, 4 notifies). The
     * wrapper has already checked kind and size. False when there is no such parameter.
     */
    virtual bool ApplyStoredParamValue(uint32_t id, const ParamDescriptor& descriptor, ParamValue&& value, int mode,
                                       bool pending) = 0;

    /** Whether the mapping manager records that the user changed a macro. */
    virtual bool HasUserChangedMacro() = 0;

    /**
     * Runs the instrument's versioned preset converter on a slot; whether it changed anything.
     * This instrument's converter changes nothing.
     */
    virtual bool ConvertSlotFromOldVersion(JuceHalvornLib::PresetData& preset, uint32_t slot, int target)
    {
        (void)preset;
        (void)slot;
        (void)target;
        return false;
    }
};

} // namespace Halvorn::WrapperLib
