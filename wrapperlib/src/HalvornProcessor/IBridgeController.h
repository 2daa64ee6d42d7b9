#pragma once

// What the process-data manager needs of its neighbours: the plug-in controller, the plug-ins
// manager, the parameter-mapping (macro) service, the MIDI assignment manager and the MIDI output
// manager. Each is a small interface so that the manager can run against the real objects in the
// plug-in and against simple stand-ins in tests and tools.

#include "HalvornProcessor/ProcessData.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Halvorn::WrapperLib
{

class PlugInHandler;
class ParamValue;
struct ParamDescriptor;

/** One parameter with a value (the driven parameters of a macro). */
struct MappedParamValue
{
    int32_t mParamId = -1;
    float mValue = 0.0f;
};

/**
 * The containers the manager lends to the mapping service on the audio thread. They are reserved
 * once (100 entries per list, 128 and 100 buckets for the maps); a service that stays within that
 * never allocates. The maps are emptied whenever the service reports that its mapping changed.
 */
struct MappingScratch
{
    std::vector<MappedParamValue> mDriven;
    std::vector<MappedParamValue> mWork;
    std::unordered_map<uint32_t, float> mContributionCache;
    std::unordered_map<uint32_t, float> mSourceCache;
};

/** Read access to the current parameter values the manager keeps for the audio thread. */
class IParamValueReader
{
public:
    /** The cached current value of a global parameter id (0 when unknown). Audio thread, lock-free. */
    virtual float GetCachedValue(uint32_t paramId) const = 0;

protected:
    ~IParamValueReader() = default;
};

/**
 * The parameter-mapping (macro) service as the host event conversion uses it. Every operation runs
 * on a slot's audio thread and must neither lock nor allocate beyond the lent scratch.
 */
class IBridgeMappingService
{
public:
    virtual ~IBridgeMappingService() = default;

    /** Whether the mapping changed since the last call; the report is cleared. Audio thread. */
    virtual bool TakeMappingChanged() = 0;

    /** The parameter that `sourceId` drives; false when the source is unknown or the service is busy. Audio thread. */
    virtual bool FindMappedTarget(uint32_t sourceId, uint32_t& target) = 0;

    /** The sum of every source's contribution to the driven parameter. Audio thread. */
    virtual float SumContributions(uint32_t drivenId, const ParamDescriptor& driven) = 0;

    /**
     * Fills `scratch.mDriven` with the parameters that `sourceId` drives and their new values when
     * the source takes `value`. Audio thread.
     */
    virtual void ComputeDrivenValues(uint32_t sourceId, float value, const IParamValueReader& values,
                                     MappingScratch& scratch) = 0;
};

/** The assignment of one MIDI controller on one channel. */
struct MidiAssignment
{
    int32_t mTargetId = -1; // -1: none
    bool mEnabled = false;
    float mMin = 0.0f;
    float mMax = 1.0f;
    int32_t mTakeoverMode = 0;
    bool mRelative = false;
};

/** The MIDI assignment manager (MIDI learn) as the host event conversion uses it. Audio thread, lock-free. */
class IMidiAssignmentManager
{
public:
    virtual ~IMidiAssignmentManager() = default;

    /** The assignment of controller 0..129 on channel 0..15. */
    virtual MidiAssignment GetAssignment(uint32_t controller, uint32_t channel) const = 0;

    /**
     * Converts a controller value by the takeover mode (`value` in and out); `raw` is the host's
     * value, `current` the target's current value. False when the point must be ignored.
     */
    virtual bool ApplyTakeover(uint32_t controller, uint32_t channel, int32_t mode, float& value, float raw,
                               float current) = 0;
};

/** Who reflects a slot's notes, for the MIDI output manager. */
struct MidiReflectContext
{
    uint32_t mInstrumentId = 0;
    uint32_t mSlot = 0;
    std::optional<uint32_t> mKeyboardBase;      // the slot's first keyboard-note parameter
    std::optional<uint32_t> mPolyPressureParam; // the instrument's poly-pressure helper parameter
};

/**
 * The MIDI output manager as the tear-down uses it: a bounded queue of parameter values for MIDI
 * output devices and a worker that sends them. Audio thread: no lock, no allocation.
 */
class IOutputMidiManager
{
public:
    virtual ~IOutputMidiManager() = default;

    /** Queues {id, offset, value}; false when its queue is full (it logs that itself). */
    virtual bool PushAudioOutput(const ParameterPacket& entry) = 0;

    /** Sees every note (and poly-pressure) message of the list, for its queues and output devices. */
    virtual void ReflectMidiNotes(const MidiReflectContext& context, const MIDIPacketList& list) = 0;

    /** When either of its queues holds entries: sets its data-ready flag and wakes its worker. */
    virtual void WakeIfPending() = 0;
};

/**
 * What the process-data manager needs of the plug-ins manager: the engine instances of the slots,
 * their processors, the preset transition setting and the slot flags of the writer side.
 */
class IBridgePlugInsManager
{
public:
    virtual ~IBridgePlugInsManager() = default;

    /** The primary handler of a slot; null (logged) for a slot beyond the slot count. Message thread. */
    virtual PlugInHandler* GetSlotHandler(uint32_t slot) = 0;

    /** Builds the engine packet of a plug-in value with the slot's primary instance; false when it cannot. */
    virtual bool CreateParameterPacket(uint32_t slot, const ParamDescriptor& descriptor, ParameterPacket& packet,
                                       float value) = 0;

    /** The processor descriptor index of a slot's primary instance (-1 none); empty for an unknown slot. Any thread. */
    virtual std::optional<int32_t> GetSlotProcessorId(uint32_t slot) const = 0;

    /** The preset transition kind copied from the engine-cache settings (0 = none). Any thread. */
    virtual int32_t GetPresetTransitionKind() const = 0;

    /**
     * One try, without waiting, to take a slot's primary flag for a writer (0 -> 2). While the
     * writer holds it the audio thread skips the slot. Message thread.
     */
    virtual bool TryTakeSlotForWriter(uint32_t slot) = 0;

    /** Gives back a flag taken by TryTakeSlotForWriter. Message thread. */
    virtual void ReleaseSlotFromWriter(uint32_t slot) = 0;
};

/**
 * The plug-in controller's services that the process-data manager calls. Unless said otherwise an
 * operation may be called from any thread and must not lock (the audio thread calls it).
 */
class IBridgeController
{
public:
    virtual ~IBridgeController() = default;

    /** Applies a value with its change origin (3: from the processor). Message thread. */
    virtual void SetParamValueFromSource(int32_t origin, uint32_t paramId, ParamValue& value) = 0;

    /** The descriptor of a global id in its slot's instrument; the default descriptor (empty name) when none. */
    virtual const ParamDescriptor& GetParamDescriptor(uint32_t paramId) const = 0;

    /** Number of processor slots. */
    virtual uint32_t GetSlotCount() const = 0;

    /** The instrument id of a processor slot (0: none). */
    virtual uint32_t GetInstrumentIdOfSlot(uint32_t slot) const = 0;

    /** Whether the host is processing (set by every audio block, cleared when processing stops). */
    virtual bool IsAudioRunning() const = 0;

    /** Whether host MIDI controllers arriving as parameters are to be ignored. */
    virtual bool IsExclusive() const = 0;

    /** A reserved parameter id (kind 0..68, slot 0..2; kind 0 is the slot's KeyboardNote1). Message thread. */
    virtual std::optional<uint32_t> GetReservedParamId(uint32_t kind, uint32_t slot) const = 0;

    /** A reserved internal parameter id (kind 0..24, slot 0..2; kind 5 is "MIDI Channel"). Message thread. */
    virtual std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const = 0;

    /** The mapping service, the MIDI assignment manager and the MIDI output manager; each may be null. */
    virtual IBridgeMappingService* GetMappingService() = 0;
    virtual IMidiAssignmentManager* GetMidiAssignmentManager() = 0;
    virtual IOutputMidiManager* GetOutputMidiManager() = 0;

    /** Publishes the values read back from the engines (after each timer drain). Message thread. */
    virtual void PublishEngineReadBack() = 0;
};

} // namespace Halvorn::WrapperLib
