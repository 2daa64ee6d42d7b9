#pragma once

// What the plug-ins mixer needs of the objects around it, as narrow interfaces: the plug-ins
// manager (engine instances and their slot flags), the process-data manager (filling and
// emptying a slot's process-data record), the controller (its transport tables) and the
// performance recorder (audio timing records). The mixer only ever calls these; adapters bind
// them to the real objects, and tests bind them to small fakes.

#include "HalvornProcessor/IPerformanceManager.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ProcessData.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The engine instances of the processor slots and the spin flags that guard them (the plug-ins
 * manager's side of the mixer).
 *
 * Threads: `TryTakeSlot`, `ReleaseSlot`, `GetInstance` and `ReadBackSlotParameters` on the
 * host's audio thread; `GetInstance` only while the caller holds that instance's flag.
 * `GetSlotCount` from any thread (it only changes while processing is stopped).
 * `SetUpProcessing` from the controller between processing calls.
 */
class IMixerPlugIns
{
public:
    virtual ~IMixerPlugIns() = default;

    /** Number of processor slots (1 or 3). */
    virtual uint32_t GetSlotCount() const = 0;

    /** The primary (`transition` false) or transition instance of `slot`; null when empty or out of range. */
    virtual PlugInHandler* GetInstance(uint32_t slot, bool transition) = 0;

    /** One attempt to take the instance's flag for the audio thread; never waits. */
    virtual bool TryTakeSlot(uint32_t slot, bool transition) = 0;

    /** Releases the instance's flag when the audio thread holds it (a writer's flag is left alone). */
    virtual void ReleaseSlot(uint32_t slot, bool transition) = 0;

    /** Stores the rate and host block size and sets every engine instance up with them. */
    virtual void SetUpProcessing(float sampleRate, const HostBufferSize& blockSize) = 0;

    /** Reads the slot's engine-changed parameter values back; false when busy or not possible (retried). */
    virtual bool ReadBackSlotParameters(uint32_t slot) = 0;
};

/**
 * The process-data manager's operations on a slot's process-data record, per host block.
 *
 * Threads: all on the thread that processes the slot (the host's audio thread for every call the
 * mixer makes); never allocate, lock or wait.
 */
class IMixerProcessData
{
public:
    virtual ~IMixerProcessData() = default;

    /**
     * Fills `record` for processor slot `slot`: list counts cleared, audio buses mapped and, when
     * `takeHostParameters` is set (the slot runs its primary instance), the host's parameter changes
     * and the UI queues taken. Returns the parameter step's result (true without it).
     */
    virtual bool SetUpHalvornProcessData(Steinberg::Vst::ProcessData& host, ProcessData& record, uint32_t slot,
                                         PlugInHandler* handler, bool takeHostParameters) = 0;

    /** Only the audio part of the set-up: frames, audio and auxiliary pointers, channel counts, feedback. */
    virtual void SetUpAudio(Steinberg::Vst::ProcessData& host, ProcessData& record, PlugInHandler* handler) = 0;

    /**
     * Converts the slot's held-back and keyboard MIDI and the host's events into `record`, obeying
     * the note gate, which it may advance (1 becomes 2 at the first note-on).
     */
    virtual void SetUpMidi(Steinberg::Vst::ProcessData& host, ProcessData& record, uint32_t slot,
                           PlugInHandler* handler, int32_t& gate) = 0;

    /** Moves the host's parameter changes (may be null) and the slot's UI-pushed values into `record`. */
    virtual bool SetUpParams(Steinberg::Vst::IParameterChanges* hostChanges, ProcessData& record, uint32_t slot,
                             PlugInHandler* handler) = 0;

    /**
     * Collects what the engine produced (outputs only when `collectOutputs`, false for a transition
     * instance that releases its notes) and hands the record's data buffers back to be freed.
     */
    virtual bool TearDownHalvornProcessData(ProcessData& record, Steinberg::Vst::ProcessData& host, uint32_t slot,
                                            PlugInHandler* handler, bool collectOutputs) = 0;

    /**
     * Hands the record's data-change buffers back to be freed off the audio thread and clears that
     * list; used after parameters were delivered to an idle slot without processing it.
     */
    virtual void ReturnDataBuffers(ProcessData& record, uint32_t slot) = 0;

    /** Number of notes held in the slot's engine (primary instance). */
    virtual int32_t GetHeldNoteCount(uint32_t slot) const = 0;

    /** Pushes {id, offset, value} on the slot's parameter output queue; false (logged) when it is full. */
    virtual bool PushOutputParameter(uint32_t slot, const ParameterPacket& packet) = 0;
};

/**
 * The controller's state the mixer maintains per block.
 *
 * Threads: called on the host's audio thread.
 */
class IMixerController
{
public:
    virtual ~IMixerController() = default;

    /** Resets the controller's two transport tables (called once each time the transport starts running). */
    virtual void ResetTransportTables() = 0;
};

/** One block's timing as handed to the performance recorder (28 bytes). */
struct AudioTimingRecord
{
    float mProcessMs = 0.0f;
    float mMicrosecondsPerFrame[4] = {}; ///< mixer slots 0..3, 0 for a slot that did not run
    uint16_t mFrames = 0;
    uint16_t mInputBusCount = 0;
    float mSampleRate = 0.0f;
};
static_assert(sizeof(AudioTimingRecord) == 28);

/**
 * The audio-timing side of the performance recorder. A recorder that implements it next to
 * `IPerformanceManager` receives one record per block while it records.
 *
 * Threads: `AddAudioTiming` on the host's audio thread; it must not block (a full ring refuses).
 */
class IAudioTimingRecorder
{
public:
    virtual ~IAudioTimingRecorder() = default;

    /** Takes one record; false when its ring is full. */
    virtual bool AddAudioTiming(const AudioTimingRecord& record) = 0;
};

} // namespace Halvorn::WrapperLib
