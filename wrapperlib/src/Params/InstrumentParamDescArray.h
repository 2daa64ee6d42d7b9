#pragma once

#include "InstrumentCatalogue.h"
#include "Params/ParameterDescriptors.h"
#include "Singleton.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace Halvorn::WrapperLib
{

/** A VST3 MIDI controller number with a MIDI channel (17: any channel, the base parameter). */
struct MidiControllerChannel
{
    int32_t mController = 0;
    uint16_t mChannel = 0;
};

/**
 * The process-wide registry of descriptor sets by instrument id (the rows of the instrument
 * catalogue, 0..104). Sets are created on demand and live until the registry goes (the end of the
 * process).
 *
 * The audio thread looks sets up every block, so lookups never lock: the registry is a fixed table
 * with one slot per catalogue row holding an owned pointer. A set is created under a mutex and then
 * published with a release store; readers load the slot with acquire and see either nothing or the
 * complete set, which never moves. The registry itself is created on first use with the
 * double-checked singleton. Creation and the lookups: any thread. The content of a set follows its
 * own rules (written while loading and binding, read-only afterwards).
 */
class InstrumentParamDescArray : public CSingleton<InstrumentParamDescArray>
{
public:
    /** Number of instrument ids the registry can hold (the catalogue rows). */
    static constexpr uint32_t kInstrumentCount = InstrumentCatalogue::kRowCount;

    ~InstrumentParamDescArray() override;

    /**
     * The set of an instrument, created empty when it has none. An id outside the catalogue logs
     * (category "parameters", error) and answers null. Any thread (creation takes the mutex).
     */
    static ParameterDescriptors* EnsureInstrument(uint32_t instrumentId);

    /** The set of an instrument; throws std::out_of_range for an id without one. Any thread, no lock. */
    static ParameterDescriptors& GetInstrumentDescriptors(uint32_t instrumentId);

    /** GetInstrumentDescriptors on this registry object. */
    ParameterDescriptors& GetDescriptors(uint32_t instrumentId) const;

    /** The set of an instrument on this registry object, or null. No lock. */
    ParameterDescriptors* Find(uint32_t instrumentId) const;

    /** The set of an instrument; null for id 0 and for an id without one. Any thread, no lock. */
    static ParameterDescriptors* FindInstrumentDescriptors(uint32_t instrumentId);

    /** Host-visible parameter count; 0 for an unknown instrument. */
    static uint32_t GetVstParamCount(uint32_t instrumentId);
    /** Internal parameter count; 0 for an unknown instrument. */
    static uint32_t GetInternalParamCount(uint32_t instrumentId);

    /** The instrument's first MIDI CC helper index; all ones for an unknown instrument. */
    static uint32_t GetFirstMIDICCHelperVstIndex(uint32_t instrumentId);

    /** The local id of a name; empty for an unknown name or instrument. */
    static std::optional<uint32_t> GetParamIdFromName(uint32_t instrumentId, const std::string& name);

    /**
     * The global id of a slot-qualified name ("_Slot" + n + "_" + name, or a plain name for slot 0);
     * a "_Slot" prefix without a number followed by "_" is looked up whole in slot 0. The slot is
     * not checked against the slot count. Empty when not found.
     */
    static std::optional<uint32_t> GetGlobalParamIdFromName(uint32_t instrumentId, const std::string& name);

    /** The slot-qualified name of a parameter name. */
    static std::string GetSlotParamName(uint32_t slot, const std::string& name);

    /**
     * The parameter of a VST3 MIDI controller on a channel (see ParameterDescriptors); an instrument
     * without descriptors answers the id 0.
     */
    static std::optional<uint32_t> GetMidiChannelParamId(uint32_t instrumentId, MidiControllerChannel key);

    /**
     * The global id in `slot` of the parameter bound to an engine parameter index. False (id left
     * unchanged) for an unknown instrument or index; false with id all ones when the bound id is
     * outside its list.
     */
    static bool GetParamIdFromEngineParamId(uint32_t instrumentId, uint32_t slot, uint32_t engineIndex, uint32_t& id);

protected:
    friend class CSingleton<InstrumentParamDescArray>;
    InstrumentParamDescArray() = default;

private:
    ParameterDescriptors* Ensure(uint32_t instrumentId);

    std::mutex mCreateMutex;
    std::array<std::atomic<ParameterDescriptors*>, kInstrumentCount> mSets {};
};

} // namespace Halvorn::WrapperLib
