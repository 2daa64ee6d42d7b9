#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Halvorn::WrapperLib
{

class BaseParameter;
struct ParamDescriptor;
class ParamValue;
class ParameterDescriptors;
class Preferences;

/**
 * What the preference-value services need of the controller: its slots, their preference records,
 * the parameter lookups and value application, and the engine hand-over used before the controller
 * is marked initialised. The controller implements it (or the lead's adapter does); tests fake it.
 * Message thread.
 */
class IPreferenceParamTarget
{
public:
    virtual ~IPreferenceParamTarget() = default;

    /** The number of slots that have descriptors (the descriptor proxy's slot count). */
    virtual uint32_t GetSlotCount() const = 0;
    /** The instrument id that `slot` holds, 0 for none. */
    virtual uint32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    /**
     * The descriptor set of an instrument, or null. The default asks the process-wide store
     * (InstrumentParamDescArray::FindInstrumentDescriptors).
     */
    virtual const ParameterDescriptors* GetInstrumentDescriptors(uint32_t instrumentId) const;
    /** The preference record of `slot`, or null for a slot without a record. */
    virtual Preferences* GetSlotPreferences(uint32_t slot) = 0;
    /** The parameter of a global id in the main record set (GetParamById), or null. */
    virtual BaseParameter* FindParameter(uint32_t id) = 0;
    /** GetParamValue: the float of a parameter, -1.0 for a missing or data parameter. */
    virtual float GetParamValue(uint32_t id) = 0;
    /** Sets the parameter's loaded-value marker, moves `value` into it and applies it with `origin`. */
    virtual void ApplyLoadedValue(BaseParameter& parameter, ParamValue&& value, int origin) = 0;
    /** Whether the controller is marked initialised. */
    virtual bool IsInitialized() const = 0;
    /** Hands a float value to the value-setting operation of slot 0's processor handler. */
    virtual void SendFloatToEngine(const ParamDescriptor& descriptor, float value) = 0;
    /** Hands bytes to the data-setting operation of slot 0's processor handler. */
    virtual void SendDataToEngine(uint32_t id, const uint8_t* bytes, size_t size) = 0;
    /** The controller's UpdateMpeSettings(id) (see MpeFormulas.h). */
    virtual void UpdateMpeSettings(uint32_t id) = 0;
    /** The id of slot 0's "MIDI Channel" parameter (third reserved list), -1 when absent. */
    virtual int32_t GetMidiChannelParamId() const = 0;
    /** Caches the selected item of "MIDI Channel". */
    virtual void SetMidiChannelItem(int32_t item) = 0;
};

/** Origin of the values applied from the preferences file (as a preset load). */
constexpr int kPreferenceValueOrigin = 4;

/**
 * Applies the values held in the preference record of `slot` to the slot's parameters: floats, then
 * data blocks, each only for a name the slot's instrument knows whose descriptor has
 * `savedinpreffile` and whose default has the same kind and room for the value (variable size, or a
 * default at least as long). The parameter gets its loaded-value marker and the value with origin 4;
 * for slot 0 before the controller is marked initialised, a bound descriptor's value also goes to the
 * engine directly. Every float entry then refreshes the MPE cache and, for "MIDI Channel", the cached
 * item. Nothing happens for a slot other than 0 without an instrument. The record is read from a copy,
 * so applying may change it. Message thread (initialize holds slot 0's processing lock around it).
 */
void ApplyPreferenceParamValues(uint32_t slot, IPreferenceParamTarget& target);

/**
 * Stores one (`id`) or all preference-file parameters of `slot` into its preference record and saves
 * the preferences file. Without an id, a float with `optimizesave` is stored only when it differs
 * from the descriptor's default (a NaN value is not stored); a data parameter stores the bytes of the
 * parameter found. With an id whose descriptor lacks `savedinpreffile` nothing is stored. Answers
 * the result of Preferences::Save; false when nothing was saved (a slot other than 0 without an
 * instrument, a slot without a preference record). Message thread.
 */
bool StorePreferenceParamValues(uint32_t slot, std::optional<uint32_t> id, IPreferenceParamTarget& target);

} // namespace Halvorn::WrapperLib
